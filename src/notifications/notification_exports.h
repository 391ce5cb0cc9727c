#pragma once

#include "notifications/notification_model.h"
#include "passes/pass_reader.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

// The rules of the notifications screen that need no window: when an alerted pass ends, how two
// alerts clash, the countdown text, and the CSV and JSON texts of the list. All times are
// QDateTimes with their zone; texts for people are local unless named UTC.
namespace notifexport {

// AOS plus the minutes and seconds of a duration text such as "12m 34s". Parts are split on
// single spaces; one ending in "m" gives minutes, one ending in "s" seconds (0 when the number
// before it does not read); other parts count nothing, so a text without either gives AOS.
QDateTime calculateLosTime(const QDateTime& aos, const QString& duration);

enum class Conflict { green, yellow, red };
// How `current` clashes with the alert before it in the list (none for the first): red when its
// pass starts while the previous one is up, yellow when its alert fires while the previous pass
// is up, else green.
Conflict detectConflict(const ScheduledNotification* previous, const ScheduledNotification& current);
// detectConflict of each alert against the one before it.
QList<Conflict> conflicts(const QList<ScheduledNotification>& list);
// The card's edge colour: red, yellow 700 or green, each at 60 % alpha.
QColor conflictColour(Conflict conflict);
// "red", "yellow", "green".
QString conflictName(Conflict conflict);

// From `now` to AOS: "Started" once AOS has come, else "1d 2h", "1h 30m", "5m" or "<1m".
QString timeUntilText(const QDateTime& aos, const QDateTime& now);
// HH:MM:SS of `time` in its own zone; "N/A" for an invalid time.
QString formatTime(const QDateTime& time);

// The quality word of a maximum elevation in degrees: "Excellent", "Good", "Fair" or "Poor".
QString qualityName(double maxElevation);

// The list as CSV: the fixed header, then one line per alert, its cells written by csv::cell;
// lines end in "\n". Catalogue values of an unknown satellite are "N/A", its frequencies empty.
QByteArray generateCsvContent(const QList<ScheduledNotification>& list);
// The list as one compact JSON array, members in a fixed order; frequencies in MHz or null.
QByteArray generateJsonContent(const QList<ScheduledNotification>& list);

inline const QString kCsvFileName = QStringLiteral("kestrova_notifications.csv");
inline const QString kJsonFileName = QStringLiteral("kestrova_notifications.json");
// "kestrova_notifications_yyyyMMdd_HHmmss.png" of `localNow`.
QString imageFileName(const QDateTime& localNow);
// The temporary files this screen leaves behind: names holding "Scheduled_Notifications_" or
// "notifications_" and ending in ".png" or ".csv".
bool isOwnTempExport(const QString& fileName);

} // namespace notifexport
