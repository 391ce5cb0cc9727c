#pragma once

// Where the Sun stands, from a low-precision solar theory (the mean anomaly and the equation of
// the centre with the main nutation and aberration terms): about 0.01° over 1950-2050, plenty
// for the Earth's shadow on a satellite and the day and night on a map, and cheap enough to ask
// at every step of a search.
//
// Times are UTC seconds since 1970-01-01T00:00Z; angles degrees; distances km. Positions are
// geocentric, in the frame the orbit model uses (TEME: true equator, mean equinox of date) or
// Earth-fixed after the same rotation the satellites get, so both can be compared directly.

#include "orbit/coordinates.h"

#include <optional>

namespace orbit {

// The Sun's mean radius, km.
inline constexpr double kSunRadiusKm = 695700.0;

struct SunPosition {
    Vec3 teme{};                  // km, from the Earth's centre
    double distanceKm = 0;        // Earth's centre to the Sun's centre
    double rightAscensionDeg = 0; // [0, 360), mean equinox of date
    double declinationDeg = 0;
};

SunPosition sunPosition(double unixSeconds);
// The Sun's centre in the Earth-fixed frame, km.
Vec3 sunEarthFixed(double unixSeconds);
// The point on the ground that has the Sun straight overhead (geodetic; altitude 0).
Geodetic subSolarPoint(double unixSeconds);
// The Sun's azimuth and elevation (geometric: no refraction) for an observer.
LookAngles sunLookAngles(const ObserverSite& site, double unixSeconds);

// The night side on a map: for the Sun's Earth-fixed direction, the latitudes of one meridian
// where the Sun's centre stands lower than an elevation.
class SunlitEarth {
public:
    explicit SunlitEarth(const Vec3& sunEarthFixed);
    explicit SunlitEarth(double unixSeconds)
        : SunlitEarth(sunEarthFixed(unixSeconds)) {}

    // The geodetic latitude on the meridian `longitudeDeg` where the Sun's centre is at
    // `elevationDeg` (0: the terminator); of two, the one nearer the equator; none when the
    // meridian has no such place (all of it higher or lower).
    std::optional<double> crossingLatitude(double longitudeDeg, double elevationDeg = 0) const;

    // The latitudes of the meridian `longitudeDeg` (from pole to pole) where the Sun is below
    // `elevationDeg`: one stretch, since such places make a cap around the point opposite the
    // Sun. When none is, south == north at the latitude the Sun is lowest, so outlines drawn
    // through the stretches close up there.
    struct Stretch {
        double southDeg = 0;
        double northDeg = 0;
        bool empty() const { return southDeg >= northDeg; }
    };
    Stretch below(double longitudeDeg, double elevationDeg) const;

    // The Sun's elevation at a place on the ground, degrees (the Sun's parallax left out).
    double elevationDeg(double latitudeDeg, double longitudeDeg) const;

private:
    Vec3 m_direction{}; // unit vector
};

} // namespace orbit
