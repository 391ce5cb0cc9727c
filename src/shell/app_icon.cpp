/*
 * Builds every form of the icon from one vector outline in the design square. glyph() shapes and
 * places the outline once, image() paints it over the disc at a pixel size, icon() gathers several
 * such images and svg() writes the same outline as path data. The shared constants keep the
 * outputs alike; with an empty outline, the disc alone is drawn.
 */
#include "shell/app_icon.h"

#include "shell/app_style.h"
#include "shell/icon_font.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace {
const QColor kDisc = QColor::fromRgba(0xFF1976D2);
const QColor kGlyph = Qt::white;
// The disc leaves a little room inside the square, as icon themes expect; the glyph fills 62 % of it.
constexpr qreal kDiscRadius = AppIcon::kDesignSize * 0.47;
// With a 512 square the radius is 240.64 and the glyph's longer side about 298.4.
constexpr qreal kGlyphSide = 2 * kDiscRadius * 0.62;

// Always formats two decimals before trimming, so only fraction zeros can go: "256.00" becomes
// "256" and "1.50" becomes "1.5", while the zeros of "100" stay.
QString number(qreal value) {
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}
} // namespace

namespace AppIcon {
QPainterPath glyph() {
    // Runs on the first call only, and its result is kept even when empty. The fonts are
    // registered first because shaping needs the family.
    static const QPainterPath path = [] {
        AppStyle::registerFonts();
        QFont font(IconFont::family());
        font.setPixelSize(kDesignSize);
        // The font draws the icon as a ligature of its name: shape the name and expect one glyph.
        QTextLayout layout(QStringLiteral("settings_input_antenna"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // If the ligature didn't form, the name comes out as several glyphs; an empty path is
        // returned so that its letters aren't drawn.
        if (runs.size() != 1 || runs.first().glyphIndexes().size() != 1) {
            return QPainterPath();
        }
        const QPainterPath outline = runs.first().rawFont().pathForGlyph(runs.first().glyphIndexes().first());
        const QRectF box = outline.boundingRect();
        if (box.isEmpty()) {
            return QPainterPath();
        }
        const qreal scale = kGlyphSide / std::max(box.width(), box.height());
        QTransform place;
        // The steps apply to the outline in reverse: its centre moves to the origin, it is scaled,
        // then it moves to the middle of the square.
        place.translate(kDesignSize / 2.0, kDesignSize / 2.0);
        place.scale(scale, scale);
        place.translate(-box.center().x(), -box.center().y());
        return place.map(outline);
    }();
    return path;
}

QImage image(int size) {
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(qreal(size) / kDesignSize, qreal(size) / kDesignSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDisc);
    painter.drawEllipse(QPointF(kDesignSize / 2.0, kDesignSize / 2.0), kDiscRadius, kDiscRadius);
    painter.setBrush(kGlyph);
    painter.drawPath(glyph());
    painter.end();
    return out;
}

QString svg() {
    QString data;
    const QPainterPath path = glyph();
    for (int i = 0; i < path.elementCount(); ++i) {
        // Qt stores a cubic curve as three elements: the first gets the "C" and the next two reach
        // the last branch as bare points. Each later move first closes the shape before it.
        const QPainterPath::Element e = path.elementAt(i);
        const QString point = number(e.x) + QLatin1Char(' ') + number(e.y);
        if (e.isMoveTo()) {
            data += (data.isEmpty() ? QStringLiteral("M") : QStringLiteral("Z M")) + point;
        } else if (e.isLineTo()) {
            data += QStringLiteral(" L") + point;
        } else if (e.isCurveTo()) {
            data += QStringLiteral(" C") + point;
        } else {
            data += QLatin1Char(' ') + point; // the control point or end point of a curve
        }
    }
    if (!data.isEmpty()) {
        data += QStringLiteral(" Z");
    }
    // Carried over so that holes in the glyph are filled or left open as in the painted icon.
    const QString fillRule =
        path.fillRule() == Qt::OddEvenFill ? QStringLiteral("evenodd") : QStringLiteral("nonzero");
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
               "  <circle cx=\"%2\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n"
               "  <path fill=\"%5\" fill-rule=\"%6\" d=\"%7\"/>\n"
               "</svg>\n")
        .arg(QString::number(kDesignSize), number(kDesignSize / 2.0), number(kDiscRadius),
             kDisc.name(QColor::HexRgb), kGlyph.name(QColor::HexRgb), fillRule, data);
}

QIcon icon() {
    QIcon out;
    // Each size is drawn anew from the outline, so small ones aren't shrunken copies of a larger
    // picture.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        out.addPixmap(QPixmap::fromImage(image(size)));
    }
    return out;
}
} // namespace AppIcon
