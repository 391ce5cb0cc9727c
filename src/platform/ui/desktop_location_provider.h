#pragma once

#include "platform/location_provider.h"

#include <memory>

class QGeoPositionInfoSource;

// The position from the desktop's location service through QtPositioning (GeoClue on Linux, the
// Windows location API on Windows). Without a service, it says so; the desktop asks the user for
// access itself the first time a position is wanted.
class DesktopLocationProvider final : public LocationProvider {
public:
    DesktopLocationProvider();
    ~DesktopLocationProvider() override;

    bool serviceEnabled() const override;
    LocationPermission checkPermission() const override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<LocationFix>> currentPosition() override;

private:
    QGeoPositionInfoSource* source() const;

    mutable std::unique_ptr<QGeoPositionInfoSource> m_source;
    mutable bool m_triedSource = false;
    bool m_accessRefused = false;
};
