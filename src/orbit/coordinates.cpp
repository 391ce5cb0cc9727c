#include "orbit/coordinates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbit {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;

struct Shape {
    double a; // equatorial radius, km
    double f; // flattening
};

Shape shapeOf(Ellipsoid ellipsoid) {
    return ellipsoid == Ellipsoid::wgs84 ? Shape{6378.137, 1.0 / 298.257223563}
                                         : Shape{6378.135, 1.0 / 298.26};
}

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

EarthFixed temeToEarthFixed(const TemeState& teme, double gmstRad) {
    const double c = std::cos(gmstRad);
    const double s = std::sin(gmstRad);
    const Vec3& r = teme.position;
    const Vec3& v = teme.velocity;
    EarthFixed out;
    out.position = {c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2]};
    // The frame turns under the satellite: subtract ω × r.
    out.velocity = {c * v[0] + s * v[1] + kEarthRotation * out.position[1],
                    -s * v[0] + c * v[1] - kEarthRotation * out.position[0], v[2]};
    return out;
}

Vec3 geodeticToEarthFixed(const Geodetic& point, Ellipsoid ellipsoid) {
    const Shape e = shapeOf(ellipsoid);
    const double e2 = e.f * (2.0 - e.f);
    const double lat = point.latitudeDeg * kDeg;
    const double lon = point.longitudeDeg * kDeg;
    const double sinLat = std::sin(lat);
    const double n = e.a / std::sqrt(1.0 - e2 * sinLat * sinLat);
    const double rxy = (n + point.altitudeKm) * std::cos(lat);
    return {rxy * std::cos(lon), rxy * std::sin(lon), (n * (1.0 - e2) + point.altitudeKm) * sinLat};
}

Geodetic earthFixedToGeodetic(const Vec3& r, Ellipsoid ellipsoid) {
    const Shape e = shapeOf(ellipsoid);
    const double e2 = e.f * (2.0 - e.f);
    const double p = std::hypot(r[0], r[1]);
    Geodetic out;
    out.longitudeDeg = std::atan2(r[1], r[0]) / kDeg;
    if (out.longitudeDeg <= -180.0) {
        out.longitudeDeg += 360.0; // atan2 gives -pi for a y of -0: the range is (-180, 180]
    }
    // Fixed-point iteration on the latitude; converges to below a micro-degree in a few rounds
    // for any point above the Earth's centre region.
    double lat = std::atan2(r[2], p * (1.0 - e2));
    double n = e.a;
    for (int i = 0; i < 6; ++i) {
        const double sinLat = std::sin(lat);
        n = e.a / std::sqrt(1.0 - e2 * sinLat * sinLat);
        lat = std::atan2(r[2] + n * e2 * sinLat, p);
    }
    const double sinLat = std::sin(lat);
    const double cosLat = std::cos(lat);
    n = e.a / std::sqrt(1.0 - e2 * sinLat * sinLat);
    // The height from whichever axis is better conditioned.
    out.altitudeKm = std::fabs(cosLat) > 0.1 ? p / cosLat - n : r[2] / sinLat - n * (1.0 - e2);
    out.latitudeDeg = lat / kDeg;
    return out;
}

ObserverSite::ObserverSite(const Geodetic& location)
    : m_location(location)
    , m_position(geodeticToEarthFixed(location)) {
    const double lat = location.latitudeDeg * kDeg;
    const double lon = location.longitudeDeg * kDeg;
    const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
    m_east = {-so, co, 0.0};
    m_north = {-sl * co, -sl * so, cl};
    m_up = {cl * co, cl * so, sl};
    m_radius = std::sqrt(dot(m_position, m_position));
}

LookAngles ObserverSite::look(const EarthFixed& satellite) const {
    const Vec3 rho = {satellite.position[0] - m_position[0], satellite.position[1] - m_position[1],
                      satellite.position[2] - m_position[2]};
    const double range = std::sqrt(dot(rho, rho));
    const double east = dot(rho, m_east);
    const double north = dot(rho, m_north);
    const double up = dot(rho, m_up);
    LookAngles out;
    out.rangeKm = range;
    out.elevationDeg = std::asin(std::clamp(up / range, -1.0, 1.0)) / kDeg;
    double az = std::atan2(east, north) / kDeg;
    if (az < 0.0) {
        az += 360.0;
    }
    out.azimuthDeg = az >= 360.0 ? 0.0 : az;
    out.rangeRateKmPerS = dot(rho, satellite.velocity) / range;
    return out;
}

double ObserverSite::elevationDeg(const Vec3& p) const {
    const Vec3 rho = {p[0] - m_position[0], p[1] - m_position[1], p[2] - m_position[2]};
    const double range = std::sqrt(dot(rho, rho));
    return std::asin(std::clamp(dot(rho, m_up) / range, -1.0, 1.0)) / kDeg;
}

double ObserverSite::centralAngle(const Vec3& p) const {
    const double r = std::sqrt(dot(p, p));
    return std::acos(std::clamp(dot(p, m_position) / (r * m_radius), -1.0, 1.0));
}

double footprintRadiusKm(double altitudeKm) {
    constexpr double earth = 6371.0;
    if (altitudeKm <= 0.0) {
        return 0.0;
    }
    return earth * std::acos(earth / (earth + altitudeKm));
}

} // namespace orbit
