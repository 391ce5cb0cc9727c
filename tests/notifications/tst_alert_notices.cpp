// Keeping the program in the tray while alerts are pending, and the alerts that were due while
// it was not running.

#include "core/global_data.h"
#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "fakes/screenshots.h"
#include "fakes/ui_texts.h"
#include "notifications/ui/alert_notices.h"
#include "shell/app_style.h"
#include "shell/navigator.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {
ScheduledNotification missedAlert(const QString& sat, const QDateTime& aos, int minutesBefore) {
    ScheduledNotification n;
    n.id = QString::number(qHash(sat));
    n.satelliteName = sat;
    n.aosTime = aos;
    n.notificationTime = aos.addSecs(-60LL * minutesBefore);
    n.minutesBefore = minutesBefore;
    n.duration = QStringLiteral("9m 10s");
    return n;
}

QList<ScheduledNotification> twoMissed() {
    const QDateTime day(QDate(2026, 12, 14), QTime(0, 0));
    return {missedAlert(QStringLiteral("RS-44"), day.addSecs(6 * 3600 + 5 * 60), 10),
            missedAlert(QStringLiteral("SO-50"), day.addSecs(19 * 3600 + 42 * 60), 5)};
}
} // namespace

class TestAlertNotices : public QObject {
    Q_OBJECT

    struct Rig {
        AppWindow window;
        FakePreferencesStore prefs;
        int pending = 2;
        bool tray = true;
        int quits = 0;
        TrayKeeper keeper;
        Rig()
            : keeper(&window, options()) {
            window.resize(520, 640);
            window.show();
        }
        TrayKeeper::Options options() {
            TrayKeeper::Options o;
            o.pendingAlerts = [this] { return pending; };
            o.trayAvailable = [this] { return tray; };
            o.prefs = &prefs;
            o.quit = [this] { ++quits; };
            return o;
        }
    };

private Q_SLOTS:
    void init() { GlobalData::languageCode = QStringLiteral("en"); }

    void closingWithAlertsPendingGoesToTheTrayAndSaysSoOnce() {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        rig.window.close();
        // The first time, a notice first; the window goes once it is read.
        QVERIFY(rig.keeper.notice());
        QVERIFY(rig.window.isVisible());
        QTRY_VERIFY(rig.keeper.notice()->isVisible());
        QVERIFY(shots::save(rig.keeper.notice(), QStringLiteral("tray_notice")));
        rig.keeper.notice()->findChild<QPushButton*>(QStringLiteral("btnGotIt"))->click();
        QTRY_VERIFY(!rig.window.isVisible());
        QCOMPARE(rig.quits, 0);
        QVERIFY(rig.prefs.getBool(prefkeys::trayNoticeShown).value_or(false));
        // The tray menu opens the window again or ends the program.
        const QList<QAction*> actions = rig.keeper.menu()->actions();
        QCOMPARE(actions.first()->text(), QStringLiteral("Open Kestrova"));
        QCOMPARE(actions.last()->text(), QStringLiteral("Quit"));
        rig.keeper.menu()->adjustSize();
        QVERIFY(shots::save(rig.keeper.menu(), QStringLiteral("tray_menu")));
        actions.first()->trigger();
        QVERIFY(rig.window.isVisible());
        // Once told, closing goes straight to the tray.
        rig.window.close();
        QVERIFY(!rig.keeper.notice());
        QVERIFY(!rig.window.isVisible());
        QCOMPARE(rig.quits, 0);
        actions.last()->trigger();
        QCOMPARE(rig.quits, 1);
    }

    void closingQuitsWhenNothingIsPendingOrThereIsNoTray_data() {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("tray");
        QTest::newRow("no alerts pending") << 0 << true;
        QTest::newRow("no tray") << 3 << false;
    }

    void closingQuitsWhenNothingIsPendingOrThereIsNoTray() {
        QFETCH(int, pending);
        QFETCH(bool, tray);
        Rig rig;
        rig.pending = pending;
        rig.tray = tray;
        rig.window.close();
        QVERIFY(!rig.keeper.notice());
        QVERIFY(!rig.window.isVisible());
        QCOMPARE(rig.quits, 1);
    }

    void startInTheTrayShowsNoWindowWhereThereIsATray() {
        for (const bool tray : {true, false}) {
            Rig rig;
            rig.window.hide();
            rig.tray = tray;
            rig.keeper.startInTray();
            QCOMPARE(rig.window.isVisible(), !tray);
        }
    }

    void missedAlertsAreListedWithTheirPassTimes() {
        AppWindow window;
        window.resize(640, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<SettingsDialog> dialog = AlertNotices::showMissed(&window, twoMissed());
        QTRY_VERIFY(dialog->isVisible());
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        const QString all = texts.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("RS-44: pass at 12/14/2026 06:05 (alert 10 min before)")),
                 qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("SO-50: pass at 12/14/2026 19:42 (alert 5 min before)")),
                 qPrintable(all));
        QVERIFY(all.indexOf(QStringLiteral("RS-44")) < all.indexOf(QStringLiteral("SO-50")));
        QVERIFY(shots::save(dialog, QStringLiteral("missed_alerts")));
        dialog->findChild<QPushButton*>(QStringLiteral("btnGotIt"))->click();
        QTRY_VERIFY(!dialog);
    }

    void everyTextFollowsTheLanguage_data() { uitexts::addLanguageRows(); }

    void everyTextFollowsTheLanguage() {
        QFETCH(QString, language);
        GlobalData::languageCode = language;
        Rig rig;
        rig.window.close();
        QVERIFY(rig.keeper.notice());
        QStringList found = uitexts::unexplainedTexts(rig.keeper.notice(), language);
        for (const QAction* action : rig.keeper.menu()->actions()) {
            if (!action->isSeparator() &&
                !uitexts::unexplainedRest(action->text(), uitexts::tablePatterns(language),
                                          uitexts::properNames())
                     .isEmpty()) {
                found.append(action->objectName() + QStringLiteral(": ") + action->text());
            }
        }
        rig.keeper.notice()->close();
        QPointer<SettingsDialog> missed = AlertNotices::showMissed(&rig.window, twoMissed());
        found += uitexts::unexplainedTexts(missed, language);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        if (language == QLatin1String("ar")) {
            QVERIFY(shots::save(missed, QStringLiteral("missed_alerts_ar")));
        }
        missed->close();
    }
};

QTEST_MAIN(TestAlertNotices)
#include "tst_alert_notices.moc"
