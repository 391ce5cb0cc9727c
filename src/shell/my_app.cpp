#include "shell/my_app.h"

#include "core/async.h"
#include "core/diagnostics_service.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "i18n/globallables.h"
#include "platform/preferences_store.h"
#include "shell/app_icon.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/frame_callbacks.h"
#include "shell/icon_font.h"
#include "shell/master_page.h"
#include "shell/navigator.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

HomeWrapper::HomeWrapper(QWidget* child, ShellHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("HomeWrapper"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

void HomeWrapper::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_checked) {
        return;
    }
    m_checked = true;
    afterNextFrame(window(), this, [this] { spawn(firstRunCheck()); });
}

QCoro::Task<void> HomeWrapper::firstRunCheck() {
    if (!m_hooks.isFirstTime || !m_hooks.showFirstRun) {
        co_return;
    }
    QPointer<HomeWrapper> self(this);
    const bool first = co_await m_hooks.isFirstTime();
    if (!self || !first) {
        co_return;
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    if (self) {
        m_hooks.showFirstRun(this);
    }
}

MyApp::MyApp(ShellHooks hooks, PreferencesStore* prefs, DiagnosticsService* diagnostics, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_prefs(prefs) {
    AppStyle::registerFonts();
    AppStyle::applyTheme();
    // The window, the task bar and the tray show the program's satellite.
    QGuiApplication::setWindowIcon(AppIcon::icon());
    // Connected before any screen exists, so the application's palette and fonts are in
    // place before a screen restyles itself on the same signal.
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, &MyApp::applyTheme);
    m_window = new AppWindow();
    m_shell = new MasterPage(m_hooks);
    m_window->setRoot(new HomeWrapper(m_shell, m_hooks));
    connect(m_window, &AppWindow::closing, this, &MyApp::saveGeometry);
    if (diagnostics != nullptr) {
        connect(diagnostics, &DiagnosticsService::messageRequested, this, [this, diagnostics] {
            AppSnackBar::warn(m_window, labels::tr(LabelKey::diagSomethingWrong), 8000,
                              SnackAction{labels::tr(LabelKey::diagEmailAction),
                                          [diagnostics] { diagnostics->emailReport(); }});
        });
    }
    restoreGeometry();
}

MyApp::~MyApp() {
    delete m_window;
}

void MyApp::show() {
    m_window->show();
    if (m_heavyScheduled) {
        return;
    }
    m_heavyScheduled = true;
    // After the first frame, wait for the next one, then start the heavy services
    // without awaiting them, so they never delay the first screen.
    afterNextFrame(m_window, this, [this] {
        afterNextFrame(m_window, this,
                       [this] { spawn(startup::initializeHeavyServices(m_hooks.heavyServices)); });
    });
}

void MyApp::startWithoutWindow() {
    if (m_heavyScheduled) {
        return;
    }
    m_heavyScheduled = true;
    QTimer::singleShot(0, this, [this] { spawn(startup::initializeHeavyServices(m_hooks.heavyServices)); });
}

void MyApp::applyTheme() {
    AppStyle::applyTheme();
    if (m_window) {
        m_window->update();
    }
}

void MyApp::restoreGeometry() {
    const QByteArray saved =
        m_prefs != nullptr
            ? QByteArray::fromBase64(m_prefs->stringOr(prefkeys::windowGeometry, QString()).toLatin1())
            : QByteArray();
    if (saved.isEmpty() || !m_window->restoreGeometry(saved)) {
        // A desktop window with room for two columns where the screen allows it.
        const QRect available = QGuiApplication::primaryScreen() != nullptr
                                    ? QGuiApplication::primaryScreen()->availableGeometry()
                                    : QRect(0, 0, 1280, 900);
        m_window->resize(qMin(1180, available.width()), qMin(860, available.height()));
    }
}

void MyApp::saveGeometry() {
    if (m_prefs == nullptr) {
        return;
    }
    try {
        m_prefs->setString(prefkeys::windowGeometry,
                           QString::fromLatin1(m_window->saveGeometry().toBase64()));
    } catch (const std::exception&) {
        // Losing the window position is not worth bothering the user at exit.
    }
}
