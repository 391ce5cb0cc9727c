#pragma once

#include "platform/platform.h"
#include "platform/ui/desktop_notification_scheduler.h"
#include "platform/ui/desktop_share_sheet.h"

#include <memory>

class DesktopFilePicker;
class DesktopLocationProvider;
class DesktopPaths;
class IniPreferencesProvider;
class SystemClock;
class DesktopUrlLauncher;

// Owns the desktop implementation of every platform piece this build has.
class DesktopPlatform {
public:
    DesktopPlatform();
    ~DesktopPlatform();

    const Platform& platform() const { return m_platform; }
    // The alert scheduler, for what only the desktop one tells (pending alerts, shown alerts).
    DesktopNotificationScheduler& alertScheduler() const { return *m_notificationScheduler; }
    // Where due alerts go when the desktop shows none: the main window's message bar.
    void setInWindowMessageBar(InWindowMessageBar messageBar);
    // The words of the share dialog, asked for each time it opens.
    void setShareSheetTexts(DesktopShareSheet::TextSource source);
    // The preferences file inside the data folder.
    QString preferencesFile() const;
    // Where a damaged preferences file was kept when it was opened; empty when it was sound.
    QString preferencesKeptAside() const;

private:
    std::unique_ptr<DesktopPaths> m_paths;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<DesktopUrlLauncher> m_urlLauncher;
    std::unique_ptr<DesktopShareSheet> m_shareSheet;
    std::unique_ptr<IniPreferencesProvider> m_preferences;
    std::unique_ptr<DesktopNotificationScheduler> m_notificationScheduler;
    std::unique_ptr<DesktopLocationProvider> m_locationProvider;
    std::unique_ptr<DesktopFilePicker> m_filePicker;
    Platform m_platform;
};
