#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct LocationFix {
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive
    double accuracyM = 0; // horizontal accuracy in metres
};

enum class LocationPermission { denied, deniedForever, granted };

// The machine's own position, where the desktop offers one.
class LocationProvider {
public:
    virtual ~LocationProvider() = default;
    virtual bool serviceEnabled() const = 0;
    virtual LocationPermission checkPermission() const = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // One current position, or none when the desktop could not give one.
    virtual QCoro::Task<std::optional<LocationFix>> currentPosition() = 0;
};
