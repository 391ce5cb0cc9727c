#include "orbit/sun.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace orbit {

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kAuKm = 149597870.7;

// Terrestrial time runs ahead of UTC by ΔT; the solar theory is in terrestrial time. Measured
// values, and for the years ahead a gentle rise; a minute off would move the Sun by 0.0007°.
double deltaTSeconds(double year) {
    static constexpr std::array<std::pair<double, double>, 10> table{{{1950, 29.1},
                                                                      {1960, 33.2},
                                                                      {1970, 40.2},
                                                                      {1980, 50.5},
                                                                      {1990, 56.9},
                                                                      {2000, 63.8},
                                                                      {2010, 66.1},
                                                                      {2020, 69.4},
                                                                      {2030, 71.0},
                                                                      {2050, 75.0}}};
    if (year <= table.front().first) {
        return table.front().second;
    }
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (year <= table[i].first) {
            const auto [y0, v0] = table[i - 1];
            const auto [y1, v1] = table[i];
            return v0 + (v1 - v0) * (year - y0) / (y1 - y0);
        }
    }
    return table.back().second;
}

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

SunPosition sunPosition(double unixSeconds) {
    const double jdUtc = julianDate(unixSeconds);
    const double year = 2000.0 + (jdUtc - 2451545.0) / 365.25;
    const double t = (jdUtc + deltaTSeconds(year) / 86400.0 - 2451545.0) / 36525.0; // centuries, TT
    const double meanLongitude = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
    const double meanAnomaly = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * kDeg;
    const double centre = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(meanAnomaly) +
                          (0.019993 - 0.000101 * t) * std::sin(2.0 * meanAnomaly) +
                          0.000289 * std::sin(3.0 * meanAnomaly);
    const double node = (125.04 - 1934.136 * t) * kDeg;
    // Aberration (-0.00569°) and the main term of the nutation in longitude.
    const double nutation = -0.00478 * std::sin(node);
    const double longitude = (meanLongitude + centre - 0.00569 + nutation) * kDeg;
    const double meanObliquity =
        23.0 + 26.0 / 60.0 + (21.448 - 46.8150 * t - 0.00059 * t * t + 0.001813 * t * t * t) / 3600.0;
    const double obliquity = (meanObliquity + 0.00256 * std::cos(node)) * kDeg;

    const double eccentricity = 0.016708634 - 0.000042037 * t;
    const double trueAnomaly = meanAnomaly + centre * kDeg;
    const double distanceAu =
        1.000001018 * (1.0 - eccentricity * eccentricity) / (1.0 + eccentricity * std::cos(trueAnomaly));

    double ra = std::atan2(std::cos(obliquity) * std::sin(longitude), std::cos(longitude));
    const double dec = std::asin(std::sin(obliquity) * std::sin(longitude));
    // From the true equinox to the mean one of the orbit model's frame: the equation of the equinoxes.
    ra -= nutation * kDeg * std::cos(obliquity);

    SunPosition out;
    out.distanceKm = distanceAu * kAuKm;
    out.teme = {out.distanceKm * std::cos(dec) * std::cos(ra), out.distanceKm * std::cos(dec) * std::sin(ra),
                out.distanceKm * std::sin(dec)};
    double raDeg = std::fmod(ra / kDeg, 360.0);
    if (raDeg < 0) {
        raDeg += 360.0;
    }
    out.rightAscensionDeg = raDeg;
    out.declinationDeg = dec / kDeg;
    return out;
}

Vec3 sunEarthFixed(double unixSeconds) {
    TemeState state;
    state.position = sunPosition(unixSeconds).teme;
    return temeToEarthFixed(state, gmstIau82AtUnix(unixSeconds)).position;
}

Geodetic subSolarPoint(double unixSeconds) {
    const Vec3 sun = sunEarthFixed(unixSeconds);
    const double r = std::sqrt(dot(sun, sun));
    Geodetic point;
    // Overhead means along the geodetic vertical, which on the ellipsoid tilts a little from the
    // direction to the Earth's centre: for a distant Sun the latitude is that of the direction.
    point.latitudeDeg = std::asin(sun[2] / r) / kDeg;
    point.longitudeDeg = std::atan2(sun[1], sun[0]) / kDeg;
    if (point.longitudeDeg <= -180.0) {
        point.longitudeDeg += 360.0;
    }
    return point;
}

