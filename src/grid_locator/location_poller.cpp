/*
 * Gets the operator's position from the location provider. firstFix may prompt for permission;
 * tick never does, and counts a missing permission or service as a failure. Both keep a found
 * position in m_lastFix, but only tick calls onFix.
 */
#include "grid_locator/location_poller.h"

LocationPoller::LocationPoller(LocationProvider& provider)
    : m_provider(provider) {}

LocationPoller::~LocationPoller() {
    *m_alive = false;
}

QCoro::Task<LocationPoller::FirstFix> LocationPoller::firstFix() {
    if (!m_provider.serviceEnabled()) {
        co_return FirstFix::serviceOff;
    }
    LocationPermission permission = m_provider.checkPermission();
    if (permission == LocationPermission::denied) {
        permission = co_await m_provider.requestPermission();
        if (permission == LocationPermission::denied) {
            co_return FirstFix::refused;
        }
    }
    if (permission == LocationPermission::deniedForever) {
        co_return FirstFix::refusedForGood;
    }
    const auto alive = m_alive;
    const std::optional<LocationFix> fix = co_await m_provider.currentPosition();
    if (!*alive) {
        co_return FirstFix::failed;
    }
    if (!fix) {
        co_return FirstFix::failed;
    }
    m_lastFix = fix;
    co_return FirstFix::found;
}

QCoro::Task<void> LocationPoller::tick() {
    if (m_busy) {
        co_return;
    }
    // The third failure in a row takes the count past 2: the next 30 ticks only count, and the
    // 31st tries. Without a fix the count stays above 2, so one more failure starts another 30.
    if (m_failures > kFailuresBeforeBackoff) {
        if (m_backoffTicks < kBackoffTicks) {
            ++m_backoffTicks;
            co_return;
        }
        m_backoffTicks = 0;
    }
    const LocationPermission permission = m_provider.checkPermission();
    if (!m_provider.serviceEnabled() || permission != LocationPermission::granted) {
        ++m_failures;
        co_return;
    }
    m_busy = true;
    const auto alive = m_alive;
    const std::optional<LocationFix> fix = co_await m_provider.currentPosition();
    if (!*alive) {
        co_return;
    }
    m_busy = false;
    if (!fix) {
        ++m_failures;
        co_return;
    }
    m_failures = 0;
    m_backoffTicks = 0;
    m_lastFix = fix;
    // Called last, so the callback sees m_busy, the counters and m_lastFix already settled.
    if (onFix) {
        onFix(*fix);
    }
}
