#include "notifications/notification_settings_manager.h"

#include "platform/preferences_store.h"
#include "shell/preference_keys.h"

namespace {
NotificationSettingsManager* g_instance = nullptr;
}

NotificationSettingsManager::NotificationSettingsManager(PreferencesProvider& provider)
    : m_provider(provider) {
    g_instance = this;
}

NotificationSettingsManager::~NotificationSettingsManager() {
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

NotificationSettingsManager& NotificationSettingsManager::instance() {
    Q_ASSERT(g_instance != nullptr);
    return *g_instance;
}

bool NotificationSettingsManager::hasInstance() {
    return g_instance != nullptr;
}

QCoro::Task<bool> NotificationSettingsManager::isNotificationEnabled() {
    PreferencesStore* store = co_await m_provider.obtain();
    co_return store->boolOr(prefkeys::notifEnabled, false);
}

QCoro::Task<void> NotificationSettingsManager::setNotificationEnabled(bool on) {
    PreferencesStore* store = co_await m_provider.obtain();
    store->setBool(prefkeys::notifEnabled, on);
}

QCoro::Task<bool> NotificationSettingsManager::isSoundEnabled() {
    PreferencesStore* store = co_await m_provider.obtain();
    co_return store->boolOr(prefkeys::notifSoundEnabled, true);
}

QCoro::Task<void> NotificationSettingsManager::setSoundEnabled(bool on) {
    PreferencesStore* store = co_await m_provider.obtain();
    store->setBool(prefkeys::notifSoundEnabled, on);
}

QCoro::Task<bool> NotificationSettingsManager::isVibrationEnabled() {
    PreferencesStore* store = co_await m_provider.obtain();
    co_return store->boolOr(prefkeys::notifVibrationEnabled, true);
}

QCoro::Task<void> NotificationSettingsManager::setVibrationEnabled(bool on) {
    PreferencesStore* store = co_await m_provider.obtain();
    store->setBool(prefkeys::notifVibrationEnabled, on);
}

QCoro::Task<int> NotificationSettingsManager::getMinutesBefore() {
    PreferencesStore* store = co_await m_provider.obtain();
    co_return static_cast<int>(store->intOr(prefkeys::notifMinutesBefore, kDefaultMinutesBefore));
}

QCoro::Task<void> NotificationSettingsManager::setMinutesBefore(int minutes) {
    PreferencesStore* store = co_await m_provider.obtain();
    store->setInt(prefkeys::notifMinutesBefore, minutes);
}
