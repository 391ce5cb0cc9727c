#include "aprs/aprs_parser.h"

#include <QRegularExpression>

#include "geo/grid_converter.h"

#include <array>
#include <cmath>
#include <limits>

// Hand-written scanners instead of regular expressions: the live feed sends
// thousands of lines a minute and every line passes through here.

namespace AprsParser {
namespace {

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool allDigits(QStringView text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (!isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

// Digits only, short enough not to overflow.
std::optional<int> readDigits(QStringView text) {
    if (!allDigits(text) || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const QChar c : text) {
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// An optional "-" and digits, as weather values are written.
std::optional<int> readInteger(QStringView text) {
    const bool negative = text.startsWith(u'-');
    const auto magnitude = readDigits(negative ? text.mid(1) : text);
    if (!magnitude) {
        return std::nullopt;
    }
    return negative ? -*magnitude : *magnitude;
}

// Digits with at most one decimal point ("03.50"); no sign, no blanks.
std::optional<double> readDecimal(QStringView text) {
    if (text.size() > 15) {
        return std::nullopt;
    }
    qint64 mantissa = 0;
    int decimals = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (const QChar c : text) {
        if (c == u'.') {
            if (seenPoint) {
                return std::nullopt;
            }
            seenPoint = true;
        } else if (isAsciiDigit(c)) {
            seenDigit = true;
            mantissa = mantissa * 10 + (c.unicode() - u'0');
            if (seenPoint) {
                ++decimals;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit) {
        return std::nullopt;
    }
    static constexpr std::array<double, 16> kPowers = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return static_cast<double>(mantissa) / kPowers[static_cast<size_t>(decimals)];
}

std::optional<QString> trimmedOrNone(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed.toString();
}

bool validCoordinates(double latitude, double longitude) {
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90.0 && latitude <= 90.0 &&
           longitude >= -180.0 && longitude <= 180.0;
}

struct Framed {
    QStringView header;
    QStringView payload;
    QStringView source;
};

std::optional<Framed> frame(QStringView line) {
    if (line.isEmpty() || line.front() == u'#') {
        return std::nullopt;
    }
    const qsizetype colon = line.indexOf(u':');
    if (colon < 1 || colon == line.size() - 1) {
        return std::nullopt;
    }
    const QStringView header = line.left(colon);
    const qsizetype arrow = header.indexOf(u'>');
    if (arrow < 1) {
        return std::nullopt;
    }
    const QStringView source = header.left(arrow).trimmed();
    if (source.isEmpty()) {
        return std::nullopt;
    }
    return Framed{header, line.mid(colon + 1), source};
}

struct PositionData {
    double latitude = 0.0;
    double longitude = 0.0;
    QChar symbol;
    std::optional<QString> comment;
    std::optional<int> courseDeg;
    std::optional<int> speedKt;
};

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

bool isAlias(QStringView element) {
    static const std::array<QStringView, 25> kAliases = {
        u"WIDE1",  u"WIDE2",  u"WIDE3",  u"WIDE4",  u"WIDE5",  u"WIDE6",  u"WIDE7", u"RELAY", u"TRACE",
        u"TRACE2", u"TRACE3", u"TRACE4", u"TRACE5", u"TRACE6", u"TRACE7", u"ECHO",  u"TCPIP", u"TCPXX",
        u"NOGATE", u"GATE",   u"RFONLY", u"IGATE",  u"APRS",   u"APRX",   u"APN"};
    const qsizetype dash = element.indexOf(u'-');
    const QStringView base = dash >= 0 ? element.left(dash) : element;
    for (const QStringView alias : kAliases) {
        if (base.compare(alias, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// ---- comment extractions ----

// "088/036" at the start: course and speed in knots.
void extractCourseSpeed(AprsStation& station, QString& comment) {
    if (station.courseDeg || station.speedKt || comment.size() < 7) {
        return;
    }
    const QStringView view(comment);
    const auto course = readDigits(view.left(3));
    const auto speed = readDigits(view.mid(4, 3));
    if (!course || !speed || view.at(3) != u'/') {
        return;
    }
    station.courseDeg = *course;
    station.speedKt = *speed;
    comment = view.mid(7).trimmed().toString();
}

// "/A=001234" (or "/A=-01234") anywhere: altitude in feet.
void extractAltitude(AprsStation& station, QString& comment) {
    const QStringView view(comment);
    for (qsizetype at = view.indexOf(u"/A="); at >= 0; at = view.indexOf(u"/A=", at + 1)) {
        const QStringView rest = view.mid(at + 3);
        const bool negative = rest.startsWith(u'-');
        const QStringView digits = rest.mid(negative ? 1 : 0, 6);
        if (digits.size() == 6 && allDigits(digits)) {
            const int value = *readDigits(digits);
            station.altitudeFt = negative ? -value : value;
            comment.remove(at, 3 + (negative ? 1 : 0) + 6);
            comment = comment.trimmed();
            return;
        }
    }
}

// "PHG5132" at the start: power, height, gain and directivity of the antenna.
void extractPhg(AprsStation& station, QString& comment) {
    if (comment.size() < 7 || !comment.startsWith(u"PHG") || !allDigits(QStringView(comment).mid(3, 4))) {
        return;
    }
    static const std::array<const char*, 10> kDirections = {"Omni", "NE", "E",  "SE", "S",
                                                            "SW",   "W",  "NW", "N",  "N"};
    const int p = comment.at(3).unicode() - u'0';
    const int h = comment.at(4).unicode() - u'0';
    const int g = comment.at(5).unicode() - u'0';
    const int d = comment.at(6).unicode() - u'0';
    AprsValues phg;
    phg.insert(QStringLiteral("Power"), QString::number(p * p) + QStringLiteral("W"));
    phg.insert(QStringLiteral("Height"), QString::number(10 * (1 << h)) + QStringLiteral("ft"));
    phg.insert(QStringLiteral("Gain"), QString::number(g) + QStringLiteral("dBi"));
    phg.insert(QStringLiteral("Directivity"), QString::fromLatin1(kDirections[static_cast<size_t>(d)]));
    station.phg = std::move(phg);
    comment = QStringView(comment).mid(7).trimmed().toString();
}

bool isWeatherValueChar(QChar c) {
    return isAsciiDigit(c) || c == u'.' || c == u'-' || c == u' ';
}

// The first `letter` not preceded by an ASCII letter and followed by `width`
// characters of digits, ".", "-" or blanks; its value trimmed, or none when
// that value holds no digit-like character ("...", "   ").
std::optional<QString> weatherField(QStringView text, QChar letter, qsizetype width) {
    for (qsizetype i = 0; i + width < text.size(); ++i) {
        if (text.at(i) != letter || (i > 0 && isAsciiLetter(text.at(i - 1)))) {
            continue;
        }
        const QStringView value = text.mid(i + 1, width);
        bool fits = true;
        bool meaningful = false;
        for (const QChar c : value) {
            fits = fits && isWeatherValueChar(c);
            meaningful = meaningful || isAsciiDigit(c);
        }
        if (!fits) {
            continue;
        }
        if (!meaningful) {
            return std::nullopt;
        }
        return value.trimmed().toString();
    }
    return std::nullopt;
}

bool hasWeatherField(QStringView text) {
    static constexpr QStringView kLetters = u"cstghrpPb";
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        if (kLetters.contains(text.at(i)) && (i == 0 || !isAsciiLetter(text.at(i - 1))) &&
            isAsciiDigit(text.at(i + 1)) && isAsciiDigit(text.at(i + 2))) {
            return true;
        }
    }
    return false;
}

// hundredths of an inch as inches with at least one decimal: 12 → "0.12", 100 → "1.0".
QString inchesFromHundredths(int hundredths) {
    const QString sign = hundredths < 0 ? QStringLiteral("-") : QString();
    const int magnitude = std::abs(hundredths);
    const int whole = magnitude / 100;
    const int fraction = magnitude % 100;
    QString decimals;
    if (fraction % 10 == 0) {
        decimals = QString::number(fraction / 10);
    } else {
        decimals = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    }
    return sign + QString::number(whole) + u'.' + decimals + QStringLiteral(" in");
}

// A station hardware tag at the end of the comment, such as "DAVIS-VP2".
std::optional<QString> stationHardware(QStringView text) {
    const auto tagChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
    };
    qsizetype tail = text.size();
    while (tail > 0 && tagChar(text.at(tail - 1))) {
        --tail;
    }
    // The leftmost start inside that tail that forms LETTER ALNUM+ ("-" ALNUM+)+.
    for (qsizetype start = tail; start < text.size(); ++start) {
        const QStringView candidate = text.mid(start);
        const QChar first = candidate.front();
        if (first.unicode() < u'A' || first.unicode() > u'Z') {
            continue;
        }
        const auto parts = candidate.split(u'-');
        if (parts.size() < 2 || parts.front().size() < 2) {
            continue;
        }
        bool wellFormed = true;
        for (const QStringView part : parts) {
            wellFormed = wellFormed && !part.isEmpty();
        }
        if (wellFormed) {
            return candidate.toString();
        }
    }
    return std::nullopt;
}

AprsValues parseWeather(QStringView text) {
    AprsValues weather;
    const QString mph = QStringLiteral(" mph");
    const auto direction = weatherField(text, u'c', 3);
    const auto speed = weatherField(text, u's', 3);
    if (speed) {
        weather.insert(QStringLiteral("Wind"),
                       direction ? *direction + QStringLiteral("° @ ") + *speed + mph : *speed + mph);
    }
    if (const auto gust = weatherField(text, u'g', 3)) {
        weather.insert(QStringLiteral("Gust"), *gust + mph);
    }
    if (const auto temperature = weatherField(text, u't', 3)) {
        if (const auto fahrenheit = readInteger(*temperature)) {
            const double celsius = std::round((*fahrenheit * 5 - 160) / 9.0);
            weather.insert(QStringLiteral("Temp"), QString::number(*fahrenheit) + QStringLiteral("°F / ") +
                                                       QString::number(static_cast<int>(celsius)) +
                                                       QStringLiteral("°C"));
        } else {
            weather.insert(QStringLiteral("Temp"), *temperature + QStringLiteral("°F"));
        }
    }
    static const std::array<std::pair<char16_t, const char*>, 3> kRain = {
        {{u'r', "Rain 1h"}, {u'p', "Rain 24h"}, {u'P', "Rain since 0z"}}};
    for (const auto& [letter, key] : kRain) {
        if (const auto rain = weatherField(text, letter, 3)) {
            weather.insert(QString::fromLatin1(key), inchesFromHundredths(readInteger(*rain).value_or(0)));
        }
    }
    if (const auto humidity = weatherField(text, u'h', 2)) {
        weather.insert(QStringLiteral("Humidity"),
                       readInteger(*humidity) == 0 ? QStringLiteral("100%") : *humidity + u'%');
    }
    if (const auto pressureText = weatherField(text, u'b', 5)) {
        if (const auto tenths = readInteger(*pressureText)) {
            const QString sign = *tenths < 0 ? QStringLiteral("-") : QString();
            const int magnitude = std::abs(*tenths);
            weather.insert(QStringLiteral("Pressure"), sign + QString::number(magnitude / 10) + u'.' +
                                                           QString::number(magnitude % 10) +
                                                           QStringLiteral(" mb"));
        }
    }
    if (const auto hardware = stationHardware(text)) {
        weather.insert(QStringLiteral("Station HW"), *hardware);
    }
    return weather;
}

void enrich(AprsStation& station, std::optional<QString> comment) {
    QString text = comment.value_or(QString());
    extractCourseSpeed(station, text);
    extractAltitude(station, text);
    extractPhg(station, text);
    if ((station.symbol && *station.symbol == QStringLiteral("_")) || hasWeatherField(text)) {
        AprsValues weather = parseWeather(text);
        if (!weather.isEmpty()) {
            station.weather = std::move(weather);
        }
    }
    if (station.symbol) {
        station.stationType = aprsStationTypeFor(station.symbol->front());
    }
    station.comment = trimmedOrNone(text);
}

} // namespace

std::optional<AprsStation> parseLine(QStringView line, const QDateTime& nowUtc) {
    const auto framed = frame(line);
    if (!framed) {
        return std::nullopt;
    }
    const QStringView payload = framed->payload;
    AprsPacketKind kind = AprsPacketKind::position;
    QStringView name = framed->source;
    std::optional<PositionData> position;
    switch (payload.front().unicode()) {
    case u'!':
    case u'=':
        position = parsePositionPayload(payload.mid(1));
        break;
    case u'/':
    case u'@':
        if (payload.size() < 8) {
            return std::nullopt;
        }
        position = parsePositionPayload(payload.mid(8)); // after the 7-character timestamp
        break;
    case u';':
        if (payload.size() < 19 || payload.at(10) == u'_') { // "_": a killed object
            return std::nullopt;
        }
        kind = AprsPacketKind::object;
        name = payload.mid(1, 9).trimmed();
        position = parsePositionPayload(payload.mid(18));
        break;
    case u')': {
        // ")NAME!" or ")NAME_" (killed): the name is 3 to 9 characters without "!" or "_".
        qsizetype marker = 1;
        while (marker < payload.size() && marker <= 10 && payload.at(marker) != u'!' &&
               payload.at(marker) != u'_') {
            ++marker;
        }
        if (marker < 4 || marker > 10 || marker >= payload.size() || payload.at(marker) == u'_') {
            return std::nullopt;
        }
        kind = AprsPacketKind::item;
        name = payload.mid(1, marker - 1).trimmed();
        position = parsePositionPayload(payload.mid(marker + 1));
        break;
    }
    case u'\'':
    case u'`':
    case 0x1C:
    case 0x1D:
        position = parseMicE(framed->header, payload);
        break;
    default:
        return std::nullopt;
    }
    if (!position || name.isEmpty()) {
        return std::nullopt;
    }

    AprsStation station;
    station.callsign = name.toString();
    station.latitude = position->latitude;
    station.longitude = position->longitude;
    station.grid = GridConverter::latLonToMaidenhead6(position->latitude, position->longitude);
    station.symbol = QString(position->symbol);
    station.kind = kind;
    station.lastHeard = nowUtc;
    station.courseDeg = position->courseDeg;
    station.speedKt = position->speedKt;
    station.rfHeardBy = parseHeaderPathForRfHeardBy(framed->header);
    station.viaIss = digipeatedByIss(framed->header);
    enrich(station, std::move(position->comment));
    return station;
}

std::optional<AprsAuxiliary> parseAuxiliary(QStringView line) {
    const auto framed = frame(line);
    if (!framed) {
        return std::nullopt;
    }
    const QStringView payload = framed->payload;
    if (payload.front() == u'>') {
        QStringView text = payload.mid(1);
        if (text.size() > 6 && allDigits(text.left(6)) &&
            (text.at(6) == u'z' || text.at(6) == u'/' || text.at(6) == u'h')) {
            text = text.mid(7); // "092345z": when the status was written
        }
        if (auto status = trimmedOrNone(text)) {
            return AprsAuxiliary{AprsAuxiliaryKind::status, framed->source.toString(), std::nullopt,
                                 std::move(*status)};
        }
        return std::nullopt;
    }
    if (payload.front() == u':' && payload.size() > 10 && payload.at(10) == u':') {
        const QString addressee = payload.mid(1, 9).trimmed().toString().toUpper();
        // BLN0 to BLN9 and the announcements BLNA to BLNZ, each optionally for a group of up to five
        // letters or digits (BLN2WX).
        static const QRegularExpression kBulletin(QStringLiteral("^BLN[0-9A-Z][0-9A-Z]{0,5}$"));
        const bool bulletin = kBulletin.match(addressee).hasMatch();
        if (!bulletin) {
            return std::nullopt; // a message to a station
        }
        QStringView text = payload.mid(11);
        const qsizetype messageNumber = text.lastIndexOf(u'{');
        if (messageNumber >= 0) {
            text = text.left(messageNumber);
        }
        if (auto body = trimmedOrNone(text)) {
            return AprsAuxiliary{AprsAuxiliaryKind::bulletin, framed->source.toString(), addressee,
                                 std::move(*body)};
        }
    }
    return std::nullopt;
}

bool digipeatedByIss(QStringView header) {
    const auto elements = header.split(u',');
    qsizetype lastUsed = 0;
    for (qsizetype i = 1; i < elements.size() && !elements.at(i).startsWith(u'q'); ++i) {
        if (elements.at(i).endsWith(u'*')) {
            lastUsed = i;
        }
    }
    for (qsizetype i = 1; i < elements.size() && !elements.at(i).startsWith(u'q'); ++i) {
        QStringView hop = elements.at(i).trimmed();
        if (hop.endsWith(u'*')) {
            hop.chop(1);
        }
        const QStringView call = hop.left(hop.indexOf(u'-') >= 0 ? hop.indexOf(u'-') : hop.size());
        if (call.compare(u"RS0ISS", Qt::CaseInsensitive) == 0 ||
            (i <= lastUsed && call.compare(u"ARISS", Qt::CaseInsensitive) == 0)) {
            return true;
        }
    }
    return false;
}

QSet<QString> parseHeaderPathForRfHeardBy(QStringView header) {
    QSet<QString> heardBy;
    const auto elements = header.split(u',');
    if (elements.size() < 2) {
        return heardBy;
    }
    qsizetype qIndex = -1;
    for (qsizetype i = 1; i < elements.size(); ++i) {
        if (elements.at(i).startsWith(u'q')) {
            qIndex = i;
            break;
        }
    }
    // Only qAR/qAr say that a gateway heard the packet on RF.
    if (qIndex < 0 || (elements.at(qIndex) != u"qAR" && elements.at(qIndex) != u"qAr")) {
        return heardBy;
    }
    if (qIndex + 1 < elements.size()) {
        const QStringView gateway = elements.at(qIndex + 1).trimmed();
        if (!gateway.isEmpty() && !isAlias(gateway)) {
            heardBy.insert(gateway.toString().toUpper());
        }
    }
    for (qsizetype i = 1; i < qIndex; ++i) {
        const QStringView element = elements.at(i);
        if (element.size() >= 2 && element.endsWith(u'*')) {
            const QStringView digipeater = element.chopped(1);
            if (!isAlias(digipeater)) {
                heardBy.insert(digipeater.toString().toUpper());
            }
        }
    }
    return heardBy;
}

} // namespace AprsParser
