// Kestrova: start-up. Error hooks first, then the settings that must be known
// before the first frame, then the window.

#include "platform/desktop_platform.h"
#include "shell/async.h"
#include "shell/diagnostics_service.h"
#include "shell/error_hooks.h"
#include "shell/my_app.h"
#include "shell/settings_manager.h"
#include "shell/startup.h"

#include <QApplication>

#include <memory>

namespace {
ShellHooks makeShellHooks(const Platform&) {
    ShellHooks hooks;
    return hooks;
}

QCoro::Task<void> startApp(SettingsManager& settings, DiagnosticsService& diagnostics,
                           const Platform& platform, std::unique_ptr<MyApp>& app) {
    co_await startup::loadCriticalPrefs(settings);
    app = std::make_unique<MyApp>(makeShellHooks(platform), settings.storeIfOpen(), &diagnostics);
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
    DiagnosticsService diagnostics(*platform.clock, *platform.urlLauncher, platform.endpoints);
    SettingsManager settings(*platform.preferences, *platform.clock);

    std::unique_ptr<MyApp> app;
    spawn(startApp(settings, diagnostics, platform, app));
    const int code = QApplication::exec();
    app.reset();
    return code;
}
