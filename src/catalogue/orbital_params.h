#pragma once

// Rough orbital elements for the short-term track extrapolation on the map. They are not meant for
// orbit propagation: a circular orbit with this inclination and period is all the map uses.

#include <QString>

struct OrbitalParams {
    double inclinationDeg = 51.6; // degrees
    double periodMinutes = 92.68; // minutes

    bool operator==(const OrbitalParams&) const = default;
};

namespace SatelliteData {
// Inclination and period of a catalogue satellite; any other name gets the ISS values.
OrbitalParams getOrbitalParams(const QString& name);
} // namespace SatelliteData
