#include "aprs/aprs_parser_parts.h"

#include <cmath>
#include <limits>

// Hand-written scanners instead of regular expressions: the live feed sends
// thousands of lines a minute and every line passes through here.

namespace AprsParser::detail {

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

} // namespace AprsParser::detail
