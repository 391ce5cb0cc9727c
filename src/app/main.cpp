// Kestrova: start-up. Error hooks first, then the settings that must be known
// before the first frame, then the window.

#include "platform/desktop_platform.h"
#include "shell/async.h"
#include "shell/diagnostics_service.h"
#include "shell/my_app.h"
#include "shell/settings_manager.h"
#include "shell/startup.h"

#include <QApplication>

#include <memory>

namespace {
QtMessageHandler g_previousHandler = nullptr;
bool g_inHandler = false;

// Qt's own error reports go to the diagnostics log, then to the console as usual.
void qtMessageHook(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !g_inHandler) {
        g_inHandler = true;
        const QString where = context.function != nullptr ? QString::fromUtf8(context.function) : QString();
        DiagnosticsService::recordUncaught(message, where, QStringLiteral("qt"));
        g_inHandler = false;
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, message);
    }
}

// An exception escaping an event handler is recorded and the event counts as handled.
class KestrovaApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            DiagnosticsService::recordUncaught(QString::fromUtf8(error.what()), QString(),
                                               QStringLiteral("platform"));
        } catch (...) {
            DiagnosticsService::recordUncaught(QStringLiteral("Unknown error"), QString(),
                                               QStringLiteral("platform"));
        }
        return false;
    }
};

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
    g_previousHandler = qInstallMessageHandler(qtMessageHook);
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
