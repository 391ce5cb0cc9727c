#include "notifications/notification_settings_manager.h"

#include "core/preference_keys.h"
#include "platform/preferences_store.h"

#include <algorithm>

NotificationSettingsManager::NotificationSettingsManager(PreferencesProvider& provider)
    : m_provider(provider) {}

QCoro::Task<bool> NotificationSettingsManager::readBool(QLatin1String key, bool fallback) {
    PreferencesStore* store = co_await m_provider.obtain();
    const bool on = store->boolOr(key, fallback);
    co_return on;
}

QCoro::Task<void> NotificationSettingsManager::writeBool(QLatin1String key, bool on) {
    PreferencesStore* store = co_await m_provider.obtain();
    store->setBool(key, on);
}

QCoro::Task<bool> NotificationSettingsManager::isNotificationEnabled() {
    return readBool(prefkeys::notifEnabled, false);
}

QCoro::Task<void> NotificationSettingsManager::setNotificationEnabled(bool on) {
    return writeBool(prefkeys::notifEnabled, on);
}

QCoro::Task<bool> NotificationSettingsManager::isSoundEnabled() {
    return readBool(prefkeys::notifSoundEnabled, true);
}

QCoro::Task<void> NotificationSettingsManager::setSoundEnabled(bool on) {
    return writeBool(prefkeys::notifSoundEnabled, on);
}

QCoro::Task<bool> NotificationSettingsManager::isVibrationEnabled() {
    return readBool(prefkeys::notifVibrationEnabled, true);
}

QCoro::Task<void> NotificationSettingsManager::setVibrationEnabled(bool on) {
    return writeBool(prefkeys::notifVibrationEnabled, on);
}

QCoro::Task<int> NotificationSettingsManager::getMinutesBefore() {
    PreferencesStore* store = co_await m_provider.obtain();
    const qint64 minutes = store->intOr(prefkeys::notifMinutesBefore, kDefaultMinutesBefore);
    co_return static_cast<int>(std::clamp<qint64>(minutes, kMinMinutesBefore, kMaxMinutesBefore));
}

QCoro::Task<void> NotificationSettingsManager::setMinutesBefore(int minutes) {
    PreferencesStore* store = co_await m_provider.obtain();
    store->setInt(prefkeys::notifMinutesBefore, minutes);
}
