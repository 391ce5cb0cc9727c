// Alerts shown at their time through the desktop: the timing, the order of
// the ways of showing them, the freedesktop D-Bus service and the in-window
// fallback.

#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "fakes/screenshots.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"
#include "platform/ui/desktop_notification_scheduler.h"
#include "shell/app_snackbar.h"
#include "shell/navigator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// Stands for a desktop notification server on the session bus.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList caps{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("sound")};
    struct Call {
        QString appName;
        uint replaces = 0;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Call> notified;
    QList<uint> closed;
    uint nextId = 41;

public Q_SLOTS:
    QStringList GetCapabilities() { return caps; }
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        notified.append(Call{appName, replacesId, summary, body, hints});
        return replacesId != 0 ? replacesId : ++nextId;
    }
    void CloseNotification(uint id) { closed.append(id); }
};

// Records what it shows; can be told to refuse.
class RecordingPresenter final : public AlertPresenter {
public:
    explicit RecordingPresenter(QString name, bool accepts = true)
        : m_name(std::move(name))
        , accepts(accepts) {}
    QString name() const override { return m_name; }
    QCoro::Task<bool> show(LocalNotification n) override {
        shown.append(n);
        co_return accepts;
    }
    void close(int id) override { closed.append(id); }
    QString m_name;
    bool accepts;
    QList<LocalNotification> shown;
    QList<int> closed;
};

namespace {
const InWindowMessageBar kBar{&AppSnackBar::showAlert, &AppSnackBar::dismissAlert};

LocalNotification alert(int id, const QDateTime& when,
                        const QString& text = QStringLiteral("AOS in 5 minutes")) {
    return LocalNotification{id,   QStringLiteral("\U0001F6F0\uFE0F ISS Pass Alert"),
                             text, text + QStringLiteral(" at 21:05\nMax Elevation: 45.0° <high>"),
                             when, QString(),
                             true, true};
}
} // namespace

class TestDesktopNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDueAlertGoesToTheFirstWayThatTakesIt() {
        SystemClock clock;
        DesktopNotificationScheduler scheduler(clock);
        RecordingPresenter refusing(QStringLiteral("service"), false);
        RecordingPresenter taking(QStringLiteral("tray"));
        RecordingPresenter unused(QStringLiteral("window"));
        scheduler.setPresenters({&refusing, &taking, &unused});
        QVERIFY(runTask(scheduler.initialize()));
        QSignalSpy shown(&scheduler, &DesktopNotificationScheduler::shown);
        runTask(scheduler.schedule(alert(7, clock.nowUtc().addMSecs(150))));
        QVERIFY(taking.shown.isEmpty()); // not before its time
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(shown.first().at(1).toString(), QStringLiteral("tray"));
        QCOMPARE(refusing.shown.size(), 1);
        QCOMPARE(taking.shown.first().id, 7);
        QVERIFY(unused.shown.isEmpty());
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void cancelledAndReplacedAlerts() {
        SystemClock clock;
        DesktopNotificationScheduler scheduler(clock);
        RecordingPresenter presenter(QStringLiteral("service"));
        scheduler.setPresenters({&presenter});
        QSignalSpy shown(&scheduler, &DesktopNotificationScheduler::shown);
        const QDateTime soon = clock.nowUtc().addMSecs(200);
        runTask(scheduler.schedule(alert(1, soon)));
        runTask(scheduler.schedule(alert(2, soon)));
        runTask(scheduler.schedule(alert(3, soon)));
        runTask(scheduler.schedule(alert(2, soon, QStringLiteral("replaced")))); // same id: replaces
        runTask(scheduler.cancel(1));
        QCOMPARE(presenter.closed, QList<int>{1}); // also taken off the screen if it was shown
        QTRY_COMPARE(shown.count(), 2);
        QTest::qWait(100);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(presenter.shown.size(), 2);
        for (const LocalNotification& n : presenter.shown) {
            QVERIFY(n.id != 1);
            if (n.id == 2) {
                QCOMPARE(n.body, QStringLiteral("replaced"));
            }
        }
        runTask(scheduler.schedule(alert(4, clock.nowUtc().addMSecs(100))));
        runTask(scheduler.cancelAll());
        QTest::qWait(200);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void theWallClockIsReadAgainWhileWaiting() {
        // A far alert is re-checked against the wall clock, so a suspended
        // machine or a clock change does not make it late.
        FakeClock clock;
        DesktopNotificationScheduler scheduler(clock, std::chrono::milliseconds(20));
        RecordingPresenter presenter(QStringLiteral("service"));
        scheduler.setPresenters({&presenter});
        runTask(scheduler.schedule(alert(9, clock.nowUtc().addDays(20))));
        QTest::qWait(100);
        QVERIFY(presenter.shown.isEmpty());
        clock.advanceMs(20LL * 86'400'000);
        QTRY_COMPARE(presenter.shown.size(), 1);
    }

    void inWindowFallbackShowsTheAlertInTheMessageBar() {
        AppWindow window;
        window.resize(480, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        InWindowPresenter presenter(kBar, [&window] { return &window; });
        QVERIFY(runTask(presenter.show(alert(5, QDateTime::currentDateTimeUtc()))));
        AppSnackBar* bar = AppSnackBar::current(&window);
        QVERIFY(bar);
        QVERIFY(bar->text().startsWith(
            QStringLiteral("\U0001F6F0\uFE0F ISS Pass Alert\nAOS in 5 minutes at 21:05")));
        InWindowPresenter nowhere(kBar, []() -> QWidget* { return nullptr; });
        QVERIFY(!runTask(nowhere.show(alert(5, QDateTime::currentDateTimeUtc()))));
        InWindowPresenter noBar({}, [&window] { return &window; });
        QVERIFY(!runTask(noBar.show(alert(5, QDateTime::currentDateTimeUtc()))));
        QVERIFY(shots::save(&window, QStringLiteral("alert_in_window")));
        // A cancelled alert leaves the bar; one that another message replaced leaves that message.
        presenter.close(5);
        QVERIFY(!AppSnackBar::current(&window));
        QVERIFY(runTask(presenter.show(alert(6, QDateTime::currentDateTimeUtc()))));
        AppSnackBar::info(&window, QStringLiteral("Saved"));
        presenter.close(6);
        QVERIFY(AppSnackBar::current(&window));
        QCOMPARE(AppSnackBar::current(&window)->text(), QStringLiteral("Saved"));
    }

    void waysOfShowingAnAlert_data() {
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("freedesktopDesktop");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("linux, all there")
            << true << true << true << QStringList{"freedesktop", "tray", "window"};
        // Qt's tray balloons on Linux go to the same service: without it they vanish.
        QTest::newRow("linux, tray without service") << false << true << true << QStringList{"window"};
        QTest::newRow("windows, tray") << false << true << false << QStringList{"tray", "window"};
        QTest::newRow("nothing") << false << false << false << QStringList{"window"};
    }

    void waysOfShowingAnAlert() {
        QFETCH(bool, service);
        QFETCH(bool, tray);
        QFETCH(bool, freedesktopDesktop);
        QFETCH(QStringList, chain);
        QCOMPARE(alertChain(service, tray, freedesktopDesktop), chain);
    }

    void withoutAnyDesktopServiceTheWindowStillShowsIt() {
        // Whatever this machine offers, the in-window way is always last in line;
        // where it is the only one, a due alert lands in the main window.
        AppWindow window;
        window.resize(480, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SystemClock clock;
        DesktopNotificationScheduler scheduler(clock);
        scheduler.setInWindowMessageBar(kBar);
        QVERIFY(runTask(scheduler.initialize()));
        QVERIFY(!scheduler.presenterNames().isEmpty());
        QCOMPARE(scheduler.presenterNames().last(), QStringLiteral("window"));
        if (scheduler.presenterNames().size() > 1) {
            QSKIP(
                "This machine has a desktop notification service or tray; the window is only the last resort here.");
        }
        QSignalSpy shown(&scheduler, &DesktopNotificationScheduler::shown);
        runTask(scheduler.schedule(alert(8, clock.nowUtc().addMSecs(100))));
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(shown.first().at(1).toString(), QStringLiteral("window"));
        QVERIFY(AppSnackBar::current(&window));
        QVERIFY(AppSnackBar::current(&window)->text().contains(QStringLiteral("ISS Pass Alert")));
    }

    void freedesktopServiceOverDBus_data() {
        QTest::addColumn<QStringList>("caps");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("vibration");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        const QString title = QStringLiteral("\U0001F6F0\uFE0F ISS Pass Alert");
        QTest::newRow("markup bodies") << QStringList{"body", "body-markup", "sound"} << true << true << title
                                       << "AOS in 5 minutes at 21:05\nMax Elevation: 45.0° &lt;high&gt;";
        QTest::newRow("plain bodies, quiet") << QStringList{"body"} << false << false << title
                                             << "AOS in 5 minutes at 21:05\nMax Elevation: 45.0° <high>";
        QTest::newRow("no bodies") << QStringList{} << true << false << title + " — AOS in 5 minutes"
                                   << "";
    }
    void freedesktopServiceOverDBus() {
        QFETCH(QStringList, caps);
        QFETCH(bool, sound);
        QFETCH(bool, vibration);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            QSKIP("No D-Bus session bus here; run under dbus-run-session to test the freedesktop path.");
        }
        const QString service =
            QStringLiteral("org.kestrova.TestNotifications%1").arg(QCoreApplication::applicationPid());
        FakeNotificationServer server;
        server.caps = caps;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(service));
        FreedesktopPresenter presenter(bus, service);
        QVERIFY(runTask(presenter.probe()));
        QCOMPARE(presenter.capabilities(), caps);

        LocalNotification n = alert(12, QDateTime::currentDateTimeUtc());
        n.sound = sound;
        n.vibration = vibration;
        QVERIFY(runTask(presenter.show(n)));
        QCOMPARE(server.notified.size(), 1);
        const auto& call = server.notified.first();
        QCOMPARE(call.summary, summary);
        QCOMPARE(call.body, body);
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), vibration ? 2 : 1);
        QCOMPARE(call.hints.contains(QStringLiteral("sound-name")), sound);
        QCOMPARE(call.hints.value(QStringLiteral("suppress-sound")).toBool(), !sound);
        // Shown again under the same id: the server replaces its earlier alert.
        QVERIFY(runTask(presenter.show(n)));
        QCOMPARE(server.notified.last().replaces, server.nextId);
        presenter.close(12);
        QTRY_COMPARE(server.closed, QList<uint>{server.nextId});

