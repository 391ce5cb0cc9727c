#pragma once

#include "qso/qso_record.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What the QSO list shows of the log: the filters, and the rows of the flat or grouped list.
namespace qsolist {

struct Filter {
    QString callsign;          // contained in the callsign, any case
    QString satellite;         // contained in the satellite name, any case
    std::optional<QDate> from; // first day shown (inclusive)
    std::optional<QDate> to;   // last day shown (inclusive)
};

// The keys the filters and groups use, read once per loaded log so that a keystroke in a filter
// field does not parse every record again.
class Index {
public:
    // Keeps a reference to `log`, which must outlive the index or be reset again.
    void reset(const QList<QsoRecord>& log);
    // The positions in the log of the records the filter lets through, in log order.
    QList<int> apply(const Filter& filter) const;
    int year(int record) const { return m_yearMonth[record] / 100; }
    int month(int record) const { return m_yearMonth[record] % 100; }
    int yearMonth(int record) const { return m_yearMonth[record]; }
    qsizetype size() const { return m_yearMonth.size(); }

private:
    const QList<QsoRecord>* m_log = nullptr; // the texts are compared in place, without a copy
    QList<qint64> m_day;    // Julian day of the logged date; 1 January 1970 when it does not read
    QList<int> m_yearMonth; // year * 100 + month of the contact's UTC date and time
};

enum class RowKind : quint8 { year, month, card };
struct Row {
    RowKind kind = RowKind::card;
    int key = 0;    // year, or year * 100 + month
    int record = 0; // a card's position in the log
    int count = 0;  // a header's number of contacts
    bool open = false;
};

QList<Row> flatRows(const QList<int>& shown);
// Years newest first, each with its months newest first; an open month lists its cards in log order.
QList<Row> groupedRows(const QList<int>& shown, const Index& index, const QSet<int>& openYears,
                       const QSet<int>& openMonths);
// The latest year * 100 + month among the shown records (the group opened by default).
std::optional<int> latestYearMonth(const QList<int>& shown, const Index& index);

// The columns of the table view, in their order on screen.
enum class Column { date, time, callsign, satellite, grid, mode };
inline constexpr int kColumnCount = 6;

// `shown` (positions in `log`) ordered by one column. Dates order by the contact's UTC date and
// time; the time column by the time of day alone; texts ignore letter case. Equal values keep
// their order in `shown`, so a second sort refines the first.
QList<int> sortedBy(QList<int> shown, const QList<QsoRecord>& log, Column column, Qt::SortOrder order);

// The position in `log` of the record equal to `record` in callsign, date, time, satellite and
// creation time; none when it is no longer there.
std::optional<int> locate(const QList<QsoRecord>& log, const QsoRecord& record);

// Whether a file of the temporary folder is an export of this list.
bool isListExport(const QString& fileName);

} // namespace qsolist
