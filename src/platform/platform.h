#pragma once

#include "platform/endpoints.h"

class Clock;
class FilePicker;
class GallerySaver;
class LocationProvider;
class NotificationScheduler;
class Paths;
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
