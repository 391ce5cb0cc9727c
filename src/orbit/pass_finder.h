#pragma once

// Passes of one satellite over one observer, computed here from its element
// set rather than fetched: for field use without a network and beyond the ten
// days N2YO predicts.
//
// Times are UTC seconds since 1970-01-01T00:00Z; angles degrees.

#include "orbit/coordinates.h"
#include "orbit/earth_shadow.h"
#include "orbit/satellite_model.h"
#include "passes/pass_record.h"

#include <QList>
#include <QString>

namespace orbit {

struct PassPoint {
    double time = 0;
    double azimuthDeg = 0;
    double elevationDeg = 0;
};

struct SatellitePass {
    double aos = 0; // rises above the minimum elevation (< 1 s)
    double los = 0; // sets below it (< 1 s)
    double maxTime = 0;
    double aosAzimuthDeg = 0;
    double losAzimuthDeg = 0;
    double maxAzimuthDeg = 0;
    double maxElevationDeg = 0; // (< 0.05°)
    // Rose before the window began. aos is still the real rise, followed back at most one
    // orbit (and at least an hour); a pass up for longer starts there.
    bool inProgressAtStart = false;
    QList<PassPoint> track; // AOS, then every trackStepSeconds, then LOS
};

enum class Visibility {
    passes,        // rises and sets: see the list (which may still be empty when an error cut it short)
    alwaysVisible, // above the minimum elevation for the whole window (a geostationary satellite in view)
    neverVisible,  // never above the minimum elevation within the window
};

struct PassSearchOptions {
    double minElevationDeg = 0;
    double trackStepSeconds = 20; // 0: no track
};

struct PassSearch {
    Visibility visibility = Visibility::neverVisible;
    QList<SatellitePass> passes; // every pass that is above the minimum elevation during the window
    // The model failed (decay, ...) at errorTime: passes end there.
    Sgp4Error error = Sgp4Error::none;
    double errorTime = 0;
};

// Every pass between `start` and `end`: passes in progress at `start` are
// included with their real AOS; passes rising before `end` with their real LOS.
PassSearch findPasses(const SatelliteModel& satellite, const ObserverSite& site, double start, double end,
                      const PassSearchOptions& options = {});

// A pass in the shape of N2YOService::toPassRecord, so every reader takes it as it is:
//   satellite, satellite_name                 the name given
//   start, start_time, aos_time, aos, time    AOS, ISO-8601 UTC with milliseconds and "Z"
//   end, end_time, los_time, los              LOS, the same form
//   duration, pass_duration, length           {days: 0, seconds: whole seconds AOS to LOS, microseconds: 0}
//   max_elevation, elevation, max_el, peak_elevation   degrees
//   pass                                      {az_el_time: [[AOS az, el], [max az, max el], [LOS az, el]]}
// and, only in records computed here:
//   source            "local"
//   element_age_days  age of the element set at AOS, days (double)
//   max_time          time of the highest elevation, ISO-8601 UTC like "start"
//   track             [[azimuth, elevation, ISO-8601 UTC time], ...] from AOS to LOS
PassRecord toPassRecord(const SatellitePass& pass, const QString& satelliteName, const ElementSet& elements);

// The pass's light added to its record, for whichever source the pass came from:
//   light_aos, light_max, light_los   "sunlit", "penumbra" or "umbra"
//   shadow            [{enter, leave[, umbra_enter, umbra_leave][, entered_before][, left_after]}, ...]:
//                     each stay in the Earth's shadow within AOS-LOS, ISO-8601 UTC like "start"; a stay
//                     cut at AOS says entered_before: true (enter is AOS), one cut at LOS left_after
//   visible           true when the satellite can be seen with the eye during the pass
//   visible_start, visible_end   the first stretch in which it can, ISO-8601 UTC (only when visible)
void addPassLight(PassRecord& record, const PassLight& light);
const char* illuminationName(Illumination light);

} // namespace orbit
