#pragma once

#include <QString>

namespace aprs {

// Six-character Maidenhead locator ("FN20xr") of a point in decimal degrees
// (north and east positive). Never fails: every index is clamped into its
// alphabet, so a point on or beyond the edges still gives six characters.
QString latLonToMaidenhead6(double latitude, double longitude);

} // namespace aprs
