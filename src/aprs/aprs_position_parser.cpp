#include "aprs/aprs_parser_parts.h"

#include <cmath>

namespace AprsParser::detail {
namespace {

// "4903.50N" / "07201.75W": degrees, minutes with decimals, hemisphere.
std::optional<double> readUncompressedAngle(QStringView text, int degreeDigits, QChar positive,
                                            QChar negative) {
    const auto degrees = readDigits(text.left(degreeDigits));
    const auto minutes = readDecimal(text.mid(degreeDigits, 5));
    if (!degrees || !minutes) {
        return std::nullopt;
    }
    const double value = *degrees + *minutes / 60.0;
    const QChar hemisphere = text.at(degreeDigits + 5);
    if (hemisphere == positive) {
        return value;
    }
    if (hemisphere == negative) {
        return -value;
    }
    return std::nullopt;
}

std::optional<PositionData> parseUncompressed(QStringView data) {
    if (data.size() < 19) {
        return std::nullopt;
    }
    const auto latitude = readUncompressedAngle(data.left(8), 2, u'N', u'S');
    const auto longitude = readUncompressedAngle(data.mid(9, 9), 3, u'E', u'W');
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    PositionData position;
    position.latitude = *latitude;
    position.longitude = *longitude;
    position.symbol = data.at(18);
    if (data.size() >= 20) {
        position.comment = trimmedOrNone(data.mid(19));
    }
    return position;
}

// Four base-91 digits, most significant first; none when a character is outside "!".."{".
std::optional<double> readBase91(QStringView digits) {
    double value = 0.0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (u < 33 || u > 123) {
            return std::nullopt;
        }
        value = value * 91.0 + (u - 33);
    }
    return value;
}

// "/", "\\", an overlay letter A-Z or a-j (digits 0-9). Anything else is not
// a compressed position: Peet Bros weather data ("!!0000...") would otherwise
// read as a station near 60N 120W.
bool isCompressedSymbolTable(QChar c) {
    const char16_t u = c.unicode();
    return u == u'/' || u == u'\\' || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'j');
}

std::optional<PositionData> parseCompressed(QStringView data) {
    if (data.size() < 13 || !isCompressedSymbolTable(data.front())) {
        return std::nullopt;
    }
    const auto latitudeUnits = readBase91(data.mid(1, 4));
    const auto longitudeUnits = readBase91(data.mid(5, 4));
    if (!latitudeUnits || !longitudeUnits) {
        return std::nullopt;
    }
    PositionData position;
    position.latitude = 90.0 - *latitudeUnits / 380926.0;
    position.longitude = -180.0 + *longitudeUnits / 190463.0;
    position.symbol = data.at(9);
    const int courseByte = data.at(10).unicode();
    const int speedByte = data.at(11).unicode();
    if (courseByte >= 33 && courseByte <= 122) {
        position.courseDeg = (courseByte - 33) * 4;
        if (speedByte >= 33) {
            const double speed = std::round(std::pow(1.08, speedByte - 33) - 1.0);
            // A byte far outside printable ASCII would give an unrepresentable speed.
            if (speed <= std::numeric_limits<int>::max()) {
                position.speedKt = static_cast<int>(speed);
            }
        }
    }
    if (data.size() >= 14) {
        position.comment = trimmedOrNone(data.mid(13));
    }
    return position;
}

} // namespace

std::optional<PositionData> parsePositionPayload(QStringView data) {
    if (data.isEmpty()) {
        return std::nullopt;
    }
    auto position = isAsciiDigit(data.front()) ? parseUncompressed(data) : parseCompressed(data);
    if (!position || !validCoordinates(position->latitude, position->longitude)) {
        return std::nullopt;
    }
    return position;
}

namespace {

// Digit of a Mic-E destination character, or -1 when the character has none.
int micEDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'J') {
        return u - u'A';
    }
    if (u >= u'P' && u <= u'Y') {
        return u - u'P';
    }
    if (u == u'K' || u == u'L') {
        return 0;
    }
    return -1;
}

bool inPtoZ(QChar c) {
    return c.unicode() >= u'P' && c.unicode() <= u'Z';
}

bool inAtoJ(QChar c) {
    return c.unicode() >= u'A' && c.unicode() <= u'J';
}

} // namespace

// Latitude in the destination field, longitude, speed and course in the payload.
std::optional<PositionData> parseMicE(QStringView header, QStringView payload) {
    QStringView destination = header.mid(header.indexOf(u'>') + 1);
    const qsizetype comma = destination.indexOf(u',');
    if (comma >= 0) {
        destination = destination.left(comma);
    }
    destination = destination.trimmed();
    if (destination.size() < 6 || payload.size() < 9) {
        return std::nullopt;
    }
    std::array<int, 6> d{};
    for (size_t i = 0; i < d.size(); ++i) {
        d[i] = micEDigit(destination.at(static_cast<qsizetype>(i)));
        if (d[i] < 0) {
            return std::nullopt;
        }
    }
    double latitude = 10 * d[0] + d[1] + (10 * d[2] + d[3] + d[4] / 10.0 + d[5] / 100.0) / 60.0;
    if (!inPtoZ(destination.at(3))) {
        latitude = -latitude;
    }
    const bool longitudeOffset = inPtoZ(destination.at(4)) || inAtoJ(destination.at(4));
    const bool west = inPtoZ(destination.at(5)) || inAtoJ(destination.at(5));

    int degrees = payload.at(1).unicode() - 28 + (longitudeOffset ? 100 : 0);
    if (degrees >= 180 && degrees <= 189) {
        degrees -= 80;
    } else if (degrees >= 190 && degrees <= 199) {
        degrees -= 190;
    }
    int minutes = payload.at(2).unicode() - 28;
    if (minutes >= 60) {
        minutes -= 60;
    }
    const int hundredths = payload.at(3).unicode() - 28;
    double longitude = degrees + (minutes + hundredths / 100.0) / 60.0;
    if (west) {
        longitude = -longitude;
    }
    if (!validCoordinates(latitude, longitude)) {
        return std::nullopt;
    }

    PositionData position;
    position.latitude = latitude;
    position.longitude = longitude;
    const int sp = payload.at(4).unicode();
    const int dc = payload.at(5).unicode();
    const int se = payload.at(6).unicode();
    if (sp >= 28 && dc >= 28 && se >= 28) {
        int speed = (sp - 28) * 10 + (dc - 28) / 10;
        if (speed >= 800) {
            speed -= 800;
        }
        int course = ((dc - 28) % 10) * 100 + (se - 28);
        if (course > 399) {
            course -= 400;
        }
        if (speed >= 0 && speed <= 799) {
            position.speedKt = speed;
        }
        if (course >= 0 && course <= 359) {
            position.courseDeg = course;
        }
    }
    position.symbol = payload.at(7);
    if (payload.size() >= 10) {
        position.comment = trimmedOrNone(payload.mid(9));
    }
    return position;
}

} // namespace AprsParser::detail
