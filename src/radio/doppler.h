#pragma once

// Doppler correction from the range rate of the satellite (km/s, positive while it recedes).
// Pure functions: what the radio is told for a satellite-side frequency, and back.
//
// The satellite moves relative to the station, so what it sends arrives lower while it recedes
// and higher while it approaches; what it receives shifts the same way. Frequencies are in Hz.

#include "radio/radio_settings.h"
#include "radio/transponders.h"

namespace radio {

inline constexpr double kSpeedOfLightKmPerS = 299792.458;

// Received frequency over sent frequency for a source at this range rate.
double dopplerFactor(double rangeRateKmPerS);
// What the station hears of a satellite sending at `satelliteHz`.
double downlinkAtStation(double satelliteHz, double rangeRateKmPerS);
// What the station sends so that the satellite receives `satelliteHz`.
double uplinkAtStation(double satelliteHz, double rangeRateKmPerS);
// The satellite's sending frequency of what the station hears at `stationHz`.
double downlinkAtSatellite(double stationHz, double rangeRateKmPerS);

struct DopplerInput {
    Transponder transponder;
    LinearMode linearMode = LinearMode::constantOnSatellite;
    // Linear transponders: the downlink spot at the satellite one listens to (constant on the
    // satellite), or the station's fixed receive frequency (downlink fixed). FM: unused.
    double spotHz = 0;
    double downlinkOffsetHz = 0; // calibration, added to what the radio is told
    double uplinkOffsetHz = 0;
};

struct RadioFrequencies {
    double downlinkHz = 0; // receiver
    double uplinkHz = 0;   // transmitter
};

// What the radio is told at this range rate.
RadioFrequencies radioFrequencies(const DopplerInput& input, double rangeRateKmPerS);

// The spot that a receiver dial at `dialDownlinkHz` means (the operator tuned it), kept inside
// the passband. FM channels have no spot: the current one is answered.
double spotFromDial(const DopplerInput& input, double dialDownlinkHz, double rangeRateKmPerS);

// The spot a pass starts on: the downlink correction's frequency if any, else the passband centre
// (linear), as a satellite-side frequency or a station dial frequency as `linearMode` needs.
double initialSpot(const Transponder& transponder, LinearMode linearMode,
                   std::optional<double> correctedDownlinkHz = std::nullopt);

// The transponder with the user's corrected frequencies applied (FM: the channel frequencies).
Transponder corrected(Transponder transponder, const SatelliteCorrection& correction);

} // namespace radio