        bus.unregisterService(service);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        FreedesktopPresenter absent(bus, service);
        QVERIFY(!runTask(absent.probe()));
    }

    void realDesktopShowsAnAlertOneMinuteAhead() {
        // A manual check against the desktop's real notification server:
        // KESTROVA_REAL_DESKTOP=1 in a desktop session (or under dbus-run-session
        // with a notification daemon running).
        if (qEnvironmentVariable("KESTROVA_REAL_DESKTOP") != QLatin1String("1")) {
            QSKIP("Set KESTROVA_REAL_DESKTOP=1 in a desktop session to run this one-minute check.");
        }
        FakePlatform fake;
        SystemClock clock;
        DesktopNotificationScheduler scheduler(clock);
        NotificationSettingsManager settings(fake.preferences);
        NotificationService service(fake.preferences, scheduler, settings, clock);
        runTask(service.initialize());
        QVERIFY(service.isInitialized());
        qInfo() << "ways of showing alerts:" << scheduler.presenterNames();
        QVERIFY(scheduler.presenterNames().contains(QStringLiteral("freedesktop")));
        QSignalSpy shown(&scheduler, &DesktopNotificationScheduler::shown);
        const QDateTime aos = QDateTime::currentDateTime().addSecs(6 * 60);
        QVERIFY(runTask(service.schedulePassNotification(aos, QStringLiteral("10m 2s"), true, true, 5, 123.4,
                                                         301.0, 45.0, QStringLiteral("ISS"))));
        QTest::qWait(55'000);
        QCOMPARE(shown.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 10'000);
        QCOMPARE(shown.first().at(1).toString(), QStringLiteral("freedesktop"));
        if (QGuiApplication::primaryScreen() != nullptr) {
            QVERIFY(shots::saveDrawn(QStringLiteral("alert_on_desktop"), [] {
                QTest::qWait(1500); // let the daemon draw it
                return QGuiApplication::primaryScreen()->grabWindow(0);
            }));
        }
    }
};

QTEST_MAIN(TestDesktopNotifications)
#include "tst_desktop_notifications.moc"
