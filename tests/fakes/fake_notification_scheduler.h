#pragma once

// A notification scheduler that records what it was asked to do and can be
// told to fail, so the service's rules are tested without a desktop.

#include "platform/notification_scheduler.h"

#include <QList>
#include <QMap>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include <stdexcept>

class FakeNotificationScheduler final : public NotificationScheduler {
public:
    QCoro::Task<bool> initialize() override {
        ++initializeCalls;
        co_return initializeSucceeds;
    }
    QCoro::Task<void> schedule(LocalNotification notification) override {
        if (scheduleThrows) {
            throw std::runtime_error("scheduler refused the alert");
        }
        if (scheduleDelay.count() > 0) {
            co_await QCoro::sleepFor(scheduleDelay); // a desktop service that takes its time
        }
        pending.insert(notification.id, notification);
        co_return;
    }
    QCoro::Task<void> cancel(int id) override {
        if (cancelThrows) {
            throw std::runtime_error("scheduler could not cancel");
        }
        cancelled.append(id);
        pending.remove(id);
        co_return;
    }
    QCoro::Task<void> cancelAll() override {
        ++cancelAllCalls;
        if (cancelThrows) {
            throw std::runtime_error("scheduler could not cancel");
        }
        pending.clear();
        co_return;
    }

    bool initializeSucceeds = true;
    bool scheduleThrows = false;
    std::chrono::milliseconds scheduleDelay{0};
    bool cancelThrows = false;
    int initializeCalls = 0;
    int cancelAllCalls = 0;
    QMap<int, LocalNotification> pending; // by id
    QList<int> cancelled;
};
