// The notifications screen: its rules (LOS, clashes, countdown, export texts) and the screen over
// the fake scheduler, clock and share sheet.

#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_notification_scheduler.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/run_task.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "notifications/notification_exports.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"
#include "notifications/ui/notification_list_page.h"
#include "passes/ui/compass_dialog.h"
#include "shell/app_snackbar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

Q_DECLARE_METATYPE(ShareResult)
Q_DECLARE_METATYPE(notifexport::Conflict)

namespace {
using notifexport::Conflict;

// Times of the day the screen tests run on (local time; the fake clock starts at 08:00 of it).
QDateTime at(int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second));
}

ScheduledNotification alert(const QString& sat, const QDateTime& aos, const QString& duration = "10m 0s",
                            int minutesBefore = 5, double maxElevation = 42.0) {
    ScheduledNotification n;
    n.id = QString::number(NotificationService::generateNotificationId(sat, aos));
    n.satelliteName = sat;
    n.aosTime = aos;
    n.notificationTime = aos.addSecs(-60LL * minutesBefore);
    n.maxElevation = maxElevation;
    n.aosAzimuth = 12.5;
    n.losAzimuth = 190.0;
    n.duration = duration;
    n.minutesBefore = minutesBefore;
    return n;
}

// Answers the next confirmation dialog `objectName` with `button` and keeps its text.
void answerDialog(const QString& objectName, const QString& button, QString* text) {
    QTimer::singleShot(0, [objectName, button, text] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QWidget* dialog : top->findChildren<QWidget*>(objectName)) {
                if (dialog->isVisible()) {
                    *text = dialog->findChild<QLabel*>(QStringLiteral("confirmText"))->text();
                    dialog->findChild<QPushButton*>(button)->click();
                    return;
                }
            }
        }
    });
}

// The screen in a window over fakes; the alerts are stored as the service stores them.
struct Rig {
    FakePlatform fake;
    FakeNotificationScheduler scheduler;
    FakeShareSheet shareSheet;
    NotificationSettingsManager notificationSettings{fake.preferences};
    NotificationService service{fake.preferences, scheduler, notificationSettings, fake.clock};
    SettingsManager settings{fake.preferences, fake.clock};
    std::unique_ptr<QWidget> window;
    NotificationListPage* page = nullptr;

    Rig() {
        fake.clock.set(at(8, 0));
        fake.platform.shareSheet = &shareSheet;
    }
    void store(const QList<ScheduledNotification>& alerts) {
        QStringList texts;
        for (const ScheduledNotification& n : alerts) {
            texts.append(QString::fromUtf8(n.toJson()));
            scheduler.pending.insert(n.id.toInt(), {});
        }
        fake.preferences.store.putRaw(prefkeys::scheduledNotifications, texts);
    }
    NotificationListPage* open(QSize size = QSize(900, 700)) {
        NotificationListServices services;
        services.notifications = &service;
        services.platform = &fake.platform;
        services.settings = &settings;
        window.reset(NotificationListPage::pushed(services));
        page = window->findChild<NotificationListPage*>();
        AppSnackBar::enableFor(window.get());
        window->resize(size);
        window->show();
        if (!QTest::qWaitFor([this] { return !page->isLoading(); })) {
            return nullptr;
        }
        QCoreApplication::processEvents();
        return page;
    }
    QStringList shownNames() const {
        QStringList names;
        for (const ScheduledNotification& n : page->notifications()) {
            names.append(n.satelliteName);
        }
        return names;
    }
    QString snack() const {
        AppSnackBar* bar = AppSnackBar::current(page);
        return bar != nullptr ? bar->text() : QString();
    }
    QAction* menuEntry(const QString& name) const { return page->menu()->findChild<QAction*>(name); }
};
} // namespace

