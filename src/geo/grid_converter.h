#pragma once

// Maidenhead locators <-> coordinates, and the location text the operator types: a locator or
// "latitude,longitude" in decimal degrees.

#include "geo/geo_point.h"

#include <QString>

#include <optional>

namespace GridConverter {
// Strict decoding of a 2, 4, 6, 8 or 10 character locator (any case, surrounding blanks ignored)
// to the centre of its cell. Any character outside its set gives none.
std::optional<GeoPoint> gridToLatLon(const QString& text);

// A 4-, 6- or 8-character locator (any case, surrounding blanks ignored): what a contact, a home
// grid and an export can hold.
bool isLocator(const QString& text);

// A locator, or two decimal numbers separated by one comma with both inside their ranges (bounds
// included). A text with a comma is never tried as a locator.
std::optional<GeoPoint> parseLocation(const QString& text);

// Locator of a point to 2, 4, 6 or 8 characters (field upper case, subsquare lower case).
// A coordinate that is not finite or is out of range gives "INVALID".
QString latLngToMaidenhead(const GeoPoint& point, int precision);

// Six-character locator for a position already known to be sane (APRS reports). Never fails:
// every index is clamped into its set, so out-of-range input gives the nearest edge cell.
QString latLonToMaidenhead6(double latitude, double longitude);
} // namespace GridConverter
