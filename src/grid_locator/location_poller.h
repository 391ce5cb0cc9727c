#pragma once

// The operator's position for the map: one first fix when the screen opens, then a try on every
// tick of a one-second timer. A provider that keeps failing is asked three times in a row and then
// only about every 31 seconds, so a machine without a location service is not asked all the time.

#include "platform/location_provider.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class LocationPoller {
public:
    explicit LocationPoller(LocationProvider& provider);
    ~LocationPoller();

    enum class FirstFix {
        found,          // a position came back
        serviceOff,     // the desktop has no location service
        refused,        // access was refused when asked
        refusedForGood, // access is refused and will not be asked for again
        failed,         // the service gave no position
    };
    // Asks for access when needed, then for one position.
    QCoro::Task<FirstFix> firstFix();

    // One tick of the timer. Skips while a try is running and while backing off.
    QCoro::Task<void> tick();

    // Called with every position a try brings.
    std::function<void(const LocationFix&)> onFix;

    std::optional<LocationFix> lastFix() const { return m_lastFix; }
    bool busy() const { return m_busy; }
    int failures() const { return m_failures; }

    // Consecutive failures after which ticks are skipped, and how many are skipped between tries.
    static constexpr int kFailuresBeforeBackoff = 2;
    static constexpr int kBackoffTicks = 30;

private:
    LocationProvider& m_provider;
    std::optional<LocationFix> m_lastFix;
    bool m_busy = false;
    int m_failures = 0;
    int m_backoffTicks = 0;
    // Shared with running tries, so a try that ends after the poller is gone touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
