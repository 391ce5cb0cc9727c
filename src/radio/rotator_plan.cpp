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
    : m_range(range), m_park(park) {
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

    if (m_crossesNorth && range == AzimuthRange::range450) {
        // Shift the run so that it fits 0-450; the part past 360 is then the part just east of
        // north, told to the rotator with 360 added.
        for (const double shift : {0.0, 360.0}) {
            if (*lowIt + shift >= 0 && *highIt + shift <= 450) {
                double highestLifted = -1;
                double lowestKept = 360;
                for (const double u : unwrapped) {
                    const double command = u + shift;
                    if (command >= 360) {
                        highestLifted = std::max(highestLifted, command - 360);
                    } else {
                        lowestKept = std::min(lowestKept, command);
                    }
                }
                m_add360Below = (highestLifted + lowestKept) / 2;
                break;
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
    } else if (m_add360Below >= 0 && az < m_add360Below) {
        az += 360;
    }
    return AntennaPosition{az, el};
}

double travelDeg(const AntennaPosition& from, const AntennaPosition& to) {
    return std::max(std::fabs(from.azimuthDeg - to.azimuthDeg), std::fabs(from.elevationDeg - to.elevationDeg));
}

} // namespace radio
