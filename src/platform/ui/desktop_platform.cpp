#include "platform/ui/desktop_platform.h"

#include "platform/clock.h"
#include "platform/desktop_paths.h"
#include "platform/desktop_preferences.h"
#include "platform/desktop_url_launcher.h"
#include "platform/ui/desktop_file_picker.h"
#include "platform/ui/desktop_location_provider.h"
#include "platform/ui/desktop_notification_scheduler.h"
#include "platform/ui/desktop_share_sheet.h"

DesktopPlatform::DesktopPlatform()
    : m_paths(std::make_unique<DesktopPaths>())
    , m_clock(std::make_unique<SystemClock>())
    , m_urlLauncher(std::make_unique<DesktopUrlLauncher>())
    , m_shareSheet(std::make_unique<DesktopShareSheet>(*m_urlLauncher)) {
    m_preferences = std::make_unique<IniPreferencesProvider>(preferencesFile());
    m_notificationScheduler = std::make_unique<DesktopNotificationScheduler>(*m_clock);
    m_locationProvider = std::make_unique<DesktopLocationProvider>();
    m_filePicker = std::make_unique<DesktopFilePicker>();
    m_platform.preferences = m_preferences.get();
    m_platform.paths = m_paths.get();
    m_platform.clock = m_clock.get();
    m_platform.urlLauncher = m_urlLauncher.get();
    m_platform.notificationScheduler = m_notificationScheduler.get();
    m_platform.shareSheet = m_shareSheet.get();
    m_platform.locationProvider = m_locationProvider.get();
    m_platform.filePicker = m_filePicker.get();
    m_platform.endpoints = Endpoints::fromEnvironment();
}

DesktopPlatform::~DesktopPlatform() = default;

void DesktopPlatform::setShareSheetTexts(DesktopShareSheet::TextSource source) {
    m_shareSheet->setTextSource(std::move(source));
}

void DesktopPlatform::setInWindowMessageBar(InWindowMessageBar messageBar) {
    m_notificationScheduler->setInWindowMessageBar(std::move(messageBar));
}

QString DesktopPlatform::preferencesKeptAside() const {
    return m_preferences->keptAside();
}

QString DesktopPlatform::preferencesFile() const {
    return m_paths->documents() + QStringLiteral("/preferences.ini");
}
