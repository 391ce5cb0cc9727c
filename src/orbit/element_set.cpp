#include "orbit/element_set.h"

#include <QStringList>

#include <cmath>
#include <numbers>

namespace orbit {

namespace {
constexpr int kLineLength = 69;
constexpr double kUnixEpochJd = 2440587.5;

struct Field {
    int first; // 1-based column, as the format is always described
    int last;
    const char* name;
};

QString columnText(const QString& line, const Field& field) {
    return line.mid(field.first - 1, field.last - field.first + 1);
}

QString where(int line, const Field& field, const QString& text) {
    return QStringLiteral("line %1, %2 (columns %3-%4): \"%5\"")
        .arg(line)
        .arg(QLatin1String(field.name))
        .arg(field.first)
        .arg(field.last)
        .arg(text);
}

// A whole number, right-aligned with leading blanks; blank only when allowed.
std::optional<int> wholeNumber(const QString& text, bool blankIsZero) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return blankIsZero ? std::optional<int>(0) : std::nullopt;
    }
    if (!text.endsWith(trimmed)) {
        return std::nullopt; // blanks after the digits
    }
    int value = 0;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// A decimal number with optional sign, leading blanks and point: "  34.2682", "-.00000084".
std::optional<double> decimal(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !text.endsWith(trimmed)) {
        return std::nullopt;
    }
    int digits = 0;
    int points = 0;
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
        } else if (c == QLatin1Char('.')) {
            ++points;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0) {
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || points > 1) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The packed form with an assumed leading point: " 28098-4" = 0.28098e-4, "-30915-6".
std::optional<double> packedExponent(const QString& text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    const QChar sign = text.at(0);
    if (sign != QLatin1Char(' ') && sign != QLatin1Char('-') && sign != QLatin1Char('+')) {
        return std::nullopt;
    }
    const QString mantissaText = text.mid(1, 5);
    const QChar expSign = text.at(6);
    const QChar expDigit = text.at(7);
    if ((expSign != QLatin1Char('-') && expSign != QLatin1Char('+') && expSign != QLatin1Char(' ')) ||
        !(expDigit >= QLatin1Char('0') && expDigit <= QLatin1Char('9'))) {
        return std::nullopt;
    }
    const std::optional<int> mantissa = wholeNumber(mantissaText, false);
    if (!mantissa) {
        return std::nullopt;
    }
    const int exponent = (expSign == QLatin1Char('-') ? -1 : 1) * (expDigit.unicode() - '0');
    const double value = (*mantissa / 1.0e5) * std::pow(10.0, exponent);
    return sign == QLatin1Char('-') ? -value : value;
}

// Catalogue numbers above 99999 use a letter in the first column ("Alpha-5"):
// A=10 ... Z=33, skipping I and O.
std::optional<int> catalogueNumber(const QString& text) {
    if (text.size() != 5) {
        return std::nullopt;
    }
    const QChar first = text.at(0);
    if (first >= QLatin1Char('A') && first <= QLatin1Char('Z') && first != QLatin1Char('I') &&
        first != QLatin1Char('O')) {
        int lead = first.unicode() - 'A' + 10;
        if (first > QLatin1Char('I')) {
            --lead;
        }
        if (first > QLatin1Char('O')) {
            --lead;
        }
        const std::optional<int> rest = wholeNumber(text.mid(1), false);
        if (!rest || text.mid(1).contains(QLatin1Char(' '))) {
            return std::nullopt;
        }
        return lead * 10000 + *rest;
    }
    return wholeNumber(text, false);
}

ElementParse refuse(ElementError error, QString detail) {
    ElementParse result;
    result.error = error;
    result.detail = std::move(detail);
    return result;
}

// Julian date of 0 January of `year` at 0h (valid 1901-2099).
double julianDateOfYearStart(int year) {
    return 367.0 * year - std::floor(7.0 * year / 4.0) + std::floor(275.0 / 9.0) + 1721013.5;
}
} // namespace

