// Kestrova: start-up. Error hooks first, then the settings that must be known
// before the first frame, then the window.

#include "amsat/amsat_status_service.h"
#include "aprs/aprs_location_lookup.h"
#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/command_line.h"
#include "core/diagnostics_service.h"
#include "core/global_data.h"
#include "core/settings_manager.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/satellite_position_fetcher.h"
#include "grid_locator/ui/grid_locator_page.h"
#include "help/tips_service.h"
#include "help/ui/about_page.h"
#include "help/ui/help_hooks.h"
#include "i18n/globallables.h"
#include "map/tile_fetcher.h"
#include "n2yo/api_hit_counter.h"
#include "n2yo/n2yo_service.h"
#include "n2yo/ui/api_hit_counter_bar.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"
#include "notifications/ui/alert_notices.h"
#include "notifications/ui/notification_list_page.h"
#include "orbit/element_store.h"
#include "passes/ui/home_page.h"
#include "passes/ui/prepare_field_trip_page.h"
#include "platform/autostart.h"
#include "platform/desktop_paths.h"
#include "platform/paths.h"
#include "platform/ui/desktop_platform.h"
#include "qso/qso_storage_manager.h"
#include "qso/ui/home_page2.h"
#include "settings/service_events_service.h"
#include "settings/ui/settings_page.h"
#include "shell/accessible_names.h"
#include "shell/app_snackbar.h"
#include "shell/error_hooks.h"
#include "shell/my_app.h"
#include "shell/single_instance.h"
#include "shell/startup.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QSystemTrayIcon>

#include <memory>

namespace {
// The process-wide services, created once at start with their platform pieces.
struct Services {
    Services(const Platform& platform)
        : diagnostics(*platform.clock, *platform.urlLauncher, platform.endpoints)
        , settings(*platform.preferences, *platform.clock)
        , apiHitCounter(settings, *platform.clock)
        , notificationSettings(*platform.preferences)
        , notifications(*platform.preferences, *platform.notificationScheduler, notificationSettings,
                        *platform.clock)
        , serviceEvents(*platform.preferences, *platform.clock)
        , tips(*platform.preferences, *platform.clock)
        , amsat(*platform.paths, *platform.clock, platform.endpoints,
                AmsatResolver(SatelliteData::selectableSatellites()))
        , aprsLookup(network, *platform.clock,
                     AprsLocationLookup::Options{platform.endpoints.beaconwebApiBase})
        , autostart(Autostart::forThisUser())
        , n2yo(settings, &apiHitCounter, platform.endpoints)
        , elements(*platform.paths, *platform.clock, platform.endpoints, &n2yo)
        , qsoStore(*platform.paths, *platform.clock)
        , tiles(tileOptions(platform))
        , satellites(&n2yo, *platform.clock, &elements) {
        AmsatStatusService::setInstance(&amsat);
    }

