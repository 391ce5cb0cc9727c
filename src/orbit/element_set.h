#pragma once

// NORAD element sets in the fixed-column text form ("TLE"): two lines, or three
// with a name line before them. Outside text is never trusted: a set is either
// read completely and checked, or refused with one reason.

#include "orbit/sgp4.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orbit {

// Why a set was refused. Screens map these to label keys; elementErrorText()
// is the developer's English for logs and tests.
enum class ElementError {
    none,
    missingLine,       // a name or line 1 without the line(s) that must follow
    lineNumber,        // line 1 does not start with "1 " or line 2 with "2 "
    truncated,         // a line shorter than its 69 columns
    tooLong,           // something after column 69
    layout,            // a column that must be blank is not
    nonDigit,          // a field holds characters its format does not allow
    checksum,          // the modulo-10 check digit in column 69 does not match
    catalogueMismatch, // the two lines name different catalogue numbers
    wrongSatellite,    // a set for another satellite than the one asked for
    outOfRange,        // a field that parses but cannot be (eccentricity ≥ 1, day 400 ...)
};

const char* elementErrorText(ElementError error);

struct ElementSet {
    int noradId = 0;
    QString name;                    // from the name line ("0 " dropped), empty for two-line sets
    QString internationalDesignator; // columns 10-17 of line 1, trimmed
    QChar classification;
    int epochYear = 0;         // four digits
    double epochDay = 0;       // day of the year and fraction, 1.0 = 1 January 00:00 UTC
    double meanMotionDot = 0;  // first derivative / 2, rev/day²
    double meanMotionDdot = 0; // second derivative / 6, rev/day³
    double bstar = 0;          // drag term, 1/Earth radii
    int elementNumber = 0;
    double inclinationDeg = 0;
    double raanDeg = 0;
    double eccentricity = 0;
    double argPerigeeDeg = 0;
    double meanAnomalyDeg = 0;
    double meanMotion = 0; // rev/day
    int revolutionNumber = 0;
    QString line1;
    QString line2;

    double epochJd() const;          // Julian date, UTC
    double epochUnixSeconds() const; // seconds since 1970-01-01T00:00Z
    QDateTime epochUtc() const;
    // Age of the set at `nowUtc`, in days (negative for a set from the future).
    double ageDays(const QDateTime& nowUtc) const;
    Sgp4Elements toSgp4() const;
};

// The oldest a set may be for passes computed here, in days: 14 for low orbits (a period under
// 225 minutes, where drag makes the model drift by minutes within weeks), 30 for high ones.
double maxElementAgeDays(const ElementSet& set);

struct ElementParse {
    std::optional<ElementSet> set;
    ElementError error = ElementError::none;
    QString detail; // where and what, for logs: "line 2, eccentricity: ..."
};

enum class Checksums { required, ignored };

// One set from its two lines (and an optional name). `extraAfter69` keeps
// whatever follows column 69 of line 2 out of the checks (verification files
// carry run parameters there); elsewhere it is an error.
ElementParse parseElementSet(const QString& line1, const QString& line2, const QString& name = QString(),
                             Checksums checksums = Checksums::required, bool extraAfter69 = false);

struct ElementFile {
    QList<ElementSet> sets;
    // Sets that were refused, with the 1-based line where each began.
    struct Rejected {
        int line = 0;
        ElementError error = ElementError::none;
        QString detail;
    };
    QList<Rejected> rejected;
};

// Every set of a text of two- or three-line sets (CRLF or LF, blank lines
// skipped). A bad set is refused alone; the rest are kept.
ElementFile parseElementText(const QString& text);

// The modulo-10 sum of columns 1-68: digits count their value, '-' counts one.
int elementChecksum(const QString& line);

} // namespace orbit
