#include "aprs/aprs_parser_parts.h"

#include <QRegularExpression>

#include <cmath>

namespace AprsParser::detail {
namespace {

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

} // namespace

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

} // namespace AprsParser::detail
