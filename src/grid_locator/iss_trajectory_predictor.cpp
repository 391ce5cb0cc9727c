#include "grid_locator/iss_trajectory_predictor.h"

#include "catalogue/orbital_params.h"
#include "geo/coordinate_utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kKmPerDegree = 111.0;

double wrapLongitude(double longitude) {
    if (!std::isfinite(longitude)) {
        return longitude;
    }
    if (std::abs(longitude) > 540.0) {
        longitude = std::fmod(longitude, 360.0);
    }
    while (longitude > 180.0) {
        longitude -= 360.0;
    }
    while (longitude < -180.0) {
        longitude += 360.0;
    }
    return longitude;
}

struct Vector3 {
    double x;
    double y;
    double z;
};

Vector3 earthCentred(const GeoPoint& p, double radiusKm) {
    const double lat = p.latitude * kDegToRad;
    const double lon = p.longitude * kDegToRad;
    return {radiusKm * std::cos(lat) * std::cos(lon), radiusKm * std::cos(lat) * std::sin(lon),
            radiusKm * std::sin(lat)};
}

double length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A location fix's altitude is often missing or wild; outside -1..10 km it is taken as sea level.
double usableObserverAltitudeKm(double altitudeM) {
    const double km = altitudeM / 1000.0;
    return std::isfinite(km) && km >= -1.0 && km <= 10.0 ? km : 0.0;
}

struct LineOfSight {
    Vector3 observer;
    Vector3 range; // observer to satellite, km
};

LineOfSight lineOfSight(const GeoPoint& observer, double observerAltitudeM, const GeoPoint& satellite,
                        double satelliteAltitudeKm) {
    const double r = CoordinateUtils::kEarthRadiusKm;
    const Vector3 o = earthCentred(observer, r + usableObserverAltitudeKm(observerAltitudeM));
    const Vector3 s = earthCentred(satellite, r + tracking::positiveAltitudeKm(satelliteAltitudeKm));
    return {o, {s.x - o.x, s.y - o.y, s.z - o.z}};
}

bool usable(const GeoPoint& p) {
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && p.latitude >= -90.0 &&
           p.latitude <= 90.0;
}

} // namespace

void ISSTrajectoryPredictor::addPosition(const TrackedPosition& sample) {
    m_recent.append(sample);
    while (m_recent.size() > kMaxSamples) {
        m_recent.removeFirst();
    }
}

VelocityVector ISSTrajectoryPredictor::calculateVelocityVector() const {
    if (m_recent.size() < 3) {
        return {};
    }
    const TrackedPosition& p1 = m_recent.at(m_recent.size() - 3);
    const TrackedPosition& p2 = m_recent.at(m_recent.size() - 2);
    const TrackedPosition& p3 = m_recent.at(m_recent.size() - 1);
    // Whole seconds: the service reports Unix seconds, and a sample handed in twice gives 0 here.
    const qint64 dt1 = p1.timestamp.secsTo(p2.timestamp);
    const qint64 dt2 = p2.timestamp.secsTo(p3.timestamp);
    if (dt1 <= 0 || dt2 <= 0) {
        return {};
    }
    const auto lngStep = [](const TrackedPosition& a, const TrackedPosition& b) {
        return CoordinateUtils::calculateShortestLongitudeDifference(a.position.longitude,
                                                                     b.position.longitude);
    };
    VelocityVector v;
    v.speedKmS = p3.velocityKmS;
    v.latChange = ((p2.position.latitude - p1.position.latitude) / dt1 +
                   (p3.position.latitude - p2.position.latitude) / dt2) /
                  2.0;
    v.lngChange = (lngStep(p1, p2) / dt1 + lngStep(p2, p3) / dt2) / 2.0;
    return v;
}

GeoPoint ISSTrajectoryPredictor::predictPosition(const TrackedPosition& sample, double seconds) const {
    const OrbitalParams params = SatelliteData::getOrbitalParams(sample.name);
    // A retrograde orbit (most of these satellites are sun-synchronous at about 98 degrees) peaks at
    // 180 - i, not at i, which would be no latitude at all.
    const double peak = params.inclinationDeg > 90.0 ? 180.0 - params.inclinationDeg : params.inclinationDeg;
    const double periodS = params.periodMinutes * 60.0;

    double u = peak > 0.0 ? std::asin(std::clamp(sample.position.latitude / peak, -1.0, 1.0)) : 0.0;
    if (calculateVelocityVector().latChange < 0.0) {
        u = std::numbers::pi - u;
    }
    const double latitude =
        std::clamp(std::sin(u + seconds / periodS * 2.0 * std::numbers::pi) * peak, -peak, peak);
    const double longitude = wrapLongitude(sample.position.longitude + 360.0 / periodS * seconds);
    return {latitude, longitude};
}

double lookangles::slantRangeKm(const GeoPoint& observer, double observerAltitudeM, const GeoPoint& satellite,
                                double satelliteAltitudeKm) {
    const double range =
        length(lineOfSight(observer, observerAltitudeM, satellite, satelliteAltitudeKm).range);
    return std::isfinite(range) ? range : 0.0;
}

double lookangles::elevationDeg(const GeoPoint& observer, double observerAltitudeM, const GeoPoint& satellite,
                                double satelliteAltitudeKm, double fallback) {
    const LineOfSight los = lineOfSight(observer, observerAltitudeM, satellite, satelliteAltitudeKm);
    const double range = length(los.range);
    // Practically on top of each other the direction is noise; call it overhead.
    if (range < 0.1) {
        return 89.0;
    }
    const double up = length(los.observer);
    const double sine =
        (los.range.x * los.observer.x + los.range.y * los.observer.y + los.range.z * los.observer.z) /
        (up * range);
    const double elevation = std::asin(std::clamp(sine, -1.0, 1.0)) * kRadToDeg;
    return std::isfinite(elevation) ? elevation : fallback;
}

