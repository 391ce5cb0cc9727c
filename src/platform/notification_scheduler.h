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
    bool sound = true;
    bool vibration = true; // maps to urgency where the desktop has no vibration
};

// Shows alerts through the desktop's own notification service at a given instant.
class NotificationScheduler {
public:
    virtual ~NotificationScheduler() = default;
    virtual QCoro::Task<bool> initialize() = 0;
    virtual QCoro::Task<void> schedule(LocalNotification notification) = 0;
    virtual QCoro::Task<void> cancel(int id) = 0;
    virtual QCoro::Task<void> cancelAll() = 0;
};