const char* elementErrorText(ElementError error) {
    switch (error) {
    case ElementError::none:
        return "no error";
    case ElementError::missingLine:
        return "a line of the element set is missing";
    case ElementError::lineNumber:
        return "line does not start with its line number";
    case ElementError::truncated:
        return "line is shorter than 69 columns";
    case ElementError::tooLong:
        return "line has characters after column 69";
    case ElementError::layout:
        return "a column that separates fields is not blank";
    case ElementError::nonDigit:
        return "a field holds characters its format does not allow";
    case ElementError::checksum:
        return "checksum in column 69 does not match";
    case ElementError::catalogueMismatch:
        return "the two lines carry different catalogue numbers";
    case ElementError::wrongSatellite:
        return "element set is for another satellite";
    case ElementError::outOfRange:
        return "a field holds a value no orbit can have";
    }
    return "unknown error";
}

int elementChecksum(const QString& line) {
    int sum = 0;
    const int end = std::min<int>(68, line.size());
    for (int i = 0; i < end; ++i) {
        const QChar c = line.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            sum += c.unicode() - '0';
        } else if (c == QLatin1Char('-')) {
            sum += 1;
        }
    }
    return sum % 10;
}

double ElementSet::epochJd() const {
    return julianDateOfYearStart(epochYear) + epochDay;
}

double ElementSet::epochUnixSeconds() const {
    // Whole days and the fraction are added before scaling, so the fraction keeps its digits.
    const double wholeDays = julianDateOfYearStart(epochYear) - kUnixEpochJd;
    return (wholeDays + epochDay) * 86400.0;
}

QDateTime ElementSet::epochUtc() const {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(epochUnixSeconds() * 1000.0)), Qt::UTC);
}

double ElementSet::ageDays(const QDateTime& nowUtc) const {
    return (double(nowUtc.toMSecsSinceEpoch()) / 1000.0 - epochUnixSeconds()) / 86400.0;
}

double maxElementAgeDays(const ElementSet& set) {
    constexpr double kLowOrbitRevsPerDay = 1440.0 / 225.0;
    return set.meanMotion >= kLowOrbitRevsPerDay ? 14.0 : 30.0;
}

Sgp4Elements ElementSet::toSgp4() const {
    constexpr double deg = std::numbers::pi / 180.0;
    constexpr double revPerDayToRadPerMin = 1440.0 / (2.0 * std::numbers::pi);
    Sgp4Elements e;
    e.epochJd = epochJd();
    e.bstar = bstar;
    e.eccentricity = eccentricity;
    e.argPerigee = argPerigeeDeg * deg;
    e.inclination = inclinationDeg * deg;
    e.meanAnomaly = meanAnomalyDeg * deg;
    e.meanMotion = meanMotion / revPerDayToRadPerMin;
    e.raan = raanDeg * deg;
    return e;
}

