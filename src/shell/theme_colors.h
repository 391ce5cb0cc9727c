#pragma once

#include <QColor>
#include <QList>

// The palette of the program. Every getter answers the dark or the light
// colour by GlobalData::isDarkMode.
namespace ThemeColors {
// The toolkit's standard blue swatch.
inline constexpr QRgb blue = 0xFF2196F3;
inline constexpr QRgb blue50 = 0xFFE3F2FD;
inline constexpr QRgb blue100 = 0xFFBBDEFB;
inline constexpr QRgb blue300 = 0xFF64B5F6;
inline constexpr QRgb blue700 = 0xFF1976D2;

QColor appBarColor();
QColor bottomNavBarColor();
QColor cardBackgroundColor();
QColor inputBackgroundColor();
QColor panelHeaderColor();
QColor panelBackgroundColor();
QColor dialogBorderColor();
QColor dialogGradientStart();
QColor dialogGradientEnd();
QColor infoIconColor();
QColor checkboxSideColor();
QColor scaffoldBackground();
QColor statusBarColor();
// Background gradient, top-left to bottom-right.
QColor backgroundGradientStart();
QColor backgroundGradientEnd();

// Text colours. Where a colour of the original palette was too faint to read on its
// surface (WCAG: 4.5:1 for body text, 3:1 for large bold text), the nearest colour of
// the same hue that reads is used instead; textPairs() lists what the test checks.
QColor appBarTextColor();
QColor navLabelColor();
QColor navLabelSelectedColor();
QColor bodyTextColor();
QColor panelTitleColor();
QColor dialogTextColor();
QColor tipHeadingColor();
QColor errorTextColor();
// Behind a bar's button (white icon) while the pointer is on it or it has the keyboard focus: it
// darkens the bar, where a light panel would swallow the white icon.
QColor barButtonHoverColor();
// The bell of a pass that has an alert (white icon on it), and the same while hovered or focused.
QColor bellSetColor();
QColor bellSetHoverColor();
// The two ends of the exported share cards' gradient (white text on it).
QColor shareCardGradientStart();
QColor shareCardGradientEnd();
// The see-through boxes on a share card: a chip and a detail box.
QColor shareCardChipColor();
QColor shareCardBoxColor();

// One text colour and the surface it is drawn on. A see-through surface is seen over
// each colour of `below` (a gradient's two ends, or the window's background).
struct TextPair {
    const char* name;
    QColor text;
    QColor surface;
    QList<QColor> below;
    bool largeBold; // large bold text, or the edge of a control: 3:1 is enough
};
// Every text/background pair of the current theme.
QList<TextPair> textPairs();
// The WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// `top` painted over the opaque `below`.
QColor over(const QColor& top, const QColor& below);

// `argb` with its alpha replaced by `opacity` (0..1) times 255.
QColor withOpacity(QRgb argb, double opacity);
} // namespace ThemeColors
