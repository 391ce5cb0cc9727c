#include "grid_locator/ui/map_markers.h"

#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace MapMarkers {

namespace {
QFont boldFont(const QPainter& painter, double pointSize) {
    QFont font = painter.font();
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}
} // namespace

void paintGridLabel(QPainter& painter, const QRectF& box, const QString& text, const GridLevel& level,
                    bool dark) {
    // A card nearly as solid as the page, so that the text stays readable over lines and shading.
    painter.setPen(QPen(ThemeColors::withOpacity(level.labelColour, 0.1), 0));
    painter.setBrush(dark ? QColor(0x0A, 0x19, 0x2F, 190) : QColor(255, 255, 255, 190));
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(boldFont(painter, level.labelSize));
    // The font may be scaled up by the text scale; the label then grows rather than clips.
    const QFontMetricsF metrics(painter.font());
    QRectF textBox = box;
    const double needed = metrics.horizontalAdvance(text) + 4;
    if (needed > textBox.width()) {
        textBox.adjust(-(needed - box.width()) / 2, 0, (needed - box.width()) / 2, 0);
    }
    if (!dark) {
        painter.setPen(QColor(255, 255, 255, 230));
        painter.drawText(textBox.translated(1, 1), Qt::AlignCenter, text);
    }
    const QColor colour = QColor::fromRgba(level.labelColour);
    painter.setPen(dark ? colour.lighter(170) : colour);
    painter.drawText(textBox, Qt::AlignCenter, text);
}

void paintPlace(QPainter& painter, const QRectF& box, const QString& caption, const QColor& disc) {
    const QRectF circle(box.center().x() - 10, box.top(), 20, 20);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.5), 2));
    painter.setBrush(disc);
    painter.drawEllipse(circle);
    painter.setFont(boldFont(painter, 6));
    painter.setPen(Qt::white);
    // A longer caption than the disc (in some languages) may spill over its sides, never clip.
    painter.drawText(circle.adjusted(-8, 0, 8, 0), Qt::AlignCenter | Qt::TextDontClip, caption);
}

void paintPin(QPainter& painter, const QRectF& box) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1.0, 0x98 / 255.0, 0.0, 0.7));
    painter.drawEllipse(box);
    const QPixmap icon =
        IconFont::pixmap(QStringLiteral("place"), 14, Qt::white, painter.device()->devicePixelRatioF());
    painter.drawPixmap(QPointF(box.center().x() - 7, box.center().y() - 7), icon);
}

void paintWorkedGrid(QPainter& painter, const QRectF& box, const WorkedGridMarker& marker) {
    const double d = marker.diameter;
    const QRectF disc(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(disc.translated(1, 1.5));
    painter.setBrush(QColor::fromRgba(marker.colour));
    if (marker.clicked) {
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9), 2));
    }
    painter.drawEllipse(disc);
}

} // namespace MapMarkers
