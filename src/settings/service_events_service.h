#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;
class PreferencesProvider;

enum class ServiceEventType { sstv, ssdv, digital, weather };

// A dated special operation of a satellite (SSTV, SSDV, digital or weather).
struct ServiceEvent {
    ServiceEventType type = ServiceEventType::sstv;
    QString satellite;
    QDate startDate;      // local calendar dates
    QDate endDate;        // the last day of the operation
    double frequency = 0; // MHz

    QString formattedStart() const; // DD-MM-YYYY
    QString formattedEnd() const;
    bool operator==(const ServiceEvent&) const = default;
};

// The stored list of service events ("sstv_events": a JSON array in a string)
// and the removal of events whose last day has passed.
class ServiceEventsService {
public:
    ServiceEventsService(PreferencesProvider& provider, const Clock& clock);

    // The stored events in stored order; empty when the key is absent or when any
    // part of it cannot be read (then the whole list, not only the bad element).
    QCoro::Task<QList<ServiceEvent>> loadEvents();
    // Writes the whole list; false on any failure.
    QCoro::Task<bool> saveEvents(QList<ServiceEvent> events);
    // Drops the events that ended before today; when any was dropped and the
    // save succeeded, signals ServiceEventsNotifier. Never throws.
    QCoro::Task<void> removeExpiredEvents();

    // The stored text read back; none when any part is unreadable.
    static std::optional<QList<ServiceEvent>> parse(const QString& text);
    static QString serialise(const QList<ServiceEvent>& events);

private:
    PreferencesProvider& m_provider;
    const Clock& m_clock;
};
