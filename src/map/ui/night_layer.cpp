#include "map/ui/night_layer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

void NightLayer::setTime(double unixSeconds) {
    m_time = unixSeconds;
    m_earth.emplace(unixSeconds);
    m_subSolar = orbit::subSolarPoint(unixSeconds);
    changed();
}

NightLayer::Outlines NightLayer::outlines(const MapCamera& camera) const {
    Outlines out;
    if (!m_earth) {
        return out;
    }
    const double width = camera.viewport().width();
    const auto screenY = [&camera](double latitude, double longitude) {
        const double lat = std::clamp(latitude, -MapCamera::kMaxLatitude, MapCamera::kMaxLatitude);
        return camera.geoToScreen({lat, longitude}).y();
    };
    // One stretch a column: the edge of the shaded cap crosses each meridian once going north
    // and once going south (or shrinks to a point where the meridian has no night).
    const auto outline = [&](double elevation) {
        QPolygonF north;
        QPolygonF south;
        const int columns = static_cast<int>(std::ceil(width / kColumnStep)) + 2;
        north.reserve(columns);
        south.reserve(columns);
        for (int i = 0; i <= columns; ++i) {
            const double x = std::min(-kColumnStep + i * kColumnStep, width + kColumnStep);
            const double longitude = camera.screenToGeo({x, 0}).longitude;
            const orbit::SunlitEarth::Stretch stretch = m_earth->below(longitude, elevation);
            north.append({x, screenY(stretch.northDeg, longitude)});
            south.append({x, screenY(stretch.southDeg, longitude)});
        }
        std::reverse(south.begin(), south.end());
        QPolygonF closed = north + south;
        closed.append(closed.first());
        return closed;
    };
    out.night = outline(kTwilightDeg);
    // The band between the horizon and the twilight's end: the night within the darkness, cut out.
    out.twilight.setFillRule(Qt::OddEvenFill);
    out.twilight.addPolygon(outline(0.0));
    out.twilight.addPolygon(out.night);
    return out;
}

void NightLayer::prepare(const MapCamera& camera, const QFont& font, qreal ratio) {
    Q_UNUSED(font)
    Q_UNUSED(ratio)
    if (!m_time) {
        return;
    }
    if (camera.viewport() != m_forViewport || camera.zoom() != m_forZoom ||
        !(camera.centre() == m_forCentre) || *m_time != m_forTime) {
        m_outlines = outlines(camera);
        m_forViewport = camera.viewport();
        m_forZoom = camera.zoom();
        m_forCentre = camera.centre();
        m_forTime = *m_time;
    }
}

void NightLayer::paint(QPainter& painter, const MapCamera& camera) const {
    if (!m_time) {
        return;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(QColor::fromRgba(kTwilightColour));
    painter.drawPath(m_outlines.twilight);
    painter.setBrush(QColor::fromRgba(kNightColour));
    painter.drawPolygon(m_outlines.night);

    // The Sun where it stands overhead: a disc with eight rays.
    const QPointF at = camera.geoToScreenNearest({m_subSolar.latitudeDeg, m_subSolar.longitudeDeg});
    const QRectF box(at.x() - kSunSize / 2, at.y() - kSunSize / 2, kSunSize, kSunSize);
    if (paintedArea(painter, camera).intersects(box)) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QColor sun(0xFF, 0xC1, 0x07);
        painter.setPen(QPen(sun, 2.0, Qt::SolidLine, Qt::RoundCap));
        for (int ray = 0; ray < 8; ++ray) {
            const double a = ray * std::numbers::pi / 4.0;
            const QPointF d(std::cos(a), std::sin(a));
            painter.drawLine(at + d * (kSunSize * 0.32), at + d * (kSunSize * 0.48));
        }
        painter.setPen(QPen(QColor(0xE6, 0x51, 0x00), 1.2));
        painter.setBrush(sun);
        painter.drawEllipse(at, kSunSize * 0.22, kSunSize * 0.22);
    }
    painter.restore();
}

QString NightLayer::toolTipAt(const QPointF& screen, const MapCamera& camera) const {
    if (!m_time) {
        return {};
    }
    const QPointF at = camera.geoToScreenNearest({m_subSolar.latitudeDeg, m_subSolar.longitudeDeg});
    return std::hypot(screen.x() - at.x(), screen.y() - at.y()) <= kSunSize / 2 ? m_sunToolTip : QString();
}
