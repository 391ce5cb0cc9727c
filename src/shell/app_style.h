#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>

class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;

// Fonts, palettes and the text scale of the whole window.
namespace AppStyle {
inline const QString titleFamily = QStringLiteral("RozFontStyleMaster");
inline constexpr double kBaseTextSize = 14.0; // logical pixels at scale 1.0

// Registers the bundled fonts once; answers false when one could not be loaded.
bool registerFonts();

// The shared title style: "RozFontStyleMaster", bold, at `size` logical pixels
// times the current text scale.
QFont titleFont(double size);
// The body font at `size` logical pixels times the current text scale.
QFont textFont(double size, int weight = QFont::Normal);

// Gives a widget a text size that follows the text scale. The role is kept on
// the widget, so applyTheme() can rescale it later.
void setTextRole(QWidget* widget, double size, int weight = QFont::Normal, bool title = false);

// Applies the dark or light palette and the text scale to the application and
// re-fonts every widget that has a text role.
void applyTheme();

// A word-wrapped label that shows `text` as it stands (never as markup), sized by the text scale.
QLabel* wrappedLabel(const QString& text, double size, int weight, QWidget* parent);

// A frameless, see-through area that scrolls its content up and down only and sizes it to its width.
QScrollArea* verticalScrollArea(QWidget* parent);

// A flat button showing a Material icon in the theme's information colour, focusable, with
// `tip` as its tool tip and accessible name.
QToolButton* iconButton(const QString& icon, const QString& tip, const QString& objectName, QWidget* parent);
// Whether a hand-painted control should draw its focus frame: it has the focus
// and the user moves the focus with the keyboard (as Qt's own styles decide).
bool showsFocusFrame(const QWidget* widget);
// A button's caption as shown: "&&" is an ampersand, a single "&" marks the shortcut letter.
QString shownCaption(const QString& text);
// The width of the longest word of `text`: how narrow a wrapping caption can become.
int widestWord(const QFontMetrics& metrics, const QString& text);

// Set on a button while it holds a focus that came from the keyboard (Tab, Backtab, a shortcut,
// or any focus change after keyboard navigation); false after a click. Style sheets match
// `[keyboardFocus="true"]` where `:focus` would also ring a clicked button. applyTheme() starts it.
inline constexpr const char* kKeyboardFocusProperty = "keyboardFocus";
void markKeyboardFocus();

// "#AARRGGBB"-free CSS colour text for style sheets.
QString css(const QColor& color);
// The style sheet of a top bar named `barName`: its background, and its buttons darkening it
// while hovered or focused from the keyboard (a light panel there would swallow their white
// icons).
QString barSheet(const QString& barName);
} // namespace AppStyle
