#pragma once

#include "platform/location_provider.h"

// A location service that answers at once with the position it is given (none: it fails), and
// counts how often it was asked.
class FakeLocationProvider final : public LocationProvider {
public:
    bool serviceEnabled() const override { return enabled; }
    LocationPermission checkPermission() const override { return permission; }
    QCoro::Task<LocationPermission> requestPermission() override {
        ++permissionRequests;
        co_return permission;
    }
    QCoro::Task<std::optional<LocationFix>> currentPosition() override {
        ++positionRequests;
        co_return fix;
    }

    bool enabled = true;
    LocationPermission permission = LocationPermission::granted;
    std::optional<LocationFix> fix;
    int positionRequests = 0;
    int permissionRequests = 0;
};
