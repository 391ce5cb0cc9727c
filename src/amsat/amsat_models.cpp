#include "amsat/amsat_models.h"

#include "shell/ordered_json.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

namespace {
struct KindInfo {
    AmsatStatusKind kind;
    const char* name;
    const char* pageColour; // lower case, as AMSAT writes it
    QRgb display;
    int precedence;
};

constexpr std::array<KindInfo, 6> kKinds{{
    {AmsatStatusKind::active, "active", "#648fff", 0xFF648FFF, 5},
    {AmsatStatusKind::telemetry, "telemetry", "#ffb000", 0xFFFFB000, 4},
    {AmsatStatusKind::noSignal, "noSignal", "#dc267f", 0xFFDC267F, 2},
    {AmsatStatusKind::conflict, "conflict", "#fe6100", 0xFFFE6100, 3},
    {AmsatStatusKind::crewActive, "crewActive", "#785ef0", 0xFF785EF0, 5},
    {AmsatStatusKind::empty, "empty", "c0c0c0", 0xFFC0C0C0, 1},
}};

const KindInfo& infoOf(AmsatStatusKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

QString isoUtc(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime readUtc(const QJsonValue& value) {
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}
} // namespace

namespace amsatkind {
QString name(AmsatStatusKind kind) {
    return QString::fromLatin1(infoOf(kind).name);
}

AmsatStatusKind fromName(const QString& name) {
    for (const auto& info : kKinds) {
        if (name == QLatin1String(info.name)) {
            return info.kind;
        }
    }
    return AmsatStatusKind::empty;
}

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
                    reportArray.append(QJsonObject{{QStringLiteral("status"), report.status},
                                                   {QStringLiteral("call"), report.call},
                                                   {QStringLiteral("grid"), report.grid},
                                                   {QStringLiteral("utcAt"), isoUtc(report.utcAt)}});
                }
                cellArray.append(QJsonObject{{QStringLiteral("dayUtc"), isoUtc(cell.dayUtc)},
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
    root.insert(QStringLiteral("fetchedAtUtc"), isoUtc(fetchedAtUtc));
    root.insert(QStringLiteral("unresolvedAmsatIds"), QJsonArray::fromStringList(unresolvedAmsatIds));
    root.insert(QStringLiteral("allDropdownModesByLocalKey"), modes);
    root.insert(QStringLiteral("rowsByLocalKey"), rowsJson);
    return root.toJson();
}

std::optional<AmsatSnapshot> AmsatSnapshot::fromJson(const QJsonObject& object) {
    AmsatSnapshot snapshot;
    snapshot.fetchedAtUtc = readUtc(object.value(QLatin1String("fetchedAtUtc")));
    if (!snapshot.fetchedAtUtc.isValid()) {
        return std::nullopt;
    }
    for (const QJsonValue& id : object.value(QLatin1String("unresolvedAmsatIds")).toArray()) {
        snapshot.unresolvedAmsatIds.append(id.toString());
    }
    const QJsonObject modes = object.value(QLatin1String("allDropdownModesByLocalKey")).toObject();
    for (auto it = modes.begin(); it != modes.end(); ++it) {
        QStringList list;
        for (const QJsonValue& mode : it.value().toArray()) {
            list.append(mode.toString());
        }
        snapshot.allDropdownModesByLocalKey.insert(it.key(), list);
    }
    // Every cell of a day carries the same day text; parse each text once.
    QHash<QString, QDateTime> days;
    auto dayOf = [&days](const QJsonValue& value) {
        const QString text = value.toString();
        auto it = days.constFind(text);
        if (it == days.cend()) {
            it = days.insert(text, readUtc(value));
        }
        return it.value();
    };
    const QJsonObject rows = object.value(QLatin1String("rowsByLocalKey")).toObject();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        QList<AmsatRow>& list = snapshot.rowsByLocalKey[it.key()];
        for (const QJsonValue& rowValue : it.value().toArray()) {
            const QJsonObject rowJson = rowValue.toObject();
            AmsatRow row;
            row.amsatId = rowJson.value(QLatin1String("amsatId")).toString();
            row.designation = rowJson.value(QLatin1String("designation")).toString();
            row.modeTag = rowJson.value(QLatin1String("modeTag")).toString();
            const QJsonArray cells = rowJson.value(QLatin1String("cells")).toArray();
            row.cells.reserve(cells.size());
            for (const QJsonValue& cellValue : cells) {
                const QJsonObject cellJson = cellValue.toObject();
                AmsatDayCell cell;
                cell.dayUtc = dayOf(cellJson.value(QLatin1String("dayUtc")));
                cell.slotIndex = cellJson.value(QLatin1String("slotIndex")).toInt();
                if (!cell.dayUtc.isValid() || cell.slotIndex < 0 || cell.slotIndex > 11) {
                    continue; // a window that cannot be placed on the grid
                }
                cell.kind = amsatkind::fromName(cellJson.value(QLatin1String("kind")).toString());
                for (const QJsonValue& reportValue : cellJson.value(QLatin1String("reports")).toArray()) {
                    const QJsonObject reportJson = reportValue.toObject();
                    cell.reports.append(AmsatReport{reportJson.value(QLatin1String("status")).toString(),
                                                    reportJson.value(QLatin1String("call")).toString(),
                                                    reportJson.value(QLatin1String("grid")).toString(),
                                                    readUtc(reportJson.value(QLatin1String("utcAt")))});
                }
                row.cells.append(std::move(cell));
            }
            list.append(std::move(row));
        }
    }
    return snapshot;
}
