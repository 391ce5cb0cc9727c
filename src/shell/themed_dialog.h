#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// A frameless dialog card in the program's dialog colours: the theme's
// diagonal gradient with a thin border and rounded corners. Right to left for
// a right-to-left UI language.
class ThemedDialog : public QDialog {
    Q_OBJECT
public:
    // A dismissable dialog closes when the user clicks outside it or presses
    // Escape; otherwise it is modal to its window and only its own buttons close it.
    ThemedDialog(QWidget* parent, bool dismissable);

    // A dismissable card shows without blocking its window (it closes when the focus leaves
    // it); a window-modal one left the window deaf to the mouse after it closed.
    void open() override;

    // Text colour on the dialog gradient.
    static QColor textColor();
    // A label in the dialog's text colour at `size` logical pixels (follows the text scale).
    static QLabel* makeLabel(const QString& text, double size, int weight, QWidget* parent);
    // A flat, underlined, keyboard-reachable link.
    static QPushButton* makeLink(const QString& text, const QColor& color, QWidget* parent);
    // The program's filled blue button.
    static QPushButton* makeButton(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Width the card takes inside its window: `preferred`, but never wider than the window allows.
    int cardWidth(int preferred) const;

    // The window that asked for the dialog; null when there is none.
    QWidget* hostWindow() const;
    void centreOnHost();

private:
    bool m_dismissable = false;
    bool m_wasActive = false;
};
