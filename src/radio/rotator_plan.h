#pragma once

// Where the antenna points during a pass: turned to the AOS azimuth at elevation 0 before AOS,
// following the satellite while it is up, parked after LOS. The azimuth range decides how a pass
// that crosses north is followed: a 0-360 rotator has its stop at north and swings round; a
// 0-450 rotator runs on past north; a flip rotator (elevation to 180) points the other way with
// the elevation tilted over the top.
// A pass is never followed by swinging the antenna round: where a 0-450 rotator cannot hold a
// whole pass, it waits at its end stop while the satellite is low.
//
// Angles are degrees; azimuths from true north through east, as the rotator is told them.

#include "radio/radio_settings.h"

#include <QList>

namespace radio {

struct AntennaPosition {
    double azimuthDeg = 0;
    double elevationDeg = 0;

    bool operator==(const AntennaPosition&) const = default;
};

struct TrackPoint {
    double azimuthDeg = 0; // [0, 360)
    double elevationDeg = 0;
};

class RotatorPlan {
public:
    RotatorPlan() = default;
    // `track`: the pass from AOS to LOS (at least AOS and LOS).
    RotatorPlan(const QList<TrackPoint>& track, AzimuthRange range, AntennaPosition park);

    AzimuthRange range() const { return m_range; }
    // The pass crosses the 0-360 stop at north.
    bool crossesNorth() const { return m_crossesNorth; }
    // This pass is followed flipped (azimuth turned by 180, elevation 180 - elevation).
    bool flipped() const { return m_flipped; }
    // This pass is followed with azimuths past 360 (0-450 rotators).
    bool beyond360() const { return m_range == AzimuthRange::range450 && m_runHighDeg > 360; }

    // Before AOS: the AOS direction at elevation 0, as the rotator is told it.
    AntennaPosition preposition() const { return m_preposition; }
    AntennaPosition park() const { return m_park; }
    // The command for the satellite at this direction during the pass (elevation below 0 read 0).
    AntennaPosition follow(double azimuthDeg, double elevationDeg) const;

private:
    AzimuthRange m_range = AzimuthRange::range360;
    bool m_crossesNorth = false;
    bool m_flipped = false;
    // 0-450 plan: the pass's azimuths as one continuous run, as the rotator is told them. A run
    // that does not fit 0-450 (a long pass starting just west of north) is placed where the
    // least of it is cut off at an end, and the antenna waits there instead of swinging round.
    double m_runLowDeg = 0;
    double m_runHighDeg = 360;
    AntennaPosition m_preposition;
    AntennaPosition m_park;
};

// The angle between two antenna positions as the rotator travels (the larger of the two axes).
double travelDeg(const AntennaPosition& from, const AntennaPosition& to);

} // namespace radio
