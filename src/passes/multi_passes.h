#pragma once

// The rules of a pass list over many satellites: what is kept of each satellite's answer, the
// order of the merged list, and the figures of its summary.

#include "passes/pass_record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace passes {

// The passes of one satellite's answer whose AOS lies strictly inside (start, end), each marked
// with `satellite` under "satellite_name"; with a minimum angle above 0, a pass whose maximum
// elevation is known and below it is dropped.
QList<PassRecord> keepForSatellite(const QList<PassRecord>& answer, const QString& satellite,
                                   const QDateTime& start, const QDateTime& end, double minPassAngle);

// Earliest AOS first; passes without a readable AOS go last, in the order they came.
void sortByAos(QList<PassRecord>& list);

// The satellites a warning names: all of them up to three, else the first three and how many more.
struct NamedFailures {
    QStringList named;
    int more = 0;
};
NamedFailures namedFailures(const QStringList& failed);

// How many different non-empty satellite names the list holds.
int uniqueSatellites(const QList<PassRecord>& list);
// The satellite with the most passes; on a tie, the one whose first pass comes later in the list.
// Empty for an empty list.
QString mostActive(const QList<PassRecord>& list);

} // namespace passes
