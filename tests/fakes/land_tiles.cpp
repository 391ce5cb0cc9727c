#include "fakes/land_tiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

// The rings of every polygon of an ESRI shapefile, in degrees (x longitude, y latitude).
QList<QPolygonF> readRings(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    const auto bigInt = [&data](qsizetype at) { return qFromBigEndian<qint32>(data.constData() + at); };
    const auto littleInt = [&data](qsizetype at) { return qFromLittleEndian<qint32>(data.constData() + at); };
    const auto littleDouble = [&data](qsizetype at) {
        return qFromLittleEndian<double>(data.constData() + at);
    };
    QList<QPolygonF> rings;
    qsizetype at = 100; // after the file header
    while (at + 8 <= data.size()) {
        const qsizetype length = qsizetype(bigInt(at + 4)) * 2; // 16-bit words
        const qsizetype record = at + 8;
        at = record + length;
        if (length < 44 || at > data.size() || littleInt(record) != 5) { // 5: polygon
            continue;
        }
        const int parts = littleInt(record + 36);
        const int points = littleInt(record + 40);
        const qsizetype firstPoint = record + 44 + qsizetype(parts) * 4;
        if (parts <= 0 || points <= 0 || firstPoint + qsizetype(points) * 16 > at) {
            continue;
        }
        for (int part = 0; part < parts; ++part) {
            const int from = littleInt(record + 44 + part * 4);
            const int to = part + 1 < parts ? littleInt(record + 44 + (part + 1) * 4) : points;
            QPolygonF ring;
            for (int i = std::max(0, from); i < std::min(points, to); ++i) {
                ring.append({littleDouble(firstPoint + i * 16), littleDouble(firstPoint + i * 16 + 8)});
            }
            rings.append(ring);
        }
    }
    return rings;
}

const QList<QPolygonF>& world() {
    static const QList<QPolygonF> rings =
        readRings(QStringLiteral(KESTROVA_TEST_FIXTURES "/land/world_110m.shp"));
    return rings;
}

// Web Mercator: the whole world is 256 · 2^z pixels on each side.
QPointF project(const QPointF& lonLat, double worldSize) {
    const double lat = std::clamp(lonLat.y(), -85.05113, 85.05113) * std::numbers::pi / 180.0;
    const double x = (lonLat.x() + 180.0) / 360.0 * worldSize;
    const double y =
        (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * worldSize;
    return {x, y};
}

} // namespace

namespace landtiles {

QByteArray png(int z, int x, int y, bool dark) {
    const QList<QPolygonF>& rings = world();
    if (rings.isEmpty()) {
        return {};
    }
    const double worldSize = 256.0 * std::exp2(z);
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(dark ? QColor(0x1f, 0x2a, 0x38) : QColor(0xaa, 0xd3, 0xdf));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-x * 256.0, -y * 256.0);
        QPainterPath land;
        land.setFillRule(Qt::WindingFill);
        for (const QPolygonF& ring : rings) {
            QPolygonF shown;
            shown.reserve(ring.size());
            for (const QPointF& point : ring) {
                shown.append(project(point, worldSize));
            }
            land.addPolygon(shown);
            land.closeSubpath();
        }
        painter.setPen(QPen(dark ? QColor(0x55, 0x5f, 0x6b) : QColor(0xb5, 0xb0, 0xa4), 0.8));
        painter.setBrush(dark ? QColor(0x34, 0x38, 0x3f) : QColor(0xf2, 0xef, 0xe9));
        painter.drawPath(land);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace landtiles