double ElevationFilter::apply(double elevation) {
    if (!std::isfinite(elevation)) {
        return m_last;
    }
    constexpr qsizetype kHistory = 5;
    m_history.append(elevation);
    while (m_history.size() > kHistory) {
        m_history.removeFirst();
    }
    double x = elevation;
    if (m_history.size() >= 2) {
        // One wild sample (a stale buffer, a jump across the date line) must not swing the display.
        const double previous = m_history.at(m_history.size() - 2);
        if (std::abs(x - previous) > 45.0) {
            x = previous + (x - previous) * 0.2;
            m_history.last() = x;
        }
    }
    double result = x;
    if (m_history.size() >= 3) {
        double sum = 0.0;
        for (const double value : std::as_const(m_history)) {
            sum += value;
        }
        result = 0.9 * x + 0.1 * (sum / m_history.size());
    }
    m_last = result;
    return result;
}

void ElevationFilter::reset() {
    m_history.clear();
    m_last = 0.0;
}

DirectionArrow buildDirectionalArrow(const GeoPoint& observer, const GeoPoint& satellite,
                                     double elevationDeg) {
    if (!usable(observer) || !usable(satellite)) {
        return {};
    }
    const double dLon =
        CoordinateUtils::calculateShortestLongitudeDifference(observer.longitude, satellite.longitude);
    const GeoPoint tip{observer.latitude + (satellite.latitude - observer.latitude) * 0.25,
                       wrapLongitude(observer.longitude + dLon * 0.25)};

    const double dLat = tip.latitude - observer.latitude;
    const double dLonTip =
        CoordinateUtils::calculateShortestLongitudeDifference(observer.longitude, tip.longitude);
    const double arrowLength = std::sqrt(dLat * dLat + dLonTip * dLonTip);
    if (!(arrowLength >= 0.0001)) {
        return {};
    }
    const double uLat = dLat / arrowLength;
    const double uLon = dLonTip / arrowLength;
    const double head = 0.15 * arrowLength;

    const GeoPoint base{tip.latitude - uLat * head, wrapLongitude(tip.longitude - uLon * head)};
    const GeoPoint left{base.latitude - uLon * head / 2.0, wrapLongitude(base.longitude + uLat * head / 2.0)};
    const GeoPoint right{base.latitude + uLon * head / 2.0,
                         wrapLongitude(base.longitude - uLat * head / 2.0)};
    for (const GeoPoint& p : {tip, base, left, right}) {
        if (!usable(p)) {
            return {};
        }
    }

    DirectionArrow arrow;
    arrow.lines = {{observer, tip}, {tip, left}, {tip, right}};
    if (elevationDeg > 10.0) {
        arrow.colour = 0xFF43A047;
    } else if (elevationDeg > 0.0) {
        arrow.colour = 0xFFFB8C00;
    } else {
        arrow.colour = 0xFFE53935;
    }
    return arrow;
}

PassAlertCheck checkUpcomingFootprintPass(const ISSTrajectoryPredictor& predictor,
                                          const TrackedPosition& sample, const GeoPoint& observer,
                                          const ExactPath& exact) {
    // The simple extrapolation strays by hundreds of kilometres in five minutes; the orbit engine's
    // path, where there is one, does not.
    const auto ahead = [&](double seconds) {
        if (exact) {
            if (const std::optional<GeoPoint> point = exact(seconds)) {
                return *point;
            }
        }
        return predictor.predictPosition(sample, seconds);
    };
    // The fetcher always fills the radius; a sample built elsewhere may not.
    const double radius = std::isfinite(sample.footprintRadiusDeg) && sample.footprintRadiusDeg > 0.0
                              ? sample.footprintRadiusDeg
                              : tracking::footprintRadiusDeg(sample.altitudeKm);
    const double edgeKm = kKmPerDegree * radius;

    PassAlertCheck check;
    check.nowKm = CoordinateUtils::calculateDistanceWithDateLine(observer, sample.position) - edgeKm;

    constexpr int kStepS = 15;
    constexpr int kHorizonS = 300;
    QList<double> distances;
    distances.reserve(kHorizonS / kStepS);
    for (int t = kStepS; t <= kHorizonS; t += kStepS) {
        distances.append(CoordinateUtils::calculateDistanceWithDateLine(observer, ahead(t)) - edgeKm);
    }
    check.minimumKm = *std::min_element(distances.cbegin(), distances.cend());

    double heading = 0;
    if (const std::optional<GeoPoint> next = exact ? exact(kStepS) : std::nullopt) {
        heading = CoordinateUtils::calculateBearingWithDateLine(sample.position, *next);
    } else {
        const VelocityVector v = predictor.calculateVelocityVector();
        heading = std::atan2(v.lngChange, v.latChange) * kRadToDeg;
        if (heading < 0.0) {
            heading += 360.0;
        }
    }
    const double bearing = CoordinateUtils::calculateBearingWithDateLine(sample.position, observer);
    double angle = std::fmod(std::abs(bearing - heading), 360.0);
    if (angle > 180.0) {
        angle = 360.0 - angle;
    }
    check.approaching = angle <= 90.0;
    if (distances.size() > 3) {
        check.approaching = check.approaching && check.nowKm > distances.at(1);
    }
    check.alert = (check.approaching && check.minimumKm <= 80.0) || check.minimumKm <= 30.0;
    return check;
}
