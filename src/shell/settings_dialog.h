#pragma once

#include "shell/themed_dialog.h"

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// An information dialog of the settings screen and the alerts: a themed card with a title
// row, information rows and its buttons.
class SettingsDialog : public ThemedDialog {
    Q_OBJECT
public:
    SettingsDialog(const QString& objectName, QWidget* context, bool dismissable);

    QVBoxLayout* content() const { return m_content; }
    // A title row: an icon and the title.
    void addTitle(const QString& icon, const QColor& iconColor, const QString& title);
    // One information row: an icon and one text.
    void addRow(const QString& icon, const QString& text);
    // A right-aligned "Got it" button that closes the dialog.
    void addGotIt();

protected:
    // Tall enough for its wrapped texts, up to its maximum height.
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* m_content = nullptr;
};

// The pieces the information dialogs are built from.
namespace DialogParts {
// An icon of `size` logical pixels in `color`, aligned to the top of its row.
QLabel* iconLabel(const QString& icon, const QColor& color, int size, QWidget* parent);
QLabel* textLabel(const QString& text, double size, int weight, QWidget* parent);
// One line of an information dialog: a small icon and its text.
QHBoxLayout* iconTextRow(const QString& icon, const QString& text, QWidget* parent);
// The program's filled button, in `color` when one is given.
QPushButton* filledButton(const QString& objectName, const QString& text, const QColor& color,
                          QWidget* parent);
QPushButton* outlinedButton(const QString& objectName, const QString& text, QWidget* parent);
} // namespace DialogParts