    DiagnosticsService diagnostics;
    SettingsManager settings;
    ApiHitCounter apiHitCounter;
    NotificationSettingsManager notificationSettings;
    NotificationService notifications;
    ServiceEventsService serviceEvents;
    TipsService tips;
    AmsatStatusService amsat;
    QNetworkAccessManager network;
    AprsLocationLookup aprsLookup;
    Autostart autostart;
    N2YOService n2yo;             // element sets and the map's positions (pass screens have their own)
    orbit::ElementStore elements; // orbital elements for predictions on this computer
    QsoStorageManager qsoStore;
    GridHuntersManager hunters;
    TileFetcher tiles;
    SatellitePositionFetcher satellites; // the map's live satellites

private:
    static TileFetcher::Options tileOptions(const Platform& platform) {
        TileFetcher::Options options;
        options.lightTemplate = platform.endpoints.tilesLight;
        options.darkTemplate = platform.endpoints.tilesDark;
        options.cacheDir = platform.paths->cache() + QStringLiteral("/tiles");
        // The tile cache on disk is 256 MB unless KESTROVA_TILE_CACHE_MB says otherwise.
        if (const int megabytes = qEnvironmentVariableIntValue("KESTROVA_TILE_CACHE_MB"); megabytes > 0) {
            options.diskCacheBytes = qint64(megabytes) * 1024 * 1024;
        }
        return options;
    }
};

ShellHooks makeShellHooks(const Platform& platform, Services& services) {
    ShellHooks hooks;
    hooks.counterBar = [&services](QWidget* parent) {
        return new ApiHitCounterBar(&services.apiHitCounter, parent);
    };
    hooks.removeExpiredServiceEvents = [&services] { return services.serviceEvents.removeExpiredEvents(); };
    hooks.heavyServices.append([&services] { return services.notifications.initialize(); });
    // Last, as nothing waits for it: the map's element sets when the stored ones are old.
    hooks.heavyServices.append([&services] { return services.satellites.refreshElementsIfOld(); });
    addHelpHooks(hooks, *platform.preferences, *platform.urlLauncher, platform.endpoints, services.tips);
    const auto passScreenServices = [&platform, &services] {
        PassScreenServices pageServices;
        pageServices.settings = &services.settings;
        pageServices.notifications = &services.notifications;
        pageServices.notificationSettings = &services.notificationSettings;
        pageServices.apiHitCounter = &services.apiHitCounter;
        pageServices.amsat = &services.amsat;
        pageServices.elements = &services.elements;
        pageServices.platform = &platform;
        pageServices.endpoints = platform.endpoints;
        return pageServices;
    };
    hooks.notificationsPage = [&platform, &services]() -> QWidget* {
        NotificationListServices pageServices;
        pageServices.notifications = &services.notifications;
        pageServices.amsat = &services.amsat;
        pageServices.settings = &services.settings;
        pageServices.platform = &platform;
        pageServices.live = {&services.elements, &platform, &services.settings};
        pageServices.counterBar = [&services](QWidget* parent) {
            return new ApiHitCounterBar(&services.apiHitCounter, parent);
        };
        return NotificationListPage::pushed(pageServices);
    };
    hooks.destinations[0] = [&platform, &services](QWidget* parent) {
        GridLocatorServices pageServices;
        pageServices.settings = &services.settings;
        pageServices.hunters = &services.hunters;
        pageServices.qsoStore = &services.qsoStore;
        pageServices.location = platform.locationProvider;
        pageServices.tiles = &services.tiles;
        pageServices.satellites = &services.satellites;
        pageServices.apiHitCounter = &services.apiHitCounter;
        pageServices.clock = platform.clock;
        pageServices.endpoints = platform.endpoints;
        pageServices.aprsLookup = &services.aprsLookup;
        pageServices.shareSheet = platform.shareSheet;
        pageServices.paths = platform.paths;
        pageServices.live = {&services.elements, &platform, &services.settings};
        return new GridLocatorPage(pageServices, parent);
    };
    hooks.destinations[1] = [passScreenServices](QWidget* parent) {
        return new HomePage(passScreenServices(), parent);
    };
    hooks.destinations[2] = [passScreenServices](QWidget* parent) {
        return new PrepareFieldTripPage(passScreenServices(), parent);
    };
    hooks.destinations[3] = [&platform, &services](QWidget* parent) {
        QsoScreenServices pageServices;
        pageServices.settings = &services.settings;
        pageServices.store = &services.qsoStore;
        pageServices.platform = &platform;
        return new HomePage2(pageServices, parent);
    };
    hooks.destinations[4] = [&platform, &services](QWidget* parent) {
        SettingsPageServices pageServices;
        pageServices.settings = &services.settings;
        pageServices.notificationSettings = &services.notificationSettings;
        pageServices.tips = &services.tips;
        pageServices.aprsLookup = &services.aprsLookup;
        pageServices.urlLauncher = platform.urlLauncher;
        pageServices.endpoints = platform.endpoints;
        pageServices.autostart = &services.autostart;
        return new SettingsPage(pageServices, parent);
    };
    hooks.destinations[5] = [&platform](QWidget* parent) {
        HelpServices help;
        help.preferences = platform.preferences;
        help.launcher = platform.urlLauncher;
        help.clock = platform.clock;
        help.paths = platform.paths;
        help.endpoints = platform.endpoints;
        return new AboutPage(help, parent);
    };
    return hooks;
}

QCoro::Task<void> startApp(Services& services, const DesktopPlatform& desktop, std::unique_ptr<MyApp>& app,
                           std::unique_ptr<TrayKeeper>& tray, bool startInTray) {
    const Platform& platform = desktop.platform();
    co_await startup::loadCriticalPrefs(services.settings);
    if (const QString aside = desktop.preferencesKeptAside(); !aside.isEmpty()) {
        GlobalData::startupNotice = labels::trArgs(LabelKey::prefsFileKeptAside, {{"file", aside}});
    }
    app = std::make_unique<MyApp>(makeShellHooks(platform, services), services.settings.storeIfOpen(),
                                  &services.diagnostics);
    // Request-budget warnings appear over the screen that made the request, while it is still there.
    QObject::connect(&services.apiHitCounter, &ApiHitCounter::warningDue, app.get(),
                     [](QObject* context, const QString& text) {
                         if (auto* screen = qobject_cast<QWidget*>(context)) {
                             AppSnackBar::warn(screen, text, ApiHitCounter::kWarningMs);
                         }
                     });
    // While alerts are pending, closing the window keeps the program in the tray.
    DesktopNotificationScheduler& alerts = desktop.alertScheduler();
    TrayKeeper::Options trayOptions;
    trayOptions.pendingAlerts = [&alerts] { return alerts.pendingCount(); };
    trayOptions.prefs = services.settings.storeIfOpen();
    tray = std::make_unique<TrayKeeper>(app->window(), trayOptions);
    // An alert that reached the user is never reported as missed at the next start.
    QObject::connect(&alerts, &DesktopNotificationScheduler::shown, app.get(),
                     [&services](int id, const QString& presenter) {
                         if (!presenter.isEmpty()) {
                             spawn(services.notifications.markDelivered(id));
                         }
                     });
    QObject::connect(&services.notifications, &NotificationService::missedWhileClosed, app.get(),
                     [&app, &tray](const QList<ScheduledNotification>& missed) {
                         tray->restore();
                         AlertNotices::showMissed(app->window(), missed);
                     });
    if (startInTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray->startInTray();
        app->startWithoutWindow();
    } else {
        app->show();
    }
}
} // namespace

