#include "qso/qso_statistics.h"

#include "geo/coordinate_utils.h"
#include "geo/grid_converter.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

std::optional<int> QsoYearStatistics::previousYear() const {
    std::optional<int> best;
    for (const int y : availableYears) {
        if (y < year) {
            best = y;
        }
    }
    return best;
}

std::optional<int> QsoYearStatistics::nextYear() const {
    for (const int y : availableYears) {
        if (y > year) {
            return y;
        }
    }
    return std::nullopt;
}

namespace qsostats {

namespace {
// The first four characters of a trimmed, upper-cased grid, or empty when it is shorter.
QString square(const QString& grid) {
    const QString text = grid.trimmed();
    return text.size() >= 4 ? text.left(4).toUpper() : QString();
}
} // namespace

QsoYearStatistics computeYearStatistics(const QList<QsoRecord>& log, int requestedYear) {
    QsoYearStatistics stats;
    stats.year = requestedYear;
    if (log.isEmpty()) {
        return stats;
    }
    // Years in the order the log (newest first) meets them, and each contact's year and month.
    QList<int> seenOrder;
    QSet<int> seen;
    QList<std::pair<int, int>> yearMonth;
    yearMonth.reserve(log.size());
    for (const QsoRecord& record : log) {
        const qsotime::UtcParts parts = qsotime::utcParts(record.qsoDateTimeMs());
        yearMonth.append({parts.year, parts.month});
        if (!seen.contains(parts.year)) {
            seen.insert(parts.year);
            seenOrder.append(parts.year);
        }
    }
    int shown = requestedYear;
    if (!seen.contains(requestedYear)) {
        int bestDiff = -1;
        for (const int y : seenOrder) {
            const int diff = std::abs(y - requestedYear);
            if (bestDiff < 0 || diff <= bestDiff) {
                bestDiff = diff;
                shown = y;
            }
        }
    }
    stats.year = shown;
    stats.availableYears = seenOrder;
    std::sort(stats.availableYears.begin(), stats.availableYears.end());

    QSet<QString> stations;
    QSet<QString> grids;
    std::optional<double> best;
    QHash<QString, std::optional<GeoPoint>> centres; // locators repeat a lot in a log
    const auto centreOf = [&centres](const QString& sq) {
        auto it = centres.constFind(sq);
        if (it == centres.constEnd()) {
            it = centres.insert(sq, GridConverter::gridToLatLon(sq));
        }
        return *it;
    };
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (yearMonth[i].first != shown) {
            continue;
        }
        const QsoRecord& record = log[i];
        ++stats.total;
        ++stats.perMonth[yearMonth[i].second - 1];
        if (const QString call = record.callsign().toUpper(); !call.isEmpty()) {
            stations.insert(call);
        }
        const QString worked = square(record.grid());
        if (!worked.isEmpty()) {
            grids.insert(worked);
        }
        const QString own = square(record.myGrid());
        if (worked.isEmpty() || own.isEmpty()) {
            continue;
        }
        if (!best) {
            best = 0;
            stats.furthestGrid = worked;
        }
        // Measured between the places as precisely as the contact gives them (the operator's own
        // locator is often six characters), not between the centres of the two squares.
        const std::optional<GeoPoint> from = centreOf(record.myGrid().trimmed().toUpper());
        const std::optional<GeoPoint> to = centreOf(record.grid().trimmed().toUpper());
        if (!from || !to) {
            continue;
        }
        const double km = CoordinateUtils::calculateDistanceWithDateLine(*from, *to);
        if (km > *best) {
            best = km;
            stats.furthestGrid = worked;
        }
    }
    stats.uniqueStations = static_cast<int>(stations.size());
    stats.uniqueGrids = static_cast<int>(grids.size());
    stats.furthestKm = best.value_or(0);
    return stats;
}

QList<MonthBar> monthlyBars(const QsoYearStatistics& stats, const QDate& localToday) {
    const bool currentYear = stats.year == localToday.year();
    const int shown = currentYear && localToday.month() < 12 ? localToday.month() + 1 : 12;
    int maximum = 1;
    for (int m = 0; m < shown; ++m) {
        maximum = std::max(maximum, stats.perMonth[m]);
    }
    QList<MonthBar> bars;
    for (int m = 1; m <= shown; ++m) {
        MonthBar bar;
        bar.month = m;
        bar.count = stats.perMonth[m - 1];
        bar.height = std::clamp(bar.count * kMaxBarHeight / maximum, kMinBarHeight, kMaxBarHeight);
        bar.upcoming = currentYear && localToday.month() < 12 && m == shown;
        bars.append(bar);
    }
    return bars;
}

} // namespace qsostats
