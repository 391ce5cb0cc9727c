#pragma once

// The selected satellite seen from the operator (slant range, smoothed elevation, azimuth, a short
// arrow towards it) and a simple circular-orbit extrapolation of its path a few minutes ahead, for
// the warning before its footprint reaches the operator. Not an orbit propagator.

#include "geo/geo_point.h"
#include "grid_locator/satellite_tracking.h"

#include <QList>
#include <QRgb>

#include <functional>
#include <optional>

struct VelocityVector {
    double speedKmS = 7.67;
    double latChange = 0.0; // degrees of latitude per second
    double lngChange = 0.1; // degrees of longitude per second
};

class ISSTrajectoryPredictor {
public:
    static constexpr int kMaxSamples = 10;

    void addPosition(const TrackedPosition& sample);
    void clear() { m_recent.clear(); }
    const QList<TrackedPosition>& recentPositions() const { return m_recent; }

    VelocityVector calculateVelocityVector() const;
    // Where the sample's satellite is `seconds` later on a circular orbit of its inclination and
    // period (the Earth's rotation ignored).
    GeoPoint predictPosition(const TrackedPosition& sample, double seconds) const;

private:
    QList<TrackedPosition> m_recent; // oldest first
};

namespace lookangles {
// Straight-line distance in km from the operator (altitude in metres) to the satellite, on a
// spherical Earth.
double slantRangeKm(const GeoPoint& observer, double observerAltitudeM, const GeoPoint& satellite,
                    double satelliteAltitudeKm);
// Elevation in degrees; 89 when the two are within 0.1 km; `fallback` when not finite.
double elevationDeg(const GeoPoint& observer, double observerAltitudeM, const GeoPoint& satellite,
                    double satelliteAltitudeKm, double fallback);
} // namespace lookangles

// Smooths the elevation shown: a jump of more than 45 degrees counts for a fifth, and from the third
// value on the result leans a tenth towards the mean of the last five.
class ElevationFilter {
public:
    double apply(double elevation);
    void reset();
    double last() const { return m_last; }

private:
    QList<double> m_history;
    double m_last = 0;
};

// Three lines from the operator a quarter of the way towards the satellite, with a head; coloured
// green above 10 degrees of elevation, orange above 0, red below. Empty when it cannot be drawn.
struct DirectionArrow {
    QList<QList<GeoPoint>> lines;
    QRgb colour = 0;
};
DirectionArrow buildDirectionalArrow(const GeoPoint& observer, const GeoPoint& satellite,
                                     double elevationDeg);

// Whether the satellite's footprint is about to reach the operator, from its position, its
// predicted positions over the next five minutes and its heading.
struct PassAlertCheck {
    bool alert = false;
    bool approaching = false;
    double nowKm = 0;     // operator's distance from the footprint's edge now
    double minimumKm = 0; // the least over the predictions
};
// Where the satellite will be `seconds` after the sample, exactly, where that is known (the orbit
// engine); none lets the simple extrapolation answer.
using ExactPath = std::function<std::optional<GeoPoint>(double seconds)>;
PassAlertCheck checkUpcomingFootprintPass(const ISSTrajectoryPredictor& predictor,
                                          const TrackedPosition& sample, const GeoPoint& observer,
                                          const ExactPath& exact = {});
