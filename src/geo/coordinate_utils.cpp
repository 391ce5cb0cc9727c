#include "geo/coordinate_utils.h"

#include "geo/fast_math.h"
#include "geo/locator_detail.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Longitude difference folded by +-360 into [-180, 180].
double foldLongitudeDelta(double delta) {
    if (delta > 180.0) {
        return delta - 360.0;
    }
    if (delta < -180.0) {
        return delta + 360.0;
    }
    return delta;
}

struct UnitVector {
    double x;
    double y;
    double z;
};

// sin and cos of the circle's bearings, one every 1/12 degree; every footprint reuses them.
struct BearingTable {
    double sinTheta[CoordinateUtils::kCirclePoints];
    double cosTheta[CoordinateUtils::kCirclePoints];
};

const BearingTable& bearingTable() {
    static const BearingTable table = [] {
        BearingTable t{};
        for (int i = 0; i < CoordinateUtils::kCirclePoints; ++i) {
            const double theta = (i / 12.0) * kDegToRad;
            t.sinTheta[i] = std::sin(theta);
            t.cosTheta[i] = std::cos(theta);
        }
        return t;
    }();
    return table;
}

// Sines and cosines of both latitudes and of the longitude difference across the date line.
struct PairAngles {
    geo_math::SinCos from;
    geo_math::SinCos to;
    geo_math::SinCos deltaLon;
};

PairAngles pairAngles(const GeoPoint& from, const GeoPoint& to) {
    return {geo_math::sincos(from.latitude * kDegToRad), geo_math::sincos(to.latitude * kDegToRad),
            geo_math::sincos(foldLongitudeDelta(to.longitude - from.longitude) * kDegToRad)};
}

UnitVector toUnitVector(const GeoPoint& p) {
    const double lat = p.latitude * kDegToRad;
    const double lon = p.longitude * kDegToRad;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

} // namespace

std::optional<GeoPoint> CoordinateUtils::maidenheadToLatLng(const QString& text) {
    return locator_detail::decodeLenient(text);
}

std::optional<GeoPoint> CoordinateUtils::parseGridOrCoordinates(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.contains(QLatin1Char(','))) {
        if (const auto pair = locator_detail::parseCoordinatePair(trimmed)) {
            return pair;
        }
    }
    return locator_detail::decodeLenient(trimmed);
}

double CoordinateUtils::calculateDistanceWithDateLine(const GeoPoint& from, const GeoPoint& to) {
    // The haversine sin²(dLat/2) + cos lat1 cos lat2 sin²(dLon/2) is a quarter of the squared chord
    // between the two points on the unit sphere, which needs the sines and cosines of three angles
    // instead of four.
    const auto [p1, p2, lon] = pairAngles(from, to);
    const double dx = p1.cos - p2.cos * lon.cos;
    const double dy = p2.cos * lon.sin;
    const double dz = p1.sin - p2.sin;
    const double a = (dx * dx + dy * dy + dz * dz) / 4.0;
    // Clamped: rounding can push a a hair past 1 for antipodal points. asin(sqrt(a)) written as an atan2,
    // which stays accurate near 1 as well.
    const double h = std::clamp(a, 0.0, 1.0);
    return 2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h)) * kEarthRadiusKm;
}

double CoordinateUtils::calculateBearingWithDateLine(const GeoPoint& from, const GeoPoint& to) {
    const auto [p1, p2, lon] = pairAngles(from, to);
    const double y = lon.sin * p2.cos;
    const double x = p1.cos * p2.sin - p1.sin * p2.cos * lon.cos;
    // atan2 answers (-180, 180]; fold into [0, 360) without fmod (and never answer 360 or -0).
    const double degrees = std::atan2(y, x) * kRadToDeg;
    const double bearing = degrees < 0.0 ? degrees + 360.0 : degrees + 0.0;
    return bearing >= 360.0 ? 0.0 : bearing;
}

double CoordinateUtils::calculateShortestLongitudeDifference(double a, double b) {
    return foldLongitudeDelta(b - a);
}

double CoordinateUtils::normalizeLongitude(std::optional<double> previous, double newLongitude) {
    if (!std::isfinite(newLongitude)) {
        return previous.value_or(0.0);
    }
    const double clamped = std::clamp(newLongitude, -180.0, 180.0);
    if (!previous || !std::isfinite(*previous)) {
        return clamped;
    }
    return std::abs(clamped - *previous) > 300.0 ? *previous : clamped;
}

