#pragma once

// From the model's TEME frame to what an operator needs: Earth-fixed position
// (rotation by Greenwich mean sidereal time, IAU-82 as the model uses; polar
// motion and UT1-UTC are ignored, a few metres), geodetic coordinates on
// WGS-84 (the datum of GPS positions and maps), look angles from an observer,
// the sub-satellite point and the footprint.
//
// Times are UTC; angles are degrees unless a name says radians; distances km.

#include "orbit/sgp4.h"

#include <array>

namespace orbit {

using Vec3 = std::array<double, 3>;

inline constexpr double kUnixEpochJd = 2440587.5;
// Earth's rotation rate, rad/s.
inline constexpr double kEarthRotation = 7.292115146706979e-5;

inline double julianDate(double unixSeconds) {
    return kUnixEpochJd + unixSeconds / 86400.0;
}

struct Geodetic {
    double latitudeDeg = 0;
    double longitudeDeg = 0; // (-180, 180]
    double altitudeKm = 0;   // above the ellipsoid
};

enum class Ellipsoid { wgs84, wgs72 };

struct EarthFixed {
    Vec3 position{}; // km
    Vec3 velocity{}; // km/s, relative to the rotating Earth
};

// TEME to Earth-fixed at Greenwich sidereal angle `gmstRad`.
EarthFixed temeToEarthFixed(const TemeState& teme, double gmstRad);
Vec3 geodeticToEarthFixed(const Geodetic& point, Ellipsoid ellipsoid = Ellipsoid::wgs84);
Geodetic earthFixedToGeodetic(const Vec3& position, Ellipsoid ellipsoid = Ellipsoid::wgs84);

struct LookAngles {
    double azimuthDeg = 0;   // from true north through east, [0, 360)
    double elevationDeg = 0; // above the observer's horizon (geodetic)
    double rangeKm = 0;
    double rangeRateKmPerS = 0; // positive when receding
};

// An observer on the ground, with what every look-angle computation needs prepared once.
class ObserverSite {
public:
    ObserverSite() = default;
    explicit ObserverSite(const Geodetic& location);

    const Geodetic& location() const { return m_location; }
    const Vec3& earthFixed() const { return m_position; }

    LookAngles look(const EarthFixed& satellite) const;
    // Elevation only, for searches: no azimuth, no range rate.
    double elevationDeg(const Vec3& satellitePosition) const;
    // Angle at the Earth's centre between the observer and a point, rad.
    double centralAngle(const Vec3& position) const;

private:
    Geodetic m_location;
    Vec3 m_position{};
    Vec3 m_east{}, m_north{}, m_up{};
    double m_radius = 0;
};

// Radius in km, measured on the ground from the sub-satellite point, of the
// circle from which the satellite stands above the horizon (elevation 0),
// on a spherical Earth of mean radius 6371 km.
double footprintRadiusKm(double altitudeKm);

// Where a propagated satellite is, seen from the Earth at one instant.
struct SatellitePosition {
    Sgp4Error error = Sgp4Error::none;
    TemeState teme;
    EarthFixed earthFixed;
    Geodetic subPoint; // WGS-84; altitudeKm is the satellite's altitude
    double footprintKm = 0;
};

} // namespace orbit
