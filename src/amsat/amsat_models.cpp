/*
 * Keeps the conversions between status kinds and their names and colours, picks a row's recent
 * windows, and writes and reads the snapshot as JSON text. One table backs the kind conversions,
 * so a name that toJson stores is one that fromJson finds again. Writing nests satellites, rows,
 * windows and reports as Qt JSON values; reading walks the same nesting with SnapshotReader, whose
 * callbacks fill the members they know and skip the others. A snapshot comes back only if the text
 * was read to its end and its fetch time is valid.
 */
#include "amsat/amsat_models.h"

#include "core/iso_time.h"
#include "core/json_scanner.h"
#include "core/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <string_view>

namespace {
// pageColour is only compared as text and display is only handed out as a colour. Neither is
// derived from the other, so a display colour can change without affecting how a page is read.
struct KindInfo {
    AmsatStatusKind kind;
    const char* name;
    const char* pageColour; // lower case, as AMSAT writes it
    QRgb display;
    int precedence;
};

// infoOf indexes this table by enumerator value, so the rows must stand in the order in which
// AmsatStatusKind declares its members, and a new kind needs its row at the same position. active
// and crewActive share precedence 5, so precedence alone does not decide between them.
constexpr std::array<KindInfo, 6> kKinds{{
    {AmsatStatusKind::active, "active", "#648fff", 0xFF648FFF, 5},
    {AmsatStatusKind::telemetry, "telemetry", "#ffb000", 0xFFFFB000, 4},
    {AmsatStatusKind::noSignal, "noSignal", "#dc267f", 0xFFDC267F, 2},
    {AmsatStatusKind::conflict, "conflict", "#fe6100", 0xFFFE6100, 3},
    {AmsatStatusKind::crewActive, "crewActive", "#785ef0", 0xFF785EF0, 5},
    {AmsatStatusKind::empty, "empty", "c0c0c0", 0xFFC0C0C0, 1},
}};

// The index is not checked, so `kind` must be a declared enumerator: crewActive has the value 4
// and picks the fifth row.
const KindInfo& infoOf(AmsatStatusKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

// A text with an offset is moved to UTC: "2026-12-15T14:00:00+02:00" becomes 12:00 UTC. One
// without an offset is taken as local time first. Text that does not parse gives an invalid time,
// which the callers test for.
QDateTime readUtc(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}
} // namespace

namespace amsatkind {
QString name(AmsatStatusKind kind) {
    return QString::fromLatin1(infoOf(kind).name);
}

// The comparison is exact, so "Active" is not `active` and falls through to `empty`. A window
// stored without a kind ends there too.
AmsatStatusKind fromName(const QString& name) {
    for (const auto& info : kKinds) {
        if (name == QLatin1String(info.name)) {
            return info.kind;
        }
    }
    return AmsatStatusKind::empty;
}

// Blanks around the colour are ignored, so " #DC267F " is noSignal. A colour name such as "yellow"
// matches no row of the table and gives `empty`.
AmsatStatusKind fromPageColour(QStringView colour) {
    // AMSAT writes its colours in lower case, but "#648FFF" means the same.
    const QStringView key = colour.trimmed();
    for (const auto& info : kKinds) {
        if (key.compare(QLatin1String(info.pageColour), Qt::CaseInsensitive) == 0) {
            return info.kind;
        }
    }
    return AmsatStatusKind::empty;
}

QRgb displayColour(AmsatStatusKind kind) {
    return infoOf(kind).display;
}

int precedence(AmsatStatusKind kind) {
    return infoOf(kind).precedence;
}
} // namespace amsatkind

QList<AmsatDayCell> AmsatRow::cellsInLast24h(const QDateTime& at) const {
    // The start of a window decides, not its end. With `at` 13:30, yesterday's 12:00 window is
    // left out although it runs until 13:59, and the 14:00 window is the first one kept.
    const QDateTime cutoff = at.toUTC().addSecs(-86400);
    QList<AmsatDayCell> result;
    for (const auto& cell : cells) {
        if (cell.windowStartUtc() >= cutoff) {
            result.append(cell);
        }
    }
    return result;
}

QStringList AmsatSnapshot::dropdownOnlyModesFor(const QString& name) const {
    const QList<AmsatRow> rows = rowsFor(name);
    QStringList result;
    // A name without an entry yields an empty list here, so the result is empty as well. Modes are
    // compared with the rows' tags exactly, case included.
    for (const QString& mode : allDropdownModesByLocalKey.value(name)) {
        const bool hasRow =
            std::any_of(rows.begin(), rows.end(), [&](const AmsatRow& r) { return r.modeTag == mode; });
        if (!hasRow) {
            result.append(mode);
        }
    }
    return result;
}

QByteArray AmsatSnapshot::toJson() const {
    // QJsonObject keeps its keys sorted, so the satellites come out in the same order whatever
    // order the hash yields them in.
    QJsonObject modes;
    for (auto it = allDropdownModesByLocalKey.cbegin(); it != allDropdownModesByLocalKey.cend(); ++it) {
        modes.insert(it.key(), QJsonArray::fromStringList(it.value()));
    }
    QJsonObject rowsJson;
    for (auto it = rowsByLocalKey.cbegin(); it != rowsByLocalKey.cend(); ++it) {
        QJsonArray rowArray;
        for (const AmsatRow& row : it.value()) {
            QJsonArray cellArray;
            for (const AmsatDayCell& cell : row.cells) {
                QJsonArray reportArray;
                for (const AmsatReport& report : cell.reports) {
                    // The member names written here and below must match those tested in
                    // SnapshotReader. One renamed on this side alone would be skipped when read,
                    // leaving its field at the default.
                    reportArray.append(QJsonObject{{QStringLiteral("status"), report.status},
                                                   {QStringLiteral("call"), report.call},
                                                   {QStringLiteral("grid"), report.grid},
                                                   {QStringLiteral("utcAt"), isoUtcMillis(report.utcAt)}});
                }
                // The kind is stored by name and not by number, so reordering the enumerators does
                // not change the meaning of an existing cache.
                cellArray.append(QJsonObject{{QStringLiteral("dayUtc"), isoUtcMillis(cell.dayUtc)},
                                             {QStringLiteral("slotIndex"), cell.slotIndex},
                                             {QStringLiteral("kind"), amsatkind::name(cell.kind)},
                                             {QStringLiteral("reports"), reportArray}});
            }
            rowArray.append(QJsonObject{{QStringLiteral("amsatId"), row.amsatId},
                                        {QStringLiteral("designation"), row.designation},
                                        {QStringLiteral("modeTag"), row.modeTag},
                                        {QStringLiteral("cells"), cellArray}});
        }
        rowsJson.insert(it.key(), rowArray);
    }
    OrderedJsonObject root;
    root.insert(QStringLiteral("fetchedAtUtc"), isoUtcMillis(fetchedAtUtc));
    root.insert(QStringLiteral("unresolvedAmsatIds"), QJsonArray::fromStringList(unresolvedAmsatIds));
    root.insert(QStringLiteral("allDropdownModesByLocalKey"), modes);
    root.insert(QStringLiteral("rowsByLocalKey"), rowsJson);
    return root.toJson();
}

namespace {

// Reads the cache file straight from its bytes: a snapshot of a full page has some ten thousand
// windows, and going through a QJsonDocument first would double the work.
class SnapshotReader : private JsonScanner {
public:
    explicit SnapshotReader(QByteArrayView utf8)
        : JsonScanner(utf8) {}