int main(int argc, char** argv) {
    // --help and --version are answered before the window system is reached, so they need no display.
    if (const CommandLine early = CommandLine::parse(CommandLine::rawArguments(argc, argv));
        early.onlyAnswers()) {
        return early.finish();
    }
    installToolkitErrorHook();
    KestrovaApplication application(argc, argv);
    // Qt has taken its own options (-platform, -style, ...) away by now; anything else unknown is refused.
    const CommandLine command = CommandLine::parse(QApplication::arguments());
    if (command.exitCode()) {
        return command.finish();
    }
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(DiagnosticsService::appVersion());
    QApplication::setDesktopFileName(Autostart::kDesktopId);
    AccessibleNames::install();
    // A second start on the same data folder hands its command line to the first copy and ends.
    SingleInstance instance(DesktopPaths().documents());
    if (!instance.isPrimary()) {
        return instance.passOn(QApplication::arguments().mid(1)) ? 0 : 1;
    }

    DesktopPlatform desktop;
    desktop.setInWindowMessageBar({&AppSnackBar::showAlert, &AppSnackBar::dismissAlert});
    desktop.setShareSheetTexts([] {
        return DesktopShareSheet::Texts{labels::tr(LabelKey::btnShare),
                                        labels::tr(LabelKey::shareSaveAs),
                                        labels::tr(LabelKey::shareCopyToClipboard),
                                        labels::tr(LabelKey::shareOpenFolder),
                                        labels::tr(LabelKey::btnClose),
                                        labels::tr(LabelKey::snackShareFailed)};
    });
    const Platform& platform = desktop.platform();
    Services services(platform);

    std::unique_ptr<MyApp> app;
    std::unique_ptr<TrayKeeper> tray;
    spawn(startApp(services, desktop, app, tray, command.startInTray()));
    QObject::connect(&instance, &SingleInstance::startedAgain, [&tray](const QStringList& arguments) {
        if (tray && !arguments.contains(Autostart::kTrayArgument)) {
            tray->restore();
        }
    });
    const int code = QApplication::exec();
    tray.reset();
    app.reset();
    return code;
}
