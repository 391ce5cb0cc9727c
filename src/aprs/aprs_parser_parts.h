#pragma once

// The pieces the APRS parser is built from, shared by its files: the scanners of the packet text,
// the position formats and the comment's extensions. Not for use outside the parser.

#include "aprs/aprs_station.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace AprsParser::detail {

// Inline: called for every character of the feed.
inline bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

inline bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool allDigits(QStringView text);
// Digits only, short enough not to overflow.
std::optional<int> readDigits(QStringView text);
// An optional "-" and digits, as weather values are written.
std::optional<int> readInteger(QStringView text);
// Digits with at most one decimal point ("03.50"); no sign, no blanks.
std::optional<double> readDecimal(QStringView text);
std::optional<QString> trimmedOrNone(QStringView text);
// Latitude and longitude in degrees, finite and in range.
bool validCoordinates(double latitude, double longitude);

// A line cut into its header (source>destination,path), its payload and its source callsign.
struct Framed {
    QStringView header;
    QStringView payload;
    QStringView source;
};
// None for a comment line ("#") or a line without a source, ">" or ":".
std::optional<Framed> frame(QStringView line);

struct PositionData {
    double latitude = 0.0;
    double longitude = 0.0;
    QChar symbol;
    std::optional<QString> comment;
    std::optional<int> courseDeg;
    std::optional<int> speedKt;
};

// A position report's data after its type character (and timestamp): uncompressed or compressed.
std::optional<PositionData> parsePositionPayload(QStringView data);
// Latitude in the destination field, longitude, speed and course in the payload.
std::optional<PositionData> parseMicE(QStringView header, QStringView payload);

// Course, speed, altitude, antenna, weather and station type from the comment into `station`, and
// what is left of the comment as its comment.
void enrich(AprsStation& station, std::optional<QString> comment);

} // namespace AprsParser::detail
