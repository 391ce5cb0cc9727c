#pragma once

// The map's camera: Web-Mercator with fractional zoom. World pixels at zoom z run from 0 to
// 256 * 2^z on both axes, x eastwards from 180 degrees west, y southwards from the top edge at
// 85.0511 degrees north. Screen pixels are logical pixels with (0, 0) at the view's top left.

#include "geo/geo_point.h"
#include "map/geo_bounds.h"

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>

class MapCamera {
public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 15.0;
    static constexpr double kTileSize = 256.0;
    // The latitude at which the square Mercator world ends.
    static constexpr double kMaxLatitude = 85.05112877980659;

    // Side of the world in pixels at `zoom`.
    static double worldSize(double zoom);
    static QPointF project(const GeoPoint& point, double zoom);
    // The same for a point given by the sine of its latitude and its longitude (degrees).
    static QPointF projectSine(double sinLatitude, double longitude, double zoom);
    // Longitudes are not wrapped, so x outside the world gives longitudes beyond +-180.
    static GeoPoint unproject(const QPointF& worldPixel, double zoom);

    QSizeF viewport() const { return m_viewport; }
    void setViewport(const QSizeF& size) { m_viewport = size; }

    GeoPoint centre() const { return m_centre; }
    double zoom() const { return m_zoom; }
    // Latitude is kept inside the Mercator world, longitude is folded into [-180, 180), zoom is
    // clamped to its limits. A non-finite value leaves that part of the camera as it was.
    void moveTo(const GeoPoint& centre, double zoom);

    QPointF geoToScreen(const GeoPoint& point) const;
    // The same, with the longitude moved by whole turns to the world copy nearest the centre, for
    // things drawn once whatever the view (markers).
    QPointF geoToScreenNearest(const GeoPoint& point) const;
    GeoPoint screenToGeo(const QPointF& screen) const;
    // Shift (a whole number of turns, in degrees) that brings `longitude` nearest the centre.
    double nearestTurn(double longitude) const;

    // What the view shows; north and south stop at the Mercator world's edges.
    GeoBounds visibleBounds() const;

    // Drags the map by a screen distance (the map follows the pointer).
    void panBy(const QPointF& screenDelta);
    // Zooms keeping the geographic point under `screenPoint` where it is.
    void zoomAround(const QPointF& screenPoint, double newZoom);
    // Picks the largest zoom that shows the box inside the view less `padding` (pixels on each
    // side), and centres it there.
    void fitBounds(const GeoBounds& box, const QMarginsF& padding);

private:
    QSizeF m_viewport{256, 256};
    GeoPoint m_centre;
    double m_zoom = 3.0;
};
