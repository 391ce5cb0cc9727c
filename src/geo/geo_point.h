#pragma once

// A point on the Earth in decimal degrees: latitude north positive (-90..90), longitude east
// positive (-180..180; some computed outlines run past +-180 on purpose).
struct GeoPoint {
    double latitude = 0.0;
    double longitude = 0.0;

    bool operator==(const GeoPoint&) const = default;
};
