#include "shell/icon_font.h"

#include "shell/app_style.h"

#include <QFont>
#include <QPainter>
#include <QPixmapCache>

namespace IconFont {
QString family() {
    return QStringLiteral("Material Icons");
}

QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio) {
    // Icons are redrawn on every paint of the navigation bar and every theme change; each glyph is
    // rendered once per size, colour and pixel ratio.
    const QString key =
        QStringLiteral("icon:%1:%2:%3:%4").arg(name).arg(pixelSize).arg(color.rgba()).arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    AppStyle::registerFonts();
    QPixmap pixmap(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family());
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon icon(const QString& name, const QColor& color, int pixelSize) {
    QIcon result;
    result.addPixmap(pixmap(name, pixelSize, color, 1.0));
    result.addPixmap(pixmap(name, pixelSize, color, 2.0));
    return result;
}
} // namespace IconFont
