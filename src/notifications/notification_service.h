#pragma once

#include "core/process_wide.h"
#include "core/serial_queue.h"
#include "notifications/notification_model.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class Clock;
class NotificationScheduler;
class NotificationSettingsManager;
class PreferencesProvider;
class PreferencesStore;

// Schedules pass alerts with the desktop's notification service and keeps the
// list of scheduled alerts in the preferences store ("scheduled_notifications").
// Every write of that list goes through one chain, so concurrent schedules and
// cancels never lose each other's changes. No operation throws to its caller.
class NotificationService : public QObject, public ProcessWide<NotificationService> {
    Q_OBJECT
public:
    NotificationService(PreferencesProvider& provider, NotificationScheduler& scheduler,
                        NotificationSettingsManager& settings, const Clock& clock, QObject* parent = nullptr);

    // Sets up the scheduler and re-arms the stored alerts that are still to fire
    // (desktop alerts live in this process, so a restart must arm them again).
    // Once only; a failure leaves the service uninitialised for a later retry.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }

    // `aosTime` is a local time; angles in degrees (0 when the pass lacks one).
    // True when the alert was scheduled and stored; false when the alert time has
    // already passed or anything failed.
    QCoro::Task<bool> schedulePassNotification(QDateTime aosTime, QString duration, bool soundEnabled,
                                               bool vibrationEnabled, int minutesBefore, double aosAzimuth,
                                               double losAzimuth, double maxElevation, QString satelliteName);
    // Cancels the alert and removes it from the stored list; an id that is not a
    // decimal number, or a cancel the desktop refuses, changes nothing.
    QCoro::Task<void> cancelNotification(QString id);
    QCoro::Task<void> cancelAllNotifications();
    // The stored alerts whose pass is still ahead, earliest AOS first; expired ones
    // are dropped from the store on the way. Empty on any failure.
    QCoro::Task<QList<ScheduledNotification>> getScheduledNotifications();

    // Records that the alert of that id reached the user, so it is never reported as missed.
    QCoro::Task<void> markDelivered(int id);
    // The stored alerts that fell due while the program was not running and never reached the
    // user, earliest first; found by initialize(), each reported once.
    const QList<ScheduledNotification>& missedAtStart() const { return m_missed; }

    // FNV-1a (32 bit) over the UTF-8 bytes of `text`: the same text always gives
    // the same value, in every run and on every platform.
    static quint32 stableHash(const QString& text);
    // (AOS in ms since 1970 UTC) XOR stableHash(name), low 31 bits: non-negative
    // and the same for the same satellite and AOS.
    static int generateNotificationId(const QString& satelliteName, const QDateTime& aosTime);

    struct Texts {
        QString title;
        QString body;
        QString expandedBody;
        QString payload;
    };
    static Texts buildTexts(const ScheduledNotification& n);

Q_SIGNALS:
    // initialize() found alerts that were due while the program was not running.
    void missedWhileClosed(const QList<ScheduledNotification>& missed);

private:
    QCoro::Task<bool> saveNotification(ScheduledNotification n);
    QCoro::Task<bool> removeNotification(QString id);
    QCoro::Task<bool> pruneExpired();
    // Re-reads the stored list (without expired alerts), lets `edit` change it and stores it, after
    // every write queued before; false when the store failed.
    QCoro::Task<bool> editStored(std::function<void(QList<ScheduledNotification>&)> edit);
    QCoro::Task<void> rearmStored();
    // Lets `edit` change the delivered ids and stores those of alerts still stored, in the queue.
    QCoro::Task<bool> editDelivered(std::function<void(QStringList&)> edit);
    static void keepDeliveredOf(PreferencesStore& store, const QList<ScheduledNotification>& list,
                                const std::function<void(QStringList&)>& edit);
    QList<ScheduledNotification> loadFromPrefsDirect(const PreferencesStore& store) const;
    QList<ScheduledNotification> keepAhead(const QList<ScheduledNotification>& list) const;
    static void doSaveAllNotifications(PreferencesStore& store, const QList<ScheduledNotification>& list);

    PreferencesProvider& m_provider;
    NotificationScheduler& m_scheduler;
    NotificationSettingsManager& m_settings;
    const Clock& m_clock;
    bool m_initialized = false;
    QList<ScheduledNotification> m_missed;
    // Every read-modify-write of the stored list runs here, one at a time.
    SerialQueue m_writes;
};
