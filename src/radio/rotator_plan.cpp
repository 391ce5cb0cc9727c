#include "radio/rotator_plan.h"

#include <algorithm>
#include <cmath>

namespace radio {

namespace {

double wrap360(double degrees) {
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

} // namespace

RotatorPlan::RotatorPlan(const QList<TrackPoint>& track, AzimuthRange range, AntennaPosition park)
    : m_range(range)
    , m_park(park) {
    if (track.isEmpty()) {
        return;
    }
    // The track unwrapped into one continuous azimuth run starting in [0, 360).
    QList<double> unwrapped;
    unwrapped.reserve(track.size());
    unwrapped.append(wrap360(track.first().azimuthDeg));
    for (qsizetype i = 1; i < track.size(); ++i) {
        const double step = std::remainder(track[i].azimuthDeg - track[i - 1].azimuthDeg, 360.0);
        unwrapped.append(unwrapped.last() + step);
    }
    const auto [lowIt, highIt] = std::minmax_element(unwrapped.begin(), unwrapped.end());
    m_crossesNorth = *lowIt < 0 || *highIt >= 360;

    if (range == AzimuthRange::range450) {
        // Place the run where it fits 0-450, or else where the least of it falls outside.
        double bestCut = 1e9;
        for (const double shift : {0.0, 360.0, -360.0}) {
            const double cut = std::max(0.0, -(*lowIt + shift)) + std::max(0.0, *highIt + shift - 450);
            if (cut < bestCut) {
                bestCut = cut;
                m_runLowDeg = *lowIt + shift;
                m_runHighDeg = *highIt + shift;
            }
        }
    }
    m_flipped = m_crossesNorth && range == AzimuthRange::flip;
    m_preposition = follow(track.first().azimuthDeg, 0);
}

AntennaPosition RotatorPlan::follow(double azimuthDeg, double elevationDeg) const {
    double az = wrap360(azimuthDeg);
    double el = std::clamp(elevationDeg, 0.0, 90.0);
    if (m_flipped) {
        az = wrap360(az + 180);
        el = 180 - el;
    } else if (m_range == AzimuthRange::range450) {
        // Of az - 360, az and az + 360, the one on the pass's run (or nearest to it).
        auto away = [this](double a) { return std::max({0.0, m_runLowDeg - a, a - m_runHighDeg}); };
        double best = az;
        for (const double candidate : {az - 360, az + 360}) {
            if (away(candidate) < away(best)) {
                best = candidate;
            }
        }
        az = std::clamp(best, 0.0, 450.0);
    }
    return AntennaPosition{az, el};
}

double travelDeg(const AntennaPosition& from, const AntennaPosition& to) {
    return std::max(std::fabs(from.azimuthDeg - to.azimuthDeg),
                    std::fabs(from.elevationDeg - to.elevationDeg));
}

} // namespace radio
