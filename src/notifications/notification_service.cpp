#include "notifications/notification_service.h"

#include "core/ordered_json.h"
#include "core/preference_keys.h"
#include "notifications/notification_settings_manager.h"
#include "platform/clock.h"
#include "platform/notification_scheduler.h"
#include "platform/preferences_store.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}
} // namespace

NotificationService::NotificationService(PreferencesProvider& provider, NotificationScheduler& scheduler,
                                         NotificationSettingsManager& settings, const Clock& clock,
                                         QObject* parent)
    : QObject(parent)
    , m_provider(provider)
    , m_scheduler(scheduler)
    , m_settings(settings)
    , m_clock(clock) {}

quint32 NotificationService::stableHash(const QString& text) {
    quint32 hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return hash;
}

int NotificationService::generateNotificationId(const QString& satelliteName, const QDateTime& aosTime) {
    const quint64 ms = static_cast<quint64>(aosTime.toMSecsSinceEpoch());
    return static_cast<int>((ms ^ stableHash(satelliteName)) & 0x7FFFFFFFu);
}

NotificationService::Texts NotificationService::buildTexts(const ScheduledNotification& n) {
    const QString hhmm = n.aosTime.toLocalTime().toString(QStringLiteral("HH:mm"));
    const QString minutes = QString::number(n.minutesBefore);
    Texts texts;
    texts.title = QStringLiteral("\U0001F6F0\uFE0F ") + n.satelliteName + QStringLiteral(" Pass Alert");
    texts.body = QStringLiteral("AOS in ") + minutes + QStringLiteral(" minutes at ") + hhmm;
    texts.expandedBody = QStringLiteral("AOS in ") + minutes + QStringLiteral(" min at ") + hhmm +
                         QStringLiteral("\nMax Elevation: ") + oneDecimal(n.maxElevation) +
                         QStringLiteral("°\nAOS: ") + oneDecimal(n.aosAzimuth) + QStringLiteral("° / LOS: ") +
                         oneDecimal(n.losAzimuth) + QStringLiteral("°\nDuration: ") + n.duration;
    OrderedJsonObject payload;
    payload.insert(QStringLiteral("satelliteName"), n.satelliteName)
        .insert(QStringLiteral("aosTime"), isoDateTime(n.aosTime));
    texts.payload = QString::fromUtf8(payload.toJson());
    return texts;
}

namespace {
// The desktop alert of a stored notification.
LocalNotification alertFor(const ScheduledNotification& n, int id, bool sound, bool vibration) {
    const NotificationService::Texts texts = NotificationService::buildTexts(n);
    return {id,    texts.title, texts.body, texts.expandedBody, n.notificationTime, texts.payload,
            sound, vibration};
}
} // namespace

QCoro::Task<void> NotificationService::initialize() {
    if (m_initialized) {
        co_return;
    }
    try {
        // The zone rules come from the system; an unknown zone still leaves local time usable.
        (void)QTimeZone::systemTimeZone();
        // Awaited outside the condition: g++ 12 miscompiles co_await inside an if condition.
        const bool ready = co_await m_scheduler.initialize();
        if (!ready) {
            co_return;
        }
        m_initialized = true;
        co_await rearmStored();
    } catch (...) {
        // Left uninitialised; the next schedule tries again.
    }
}

