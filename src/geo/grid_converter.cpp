#include "geo/grid_converter.h"

#include "geo/locator_detail.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// One character pair of a locator: its character set and the size of its cell in degrees.
struct LocatorPair {
    char first; // 'A' or '0'
    char last;  // highest character allowed
    double lonCell;
    double latCell;
};

constexpr LocatorPair kPairs[] = {
    {'A', 'R', 20.0, 10.0},                 // field
    {'0', '9', 2.0, 1.0},                   // square
    {'A', 'X', 1.0 / 12.0, 1.0 / 24.0},     // subsquare
    {'0', '9', 1.0 / 120.0, 1.0 / 240.0},   // extended square
    {'A', 'X', 1.0 / 2880.0, 1.0 / 5760.0}, // extended subsquare
};
constexpr int kMaxPairs = 5;
constexpr int kLenientMaxPairs = 4;

bool inRange(const GeoPoint& p) {
    return p.latitude >= -90.0 && p.latitude <= 90.0 && p.longitude >= -180.0 && p.longitude <= 180.0;
}

// South-west corner of the cell named by the first pairCount pairs. With strict checking, a
// character outside its set gives none.
// Letters are compared in upper case, one character at a time (no copy of the text).
std::optional<GeoPoint> southWestCorner(QStringView text, int pairCount, bool strict) {
    GeoPoint corner{-90.0, -180.0};
    for (int i = 0; i < pairCount; ++i) {
        const LocatorPair& pair = kPairs[i];
        const char16_t lonChar = text.at(2 * i).toUpper().unicode();
        const char16_t latChar = text.at(2 * i + 1).toUpper().unicode();
        if (strict &&
            (lonChar < pair.first || lonChar > pair.last || latChar < pair.first || latChar > pair.last)) {
            return std::nullopt;
        }
        corner.longitude += (static_cast<int>(lonChar) - pair.first) * pair.lonCell;
        corner.latitude += (static_cast<int>(latChar) - pair.first) * pair.latCell;
    }
    return corner;
}

GeoPoint cellCentre(GeoPoint corner, int pairCount) {
    const LocatorPair& last = kPairs[pairCount - 1];
    corner.longitude += last.lonCell / 2.0;
    corner.latitude += last.latCell / 2.0;
    return corner;
}

std::optional<double> readDecimal(const QString& piece) {
    // Plain decimal notation only: "nan", "inf" or hexadecimal never count as a coordinate.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = piece.trimmed();
    if (!number.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Index of a cell along one axis, clamped into the character set. NaN lands on the first cell.
int clampedIndex(double index, int max) {
    if (!(index >= 0.0)) {
        return 0;
    }
    return index > max ? max : static_cast<int>(index);
}

// Position along one axis in whole units of the finest cell the encoder writes (1/120 degree
// of longitude, 1/240 degree of latitude), counted from the south-west corner. A value a hair's
// breadth below a cell edge counts as on it: an edge always belongs to the cell north or east of
// it, and the remainders of decimal minutes (an APRS "1447.50N") never push a point back across.
// The tolerance is a billionth of a unit, under a micrometre on the ground. Not finite: 0.
double unitsOf(double fromOrigin, double perDegree) {
    constexpr double kEdgeTolerance = 1e-9;
    const double units = fromOrigin * perDegree;
    return std::isfinite(units) ? std::floor(units + kEdgeTolerance) : 0.0;
}

// The four indices of one axis (field, square, subsquare, extended square) from its units. Each
// is the remainder of the unclamped index of the level above, so latitude 90 gives field R with
// square 0. Integer-valued doubles: the divisions are exact where it matters.
struct AxisIndices {
    double field, square, sub, ext;
};
AxisIndices axisIndices(double units) {
    const double field = std::floor(units / 2400.0);
    const double squares = std::floor(units / 240.0);
    const double subs = std::floor(units / 10.0);
    return {field, squares - 10.0 * field, subs - 24.0 * squares, units - 10.0 * subs};
}

// Encoding without range checks.
QString encode(double latitude, double longitude, int precision) {
    const AxisIndices lon = axisIndices(unitsOf(longitude + 180.0, 120.0));
    const AxisIndices lat = axisIndices(unitsOf(latitude + 90.0, 240.0));
    QString out;
    out.reserve(8);
    out += QChar(u'A' + clampedIndex(lon.field, 17));
    out += QChar(u'A' + clampedIndex(lat.field, 17));
    if (precision <= 2) {
        return out;
    }
    out += QChar(u'0' + clampedIndex(lon.square, 9));
    out += QChar(u'0' + clampedIndex(lat.square, 9));
    if (precision <= 4) {
        return out;
    }
    out += QChar(u'a' + clampedIndex(lon.sub, 23));
    out += QChar(u'a' + clampedIndex(lat.sub, 23));
    if (precision <= 6) {
        return out;
    }
    out += QChar(u'0' + clampedIndex(lon.ext, 9));
    out += QChar(u'0' + clampedIndex(lat.ext, 9));
    return out;
}

} // namespace

std::optional<GeoPoint> locator_detail::parseCoordinatePair(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(','));
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const auto latitude = readDecimal(pieces.at(0));
    const auto longitude = readDecimal(pieces.at(1));
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    const GeoPoint point{*latitude, *longitude};
    return inRange(point) ? std::optional(point) : std::nullopt;
}

std::optional<GeoPoint> locator_detail::decodeLenient(const QString& text) {
    const QStringView upper = QStringView(text).trimmed();
    if (upper.size() < 2) {
        return std::nullopt;
    }
    const int pairs = static_cast<int>(std::min<qsizetype>(upper.size() / 2, kLenientMaxPairs));
    GeoPoint point = *southWestCorner(upper, pairs, false);
    if (upper.size() == 2 * pairs) {
        point = cellCentre(point, pairs);
    }
    return inRange(point) ? std::optional(point) : std::nullopt;
}

bool GridConverter::isLocator(const QString& text) {
    const qsizetype length = text.trimmed().size();
    return (length == 4 || length == 6 || length == 8) && gridToLatLon(text).has_value();
}

std::optional<GeoPoint> GridConverter::gridToLatLon(const QString& text) {
    const QStringView upper = QStringView(text).trimmed();
    if (upper.isEmpty() || upper.size() % 2 != 0 || upper.size() > 2 * kMaxPairs) {
        return std::nullopt;
    }
    const int pairs = static_cast<int>(upper.size() / 2);
    const auto corner = southWestCorner(upper, pairs, true);
    if (!corner) {
        return std::nullopt;
    }
    const GeoPoint centre = cellCentre(*corner, pairs);
    return inRange(centre) ? std::optional(centre) : std::nullopt;
}

std::optional<GeoPoint> GridConverter::parseLocation(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (trimmed.contains(QLatin1Char(','))) {
        return locator_detail::parseCoordinatePair(trimmed);
    }
    return gridToLatLon(trimmed);
}

QString GridConverter::latLngToMaidenhead(const GeoPoint& point, int precision) {
    if (!std::isfinite(point.latitude) || !std::isfinite(point.longitude) || !inRange(point)) {
        return QStringLiteral("INVALID");
    }
    return encode(point.latitude, point.longitude, precision);
}

QString GridConverter::latLonToMaidenhead6(double latitude, double longitude) {
    return encode(latitude, longitude, 6);
}