class TestNotificationList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { shots::resetLook(); }

    // ---- the rules ----

    void losFromDurationText_data() {
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("seconds");
        QTest::newRow("minutes and seconds") << "12m 34s" << 754;
        QTest::newRow("whole minutes") << "10m 0s" << 600;
        QTest::newRow("minutes only") << "5m" << 300;
        QTest::newRow("no m or s part") << "10" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("unreadable minutes count 0") << "xm 3s" << 3;
        QTest::newRow("hours are not read") << "1h 2m" << 120;
    }
    void losFromDurationText() {
        QFETCH(QString, duration);
        QFETCH(int, seconds);
        const QDateTime aos = at(10, 0);
        QCOMPARE(notifexport::calculateLosTime(aos, duration), aos.addSecs(seconds));
    }

    void conflictWithThePreviousAlert_data() {
        QTest::addColumn<QDateTime>("aos");
        QTest::addColumn<int>("minutesBefore");
        QTest::addColumn<Conflict>("expected");
        QTest::addColumn<QString>("colour");
        // The previous pass: 10:00, 10 minutes long.
        QTest::newRow("starts during the previous pass") << at(10, 5) << 5 << Conflict::red << "#99f44336";
        QTest::newRow("alert fires during it") << at(10, 15) << 10 << Conflict::yellow << "#99fbc02d";
        QTest::newRow("clear of it") << at(10, 30) << 5 << Conflict::green << "#994caf50";
        QTest::newRow("alert exactly at its LOS") << at(10, 15) << 5 << Conflict::green << "#994caf50";
    }
    void conflictWithThePreviousAlert() {
        QFETCH(QDateTime, aos);
        QFETCH(int, minutesBefore);
        QFETCH(Conflict, expected);
        QFETCH(QString, colour);
        const ScheduledNotification previous = alert("ISS", at(10, 0), "10m 0s");
        const ScheduledNotification current = alert("SO-50", aos, "8m 0s", minutesBefore);
        QCOMPARE(notifexport::detectConflict(&previous, current), expected);
        QCOMPARE(notifexport::detectConflict(nullptr, current), Conflict::green);
        QCOMPARE(notifexport::conflictColour(expected).name(QColor::HexArgb), colour);
        QCOMPARE(notifexport::conflicts({previous, current}), (QList<Conflict>{Conflict::green, expected}));
    }

    void timeUntilText_data() {
        QTest::addColumn<qint64>("secondsAhead");
        QTest::addColumn<QString>("expected");
        QTest::newRow("26 hours") << qint64(26 * 3600) << "1d 2h";
        QTest::newRow("90 minutes") << qint64(90 * 60) << "1h 30m";
        QTest::newRow("5 minutes 59") << qint64(5 * 60 + 59) << "5m";
        QTest::newRow("30 seconds") << qint64(30) << "<1m";
        QTest::newRow("already begun") << qint64(-10) << "Started";
    }
    void timeUntilText() {
        QFETCH(qint64, secondsAhead);
        QFETCH(QString, expected);
        const QDateTime now = at(9, 0);
        QCOMPARE(notifexport::timeUntilText(now.addSecs(secondsAhead), now), expected);
    }

    void csvLinesPerAlert() {
        const ScheduledNotification known = alert("ISS", at(10, 0), "10m 2s", 5, 55.04);
        const ScheduledNotification unknown = alert("NOSUCHSAT-1", at(11, 30), "7m 0s", 10, 12.0);
        const QStringList lines =
            QString::fromUtf8(notifexport::generateCsvContent({known, unknown})).split('\n');
        QCOMPARE(lines.size(), 4); // header, two alerts, and the empty rest after the last "\n"
        QCOMPARE(lines[0],
                 QStringLiteral("Satellite,AOS Local Time,AOS UTC Time,Duration,Max Elevation,AOS "
                                "Azimuth,LOS Azimuth,Pass Quality,Alert Before,TX,RX,Mode,Tone,SSTV,"
                                "SSDV,Digital,Weather"));
        const QString utc = at(10, 0).toUTC().toString("yyyy-MM-dd HH:mm:ss");
        QCOMPARE(lines[1], QStringLiteral("ISS,15-12-2026 10:00,%1,10m 2s,55.0°,12.5°,190.0°,Excellent,5 min,"
                                          "145.990,437.800,FM,67.0,145.800,,145.825,")
                               .arg(utc));
        QVERIFY2(lines[2].endsWith(",Poor,10 min,N/A,N/A,N/A,N/A,,,,"), qPrintable(lines[2]));
        QCOMPARE(lines[3], QString());
        // Texts that came with the pass and start like spreadsheet formulas are opened as text.
        const QString formula =
            QString::fromUtf8(notifexport::generateCsvContent({alert("=2+5", at(11, 30), "-7m", 10, 12.0)}))
                .split('\n')
                .value(1);
        QVERIFY2(formula.startsWith(QStringLiteral("'=2+5,")) && formula.contains(QStringLiteral(",'-7m,")),
                 qPrintable(formula));
    }

    void jsonMembersPerAlert() {
        const QByteArray json =
            notifexport::generateJsonContent({alert("ISS", at(10, 0), "10m 2s", 5, 55.04),
                                              alert("NOSUCHSAT-1", at(11, 30), "7m 0s", 10, 12.0)});
        QJsonParseError error{};
        const QJsonArray array = QJsonDocument::fromJson(json, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(array.size(), 2);
        // Members in their fixed order, as written.
        const QRegularExpression member(QStringLiteral("\"(\\w+)\":"));
        QStringList order;
        const QByteArray first = json.left(json.indexOf("},") + 1);
        for (auto it = member.globalMatch(QString::fromUtf8(first)); it.hasNext();) {
            order.append(it.next().captured(1));
        }
        QCOMPARE(order, (QStringList{"satellite", "aosLocalTime", "aosUtcTime", "duration", "maxElevation",
                                     "aosAzimuth", "losAzimuth", "passQuality", "alertBefore", "tx", "rx",
                                     "mode", "tone", "sstv", "ssdv", "digital", "weather"}));
        const QJsonObject iss = array[0].toObject();
        QCOMPARE(iss["maxElevation"].toDouble(), 55.04);
        QCOMPARE(iss["alertBefore"].toInt(), 5);
        QCOMPARE(iss["passQuality"].toString(), QStringLiteral("Excellent"));
        QCOMPARE(iss["tx"].toString(), QStringLiteral("145.990"));
        QCOMPARE(iss["sstv"].toDouble(), 145.8);
        QCOMPARE(iss["digital"].toDouble(), 145.825);
        QVERIFY(iss["ssdv"].isNull());
        const QJsonObject unknown = array[1].toObject();
        for (const char* key : {"tx", "rx", "mode", "tone"}) {
            QCOMPARE(unknown[key].toString(), QStringLiteral("N/A"));
        }
        for (const char* key : {"sstv", "ssdv", "digital", "weather"}) {
            QVERIFY2(unknown[key].isNull(), key);
        }
    }

    // ---- the screen ----

    void showsAlertsEarliestFirstWithClashBars() {
        Rig rig;
        rig.store({alert("SO-50", at(10, 30), "9m 0s", 5), alert("ISS", at(10, 0), "10m 0s"),
                   alert("AO-91", at(10, 5), "8m 0s")});
        QVERIFY(rig.open());
        QCOMPARE(rig.shownNames(), (QStringList{"ISS", "AO-91", "SO-50"}));
        QCOMPARE(rig.page->findChild<QLabel*>("notifActiveCount")->text(),
                 QStringLiteral("3 active notifications"));
        QVERIFY(rig.page->shareButton()->isVisibleTo(rig.window.get()));
        const QStringList expected{"green", "red", "green"};
        for (int row = 0; row < 3; ++row) {
            NotificationCard* card = rig.page->cardAt(row);
            QVERIFY(card != nullptr);
            QCOMPARE(card->property("conflict").toString(), expected[row]);
        }
        NotificationCard* iss = rig.page->cardAt(0);
        QCOMPARE(iss->findChild<QLabel*>("notifAosValue")->text(), QStringLiteral("10:00:00"));
        QCOMPARE(iss->findChild<QLabel*>("notifLosValue")->text(), QStringLiteral("10:10:00"));
        QCOMPARE(iss->findChild<QLabel*>("notifDate")->text(), QStringLiteral("12/15/2026"));
        QCOMPARE(iss->timeUntilShown(), QStringLiteral("2h 0m"));
        QVERIFY(iss->findChild<QWidget*>("notifServiceFreqs") != nullptr);
    }

    void showsTheEmptyStateWithoutAlerts() {
        Rig rig;
        QVERIFY(rig.open());
        auto* body = rig.page->findChild<QStackedWidget*>();
        QCOMPARE(body->currentWidget()->findChild<QLabel*>("notifEmptyTitle")->text(),
                 QStringLiteral("No Scheduled Notifications"));
        QVERIFY(!rig.page->shareButton()->isVisibleTo(rig.window.get()));
        runTask(rig.page->clearAllNotifications());
        QCOMPARE(rig.snack(), QStringLiteral("No scheduled notifications."));
    }

    void durationWithoutPartsEndsAtAos() {
        Rig rig;
        rig.store({alert("ISS", at(10, 0), "unknown")});
        QVERIFY(rig.open());
        QCOMPARE(rig.page->cardAt(0)->findChild<QLabel*>("notifLosValue")->text(),
                 QStringLiteral("10:00:00"));
        // Its pass ends at AOS, so it goes 5 s after AOS.
        rig.fake.clock.set(at(10, 0, 6));
        rig.page->tick();
        QVERIFY(rig.page->notifications().isEmpty());
    }

    void countdownUpdatesCardsInPlace() {
        Rig rig;
        rig.store({alert("ISS", at(8, 5), "10m 0s")});
        QVERIFY(rig.open());
        QVERIFY(rig.page->isCountingDown());
        NotificationCard* card = rig.page->cardAt(0);
        QCOMPARE(card->timeUntilShown(), QStringLiteral("5m"));
        rig.fake.clock.set(at(8, 4, 31));
        rig.page->tick();
        QCOMPARE(rig.page->cardAt(0), card);
        QCOMPARE(card->timeUntilShown(), QStringLiteral("<1m"));
        rig.fake.clock.set(at(8, 5, 0));
        rig.page->tick();
        QCOMPARE(rig.page->cardAt(0), card);
        QCOMPARE(card->timeUntilShown(), QStringLiteral("Started"));
    }

    void dropsAlertsFiveSecondsAfterTheirPass_data() {
        QTest::addColumn<int>("secondsAfterLos");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("4 s after LOS") << 4 << false;
        QTest::newRow("exactly 5 s") << 5 << false;
        QTest::newRow("6 s after LOS") << 6 << true;
    }
    void dropsAlertsFiveSecondsAfterTheirPass() {
        QFETCH(int, secondsAfterLos);
        QFETCH(bool, dropped);
        Rig rig;
        const ScheduledNotification ending = alert("ISS", at(8, 5), "2m 30s");
        rig.store({ending, alert("SO-50", at(12, 0))});
        QVERIFY(rig.open());
        QSignalSpy changed(&NotificationsChangedNotifier::instance(), &ChangeNotifier::changed);
        rig.fake.clock.set(at(8, 7, 30).addSecs(secondsAfterLos));
        rig.page->tick();
        QCoreApplication::processEvents();
        QCOMPARE(rig.shownNames(), (dropped ? QStringList{"SO-50"} : QStringList{"ISS", "SO-50"}));
        QCOMPARE(changed.size(), dropped ? 1 : 0);
        QCOMPARE(rig.scheduler.cancelled.contains(ending.id.toInt()), dropped);
        QVERIFY(rig.page->isCountingDown());
        if (dropped) {
            QCOMPARE(rig.page->findChild<QLabel*>("notifActiveCount")->text(),
                     QStringLiteral("1 active notification"));
        }
    }

    void lastExpiryStopsTheCountdown() {
        Rig rig;
        rig.store({alert("ISS", at(8, 5), "1m 0s")});
        QVERIFY(rig.open());
        rig.fake.clock.set(at(8, 6, 6));
        rig.page->tick();
        QVERIFY(rig.page->notifications().isEmpty());
        QVERIFY(!rig.page->isCountingDown());
    }

    void enterOpensTheCompassOfTheCurrentAlert() {
        Rig rig;
        rig.fake.preferences.store.putRaw(prefkeys::defaultGridLocation, QStringLiteral("JO62qm"));
        rig.store({alert("ISS", at(10, 0)), alert("AO-91", at(11, 0), "8m 0s", 5, 31.0)});
        QVERIFY(rig.open());
        rig.page->list()->setFocus();
        rig.page->list()->setCurrentIndex(rig.page->list()->model()->index(1, 0));
        QTest::keyClick(rig.page->list(), Qt::Key_Return);
        CompassDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = rig.page->findChild<CompassDialog*>()) != nullptr);
        QCOMPARE(dialog->pass().satelliteName, QStringLiteral("AO-91"));
        QCOMPARE(dialog->pass().locationText, QStringLiteral("JO62qm"));
        QCOMPARE(dialog->pass().aosTime, std::optional<QDateTime>(at(11, 0)));
        QCOMPARE(dialog->pass().maxElevation, std::optional<double>(31.0));
        QCOMPARE(dialog->pass().losAzimuth, std::optional<double>(190.0));
        dialog->close();
    }

    void cancelsOneAlertAfterConfirming_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("Delete") << "btnConfirm" << true;
        QTest::newRow("Cancel") << "btnCancel" << false;
    }
    void cancelsOneAlertAfterConfirming() {
        QFETCH(QString, button);
        QFETCH(bool, cancelled);
        Rig rig;
        const ScheduledNotification ao91 = alert("AO-91", at(11, 0));
        rig.store({alert("ISS", at(10, 0)), ao91});
        QVERIFY(rig.open());
        QSignalSpy changed(&NotificationsChangedNotifier::instance(), &ChangeNotifier::changed);
        QString asked;
        answerDialog("cancelNotificationDialog", button, &asked);
        runTask(rig.page->deleteNotification(1));
        QCOMPARE(asked, QStringLiteral("Are you sure you want to cancel the notification for AO-91?"));
        QCOMPARE(rig.shownNames(), (cancelled ? QStringList{"ISS"} : QStringList{"ISS", "AO-91"}));
        QCOMPARE(rig.scheduler.cancelled.contains(ao91.id.toInt()), cancelled);
        QCOMPARE(changed.size(), cancelled ? 1 : 0);
        QCOMPARE(rig.snack(),
                 cancelled ? QStringLiteral("Notification for AO-91 successfully removed") : QString());
    }

    void deleteKeyAndCardButtonAskToCancel() {
        Rig rig;
        rig.store({alert("ISS", at(10, 0)), alert("AO-91", at(11, 0))});
        QVERIFY(rig.open());
        QString asked;
        answerDialog("cancelNotificationDialog", "btnCancel", &asked);
        rig.page->list()->setFocus();
        rig.page->list()->setCurrentIndex(rig.page->list()->model()->index(1, 0));
        QTest::keyClick(rig.page->list(), Qt::Key_Delete);
        QTRY_COMPARE(asked, QStringLiteral("Are you sure you want to cancel the notification for AO-91?"));
        asked.clear();
        answerDialog("cancelNotificationDialog", "btnCancel", &asked);
        rig.page->cardAt(0)->findChild<QToolButton*>("notifDelete")->click();
        QTRY_COMPARE(asked, QStringLiteral("Are you sure you want to cancel the notification for ISS?"));
        QCOMPARE(rig.page->notifications().size(), 2);
    }

    // Each card's live view button asks for its own alert's satellite; without its orbital
    // elements on this computer the screen says so instead of opening an empty window.
    void liveButtonAsksForTheAlertsSatellite() {
        Rig rig;
        rig.store({alert("ISS", at(10, 0)), alert("AO-91", at(11, 0))});
        QVERIFY(rig.open());
        rig.page->cardAt(1)->findChild<QToolButton*>("notifLive")->click();
        QTRY_COMPARE(rig.snack(),
                     QStringLiteral("No orbital elements of AO-91 on this computer yet: search its "
                                    "passes once while online, then open the live view."));
    }

    void clearsAllAfterConfirming_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("reported");
        QTest::newRow("one") << 1 << "1 notification cleared";
        QTest::newRow("three") << 3 << "3 notifications cleared";
    }
    void clearsAllAfterConfirming() {
        QFETCH(int, count);
        QFETCH(QString, reported);
        Rig rig;
        QList<ScheduledNotification> alerts;
        for (int i = 0; i < count; ++i) {
            alerts.append(alert(QStringLiteral("SAT-%1").arg(i), at(10 + i, 0)));
        }
        rig.store(alerts);
        QVERIFY(rig.open());
        QSignalSpy changed(&NotificationsChangedNotifier::instance(), &ChangeNotifier::changed);
        QString asked;
        answerDialog("clearNotificationsDialog", "btnConfirm", &asked);
        // Its own button, reached by Tab, not an entry of the share menu.
        QVERIFY(rig.menuEntry("clear_list") == nullptr);
        QToolButton* clear = rig.page->clearButton();
        QVERIFY(clear->isVisibleTo(rig.window.get()));
        QCOMPARE(clear->accessibleName(), QStringLiteral("Clear List"));
        QVERIFY(clear->focusPolicy() & Qt::TabFocus);
        clear->click();
        QTRY_COMPARE(rig.snack(), reported);
        QCOMPARE(asked,
                 QStringLiteral("This will cancel all %1 scheduled notifications. This cannot be undone.")
                     .arg(count));
        QCOMPARE(rig.scheduler.cancelAllCalls, 1);
        QVERIFY(rig.page->notifications().isEmpty());
        QVERIFY(!rig.page->isCountingDown());
        QCOMPARE(changed.size(), 1);
        QVERIFY(!rig.page->shareButton()->isVisibleTo(rig.window.get()));
        QVERIFY(!clear->isVisibleTo(rig.window.get()));
    }

    void sharesFiles_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<ShareResult>("result");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("kept");
        const QStringList csv{"kestrova_notifications.csv"};
        const QStringList json{"kestrova_notifications.json"};
        const QStringList both{"kestrova_notifications.csv", "kestrova_notifications.json"};
        QTest::newRow("csv shared") << "csv" << ShareResult::shared << csv
                                    << "Scheduled Notifications CSV - 2 Passes"
                                    << "Image shared successfully" << true;
        QTest::newRow("csv dismissed")
            << "csv" << ShareResult::dismissed << csv << "Scheduled Notifications CSV - 2 Passes"
            << "Share cancelled" << false;
        QTest::newRow("json shared") << "json" << ShareResult::shared << json
                                     << "Scheduled Notifications JSON - 2 Passes"
                                     << "Image shared successfully" << true;
        QTest::newRow("json unavailable")
            << "json" << ShareResult::unavailable << json << "Scheduled Notifications JSON - 2 Passes"
            << "" << true;
        QTest::newRow("email shared")
            << "email" << ShareResult::shared << both << "Scheduled Notifications - 2 Passes"
            << "Image shared successfully" << true;
        QTest::newRow("email dismissed")
            << "email" << ShareResult::dismissed << both << "Scheduled Notifications - 2 Passes"
            << "Share cancelled" << false;
    }
    void sharesFiles() {
        QFETCH(QString, entry);
        QFETCH(ShareResult, result);
        QFETCH(QStringList, names);
        QFETCH(QString, subject);
        QFETCH(QString, said);
        QFETCH(bool, kept);
        Rig rig;
        const QList<ScheduledNotification> alerts{alert("ISS", at(10, 0)), alert("NOSUCHSAT-1", at(11, 0))};
        rig.store(alerts);
        QVERIFY(rig.open());
        rig.shareSheet.result = result;
        rig.menuEntry(entry)->trigger();
        QTRY_COMPARE(rig.shareSheet.requests.size(), 1);
        const ShareRequest request = rig.shareSheet.requests[0];
        QCOMPARE(request.subject, subject);
        QStringList shownNames;
        for (const QString& file : request.files) {
            shownNames.append(QFileInfo(file).fileName());
        }
        QCOMPARE(shownNames, names);
        if (!said.isEmpty()) {
            QTRY_COMPARE(rig.snack(), said);
        } else {
            QTRY_VERIFY(rig.snack().contains(request.files[0]));
        }
        for (const QString& file : request.files) {
            QCOMPARE(QFileInfo::exists(file), kept);
            if (kept) {
                QFile read(file);
                QVERIFY(read.open(QIODevice::ReadOnly));
                QCOMPARE(read.readAll(), file.endsWith(".csv") ? notifexport::generateCsvContent(alerts)
                                                               : notifexport::generateJsonContent(alerts));
            }
        }
    }

    void failedShareSaysWhy() {
        Rig rig;
        rig.store({alert("ISS", at(10, 0))});
        QVERIFY(rig.open());
        rig.shareSheet.failWith = QStringLiteral("no share target");
        runTask(rig.page->shareFile(NotificationListPage::FileExport::csv));
        QVERIFY2(rig.snack().startsWith(QStringLiteral("Could not export file.: ")), qPrintable(rig.snack()));
        QVERIFY(!QFileInfo::exists(rig.fake.paths.temporary() + "/kestrova_notifications.csv"));
    }

    void imageHeaderCountsAlerts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("header");
        QTest::newRow("one") << 1 << "1 Active Alert";
        QTest::newRow("two") << 2 << "2 Active Alerts";
    }
    void imageHeaderCountsAlerts() {
        QFETCH(int, count);
        QFETCH(QString, header);
        QList<ScheduledNotification> alerts;
        for (int i = 0; i < count; ++i) {
            alerts.append(alert("ISS", at(10 + i, 0)));
        }
        std::unique_ptr<QWidget> sheet(
            NotificationListPage::buildExportSheet(alerts, at(8, 0), nullptr, nullptr));
        QCOMPARE(sheet->findChild<QLabel*>("notifImageCount")->text(), header);
        QCOMPARE(sheet->width(), 600);
        const QList<NotificationCard*> cards = sheet->findChildren<NotificationCard*>();
        QCOMPARE(cards.size(), count);
        // The image's times are UTC.
        QCOMPARE(cards[0]->findChild<QLabel*>("notifAosValue")->text(),
                 at(10, 0).toUTC().toString("HH:mm:ss"));
    }

    void sharesTheImage_data() {
        QTest::addColumn<ShareResult>("result");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("kept");
        QTest::newRow("shared") << ShareResult::shared << "Image shared successfully" << true;
        QTest::newRow("dismissed") << ShareResult::dismissed << "Export cancelled" << false;
        QTest::newRow("unavailable") << ShareResult::unavailable
                                     << "Sharing unavailable. Image saved to: " << true;
    }
    void sharesTheImage() {
        QFETCH(ShareResult, result);
        QFETCH(QString, said);
        QFETCH(bool, kept);
        Rig rig;
        rig.store({alert("ISS", at(10, 0)), alert("AO-91", at(10, 5))});
        QVERIFY(rig.open());
        rig.shareSheet.result = result;
        runTask(rig.page->exportNotificationsAsImage());
        QCOMPARE(rig.shareSheet.requests.size(), 1);
        const ShareRequest request = rig.shareSheet.requests[0];
        QCOMPARE(request.subject, QStringLiteral("Scheduled Notifications - 2 Passes"));
        QCOMPARE(request.files.size(), 1);
        const QString file = request.files[0];
        QVERIFY2(QFileInfo(file).fileName().startsWith("kestrova_notifications_20261215_"), qPrintable(file));
        QVERIFY2(rig.snack().startsWith(said), qPrintable(rig.snack()));
        QCOMPARE(QFileInfo::exists(file), kept);
        if (kept) {
            QImage image(file);
            QCOMPARE(image.width(), 1800); // 600 px at 3 device pixels each
        }
        QVERIFY(!rig.page->isExporting());
        QVERIFY(rig.page->shareButton()->isEnabled());
    }

    void imageExportFailuresSayWhy() {
        Rig rig;
        rig.store({alert("ISS", at(10, 0))});
        QVERIFY(rig.open());
        // A file where the temporary folder should be: the picture cannot be written.
        const QString folder = rig.fake.paths.temporary();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        runTask(rig.page->exportNotificationsAsImage());
        QCOMPARE(rig.snack(), QStringLiteral("Unable to save image file. Please check storage permissions"));
        QVERIFY(rig.shareSheet.requests.isEmpty());
        QVERIFY(!rig.page->isExporting());

        // Written, but the share sheet fails: the file goes and the user is told.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        rig.shareSheet.failWith = QStringLiteral("no handler");
        runTask(rig.page->exportNotificationsAsImage());
        QCOMPARE(rig.shareSheet.requests.size(), 1);
        QCOMPARE(rig.snack(), QStringLiteral("Export failed. Please try again later"));
        QVERIFY(!QFileInfo::exists(rig.shareSheet.requests[0].files.value(0)));
        QVERIFY(rig.page->shareButton()->isEnabled());
    }

    void removesOldExportsOnOpening() {
        Rig rig;
        const QString folder = rig.fake.paths.temporary();
        QDir().mkpath(folder);
        const auto make = [&folder](const QString& name, const QDateTime& modified) {
            QFile file(folder + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.flush(); // a later flush would stamp the real time
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        const QDateTime now = rig.fake.clock.nowLocal();
        make("kestrova_notifications_20261214_100000.png", now.addSecs(-3601));
        make("kestrova_notifications_20261215_075959.png", now.addSecs(-60));
        make("kestrova_qso_log.csv", now.addSecs(-7200));
        QVERIFY(rig.open());
        QVERIFY(!QFileInfo::exists(folder + "/kestrova_notifications_20261214_100000.png"));
        QVERIFY(QFileInfo::exists(folder + "/kestrova_notifications_20261215_075959.png"));
        QVERIFY(QFileInfo::exists(folder + "/kestrova_qso_log.csv"));
    }

    // ---- screenshots ----

    void screenshots_data() { shots::addLookRows(); }
    void screenshots() {
        if (shots::folder().isEmpty()) {
            QSKIP("KESTROVA_SHOTS is not set");
        }
        Rig rig;
        shots::takeLookOfRow(rig.fake.preferences.store);
        rig.store({alert("ISS", at(10, 0), "10m 0s", 5, 55.0), alert("AO-91", at(10, 5), "8m 12s", 5, 31.0),
                   alert("NOSUCHSAT-1", at(14, 20), "6m 40s", 10, 9.5)});
        for (const auto& [size, name] :
             {std::pair{QSize(1200, 860), "wide"}, std::pair{QSize(520, 900), "narrow"}}) {
            QVERIFY(rig.open(size));
            QTest::qWait(50);
            QVERIFY(
                shots::save(rig.window.get(), QStringLiteral("notifications_%1_%2")
                                                  .arg(QString::fromLatin1(QTest::currentDataTag()), name)));
        }
        // The shared image: always left to right, times in UTC.
        std::unique_ptr<QWidget> sheet(
            NotificationListPage::buildExportSheet(rig.page->notifications(), at(8, 0), nullptr, nullptr));
        QVERIFY(
            shots::save(sheet.get(), QStringLiteral("notifications_%1_image").arg(QTest::currentDataTag())));
    }
};

QTEST_MAIN(TestNotificationList)
#include "tst_notification_list.moc"
