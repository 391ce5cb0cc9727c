#pragma once

#include <QDateTime>

// The time source of every rule about days, weeks, ages and expiry.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const = 0;
    QDateTime nowLocal() const { return nowUtc().toLocalTime(); }
    qint64 nowMs() const { return nowUtc().toMSecsSinceEpoch(); }
};

class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

// The time of `clock`, or the system's where no clock was handed down.
inline QDateTime nowUtcOr(const Clock* clock) {
    return clock != nullptr ? clock->nowUtc() : QDateTime::currentDateTimeUtc();
}