ElementParse parseElementSet(const QString& line1In, const QString& line2In, const QString& name,
                             Checksums checksums, bool extraAfter69) {
    // Trailing blanks and line ends are not part of the format.
    auto chopEnd = [](QString line) {
        while (!line.isEmpty() && line.back().isSpace()) {
            line.chop(1);
        }
        return line;
    };
    const QString line1 = chopEnd(line1In);
    QString line2 = chopEnd(line2In);

    const QString lines[2] = {line1, line2};
    for (int i = 0; i < 2; ++i) {
        const QString& line = lines[i];
        const QChar number = QLatin1Char(char('1' + i));
        if (line.size() < 2 || line.at(0) != number || line.at(1) != QLatin1Char(' ')) {
            return refuse(ElementError::lineNumber,
                          QStringLiteral("line %1 starts \"%2\"").arg(i + 1).arg(line.left(2)));
        }
        if (line.size() < kLineLength) {
            return refuse(ElementError::truncated,
                          QStringLiteral("line %1 has %2 of 69 columns").arg(i + 1).arg(line.size()));
        }
        if (line.size() > kLineLength && !(i == 1 && extraAfter69)) {
            return refuse(ElementError::tooLong,
                          QStringLiteral("line %1 has %2 columns").arg(i + 1).arg(line.size()));
        }
        for (const QChar c : line.left(kLineLength)) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
                return refuse(ElementError::nonDigit,
                              QStringLiteral("line %1 holds a character outside printable ASCII").arg(i + 1));
            }
        }
    }
    line2 = line2.left(kLineLength);

    static const int blanks1[] = {9, 18, 33, 44, 53, 62, 64};
    static const int blanks2[] = {8, 17, 26, 34, 43, 52};
    for (const int column : blanks1) {
        if (line1.at(column - 1) != QLatin1Char(' ')) {
            return refuse(ElementError::layout, QStringLiteral("line 1, column %1 is not blank").arg(column));
        }
    }
    for (const int column : blanks2) {
        if (line2.at(column - 1) != QLatin1Char(' ')) {
            return refuse(ElementError::layout, QStringLiteral("line 2, column %1 is not blank").arg(column));
        }
    }

    for (int i = 0; i < 2; ++i) {
        const QChar check = lines[i].at(kLineLength - 1);
        if (!(check >= QLatin1Char('0') && check <= QLatin1Char('9'))) {
            return refuse(ElementError::nonDigit,
                          QStringLiteral("line %1, checksum \"%2\"").arg(i + 1).arg(check));
        }
        if (checksums == Checksums::required && elementChecksum(lines[i]) != check.unicode() - '0') {
            return refuse(ElementError::checksum, QStringLiteral("line %1: computed %2, column 69 says %3")
                                                      .arg(i + 1)
                                                      .arg(elementChecksum(lines[i]))
                                                      .arg(check));
        }
    }

    ElementSet set;
    set.name = name.trimmed();
    if (set.name.startsWith(QLatin1String("0 "))) {
        set.name = set.name.mid(2).trimmed();
    }
    set.line1 = line1;
    set.line2 = line2;

    // line 1
    constexpr Field satnum1{3, 7, "catalogue number"};
    constexpr Field epochYear{19, 20, "epoch year"};
    constexpr Field epochDay{21, 32, "epoch day"};
    constexpr Field ndot{34, 43, "mean motion first derivative"};
    constexpr Field nddot{45, 52, "mean motion second derivative"};
    constexpr Field bstar{54, 61, "drag term"};
    constexpr Field elementNumber{65, 68, "element set number"};
    // line 2
    constexpr Field satnum2{3, 7, "catalogue number"};
    constexpr Field inclination{9, 16, "inclination"};
    constexpr Field raan{18, 25, "right ascension of the node"};
    constexpr Field eccentricity{27, 33, "eccentricity"};
    constexpr Field argPerigee{35, 42, "argument of perigee"};
    constexpr Field meanAnomaly{44, 51, "mean anomaly"};
    constexpr Field meanMotion{53, 63, "mean motion"};
    constexpr Field revolution{64, 68, "revolution number"};

    const auto n1 = catalogueNumber(columnText(line1, satnum1));
    if (!n1) {
        return refuse(ElementError::nonDigit, where(1, satnum1, columnText(line1, satnum1)));
    }
    const auto n2 = catalogueNumber(columnText(line2, satnum2));
    if (!n2) {
        return refuse(ElementError::nonDigit, where(2, satnum2, columnText(line2, satnum2)));
    }
    if (*n1 != *n2) {
        return refuse(ElementError::catalogueMismatch,
                      QStringLiteral("line 1 says %1, line 2 says %2").arg(*n1).arg(*n2));
    }
    set.noradId = *n1;
    set.classification = line1.at(7);
    set.internationalDesignator = line1.mid(9, 8).trimmed();

    const QString yearText = columnText(line1, epochYear);
    const auto year = yearText.contains(QLatin1Char(' ')) ? std::nullopt : wholeNumber(yearText, false);
    if (!year) {
        return refuse(ElementError::nonDigit, where(1, epochYear, yearText));
    }
    set.epochYear = *year < 57 ? 2000 + *year : 1900 + *year;

    struct DecimalField {
        int line;
        Field field;
        double* target;
        double low;
        double high; // inclusive range
    };
    const DecimalField decimals[] = {
        {1, epochDay, &set.epochDay, 1.0, 367.0},          {1, ndot, &set.meanMotionDot, -1.0, 1.0},
        {2, inclination, &set.inclinationDeg, 0.0, 180.0}, {2, raan, &set.raanDeg, 0.0, 360.0},
        {2, argPerigee, &set.argPerigeeDeg, 0.0, 360.0},   {2, meanAnomaly, &set.meanAnomalyDeg, 0.0, 360.0},
        {2, meanMotion, &set.meanMotion, 0.0, 20.0},
    };
    for (const DecimalField& d : decimals) {
        const QString text = columnText(d.line == 1 ? line1 : line2, d.field);
        const auto value = decimal(text);
        if (!value) {
            return refuse(ElementError::nonDigit, where(d.line, d.field, text));
        }
        if (*value < d.low || *value > d.high) {
            return refuse(ElementError::outOfRange, where(d.line, d.field, text));
        }
        *d.target = *value;
    }
    if (set.meanMotion <= 0.0) {
        return refuse(ElementError::outOfRange, where(2, meanMotion, columnText(line2, meanMotion)));
    }

    const QString nddotText = columnText(line1, nddot);
    const auto nddotValue = packedExponent(nddotText);
    if (!nddotValue) {
        return refuse(ElementError::nonDigit, where(1, nddot, nddotText));
    }
    set.meanMotionDdot = *nddotValue;
    const QString bstarText = columnText(line1, bstar);
    const auto bstarValue = packedExponent(bstarText);
    if (!bstarValue) {
        return refuse(ElementError::nonDigit, where(1, bstar, bstarText));
    }
    set.bstar = *bstarValue;

    const QString eccText = columnText(line2, eccentricity);
    const auto ecc = eccText.contains(QLatin1Char(' ')) ? std::nullopt : wholeNumber(eccText, false);
    if (!ecc) {
        return refuse(ElementError::nonDigit, where(2, eccentricity, eccText));
    }
    set.eccentricity = *ecc / 1.0e7;

    const QChar ephemerisType = line1.at(62);
    if (ephemerisType != QLatin1Char(' ') &&
        !(ephemerisType >= QLatin1Char('0') && ephemerisType <= QLatin1Char('9'))) {
        return refuse(ElementError::nonDigit,
                      QStringLiteral("line 1, ephemeris type (column 63): \"%1\"").arg(ephemerisType));
    }
    const QString elementText = columnText(line1, elementNumber);
    const auto element = wholeNumber(elementText, true);
    if (!element) {
        return refuse(ElementError::nonDigit, where(1, elementNumber, elementText));
    }
    set.elementNumber = *element;
    const QString revText = columnText(line2, revolution);
    const auto rev = wholeNumber(revText, true);
    if (!rev) {
        return refuse(ElementError::nonDigit, where(2, revolution, revText));
    }
    set.revolutionNumber = *rev;

    ElementParse result;
    result.set = std::move(set);
    return result;
}

