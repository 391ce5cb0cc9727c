#include "radio/doppler.h"

#include <cmath>

namespace radio {

double dopplerFactor(double rangeRateKmPerS) {
    // Relativistic along the line of sight; at orbital speeds it differs from the first-order
    // 1 - v/c by a part in 10^10, but it makes up- and downlink exact inverses.
    const double beta = rangeRateKmPerS / kSpeedOfLightKmPerS;
    return std::sqrt((1 - beta) / (1 + beta));
}

double downlinkAtStation(double satelliteHz, double rangeRateKmPerS) {
    return satelliteHz * dopplerFactor(rangeRateKmPerS);
}

double uplinkAtStation(double satelliteHz, double rangeRateKmPerS) {
    return satelliteHz / dopplerFactor(rangeRateKmPerS);
}

double downlinkAtSatellite(double stationHz, double rangeRateKmPerS) {
    return stationHz / dopplerFactor(rangeRateKmPerS);
}

RadioFrequencies radioFrequencies(const DopplerInput& input, double rangeRateKmPerS) {
    const Transponder& t = input.transponder;
    double satelliteDown = t.downlinkLowHz;
    double stationDown = 0;
    if (t.kind == TransponderKind::fm) {
        stationDown = downlinkAtStation(satelliteDown, rangeRateKmPerS);
    } else if (input.linearMode == LinearMode::constantOnSatellite) {
        satelliteDown = input.spotHz;
        stationDown = downlinkAtStation(satelliteDown, rangeRateKmPerS);
    } else {
        // The receiver stays on the spot; what it hears there left the satellite at another
        // frequency, and one's own signal must come out exactly there.
        stationDown = input.spotHz;
        satelliteDown = downlinkAtSatellite(stationDown, rangeRateKmPerS);
    }
    const double satelliteUp = t.kind == TransponderKind::fm ? t.uplinkLowHz : t.uplinkFor(satelliteDown);
    return RadioFrequencies{stationDown + input.downlinkOffsetHz,
                            uplinkAtStation(satelliteUp, rangeRateKmPerS) + input.uplinkOffsetHz};
}

double spotFromDial(const DopplerInput& input, double dialDownlinkHz, double rangeRateKmPerS) {
    const Transponder& t = input.transponder;
    if (t.kind == TransponderKind::fm) {
        return input.spotHz;
    }
    const double station = dialDownlinkHz - input.downlinkOffsetHz;
    const double satellite = t.clampDownlink(downlinkAtSatellite(station, rangeRateKmPerS));
    if (input.linearMode == LinearMode::constantOnSatellite) {
        return satellite;
    }
    return downlinkAtStation(satellite, rangeRateKmPerS);
}

double initialSpot(const Transponder& transponder, LinearMode, std::optional<double> correctedDownlinkHz) {
    // Downlink fixed: the dial sits where the chosen spot is heard with the satellite at its
    // closest, where the range rate is zero, so either way the spot starts on the same frequency.
    if (transponder.kind == TransponderKind::fm) {
        return transponder.downlinkLowHz;
    }
    return transponder.clampDownlink(correctedDownlinkHz.value_or(transponder.downlinkCentreHz()));
}

Transponder corrected(Transponder t, const SatelliteCorrection& c) {
    if (t.kind == TransponderKind::fm) {
        if (c.downlinkHz) {
            t.downlinkLowHz = t.downlinkHighHz = *c.downlinkHz;
        }
        if (c.uplinkHz) {
            t.uplinkLowHz = t.uplinkHighHz = *c.uplinkHz;
        }
        return t;
    }
    // A linear transponder's translation drifts with its oscillator: "at this downlink I hear
    // myself sending at this uplink" moves the uplink passband to match.
    if (c.uplinkHz) {
        const double down = t.clampDownlink(c.downlinkHz.value_or(t.downlinkCentreHz()));
        const double shift = *c.uplinkHz - t.uplinkFor(down);
        t.uplinkLowHz += shift;
        t.uplinkHighHz += shift;
    }
    return t;
}

} // namespace radio