namespace {
// Calls visit(sine of latitude, longitude in radians) for each point of the circle.
template <typename Visit>
void forEachCirclePoint(const GeoPoint& centre, double radiusMetres, int stride, Visit visit) {
    stride = std::clamp(stride, 1, CoordinateUtils::kCirclePoints - 1);
    const double delta = radiusMetres / CoordinateUtils::kEquatorialRadiusM;
    const double latC = centre.latitude * kDegToRad;
    const double sinLatC = std::sin(latC);
    const double cosLatC = std::cos(latC);
    const double sinDelta = std::sin(delta);
    const double cosDelta = std::cos(delta);
    const BearingTable& bearings = bearingTable();
    for (int i = 0;; i = std::min(i + stride, CoordinateUtils::kCirclePoints - 1)) {
        const double sinLat = sinLatC * cosDelta + cosLatC * sinDelta * bearings.cosTheta[i];
        visit(sinLat, centre.longitude * kDegToRad +
                          std::atan2(bearings.sinTheta[i] * sinDelta * cosLatC, cosDelta - sinLatC * sinLat));
        if (i == CoordinateUtils::kCirclePoints - 1) {
            break; // the first point again, which closes the ring
        }
    }
}

qsizetype circlePointCount(int stride) {
    return CoordinateUtils::kCirclePoints / std::clamp(stride, 1, CoordinateUtils::kCirclePoints - 1) + 2;
}

double footprintRadiusMetres(double altitudeKm) {
    constexpr double earthKm = CoordinateUtils::kEquatorialRadiusM / 1000.0;
    const double altitude = std::isfinite(altitudeKm) && altitudeKm > 0.0 ? altitudeKm : 0.0;
    return std::acos(earthKm / (altitude + earthKm)) * CoordinateUtils::kEquatorialRadiusM;
}
} // namespace

QList<GeoPoint> CoordinateUtils::generateGeodesicBoundary(const GeoPoint& centre, double radiusMetres,
                                                          int stride) {
    QList<GeoPoint> ring;
    ring.reserve(circlePointCount(stride));
    forEachCirclePoint(centre, radiusMetres, stride, [&ring](double sinLat, double lon) {
        ring.append({std::asin(sinLat) * kRadToDeg, lon * kRadToDeg});
    });
    return ring;
}

QList<GeoPoint> CoordinateUtils::generateSatelliteFootprint(const GeoPoint& subPoint, double altitudeKm,
                                                            int stride) {
    return generateGeodesicBoundary(subPoint, footprintRadiusMetres(altitudeKm), stride);
}

QList<CoordinateUtils::BoundarySine> CoordinateUtils::satelliteFootprintSines(const GeoPoint& subPoint,
                                                                              double altitudeKm, int stride) {
    QList<BoundarySine> ring;
    ring.reserve(circlePointCount(stride));
    forEachCirclePoint(subPoint, footprintRadiusMetres(altitudeKm), stride,
                       [&ring](double sinLat, double lon) {
                           ring.append({sinLat, lon * kRadToDeg});
                       });
    return ring;
}

QList<QList<GeoPoint>> CoordinateUtils::greatCircleSegments(const GeoPoint& from, const GeoPoint& to,
                                                            const GreatCircleStyle& style) {
    const UnitVector a = toUnitVector(from);
    const UnitVector b = toUnitVector(to);
    const double d = std::acos(std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0));

    QList<GeoPoint> path;
    if (d < style.degenerateThresholdRad) {
        path = {from, to};
        if (!style.splitDegenerate) {
            return {path};
        }
    } else {
        const int steps = std::max(1, style.steps);
        path.reserve(steps + 1);
        const double sinD = std::sin(d);
        for (int i = 0; i <= steps; ++i) {
            const double f = static_cast<double>(i) / steps;
            const double wa = std::sin((1.0 - f) * d) / sinD;
            const double wb = std::sin(f * d) / sinD;
            const double x = wa * a.x + wb * b.x;
            const double y = wa * a.y + wb * b.y;
            const double z = wa * a.z + wb * b.z;
            path.append({std::atan2(z, std::sqrt(x * x + y * y)) * kRadToDeg, std::atan2(y, x) * kRadToDeg});
        }
    }

    QList<QList<GeoPoint>> segments;
    QList<GeoPoint> current;
    for (const GeoPoint& point : path) {
        if (!current.isEmpty() && std::abs(point.longitude - current.last().longitude) > 180.0) {
            segments.append(current);
            current.clear();
        }
        current.append(point);
    }
    if (!current.isEmpty()) {
        segments.append(current);
    }
    return segments;
}

GeoPoint CoordinateUtils::gridSquareCentre(const QString& grid) {
    if (grid.size() < 4) {
        return {0.0, 0.0};
    }
    const QString upper = grid.left(4).toUpper();
    const auto code = [&](int i, char16_t base) { return static_cast<int>(upper.at(i).unicode()) - base; };
    return {code(1, u'A') * 10.0 + code(3, u'0') - 90.0 + 0.5,
            code(0, u'A') * 20.0 + code(2, u'0') * 2.0 - 180.0 + 1.0};
}

double CoordinateUtils::calculateGridDistance(const QString& gridA, const QString& gridB) {
    return calculateDistanceWithDateLine(gridSquareCentre(gridA), gridSquareCentre(gridB));
}
