#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

struct LocalNotification {
    int id = 0;
    QString title;
    QString body;         // the short body
    QString expandedBody; // shown where the desktop supports a longer text
    QDateTime when;       // the instant to show it (carries its own time zone)
    QString payload;      // handed back when the alert is activated
    bool sound = true;
    bool vibration = true; // maps to urgency where the desktop has no vibration

    // The longer text where there is one.
    QString fullBody() const { return expandedBody.isEmpty() ? body : expandedBody; }
};

// Shows alerts through the desktop's own notification service at a given instant.
class NotificationScheduler {
public:
    virtual ~NotificationScheduler() = default;
    // False when no way of showing alerts could be set up.
    virtual QCoro::Task<bool> initialize() = 0;
    // Throws when the alert cannot be accepted; a later alert with the same id replaces it.
    virtual QCoro::Task<void> schedule(LocalNotification notification) = 0;
    virtual QCoro::Task<void> cancel(int id) = 0;
    virtual QCoro::Task<void> cancelAll() = 0;
};
