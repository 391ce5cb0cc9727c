#pragma once

// Coordinate arithmetic for the map, the worked-grids overlay and the QSO screens. All angles are
// in degrees, distances in km unless a name says metres.

#include "geo/geo_point.h"

#include <QList>
#include <QString>

#include <optional>

namespace CoordinateUtils {

// Mean Earth radius used by every distance.
inline constexpr double kEarthRadiusKm = 6371.0;
// Equatorial radius used by the footprint and geodesic circles.
inline constexpr double kEquatorialRadiusM = 6378137.0;
// Points in a geodesic circle: one every 1/12 degree of bearing, first repeated at the end.
inline constexpr int kCirclePoints = 4321;

// Lenient locator decoder used by the map: characters are not checked against their sets, only
// the first eight count, and the result is dropped only when it lands outside the globe. Lengths
// other than 2/4/6/8 give the south-west corner of the last complete pair instead of a centre.
std::optional<GeoPoint> maidenheadToLatLng(const QString& text);

// "latitude,longitude" when it reads as an in-range pair, otherwise the lenient locator decoder.
std::optional<GeoPoint> parseGridOrCoordinates(const QString& text);

// Haversine great-circle distance in km; correct across the date line.
double calculateDistanceWithDateLine(const GeoPoint& from, const GeoPoint& to);

// Initial great-circle bearing from one point to another, degrees in [0, 360).
double calculateBearingWithDateLine(const GeoPoint& from, const GeoPoint& to);

// b - a folded into [-180, 180].
double calculateShortestLongitudeDifference(double a, double b);

// Longitude at which to draw a moving marker: the new value clamped to +-180, except that a
// non-finite value or a jump of more than 300 degrees keeps the previous one (0 without one).
double normalizeLongitude(std::optional<double> previous, double newLongitude);

// Circle of the given radius (metres) around a centre, kCirclePoints points with the first
// repeated at the end. Longitudes are not wrapped, so a circle over the date line stays one ring.
// A stride above 1 keeps every stride-th bearing (and still closes the ring), for outlines that are
// only drawn.
QList<GeoPoint> generateGeodesicBoundary(const GeoPoint& centre, double radiusMetres, int stride = 1);

// Area from which a satellite at altitudeKm above subPoint is above the horizon. A negative or
// non-finite altitude gives a circle of radius 0 rather than NaN points.
QList<GeoPoint> generateSatelliteFootprint(const GeoPoint& subPoint, double altitudeKm, int stride = 1);

// A point of a circle by the sine of its latitude and its longitude (degrees): all a Mercator map
// needs, without the latitude itself worked out.
struct BoundarySine {
    double sinLatitude;
    double longitude;
};
// The footprint's points in that form.
QList<BoundarySine> satelliteFootprintSines(const GeoPoint& subPoint, double altitudeKm, int stride = 1);

// How a great-circle line is sampled for drawing.
struct GreatCircleStyle {
    int steps;                     // segments between the ends
    double degenerateThresholdRad; // below this central angle the line is just [from, to]
    bool splitDegenerate;          // whether such a two-point line is still split at the date line
};
// Distance line and worked-grid links on the map.
inline constexpr GreatCircleStyle kMapGreatCircle{50, 1e-10, true};
// APRS heard-by lines.
inline constexpr GreatCircleStyle kAprsGreatCircle{36, 1e-9, false};

// Great-circle line from one point to another, cut into polylines wherever it crosses the
// antimeridian so that a flat map does not draw a line across the whole world.
QList<QList<GeoPoint>> greatCircleSegments(const GeoPoint& from, const GeoPoint& to,
                                           const GreatCircleStyle& style = kMapGreatCircle);

// Centre of the four-character square of a locator, as the QSO screen uses it: only the first
// four characters count and are not checked; a locator shorter than four gives (0, 0).
GeoPoint gridSquareCentre(const QString& grid);

// Distance in km between the square centres of two locators.
double calculateGridDistance(const QString& gridA, const QString& gridB);

} // namespace CoordinateUtils