    std::optional<AmsatSnapshot> read() {
        AmsatSnapshot snapshot;
        skipByteOrderMark();
        skipSpace();
        // The root is tested by itself because an inner member of the wrong type merely counts as
        // absent, while a root that is an array or a number must give none.
        if (!next('{')) {
            return std::nullopt;
        }
        const bool read = readObjectOrSkip([&](std::string_view key) {
            if (key == "fetchedAtUtc") {
                return readTime(snapshot.fetchedAtUtc);
            }
            if (key == "unresolvedAmsatIds") {
                // Clearing first makes a repeated member replace the earlier one instead of adding
                // to it. The lists and hashes below are cleared for the same reason.
                snapshot.unresolvedAmsatIds.clear();
                return readTexts(snapshot.unresolvedAmsatIds);
            }
            if (key == "allDropdownModesByLocalKey") {
                snapshot.allDropdownModesByLocalKey.clear();
                return readObjectOrSkip([&](std::string_view name) {
                    // The entry is created before its list is read, so a satellite with an empty
                    // list keeps its key. The reference stays valid because nothing else is
                    // inserted into this hash while the list is read.
                    QStringList& modes = snapshot.allDropdownModesByLocalKey[textOf(name)];
                    modes.clear();
                    return readTexts(modes);
                });
            }
            if (key == "rowsByLocalKey") {
                snapshot.rowsByLocalKey.clear();
                return readObjectOrSkip([&](std::string_view name) {
                    QList<AmsatRow>& rows = snapshot.rowsByLocalKey[textOf(name)];
                    rows.clear();
                    return readArrayOrSkip([&] { return readRow(rows); });
                });
            }
            return skipValue();
        });
        // Without a valid fetch time the whole snapshot is refused, even if all its rows were
        // read.
        if (!read || !finished() || !snapshot.fetchedAtUtc.isValid()) {
            return std::nullopt;
        }
        return snapshot;
    }

private:
    static QString textOf(std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

    // Equal texts (statuses, days, times, identifiers repeated on every window) are decoded once
    // and shared.
    bool readSharedText(QString& out) { return readTextOrSkip(out, m_texts); }

    bool readTexts(QStringList& out) {
        return readArrayOrSkip([&] {
            QString text;
            if (!readSharedText(text)) {
                return false;
            }
            out.append(text);
            return true;
        });
    }

    // A UTC time as the cache writes it; an unreadable one stays invalid.
    bool readTime(QDateTime& out) {
        QString text;
        if (!readSharedText(text)) {
            return false;
        }
        // Each distinct text is parsed once; the twelve windows of a day, for example, share one
        // dayUtc text. Invalid results are remembered too, so an unreadable text is not tried
        // again.
        auto found = m_times.constFind(text);
        if (found == m_times.cend()) {
            found = m_times.insert(text, readUtc(text));
        }
        out = found.value();
        return true;
    }

    // The row is filled locally and appended only after its object was read, so a failure never
    // leaves a half-filled row in the list. The members may come in any order.
    bool readRow(QList<AmsatRow>& rows) {
        AmsatRow row;
        const bool read = readObjectOrSkip([&](std::string_view key) {
            if (key == "amsatId") {
                return readSharedText(row.amsatId);
            }
            if (key == "designation") {
                return readSharedText(row.designation);
            }
            if (key == "modeTag") {
                return readSharedText(row.modeTag);
            }
            if (key == "cells") {
                row.cells.clear();
                return readArrayOrSkip([&] { return readCell(row.cells); });
            }
            return skipValue();
        });
        if (read) {
            rows.append(std::move(row));
        }
        return read;
    }

    bool readCell(QList<AmsatDayCell>& cells) {
        AmsatDayCell cell;
        // The kind stays text until the window is accepted, and only then is it looked up.
        QString kind;
        const bool read = readObjectOrSkip([&](std::string_view key) {
            if (key == "dayUtc") {
                return readTime(cell.dayUtc);
            }
            if (key == "slotIndex") {
                return readIntOrSkip(cell.slotIndex, 0);
            }
            if (key == "kind") {
                return readSharedText(kind);
            }
            if (key == "reports") {
                cell.reports.clear();
                return readArrayOrSkip([&] { return readReport(cell.reports); });
            }
            return skipValue();
        });
        // A window that cannot be placed on the grid is left out.
        if (read && cell.dayUtc.isValid() && cell.slotIndex >= 0 && cell.slotIndex <= 11) {
            cell.kind = amsatkind::fromName(kind);
            cells.append(std::move(cell));
        }
        // This reports whether the reading worked, not whether the window was kept: one with
        // slotIndex 12 is dropped, yet the windows after it are still read.
        return read;
    }

    // Unlike a window, a report is not checked: one with an unreadable utcAt is kept with an
    // invalid time.
    bool readReport(QList<AmsatReport>& reports) {
        AmsatReport report;
        const bool read = readObjectOrSkip([&](std::string_view key) {
            if (key == "status") {
                return readSharedText(report.status);
            }
            if (key == "call") {
                return readSharedText(report.call);
            }
            if (key == "grid") {
                return readSharedText(report.grid);
            }
            if (key == "utcAt") {
                return readTime(report.utcAt);
            }
            return skipValue();
        });
        if (read) {
            reports.append(std::move(report));
        }
        return read;
    }

    SharedTexts m_texts;
    QHash<QString, QDateTime> m_times;
};

} // namespace

std::optional<AmsatSnapshot> AmsatSnapshot::fromJson(QByteArrayView utf8) {
    return SnapshotReader(utf8).read();
}
