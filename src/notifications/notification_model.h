#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One scheduled pass alert, as kept in the stored list. Both times are local.
struct ScheduledNotification {
    QString id; // the notification id in decimal
    QString satelliteName;
    QDateTime aosTime;          // start of the pass (AOS)
    QDateTime notificationTime; // when the alert fires: aosTime - minutesBefore
    double maxElevation = 0;    // degrees
    double aosAzimuth = 0;      // degrees
    double losAzimuth = 0;      // degrees
    QString duration;           // the pass duration text as the pass screen shows it
    int minutesBefore = 0;

    // DD-MM-YYYY HH:MM, 24-hour clock: the exports' fixed form.
    QString formattedAosTime() const;
    // The same as the screens show it: the language's short date and the local time.
    QString shownAosTime() const;

    // Compact JSON, members in the order above; angles always carry a fraction.
    QByteArray toJson() const;
    // None when the text is not a JSON object, lacks a member or has one of the
    // wrong type. A whole-number angle written without a fraction counts as wrong:
    // it was not written by this program.
    static std::optional<ScheduledNotification> fromJson(const QString& text);
};

// YYYY-MM-DDTHH:MM:SS.mmm without a zone for a local time; a UTC time ends in "Z",
// any other fixed offset in +HH:MM.
QString isoDateTime(const QDateTime& time);
// Reads that form back (and any ISO 8601 text Qt accepts); an invalid QDateTime when it cannot.
QDateTime parseIsoDateTime(const QString& text);
