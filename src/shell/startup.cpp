#include "shell/startup.h"

#include "core/async.h"
#include "core/global_data.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "platform/preferences_store.h"

#include <qcoro/qcorotimer.h>

namespace startup {
namespace {
QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}
} // namespace

QCoro::Task<void> loadCriticalPrefs(SettingsManager& settings, std::chrono::milliseconds timeout,
                                    std::chrono::milliseconds retryDelay) {
    const QString timeoutText = QStringLiteral("The settings store did not open in time.");
    PreferencesStore* store = nullptr;
    try {
        store = co_await withTimeout(settings.initPrefs(), timeout, timeoutText);
    } catch (const std::exception&) {
        store = nullptr;
    }
    if (store == nullptr) {
        co_await QCoro::sleepFor(retryDelay);
        try {
            store = co_await withTimeout(settings.initPrefs(), timeout, timeoutText);
        } catch (const std::exception& error) {
            GlobalData::initError = errorText(error);
            co_return;
        }
    }
    try {
        co_await settings.recoverFromSnapshotIfNeeded();
    } catch (...) {
        // A failed roll-forward leaves the keys as the interrupted save wrote them.
    }
    try {
        GlobalData::isDarkMode = store->boolOr(prefkeys::darkModeEnabled, false);
        GlobalData::fontScale = store->doubleOr(prefkeys::fontScale, 1.0);
        GlobalData::aprsEnabled = store->boolOr(prefkeys::aprsEnabled, false);
        GlobalData::aprsFiApiKey = store->stringOr(prefkeys::aprsFiApiKey, QString());
        GlobalData::languageCode = store->stringOr(prefkeys::languageCode, QStringLiteral("en"));
    } catch (const std::exception& error) {
        GlobalData::initError = errorText(error);
    }
}

QCoro::Task<void> initializeHeavyServices(QList<HeavyStep> steps) {
    for (const HeavyStep& step : steps) {
        try {
            co_await step();
        } catch (const std::exception& error) {
            GlobalData::initError = errorText(error);
        }
    }
}
} // namespace startup