ElementFile parseElementText(const QString& text) {
    ElementFile file;
    const QStringList rawLines = text.split(QLatin1Char('\n'));
    struct Numbered {
        int number;
        QString text;
    };
    QList<Numbered> lines;
    for (int i = 0; i < rawLines.size(); ++i) {
        QString line = rawLines.at(i);
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (!line.trimmed().isEmpty()) {
            lines.append({i + 1, line});
        }
    }
    auto isLine = [](const QString& line, char number) {
        return line.size() >= 2 && line.at(0) == QLatin1Char(number) && line.at(1) == QLatin1Char(' ');
    };
    int i = 0;
    while (i < lines.size()) {
        const int firstLine = lines.at(i).number;
        QString name;
        if (!isLine(lines.at(i).text, '1')) {
            // A name line, unless it is a stray line 2.
            if (isLine(lines.at(i).text, '2')) {
                file.rejected.append(
                    {firstLine, ElementError::missingLine, QStringLiteral("line 2 without line 1")});
                ++i;
                continue;
            }
            name = lines.at(i).text;
            ++i;
        }
        if (i + 1 >= lines.size() || !isLine(lines.at(i).text, '1') || !isLine(lines.at(i + 1).text, '2')) {
            // Resynchronise on the next line 1 or name, without swallowing it.
            file.rejected.append({firstLine, ElementError::missingLine,
                                  QStringLiteral("set starting at line %1 is incomplete").arg(firstLine)});
            if (i < lines.size() && isLine(lines.at(i).text, '1')) {
                ++i;
            }
            continue;
        }
        ElementParse parsed = parseElementSet(lines.at(i).text, lines.at(i + 1).text, name);
        if (parsed.set) {
            file.sets.append(std::move(*parsed.set));
        } else {
            file.rejected.append({firstLine, parsed.error, parsed.detail});
        }
        i += 2;
    }
    return file;
}

} // namespace orbit
