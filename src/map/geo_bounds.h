#pragma once

#include "geo/geo_point.h"

// A latitude/longitude box in degrees. West and east are as the view sees them: a view wider than
// the world, or one that has been panned past the antimeridian, may run past +-180.
struct GeoBounds {
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;

    // Edges count as inside.
    bool contains(const GeoPoint& p) const {
        return p.latitude >= south && p.latitude <= north && p.longitude >= west && p.longitude <= east;
    }
    bool operator==(const GeoBounds&) const = default;
};