QCoro::Task<void> NotificationService::rearmStored() {
    try {
        PreferencesStore* store = co_await m_provider.obtain();
        const QList<ScheduledNotification> all = loadFromPrefsDirect(*store);
        const QStringList delivered =
            store->getStringList(prefkeys::deliveredNotifications).value_or(QStringList());
        const bool sound = co_await m_settings.isSoundEnabled();
        const bool vibration = co_await m_settings.isVibrationEnabled();
        const QDateTime now = m_clock.nowUtc();
        QList<ScheduledNotification> missed;
        for (const ScheduledNotification& n : all) {
            bool ok = false;
            const int id = n.id.toInt(&ok);
            if (!ok) {
                continue;
            }
            // An alert whose time passed while the program was closed is not shown late: it is
            // reported once as missed, unless it reached the user before.
            if (n.notificationTime <= now) {
                if (!delivered.contains(n.id)) {
                    missed.append(n);
                }
                continue;
            }
            LocalNotification alert = alertFor(n, id, sound, vibration);
            co_await m_scheduler.schedule(std::move(alert)); // named, not a temporary in co_await (g++ 12)
        }
        std::stable_sort(missed.begin(), missed.end(),
                         [](const ScheduledNotification& a, const ScheduledNotification& b) {
                             return a.notificationTime < b.notificationTime;
                         });
        m_missed = missed;
        if (!missed.isEmpty()) {
            // Reported now, so never again; the passes still ahead stay in the list.
            std::function<void(QStringList&)> record = [&missed](QStringList& ids) {
                for (const ScheduledNotification& n : missed) {
                    ids.append(n.id);
                }
            };
            co_await editDelivered(std::move(record));
            Q_EMIT missedWhileClosed(m_missed);
        }
    } catch (...) {
        // The stored list stays as it is; its alerts are shown in the list even if not re-armed.
    }
}

QCoro::Task<void> NotificationService::markDelivered(int id) {
    std::function<void(QStringList&)> record = [id](QStringList& ids) { ids.append(QString::number(id)); };
    co_await editDelivered(std::move(record));
}

QCoro::Task<bool> NotificationService::schedulePassNotification(QDateTime aosTime, QString duration,
                                                                bool soundEnabled, bool vibrationEnabled,
                                                                int minutesBefore, double aosAzimuth,
                                                                double losAzimuth, double maxElevation,
                                                                QString satelliteName) {
    if (!m_initialized) {
        co_await initialize();
    }
    int id = 0;
    bool accepted = false;
    try {
        if (!aosTime.isValid()) {
            co_return false;
        }
        ScheduledNotification n;
        n.aosTime = aosTime.toLocalTime();
        n.notificationTime = n.aosTime.addSecs(-60LL * minutesBefore);
        if (n.notificationTime < m_clock.nowUtc()) {
            co_return false;
        }
        id = generateNotificationId(satelliteName, n.aosTime);
        n.id = QString::number(id);
        n.satelliteName = satelliteName;
        n.duration = duration;
        n.minutesBefore = minutesBefore;
        n.maxElevation = finiteOrZero(maxElevation);
        n.aosAzimuth = finiteOrZero(aosAzimuth);
        n.losAzimuth = finiteOrZero(losAzimuth);
        LocalNotification alert = alertFor(n, id, soundEnabled, vibrationEnabled);
        co_await m_scheduler.schedule(std::move(alert)); // named, not a temporary in co_await (g++ 12)
        accepted = true;
        const bool stored = co_await saveNotification(n);
        if (stored) {
            co_return true;
        }
    } catch (...) {
    }
    if (accepted) {
        // Not in the stored list means no bell and no way to cancel it from the
        // list, and it would not survive a restart: take it back.
        try {
            co_await m_scheduler.cancel(id);
        } catch (...) {
        }
    }
    co_return false;
}

QList<ScheduledNotification> NotificationService::loadFromPrefsDirect(const PreferencesStore& store) const {
    QList<ScheduledNotification> list;
    const QStringList texts = store.getStringList(prefkeys::scheduledNotifications).value_or(QStringList());
    for (const QString& text : texts) {
        if (auto n = ScheduledNotification::fromJson(text)) {
            list.append(*n);
        }
    }
    return list;
}

QList<ScheduledNotification> NotificationService::keepAhead(const QList<ScheduledNotification>& list) const {
    const QDateTime now = m_clock.nowUtc();
    QList<ScheduledNotification> kept;
    for (const ScheduledNotification& n : list) {
        if (n.aosTime > now) {
            kept.append(n);
        }
    }
    return kept;
}

void NotificationService::doSaveAllNotifications(PreferencesStore& store,
                                                 const QList<ScheduledNotification>& list) {
    QStringList texts;
    texts.reserve(list.size());
    for (const ScheduledNotification& n : list) {
        texts.append(QString::fromUtf8(n.toJson()));
    }
    store.setStringList(prefkeys::scheduledNotifications, texts);
}

