#include "shell/theme_colors.h"

#include "core/global_data.h"

namespace ThemeColors {
namespace {
QColor pick(QColor dark, QColor light) {
    return GlobalData::isDarkMode ? dark : light;
}
constexpr QRgb white = 0xFFFFFFFF;
} // namespace

QColor withOpacity(QRgb argb, double opacity) {
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor appBarColor() {
    return pick(withOpacity(0xFF0F1E32, 0.9), withOpacity(blue, 0.7));
}
QColor bottomNavBarColor() {
    return pick(withOpacity(0xFF142332, 0.9), withOpacity(0xFF9DEDF4, 0.7));
}
QColor cardBackgroundColor() {
    return pick(withOpacity(0xFF1E2D3C, 0.9), QColor::fromRgba(blue50));
}
QColor inputBackgroundColor() {
    return pick(withOpacity(0xFF14283C, 0.8), withOpacity(white, 0.7));
}
QColor panelHeaderColor() {
    return pick(withOpacity(0xFF192D46, 0.8), withOpacity(blue100, 0.7));
}
QColor panelBackgroundColor() {
    return pick(withOpacity(white, 0.1), withOpacity(white, 0.4));
}
QColor dialogBorderColor() {
    return pick(QColor::fromRgba(0xFF3C5A78), QColor::fromRgba(blue300));
}
QColor dialogGradientStart() {
    return pick(QColor::fromRgba(0xFF193250), QColor::fromRgba(blue));
}
QColor dialogGradientEnd() {
    return pick(QColor::fromRgba(0xFF23415F), QColor::fromRgba(0xFFC4F1ED));
}
QColor infoIconColor() {
    return pick(QColor::fromRgba(0xFF64B4FF), QColor::fromRgba(blue700));
}
QColor checkboxSideColor() {
    return pick(QColor::fromRgba(0xFF96B4D2), QColor::fromRgba(0xFF616161));
}
QColor scaffoldBackground() {
    return pick(QColor::fromRgba(0xFF142332), QColor::fromRgba(0xFFC4F1ED));
}
QColor statusBarColor() {
    return pick(QColor::fromRgba(0xFF0A1423), QColor::fromRgba(blue));
}
QColor backgroundGradientStart() {
    return pick(QColor::fromRgba(0xFF0A192F), QColor::fromRgba(blue));
}
QColor backgroundGradientEnd() {
    return pick(QColor::fromRgba(0xFF142332), QColor::fromRgba(0xFFC4F1ED));
}
} // namespace ThemeColors
