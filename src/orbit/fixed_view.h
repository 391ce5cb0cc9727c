#pragma once

namespace orbit {

// Where a satellite that neither rises nor sets stands in the observer's sky (a geostationary one
// in view): degrees, azimuth from true north through east.
struct FixedView {
    double azimuthDeg = 0;
    double elevationDeg = 0;
};

} // namespace orbit
