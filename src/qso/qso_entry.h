#pragma once

#include "qso/qso_record.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// How the New QSO form turns what was typed into a record.
namespace qsoentry {

// "0930" → "09:30:00", "093015" → "09:30:15", "09:30" → "09:30:00"; other text is kept (trimmed).
QString normaliseTime(const QString& text);

// The fields of the form, as typed: ten required, then three optional details.
struct FormValues {
    QString callsign;
    QString grid;
    QString date;
    QString time;
    QString satellite;
    QString mode;
    QString txBand;
    QString txFreq;
    QString rxBand;
    QString rxFreq;
    QString rstSent;
    QString rstRcvd;
    QString satMode;
};

// The record's text fields: everything trimmed, callsign, modes and bands in upper case, the time
// normalised, grids in their conventional case, and the operator's own callsign and grid.
QsoFields toFields(const FormValues& form, const QString& myCallsign, const QString& myGrid);

// A day that exists, written YYYYMMDD.
QDate dateOf(const QString& yyyymmdd);
// A time of day as the log stores it: "HH:MM:SS" (or "HH:MM"), 00:00 to 23:59:59.
bool isTimeOfDay(const QString& stored);

// A typed value the exports could not write truthfully, and why.
enum class EntryProblem { grid, date, time };

// What is wrong with the grid, date and time typed (none when all three are sound): the grid must
// be a 4-, 6- or 8-character Maidenhead locator; the date a day that exists, as YYYYMMDD, at most
// a day after `nowUtc`; the time 00:00 to 23:59 (seconds optional), as normaliseTime stores it.
QList<EntryProblem> entryProblems(const FormValues& form, const QDateTime& nowUtc);

// Who was worked on which satellite, for the note the form shows while a callsign is typed. Holds
// one 64-bit hash of callsign and satellite per pair (not the texts), so even a log of 100,000
// contacts costs a few MB; two different pairs sharing a hash is a chance of about one in 10^14.
class WorkedIndex {
public:
    void reset(const QList<QsoRecord>& log);
    // When `callsign` was last worked on `satellite` (ms since the epoch, UTC); letter case and
    // blanks around either are ignored. None when never, or when either is empty.
    std::optional<qint64> lastWorked(const QString& callsign, const QString& satellite) const;

private:
    QHash<quint64, qint64> m_last;
};

// Whether a file of the temporary folder is a statistics image this screen exported.
bool isStatisticsExport(const QString& fileName);

} // namespace qsoentry
