#include "qso/qso_list_rows.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace qsolist {

namespace {
qint64 dayOf(const QString& date) {
    static const qint64 epoch = QDate(1970, 1, 1).toJulianDay();
    if (date.size() != 8) {
        return epoch;
    }
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t c = date[i].unicode();
        if (c < u'0' || c > u'9') {
            return epoch;
        }
        digits[i] = c - u'0';
    }
    const QDate day(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                    digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
    return day.isValid() ? day.toJulianDay() : epoch;
}
} // namespace

void Index::reset(const QList<QsoRecord>& log) {
    m_log = &log;
    m_day.clear();
    m_yearMonth.clear();
    m_day.reserve(log.size());
    m_yearMonth.reserve(log.size());
    for (const QsoRecord& record : log) {
        m_day.append(dayOf(record.qsoDate()));
        const qsotime::UtcParts parts = qsotime::utcParts(record.qsoDateTimeMs());
        m_yearMonth.append(parts.year * 100 + parts.month);
    }
}

QList<int> Index::apply(const Filter& filter) const {
    // Both sides compared in lower case, as contains without case does.
    const QString callsign = filter.callsign.trimmed();
    const QString satellite = filter.satellite.trimmed();
    const qint64 from = filter.from ? filter.from->toJulianDay() : std::numeric_limits<qint64>::min();
    const qint64 to = filter.to ? filter.to->toJulianDay() : std::numeric_limits<qint64>::max();
    QList<int> shown;
    shown.reserve(m_day.size());
    for (int i = 0; i < m_day.size(); ++i) {
        if (m_day[i] < from || m_day[i] > to) {
            continue;
        }
        const QsoRecord& record = (*m_log)[i];
        if (!callsign.isEmpty() && !record.callsign().contains(callsign, Qt::CaseInsensitive)) {
            continue;
        }
        if (!satellite.isEmpty() && !record.satellite().contains(satellite, Qt::CaseInsensitive)) {
            continue;
        }
        shown.append(i);
    }
    return shown;
}

QList<Row> flatRows(const QList<int>& shown) {
    QList<Row> rows;
    rows.reserve(shown.size());
    for (const int record : shown) {
        rows.append(Row{RowKind::card, 0, record, 0, false});
    }
    return rows;
}

QList<Row> groupedRows(const QList<int>& shown, const Index& index, const QSet<int>& openYears,
                       const QSet<int>& openMonths) {
    // Months newest first, each with its records in log order.
    std::map<int, QList<int>, std::greater<int>> months;
    for (const int record : shown) {
        months[index.yearMonth(record)].append(record);
    }
    QHash<int, int> perYear;
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        perYear[it->first / 100] += static_cast<int>(it->second.size());
    }
    QList<Row> rows;
    int currentYear = -1;
    bool yearOpen = false;
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        const int year = it->first / 100;
        if (year != currentYear) {
            currentYear = year;
            yearOpen = openYears.contains(year);
            rows.append(Row{RowKind::year, year, -1, perYear.value(year), yearOpen});
        }
        if (!yearOpen) {
            continue;
        }
        const bool monthOpen = openMonths.contains(it->first);
        rows.append(Row{RowKind::month, it->first, -1, static_cast<int>(it->second.size()), monthOpen});
        if (monthOpen) {
            for (const int record : it->second) {
                rows.append(Row{RowKind::card, it->first, record, 0, false});
            }
        }
    }
    return rows;
}

std::optional<int> latestYearMonth(const QList<int>& shown, const Index& index) {
    std::optional<int> latest;
    for (const int record : shown) {
        latest = std::max(latest.value_or(0), index.yearMonth(record));
    }
    return latest;
}

QList<int> sortedBy(QList<int> shown, const QList<QsoRecord>& log, Column column, Qt::SortOrder order) {
    const auto text = [&log, column](int i) -> const QString& {
        const QsoRecord& r = log[i];
        switch (column) {
        case Column::callsign:
            return r.callsign();
        case Column::satellite:
            return r.satellite();
        case Column::grid:
            return r.grid();
        case Column::mode:
            return r.mode();
        case Column::date:
        case Column::time:
            break;
        }
        return r.timeOn();
    };
    // Keys read once, not at every comparison of a 100,000-contact sort.
    QList<qint64> keys;
    if (column == Column::date || column == Column::time) {
        keys.reserve(log.size());
        for (const QsoRecord& r : log) {
            const qint64 ms = r.qsoDateTimeMs();
            keys.append(column == Column::date ? ms : ((ms % 86'400'000) + 86'400'000) % 86'400'000);
        }
    }
    const auto less = [&](int a, int b) {
        if (!keys.isEmpty()) {
            return keys[a] < keys[b];
        }
        return text(a).compare(text(b), Qt::CaseInsensitive) < 0;
    };
    if (order == Qt::AscendingOrder) {
        std::stable_sort(shown.begin(), shown.end(), less);
    } else {
        std::stable_sort(shown.begin(), shown.end(), [&less](int a, int b) { return less(b, a); });
    }
    return shown;
}

std::optional<int> locate(const QList<QsoRecord>& log, const QsoRecord& record) {
    for (int i = 0; i < log.size(); ++i) {
        const QsoRecord& r = log[i];
        if (r.timestampMs() == record.timestampMs() && r.callsign() == record.callsign() &&
            r.qsoDate() == record.qsoDate() && r.timeOn() == record.timeOn() &&
            r.satellite() == record.satellite()) {
            return i;
        }
    }
    return std::nullopt;
}

bool isListExport(const QString& fileName) {
    static const QStringList endings{QStringLiteral(".png"), QStringLiteral(".csv"), QStringLiteral(".json"),
                                     QStringLiteral(".adi")};
    return (fileName.startsWith(QLatin1String("kestrova_qso_log")) ||
            fileName.startsWith(QLatin1String("qso_log"))) &&
           std::any_of(endings.begin(), endings.end(),
                       [&](const QString& e) { return fileName.endsWith(e); });
}

} // namespace qsolist
