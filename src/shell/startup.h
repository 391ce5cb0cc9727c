#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class SettingsManager;

namespace startup {
inline constexpr std::chrono::milliseconds kPrefsTimeout{8000};
inline constexpr std::chrono::milliseconds kPrefsRetryDelay{200};

// Fills GlobalData from the store before the first frame. Never throws: a
// failure is kept in GlobalData::initError and the fields not yet read keep
// their initial values.
QCoro::Task<void> loadCriticalPrefs(SettingsManager& settings,
                                    std::chrono::milliseconds timeout = kPrefsTimeout,
                                    std::chrono::milliseconds retryDelay = kPrefsRetryDelay);

using HeavyStep = std::function<QCoro::Task<void>()>;
// Runs the services that start after the second frame, in order. Never throws:
// a failure is kept in GlobalData::initError and the next step still runs.
QCoro::Task<void> initializeHeavyServices(QList<HeavyStep> steps);
} // namespace startup
