#pragma once

// Live satellite positions for the map: where each enabled satellite is now, from this computer's
// orbit engine whenever current elements are at hand, otherwise from N2YO's positions service.

#include "geo/geo_point.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Where a position came from, for the details line and the marker's tooltip.
enum class PositionSource { orbitEngine, n2yo };

// One sample of a satellite's place.
struct TrackedPosition {
    QString name;
    GeoPoint position;       // sub-satellite point, degrees
    double altitudeKm = 408; // above the Earth; N2YO's figures outside 0..2000 km replaced by 408,
                             // the orbit engine's kept as they are
    QDateTime timestamp;     // the sample's instant (UTC)
    double velocityKmS = 0;  // ground speed
    double footprintRadiusDeg = 0;
    PositionSource source = PositionSource::orbitEngine;
};

namespace tracking {

inline constexpr double kFallbackAltitudeKm = 408.0;

// The altitude as the map uses an N2YO figure: a value not above 0, above 2000 km or not finite
// becomes 408.
double usableAltitudeKm(double altitudeKm);
// Any altitude a computation can use: one not above 0 or not finite becomes 408.
double positiveAltitudeKm(double altitudeKm);
// Angular radius (degrees of arc) of the area that sees a satellite at this altitude (any altitude:
// a geostationary satellite's is about 81 degrees).
double footprintRadiusDeg(double altitudeKm);
// Circular-orbit speed at this altitude, km/s.
double circularSpeedKmS(double altitudeKm);

// The text in the first pair of parentheses of a name ("LILACSAT-2 (CAS-3H)" -> "CAS-3H"), else the
// whole name.
QString shortName(const QString& name);

// ARGB colour of a satellite, the same for a name for the whole run (and every run).
quint32 satelliteColour(const QString& name);
// Whether the satellite stands in the Earth's shadow (umbra or penumbra) at its sample's instant.
bool inEarthShadow(const TrackedPosition& position);
// The colour of a satellite in the Earth's shadow: the same hue, darker.
quint32 shadowedColour(quint32 colour);

// Zoom that shows the operator and the selected satellite's footprint at once, from
// d = 2 x distance + 2 x 111 x footprint radius (km): 1.5 for the widest up to 8 for the nearest.
double initialTrackingZoom(double spanKm);

// A ground track cut where it crosses the antimeridian (consecutive longitudes more than 180
// degrees apart), keeping pieces of two points or more.
QList<QList<GeoPoint>> splitGroundTrack(const QList<GeoPoint>& track);
// A long track thinned for drawing: over 100 points, every tenth (first, eleventh, ...).
QList<GeoPoint> thinGroundTrack(const QList<GeoPoint>& track);

} // namespace tracking
