/*
 * Keeps the number of N2YO requests in the preferences store and publishes it as a fraction of the
 * daily budget. The increment methods only add to the stored number and never look at the date or
 * key, so checkAndResetIfNeeded has to run for a new day or key to start from zero. The count
 * survives a restart, while the two warning flags live in memory and are cleared only by a reset.
 */
#include "n2yo/api_hit_counter.h"

#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"

#include <algorithm>

namespace {
// 850 requests give 0.85; 1200 are over the budget and still give 1.0.
double fractionOf(qint64 count) {
    return std::clamp(static_cast<double>(count) / ApiHitCounter::kDailyBudget, 0.0, 1.0);
}
} // namespace

ApiHitCounter::ApiHitCounter(SettingsManager& settings, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock) {}

QCoro::Task<void> ApiHitCounter::checkAndResetIfNeeded() {
    PreferencesStore* store = co_await m_settings.initPrefs();
    const QString today = m_clock.nowUtc().date().toString(QStringLiteral("yyyy-MM-dd"));
    const std::optional<QString> lastReset = store->getString(prefkeys::lastResetDate);
    const QString key = store->stringOr(prefkeys::n2yoApiKey, QString());
    const QString lastKey = store->stringOr(prefkeys::lastApiKey, QString());
    QStringList usedKeys = store->getStringList(prefkeys::usedApiKeysToday).value_or(QStringList());
    const bool newDay = !lastReset.has_value() || *lastReset != today;

    // The list of keys is that of the day of the last reset: on a new day it
    // says nothing, or a key switched back to would carry yesterday's count on.
    if (newDay) {
        usedKeys.clear();
    }
    // An unchanged or empty key resets only with the day; a changed one resets unless it is
    // already in today's list. Switching from A to B and back to A therefore resets once, for B,
    // and the count then runs on.
    const bool reset = (key.isEmpty() || key == lastKey) ? newDay : !usedKeys.contains(key);
    if (!reset) {
        co_return;
    }
    store->setInt(prefkeys::apiHitCounter, 0);
    store->setString(prefkeys::lastResetDate, today);
    store->setString(prefkeys::lastApiKey, key);
    if (lastReset == today) {
        if (!usedKeys.contains(key)) {
            usedKeys.append(key);
        }
    } else {
        usedKeys = QStringList{key};
    }
    store->setStringList(prefkeys::usedApiKeysToday, usedKeys);
    m_warned80 = false;
    m_warned100 = false;
    setPercentage(0.0);
}

QCoro::Task<void> ApiHitCounter::incrementAndCheck(QObject* context) {
    return incrementByAndCheck(context, 1);
}

QCoro::Task<void> ApiHitCounter::incrementByAndCheck(QObject* context, int n) {
    if (n <= 0) {
        co_return;
    }
    // The screen may be destroyed while the store is awaited; the QPointer then turns null and the
    // warning is dropped.
    QPointer<QObject> screen(context);
    PreferencesStore* store = co_await m_settings.initPrefs();
    // Nothing is awaited between this read and the write below, so another increment on the same
    // thread cannot slip in between and get lost.
    const qint64 count = store->intOr(prefkeys::apiHitCounter, 0) + n;
    store->setInt(prefkeys::apiHitCounter, count);
    setPercentage(fractionOf(count));
    QString warning;
    if (count >= kDailyBudget && !m_warned100) {
        m_warned100 = true;
        warning = warning100();
    } else if (count >= kWarnAt && !m_warned80) {
        m_warned80 = true;
        warning = warning80();
    }
    if (!warning.isEmpty() && screen) {
        Q_EMIT warningDue(screen.data(), warning);
    }
}

QCoro::Task<int> ApiHitCounter::getCurrentCount() {
    PreferencesStore* store = co_await m_settings.initPrefs();
    co_return static_cast<int>(store->intOr(prefkeys::apiHitCounter, 0));
}

QCoro::Task<double> ApiHitCounter::getHitPercentage() {
    const int count = co_await getCurrentCount();
    co_return fractionOf(count);
}

void ApiHitCounter::setPercentage(double fraction) {
    m_percentage = fraction;
    Q_EMIT percentageChanged(fraction);
}
