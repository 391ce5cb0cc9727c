#include "aprs/lat_lon_to_grid.h"

#include <cmath>

namespace aprs {
namespace {

// floor() of the value as an index in 0..max; NaN and infinities land on an edge
// instead of reaching an undefined float-to-int conversion.
int clampedIndex(double value, int max) {
    const double floored = std::floor(value);
    if (!(floored >= 0.0)) {
        return 0;
    }
    if (floored > max) {
        return max;
    }
    return static_cast<int>(floored);
}

} // namespace

QString latLonToMaidenhead6(double latitude, double longitude) {
    const double lonShifted = longitude + 180.0;
    const double latShifted = latitude + 90.0;
    // The remainders use the unclamped field and square indices.
    const double lonField = std::floor(lonShifted / 20.0);
    const double latField = std::floor(latShifted / 10.0);
    const double lonRest = lonShifted - lonField * 20.0;
    const double latRest = latShifted - latField * 10.0;
    const double lonSquare = std::floor(lonRest / 2.0);
    const double latSquare = std::floor(latRest / 1.0);
    const double lonSub = (lonRest - lonSquare * 2.0) / (1.0 / 12.0);
    const double latSub = (latRest - latSquare) / (1.0 / 24.0);

    QString grid(6, Qt::Uninitialized);
    grid[0] = QChar(u'A' + clampedIndex(lonField, 17));
    grid[1] = QChar(u'A' + clampedIndex(latField, 17));
    grid[2] = QChar(u'0' + clampedIndex(lonSquare, 9));
    grid[3] = QChar(u'0' + clampedIndex(latSquare, 9));
    grid[4] = QChar(u'a' + clampedIndex(lonSub, 23));
    grid[5] = QChar(u'a' + clampedIndex(latSub, 23));
    return grid;
}

} // namespace aprs
