#include "shell/theme_colors.h"

#include "core/global_data.h"

#include <QtMath>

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
    // Light: the blue of the palette, darkened until white text on it reads (was 0.7 x blue).
    return pick(withOpacity(0xFF0F1E32, 0.9), QColor::fromRgba(0xFF0B78CE));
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
    // Also the colour of button texts on the light panels: a deeper blue than blue 700.
    return pick(QColor::fromRgba(0xFF64B4FF), QColor::fromRgba(0xFF104A85));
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
QColor appBarTextColor() {
    return Qt::white;
}
QColor navLabelColor() {
    return pick(QColor::fromRgba(0xFF96AABE), QColor(Qt::black));
}
QColor navLabelSelectedColor() {
    return pick(QColor::fromRgba(0xFF64B4FF), QColor::fromRgba(0xFF0A67B1));
}
QColor bodyTextColor() {
    return pick(QColor(Qt::white), QColor(Qt::black));
}
QColor panelTitleColor() {
    return pick(QColor(Qt::white), QColor::fromRgba(0xFF0D3C61));
}
QColor dialogTextColor() {
    return pick(QColor(Qt::white), QColor::fromRgba(0xDE000000));
}
QColor tipHeadingColor() {
    // Amber reads on the dark dialog; on the light blue-to-teal one only a deep amber does.
    return pick(QColor::fromRgba(0xFFFFCA28), QColor::fromRgba(0xFF372A00));
}
QColor errorTextColor() {
    return pick(QColor::fromRgba(0xFFFF8A80), QColor::fromRgba(0xFF8F1D1D));
}

QColor barButtonHoverColor() {
    return withOpacity(0xFF000000, 0.28);
}
QColor bellSetColor() {
    return QColor::fromRgba(0xFFE65100);
}
QColor bellSetHoverColor() {
    return QColor::fromRgba(0xFFBF360C);
}
QColor shareCardGradientStart() {
    return pick(QColor::fromRgba(0xFF0A192F), QColor::fromRgba(0xFF1565C0));
}
QColor shareCardGradientEnd() {
    return pick(QColor::fromRgba(0xFF142332), QColor::fromRgba(0xFF00796B));
}
QColor shareCardChipColor() {
    return withOpacity(0xFF000000, 110 / 255.0);
}
QColor shareCardBoxColor() {
    return withOpacity(0xFF000000, 60 / 255.0);
}

QList<TextPair> textPairs() {
    const QList<QColor> window{scaffoldBackground()};
    const QList<QColor> gradient{backgroundGradientStart(), backgroundGradientEnd()};
    const QList<QColor> dialog{dialogGradientStart(), dialogGradientEnd()};
    const QList<QColor> shareCard{shareCardGradientStart(), shareCardGradientEnd()};
    const QColor opaque(Qt::transparent);
    return {
        {"title on the application bar", appBarTextColor(), appBarColor(), window, true},
        {"request gauge caption", appBarTextColor(), appBarColor(), window, false},
        {"navigation label", navLabelColor(), bottomNavBarColor(), window, false},
        {"selected navigation label", navLabelSelectedColor(), bottomNavBarColor(), window, false},
        {"text on a panel", bodyTextColor(), panelBackgroundColor(), gradient, false},
        {"button text on a panel", infoIconColor(), panelBackgroundColor(), gradient, false},
        {"field message on a panel", errorTextColor(), panelBackgroundColor(), gradient, false},
        {"panel title", panelTitleColor(), over(panelHeaderColor(), panelBackgroundColor()), gradient, true},
        {"text on a card", bodyTextColor(), cardBackgroundColor(), gradient, false},
        {"dialog text", dialogTextColor(), opaque, dialog, false},
        {"tip heading", tipHeadingColor(), opaque, dialog, false},
        {"edge of a check box", checkboxSideColor(), panelBackgroundColor(), gradient, true},
        {"message bar", QColor(Qt::white), withOpacity(0xFF000000, 0xDD / 255.0), gradient, false},
        {"icon of a hovered or focused bar button", QColor(Qt::white),
         over(barButtonHoverColor(), appBarColor()), window, true},
        {"icon of a set bell", QColor(Qt::white), bellSetColor(), window, true},
        {"icon of a hovered or focused set bell", QColor(Qt::white), bellSetHoverColor(), window, true},
        {"text on a shared card", QColor(Qt::white), opaque, shareCard, false},
        {"chip on a shared card", QColor(Qt::white), shareCardChipColor(), shareCard, false},
        {"detail box on a shared card", QColor(Qt::white), shareCardBoxColor(), shareCard, false},
    };
}

QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + below.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + below.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + below.blueF() * (1 - a)));
}

double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : qPow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
} // namespace ThemeColors
