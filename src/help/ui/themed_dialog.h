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
    // Width the card takes inside its window: `preferred`, but never wider than the window allows.
    int cardWidth(int preferred) const;
};
