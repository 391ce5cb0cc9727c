#pragma once

#include <QColor>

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

// `argb` with its alpha replaced by `opacity` (0..1) times 255.
QColor withOpacity(QRgb argb, double opacity);
} // namespace ThemeColors
