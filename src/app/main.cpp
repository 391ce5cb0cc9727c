// Kestrova: start-up. Error hooks first, then the settings that must be known
// before the first frame, then the window.

#include "n2yo/api_hit_counter.h"
#include "n2yo/api_hit_counter_bar.h"
#include "platform/desktop_platform.h"
#include "shell/app_snackbar.h"
#include "shell/async.h"
#include "shell/diagnostics_service.h"
#include "shell/error_hooks.h"
#include "shell/my_app.h"
#include "shell/settings_manager.h"
#include "shell/startup.h"

#include <QApplication>

#include <memory>

namespace {
// The process-wide services, created once at start with their platform pieces.
struct Services {
    Services(const Platform& platform)
        : diagnostics(*platform.clock, *platform.urlLauncher, platform.endpoints)
        , settings(*platform.preferences, *platform.clock)
        , apiHitCounter(settings, *platform.clock) {}

    DiagnosticsService diagnostics;
    SettingsManager settings;
    ApiHitCounter apiHitCounter;
};

ShellHooks makeShellHooks(const Platform&, Services& services) {
    ShellHooks hooks;
    hooks.counterBar = [&services](QWidget* parent) {
        return new ApiHitCounterBar(&services.apiHitCounter, parent);
    };
    return hooks;
}

QCoro::Task<void> startApp(Services& services, const Platform& platform, std::unique_ptr<MyApp>& app) {
    co_await startup::loadCriticalPrefs(services.settings);
    app = std::make_unique<MyApp>(makeShellHooks(platform, services), services.settings.storeIfOpen(),
                                  &services.diagnostics);
    // Request-budget warnings appear over the screen that made the request, while it is still there.
    QObject::connect(&services.apiHitCounter, &ApiHitCounter::warningDue, app.get(),
                     [](QObject* context, const QString& text) {
                         if (auto* screen = qobject_cast<QWidget*>(context)) {
                             AppSnackBar::warn(screen, text, ApiHitCounter::kWarningMs);
                         }
                     });
    app->show();
}
} // namespace

int main(int argc, char** argv) {
    installToolkitErrorHook();
    KestrovaApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(QStringLiteral("4.3.0+43"));
    QApplication::setDesktopFileName(QStringLiteral("kestrova"));

    DesktopPlatform desktop;
    const Platform& platform = desktop.platform();
    Services services(platform);

    std::unique_ptr<MyApp> app;
    spawn(startApp(services, platform, app));
    const int code = QApplication::exec();
    app.reset();
    return code;
}
