#pragma once

#include "core/process_wide.h"

#include <QLatin1String>

#include <qcoro/qcorotask.h>

class PreferencesProvider;

// The four notification preferences. Keeps no state: every call reads or
// writes the store. Reads of an absent or unreadable key answer the default;
// writes throw StoreError when the store cannot be obtained or written.
class NotificationSettingsManager : public ProcessWide<NotificationSettingsManager> {
public:
    explicit NotificationSettingsManager(PreferencesProvider& provider);

    static constexpr int kDefaultMinutesBefore = 5;
    // How far ahead an alert may be set, in minutes; a stored value outside is read as its nearest end.
    static constexpr int kMinMinutesBefore = 1;
    static constexpr int kMaxMinutesBefore = 240;

    QCoro::Task<bool> isNotificationEnabled(); // default false
    QCoro::Task<void> setNotificationEnabled(bool on);
    QCoro::Task<bool> isSoundEnabled(); // default true
    QCoro::Task<void> setSoundEnabled(bool on);
    QCoro::Task<bool> isVibrationEnabled(); // default true
    QCoro::Task<void> setVibrationEnabled(bool on);
    QCoro::Task<int> getMinutesBefore(); // default 5
    QCoro::Task<void> setMinutesBefore(int minutes);

private:
    QCoro::Task<bool> readBool(QLatin1String key, bool fallback);
    QCoro::Task<void> writeBool(QLatin1String key, bool on);

    PreferencesProvider& m_provider;
};
