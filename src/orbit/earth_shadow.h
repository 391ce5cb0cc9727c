#pragma once

// The Earth's shadow on a satellite, as a cone: the umbra, where the Earth hides all of the Sun's
// disc, the penumbra around it, where it hides a part, and sunlight outside. The Earth is taken as
// the WGS-84 ellipsoid (stretched along its axis into a sphere, so the cone stays a cone); no
// atmosphere.
//
// Times are UTC seconds since 1970-01-01T00:00Z; positions km from the Earth's centre.

#include "orbit/coordinates.h"
#include "orbit/satellite_model.h"

#include <QList>

namespace orbit {

enum class Illumination { sunlit, penumbra, umbra };

// The satellite and the Sun in one frame whose z axis is the Earth's axis (TEME or Earth-fixed).
Illumination illumination(const Vec3& satellite, const Vec3& sun);

// How far, in radians seen from the satellite, the Sun's disc is clear of the Earth's (positive:
// all of the Sun shows) and clear of being hidden whole (positive: some of it shows). Smooth in
// time, so the shadow's edges are where they cross zero.
struct ShadowMargins {
    double sunlit = 0;
    double lit = 0;
};
ShadowMargins shadowMargins(const Vec3& satellite, const Vec3& sun);

// One stay in the Earth's shadow within a span of time: from the first instant not in full
// sunlight to the first in full sunlight again, and the umbra inside it (when the satellite
// reaches it). A stay cut by the span's ends starts or ends there and says so.
struct ShadowInterval {
    double enter = 0;
    double leave = 0;
    bool hasUmbra = false;
    double umbraEnter = 0;
    double umbraLeave = 0;
    bool enteredBefore = false; // already in shadow at the span's start
    bool leftAfter = false;     // still in shadow at its end
};

// The stays in the shadow between `from` and `to`, each edge found to a tenth of a second; a stay
// shorter than a few seconds at the shadow's rim may be missed. Empty where the model fails.
QList<ShadowInterval> shadowIntervals(const SatelliteModel& satellite, double from, double to);
// The satellite's light at one instant; sunlit where the model fails.
Illumination illuminationAt(const SatelliteModel& satellite, double unixSeconds);

// A pass in the Sun's light: the light at its rise, peak and set, its stays in the shadow, and
// whether it can be seen with the eye: the satellite in full sunlight and at least 10° up while
// the Sun stands 6° or more below the observer's horizon (from the end of civil twilight).
struct PassLight {
    Illumination atAos = Illumination::sunlit;
    Illumination atMax = Illumination::sunlit;
    Illumination atLos = Illumination::sunlit;
    QList<ShadowInterval> shadow;
    bool visible = false;
    double visibleFrom = 0; // the first stretch in which it can be seen, to a second
    double visibleTo = 0;
};
inline constexpr double kVisibleMinElevationDeg = 10.0;
inline constexpr double kVisibleSunElevationDeg = -6.0;

PassLight passLight(const SatelliteModel& satellite, const ObserverSite& site, double aos, double maxTime,
                    double los);

} // namespace orbit