LookAngles sunLookAngles(const ObserverSite& site, double unixSeconds) {
    EarthFixed sun;
    sun.position = sunEarthFixed(unixSeconds);
    return site.look(sun);
}

SunlitEarth::SunlitEarth(const Vec3& sun) {
    const double r = std::sqrt(dot(sun, sun));
    m_direction = r > 0 ? Vec3{sun[0] / r, sun[1] / r, sun[2] / r} : Vec3{1, 0, 0};
}

double SunlitEarth::elevationDeg(double latitudeDeg, double longitudeDeg) const {
    const double lat = latitudeDeg * kDeg;
    const double lon = longitudeDeg * kDeg;
    const Vec3 up{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    return std::asin(std::clamp(dot(up, m_direction), -1.0, 1.0)) / kDeg;
}

// Along a meridian the sine of the Sun's elevation is a sin(lat) + b cos(lat) = r sin(lat + psi).
namespace {
struct Meridian {
    double r;
    double psi;
};

Meridian meridianOf(const Vec3& s, double longitudeDeg) {
    const double lon = longitudeDeg * kDeg;
    const double a = s[2];
    const double b = s[0] * std::cos(lon) + s[1] * std::sin(lon);
    return {std::hypot(a, b), std::atan2(b, a)};
}

double wrapped(double angle) {
    angle = std::remainder(angle, 2.0 * std::numbers::pi);
    return angle;
}
} // namespace

std::optional<double> SunlitEarth::crossingLatitude(double longitudeDeg, double elevationDeg) const {
    const Meridian m = meridianOf(m_direction, longitudeDeg);
    const double c = std::sin(elevationDeg * kDeg);
    if (m.r <= 0 || std::fabs(c) > m.r) {
        return std::nullopt;
    }
    const double alpha = std::asin(c / m.r);
    std::optional<double> best;
    for (const double candidate : {wrapped(alpha - m.psi), wrapped(std::numbers::pi - alpha - m.psi)}) {
        if (candidate >= -std::numbers::pi / 2 - 1e-12 && candidate <= std::numbers::pi / 2 + 1e-12 &&
            (!best || std::fabs(candidate) < std::fabs(*best))) {
            best = std::clamp(candidate, -std::numbers::pi / 2, std::numbers::pi / 2);
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return *best / kDeg;
}

SunlitEarth::Stretch SunlitEarth::below(double longitudeDeg, double elevationDeg) const {
    constexpr double half = std::numbers::pi / 2;
    const Meridian m = meridianOf(m_direction, longitudeDeg);
    const double c = std::sin(elevationDeg * kDeg);
    // Where the Sun is lowest on the whole meridian circle, and how far either side it is below.
    const double lowest = wrapped(-half - m.psi);
    double width = 0;
    if (c > m.r) {
        width = std::numbers::pi;
    } else if (c >= -m.r && m.r > 0) {
        width = half + std::asin(c / m.r);
    }
    double south = half;
    double north = -half;
    for (const double turn : {-2.0 * std::numbers::pi, 0.0, 2.0 * std::numbers::pi}) {
        const double lo = std::max(-half, lowest + turn - width);
        const double hi = std::min(half, lowest + turn + width);
        if (lo < hi) {
            south = std::min(south, lo);
            north = std::max(north, hi);
        }
    }
    if (south >= north) {
        // Nowhere below: the stretch shrinks to the meridian's lowest place.
        double at = lowest;
        if (at > half || at < -half) {
            const double sSouth = m.r * std::sin(-half + m.psi);
            const double sNorth = m.r * std::sin(half + m.psi);
            at = sSouth < sNorth ? -half : half;
        }
        return {at / kDeg, at / kDeg};
    }
    return {south / kDeg, north / kDeg};
}

} // namespace orbit
