#include "grid_locator/ui/satellite_tracker.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// Room for a timer that fires late and for a path that bends between two cycles.
constexpr double kSpeedMargin = 1.25;
// A marker is drawn where its satellite will be once it has crossed this much of a device pixel
// (at the speed with room): a little ahead at first, a little behind at the end, it stays within a
// pixel for nearly twice as long as one drawn where the satellite is now.
constexpr double kLeadPixels = 0.9;
} // namespace

double SatelliteTracker::pixelRatio() const {
    return m_context != nullptr ? m_context->devicePixelRatioF() : 1.0;
}

double SatelliteTracker::pixelsMoved(const GeoPoint& drawn, const GeoPoint& now, double stretch) const {
    const double world = MapCamera::worldSize(m_zoom);
    QPointF moved = MapCamera::project(now, m_zoom) - MapCamera::project(drawn, m_zoom);
    moved.rx() -= std::round(moved.x() / world) * world; // across the antimeridian
    return std::max(std::abs(moved.x()), std::abs(moved.y())) * stretch * pixelRatio();
}

std::optional<double> SatelliteTracker::pixelSpeed(const QString& name) const {
    const auto now = m_positions.constFind(name);
    const auto before = m_previousPositions.constFind(name);
    if (now == m_positions.cend() || before == m_previousPositions.cend()) {
        return std::nullopt;
    }
    const double elapsed = before->timestamp.msecsTo(now->timestamp) / 1000.0;
    if (!(elapsed > 0)) {
        return std::nullopt;
    }
    return pixelsMoved(before->position, now->position) / elapsed * kSpeedMargin;
}

GeoPoint SatelliteTracker::aheadBy(const QString& name, double seconds) const {
    const auto now = m_positions.constFind(name);
    const auto before = m_previousPositions.constFind(name);
    if (now == m_positions.cend()) {
        return {};
    }
    const double elapsed =
        before != m_previousPositions.cend() ? before->timestamp.msecsTo(now->timestamp) / 1000.0 : 0.0;
    if (!(elapsed > 0) || seconds == 0) {
        return now->position;
    }
    // On the straight line through the last two positions: over a second or two a satellite's
    // path on the map bends far less than a pixel.
    const double share = seconds / elapsed;
    double east = now->position.longitude - before->position.longitude;
    east -= std::round(east / 360.0) * 360.0; // across the antimeridian
    double longitude = now->position.longitude + east * share;
    longitude -= std::round(longitude / 360.0) * 360.0;
    const double latitude = std::clamp(
        now->position.latitude + (now->position.latitude - before->position.latitude) * share, -90.0, 90.0);
    return {latitude, longitude};
}

GeoPoint SatelliteTracker::pointToDraw(const QString& name) const {
    const std::optional<double> speed = pixelSpeed(name);
    return aheadBy(name, speed && *speed > 0 ? kLeadPixels / *speed : 0.0);
}

bool SatelliteTracker::markerDue(const GeoPoint& drawn, const QString& name, const GeoPoint& now,
                                 int cycleMs) const {
    const double moved = pixelsMoved(drawn, now);
    const std::optional<double> speed = pixelSpeed(name);
    if (!speed || !(*speed > 0)) {
        return moved >= kRedrawPixels;
    }
    // Drawn again in the last cycle before it would be a whole pixel off, going at the speed with
    // room.
    return moved >= 1.0 || pixelsMoved(drawn, aheadBy(name, cycleMs / 1000.0 * kSpeedMargin)) >= 1.0;
}

int SatelliteTracker::msUntilNextCycle() const {
    double seconds = kLongestCycleMs / 1000.0;
    // The view in world pixels at the zoom, with room for a marker's box.
    std::optional<QRectF> view;
    if (m_visible) {
        constexpr double kMarkerRoom = 64;
        view = QRectF(MapCamera::project({m_visible->north, m_visible->west}, m_zoom),
                      MapCamera::project({m_visible->south, m_visible->east}, m_zoom))
                   .normalized()
                   .adjusted(-kMarkerRoom, -kMarkerRoom, kMarkerRoom, kMarkerRoom);
    }
    const double world = MapCamera::worldSize(m_zoom);
    for (const DrawnMarker& drawn : m_drawnMarkers) {
        if (view) {
            QPointF at = MapCamera::project(drawn.point, m_zoom);
            at.rx() += std::round((view->center().x() - at.x()) / world) * world; // the nearest copy
            if (!view->contains(at)) {
                continue;
            }
        }
        if (!m_positions.contains(drawn.name)) {
            continue;
        }
        // A marker drawn afresh in a cycle stays within a pixel for as long as it takes to cross one:
        // the cycles come at that pace of the fastest, and each draws every marker that would
        // otherwise be a pixel off before the next (markers drawn together cost one repaint).
        const std::optional<double> speed = pixelSpeed(drawn.name);
        if (!speed) {
            seconds = std::min(seconds, kPollMs / 1000.0); // no speed known yet
        } else if (*speed > 0) {
            // From a lead to a pixel behind.
            seconds = std::min(seconds, (1.0 + kLeadPixels / kSpeedMargin) / *speed);
        }
    }
    return std::clamp(static_cast<int>(seconds * 1000), kShortestCycleMs, kLongestCycleMs);
}

void SatelliteTracker::scheduleNextCycle() {
    if (m_tracking && !m_paused && !m_enabled.isEmpty() && !m_poll->isActive()) {
        m_poll->start(m_positions.isEmpty() ? kPollMs : msUntilNextCycle());
    }
}
