#include "map/map_camera.h"

#include "geo/fast_math.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

double foldLongitude(double longitude) {
    double folded = std::fmod(longitude + 180.0, 360.0);
    if (folded < 0) {
        folded += 360.0;
    }
    return folded - 180.0;
}
} // namespace

double MapCamera::worldSize(double zoom) {
    return kTileSize * std::exp2(zoom);
}

QPointF MapCamera::project(const GeoPoint& point, double zoom) {
    const double lat = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude) * kPi / 180.0;
    return projectSine(geo_math::sincos(lat).sin, point.longitude, zoom);
}

QPointF MapCamera::projectSine(double sinLatitude, double longitude, double zoom) {
    static const double kMaxSine = std::sin(kMaxLatitude * kPi / 180.0);
    const double size = worldSize(zoom);
    const double x = (longitude + 180.0) / 360.0 * size;
    // ln(tan(pi/4 + lat/2)) written as atanh(sin lat): one logarithm per point, which matters for
    // outlines of thousands of points rebuilt twice a second.
    const double sine = std::clamp(sinLatitude, -kMaxSine, kMaxSine);
    const double y = (1.0 - 0.5 * std::log((1.0 + sine) / (1.0 - sine)) / kPi) / 2.0 * size;
    return {x, y};
}

GeoPoint MapCamera::unproject(const QPointF& worldPixel, double zoom) {
    const double size = worldSize(zoom);
    const double longitude = worldPixel.x() / size * 360.0 - 180.0;
    const double n = kPi * (1.0 - 2.0 * worldPixel.y() / size);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / kPi;
    return {latitude, longitude};
}

void MapCamera::moveTo(const GeoPoint& centre, double zoom) {
    if (std::isfinite(centre.latitude) && std::isfinite(centre.longitude)) {
        m_centre = {std::clamp(centre.latitude, -kMaxLatitude, kMaxLatitude),
                    foldLongitude(centre.longitude)};
    }
    if (std::isfinite(zoom)) {
        m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    }
}

QPointF MapCamera::geoToScreen(const GeoPoint& point) const {
    const QPointF origin = project(m_centre, m_zoom);
    const QPointF p = project(point, m_zoom);
    return p - origin + QPointF(m_viewport.width() / 2.0, m_viewport.height() / 2.0);
}

double MapCamera::nearestTurn(double longitude) const {
    return std::round((m_centre.longitude - longitude) / 360.0) * 360.0;
}

QPointF MapCamera::geoToScreenNearest(const GeoPoint& point) const {
    return geoToScreen({point.latitude, point.longitude + nearestTurn(point.longitude)});
}

GeoPoint MapCamera::screenToGeo(const QPointF& screen) const {
    const QPointF origin = project(m_centre, m_zoom);
    const QPointF world = origin + screen - QPointF(m_viewport.width() / 2.0, m_viewport.height() / 2.0);
    return unproject(world, m_zoom);
}

GeoBounds MapCamera::visibleBounds() const {
    const GeoPoint topLeft = screenToGeo({0, 0});
    const GeoPoint bottomRight = screenToGeo({m_viewport.width(), m_viewport.height()});
    GeoBounds bounds;
    bounds.north = std::min(topLeft.latitude, kMaxLatitude);
    bounds.south = std::max(bottomRight.latitude, -kMaxLatitude);
    bounds.west = topLeft.longitude;
    bounds.east = bottomRight.longitude;
    return bounds;
}

void MapCamera::panBy(const QPointF& screenDelta) {
    const QPointF world = project(m_centre, m_zoom) - screenDelta;
    moveTo(unproject(world, m_zoom), m_zoom);
}

void MapCamera::zoomAround(const QPointF& screenPoint, double newZoom) {
    newZoom = std::clamp(newZoom, kMinZoom, kMaxZoom);
    if (!std::isfinite(newZoom)) {
        return;
    }
    const GeoPoint anchor = screenToGeo(screenPoint);
    // After the zoom the anchor must sit under the same screen point again.
    const QPointF anchorWorld = project(anchor, newZoom);
    const QPointF offset = screenPoint - QPointF(m_viewport.width() / 2.0, m_viewport.height() / 2.0);
    moveTo(unproject(anchorWorld - offset, newZoom), newZoom);
}

void MapCamera::fitBounds(const GeoBounds& box, const QMarginsF& padding) {
    const QPointF a = project({box.north, box.west}, 0);
    const QPointF b = project({box.south, box.east}, 0);
    const double width = std::max(std::abs(b.x() - a.x()), 1e-9);
    const double height = std::max(std::abs(b.y() - a.y()), 1e-9);
    const double availableW = std::max(m_viewport.width() - padding.left() - padding.right(), 1.0);
    const double availableH = std::max(m_viewport.height() - padding.top() - padding.bottom(), 1.0);
    const double zoom =
        std::clamp(std::log2(std::min(availableW / width, availableH / height)), kMinZoom, kMaxZoom);
    // The box's middle goes to the middle of the padded area, which is off the view's middle when
    // the padding differs between sides.
    const double scale = std::exp2(zoom);
    const QPointF shift((padding.right() - padding.left()) / 2.0, (padding.bottom() - padding.top()) / 2.0);
    const QPointF middle = (a + b) / 2.0 * scale + shift;
    moveTo(unproject(middle, zoom), zoom);
}
