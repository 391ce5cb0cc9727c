#pragma once

// Pieces shared by the strict and the lenient location readers (grid_converter.cpp).

#include "geo/geo_point.h"

#include <QString>

#include <optional>

namespace locator_detail {
// Exactly two comma-separated decimal numbers, trimmed, with latitude in -90..90 and longitude in
// -180..180 (bounds included). Anything else gives none.
std::optional<GeoPoint> parseCoordinatePair(const QString& text);

// Decoder without character checks (see CoordinateUtils::maidenheadToLatLng).
std::optional<GeoPoint> decodeLenient(const QString& text);
} // namespace locator_detail
