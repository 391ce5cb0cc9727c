#pragma once

#include "qso/qso_record.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// One calendar year of the log in figures, as the New QSO screen shows them.
struct QsoYearStatistics {
    int year = 0;              // the year the figures are for
    QList<int> availableYears; // every year with a contact, ascending
    int uniqueStations = 0;    // distinct worked callsigns
    int uniqueGrids = 0;       // distinct four-character squares worked
    // The worked square furthest from the operator's own position of the same contact (both as
    // precise as their locators), in km; none when no contact of the year holds both locators.
    std::optional<QString> furthestGrid;
    double furthestKm = 0;
    std::array<int, 12> perMonth{}; // contacts per month, January first
    int total = 0;

    bool isEmpty() const { return availableYears.isEmpty(); }
    // The nearest available years below and above the shown one.
    std::optional<int> previousYear() const;
    std::optional<int> nextYear() const;
};

namespace qsostats {

// The figures of `requestedYear`, or of the year with contacts nearest to it when it has none (a
// tie goes to the later of the two in log order). An empty log answers zeros for `requestedYear`.
// The year and month of a contact are those of its UTC date and time.
QsoYearStatistics computeYearStatistics(const QList<QsoRecord>& log, int requestedYear);

// One bar of the monthly chart.
struct MonthBar {
    int month = 1; // 1..12
    int count = 0;
    double height = 2; // 2..50 logical pixels, relative to the tallest bar shown
    bool upcoming = false;
};
inline constexpr double kMinBarHeight = 2;
inline constexpr double kMaxBarHeight = 50;
// The bars of `year`. In the current year (as of `localToday`) the chart ends with the month after
// the current one, the upcoming bar; other years show all twelve months.
QList<MonthBar> monthlyBars(const QsoYearStatistics& stats, const QDate& localToday);

// The colour of each month's bar, January first, and of the upcoming bar.
inline constexpr std::array<unsigned, 12> kMonthColors{0xFF42A5F5, 0xFF26C6DA, 0xFF26A69A, 0xFF66BB6A,
                                                       0xFF9CCC65, 0xFFD4E157, 0xFFFBC02D, 0xFFFFA726,
                                                       0xFFFF7043, 0xFFEF5350, 0xFFEC407A, 0xFFAB47BC};
inline constexpr unsigned kUpcomingColor = 0xFFE0E0E0;

} // namespace qsostats
