#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

// The summary of a 2-hour window on AMSAT's status page. The enumerator names
// are what the cache file stores.
enum class AmsatStatusKind { active, telemetry, noSignal, conflict, crewActive, empty };

namespace amsatkind {
QString name(AmsatStatusKind kind);
// The kind of a stored enumerator name; an unknown name is `empty`.
AmsatStatusKind fromName(const QString& name);
// AMSAT's cell colour as written in the page ("#648fff", "C0C0C0", ...);
// any colour outside AMSAT's palette is `empty`.
AmsatStatusKind fromPageColour(QStringView colour);
QRgb displayColour(AmsatStatusKind kind);
// Used when one kind must summarise several windows; higher wins.
int precedence(AmsatStatusKind kind);
} // namespace amsatkind

struct AmsatReport {
    QString status;  // first line of the report as on the page ("Heard", "Not Heard", ...)
    QString call;    // upper case
    QString grid;    // may be empty
    QDateTime utcAt; // UTC, minute precision

    bool operator==(const AmsatReport&) const = default;
};

struct AmsatDayCell {
    QDateTime dayUtc;  // UTC midnight
    int slotIndex = 0; // 0..11: the window covers 2*slot:00 to 2*slot+1:59 UTC
    AmsatStatusKind kind = AmsatStatusKind::empty;
    QList<AmsatReport> reports;

    QDateTime windowStartUtc() const { return dayUtc.addSecs(qint64(slotIndex) * 7200); }
    bool operator==(const AmsatDayCell&) const = default;
};

struct AmsatRow {
    QString amsatId;           // "AO-91_[FM]"
    QString designation;       // "AO-91"
    QString modeTag;           // "FM"; empty when the identifier has no bracketed mode
    QList<AmsatDayCell> cells; // newest day first; within a day slot 0 to 11

    // Windows that start at or after `at` - 24 h; later windows are included too.
    QList<AmsatDayCell> cellsInLast24h(const QDateTime& at) const;
    bool operator==(const AmsatRow&) const = default;
};

struct AmsatParseResult {
    QList<AmsatRow> rows;
    QStringList dropdownIds; // option values of the satellite selector that carry a mode
};

struct AmsatResolved {
    QString name;    // the application's satellite name
    QString modeTag; // from the identifier's brackets
};

struct AmsatSnapshot {
    QHash<QString, QList<AmsatRow>> rowsByLocalKey;
    QHash<QString, QStringList> allDropdownModesByLocalKey;
    QStringList unresolvedAmsatIds;
    QDateTime fetchedAtUtc;

    QList<AmsatRow> rowsFor(const QString& name) const { return rowsByLocalKey.value(name); }
    // Modes the selector lists for `name` that have no row, in selector order.
    QStringList dropdownOnlyModesFor(const QString& name) const;
    bool isEmpty() const { return rowsByLocalKey.isEmpty(); }

    // The cache file's text: top-level members in a fixed order.
    QByteArray toJson() const;
    // None when the text is not a JSON object or "fetchedAtUtc" is missing or unreadable; missing
    // lists count as empty, and members of the wrong type as absent.
    static std::optional<AmsatSnapshot> fromJson(QByteArrayView utf8);
};
