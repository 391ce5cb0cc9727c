#pragma once

#include "platform/clock.h"
#include "platform/endpoints.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QString>

class FilePicker;
class GallerySaver;
class LocationProvider;
class NotificationScheduler;
class PreferencesProvider;
class ShareSheet;
class UrlLauncher;

// The platform pieces a service or screen may use, handed down from start-up.
// Not owning: the desktop platform (or a test) owns the pieces. A piece that
// this build does not provide yet is null.
struct Platform {
    PreferencesProvider* preferences = nullptr;
    Paths* paths = nullptr;
    const Clock* clock = nullptr;
    UrlLauncher* urlLauncher = nullptr;
    ShareSheet* shareSheet = nullptr;
    NotificationScheduler* notificationScheduler = nullptr;
    LocationProvider* locationProvider = nullptr;
    FilePicker* filePicker = nullptr;
    GallerySaver* gallerySaver = nullptr;
    Endpoints endpoints;
};

// The application's temporary folder, or none (empty) without a platform or its paths.
inline QString temporaryFolderOf(const Platform* platform) {
    return platform != nullptr && platform->paths != nullptr ? platform->paths->temporary() : QString();
}

// The platform clock's time, or the system's without a platform or its clock.
inline QDateTime nowUtcOf(const Platform* platform) {
    return nowUtcOr(platform != nullptr ? platform->clock : nullptr);
}