QCoro::Task<bool> NotificationService::editStored(std::function<void(QList<ScheduledNotification>&)> edit) {
    return m_writes.run([this, edit = std::move(edit)]() -> QCoro::Task<bool> {
        PreferencesStore* store = co_await m_provider.obtain();
        QList<ScheduledNotification> list = keepAhead(loadFromPrefsDirect(*store));
        edit(list);
        doSaveAllNotifications(*store, list);
        keepDeliveredOf(*store, list, {});
        co_return true;
    });
}

QCoro::Task<bool> NotificationService::editDelivered(std::function<void(QStringList&)> edit) {
    return m_writes.run([this, edit = std::move(edit)]() -> QCoro::Task<bool> {
        PreferencesStore* store = co_await m_provider.obtain();
        keepDeliveredOf(*store, loadFromPrefsDirect(*store), edit);
        co_return true;
    });
}

void NotificationService::keepDeliveredOf(PreferencesStore& store, const QList<ScheduledNotification>& list,
                                          const std::function<void(QStringList&)>& edit) {
    const QStringList stored = store.getStringList(prefkeys::deliveredNotifications).value_or(QStringList());
    QStringList ids = stored;
    if (edit) {
        edit(ids);
    }
    // Only ids of alerts still stored are worth keeping.
    QStringList kept;
    for (const ScheduledNotification& n : list) {
        if (ids.contains(n.id) && !kept.contains(n.id)) {
            kept.append(n.id);
        }
    }
    if (kept == stored) {
        return; // nothing to write (most writes of the alert list leave these ids as they are)
    }
    if (kept.isEmpty()) {
        store.remove(prefkeys::deliveredNotifications);
    } else {
        store.setStringList(prefkeys::deliveredNotifications, kept);
    }
}

QCoro::Task<bool> NotificationService::saveNotification(ScheduledNotification n) {
    return editStored([n = std::move(n)](QList<ScheduledNotification>& list) { list.append(n); });
}

QCoro::Task<bool> NotificationService::removeNotification(QString id) {
    return editStored([id = std::move(id)](QList<ScheduledNotification>& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&id](const ScheduledNotification& n) { return n.id == id; }),
                   list.end());
    });
}

QCoro::Task<bool> NotificationService::pruneExpired() {
    // Re-reads inside the queue, so an alert stored meanwhile is kept.
    return editStored([](QList<ScheduledNotification>&) {});
}

QCoro::Task<void> NotificationService::cancelNotification(QString id) {
    bool ok = false;
    const int value = id.toInt(&ok, 10);
    if (!ok) {
        co_return;
    }
    try {
        co_await m_scheduler.cancel(value);
    } catch (...) {
        co_return;
    }
    co_await removeNotification(id);
}

QCoro::Task<void> NotificationService::cancelAllNotifications() {
    try {
        co_await m_scheduler.cancelAll();
    } catch (...) {
    }
    // Named before being awaited: g++ 12 mishandles lambda temporaries inside co_await.
    std::function<QCoro::Task<bool>()> step = [this]() -> QCoro::Task<bool> {
        PreferencesStore* store = co_await m_provider.obtain();
        store->remove(prefkeys::scheduledNotifications);
        co_return true;
    };
    co_await m_writes.run(std::move(step));
}

QCoro::Task<QList<ScheduledNotification>> NotificationService::getScheduledNotifications() {
    try {
        // Waits for every write queued so far.
        std::function<QCoro::Task<bool>()> drained = []() -> QCoro::Task<bool> { co_return true; };
        co_await m_writes.run(std::move(drained));
        PreferencesStore* store = co_await m_provider.obtain();
        const QList<ScheduledNotification> all = loadFromPrefsDirect(*store);
        QList<ScheduledNotification> kept = keepAhead(all);
        if (kept.size() != all.size()) {
            co_await pruneExpired();
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const ScheduledNotification& a, const ScheduledNotification& b) {
                             return a.aosTime < b.aosTime;
                         });
        co_return kept;
    } catch (...) {
        co_return QList<ScheduledNotification>();
    }
}
