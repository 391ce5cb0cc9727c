#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Icons drawn from the bundled Material Icons font by their ligature names
// ("public", "satellite_alt", "settings", ...).
namespace IconFont {
QString family();
QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& name, const QColor& color, int pixelSize = 24);
} // namespace IconFont
