// Scheduling, storing, expiring and cancelling pass alerts.

#include "core/preference_keys.h"
#include "fakes/fake_notification_scheduler.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kKey = prefkeys::scheduledNotifications;

// One stored element, written the way the service writes it.
QString storedElement(const QString& sat, const QDateTime& aos, int minutesBefore) {
    ScheduledNotification n;
    n.id = QString::number(NotificationService::generateNotificationId(sat, aos));
    n.satelliteName = sat;
    n.aosTime = aos;
    n.notificationTime = aos.addSecs(-60LL * minutesBefore);
    n.maxElevation = 30.5;
    n.aosAzimuth = 10.0;
    n.losAzimuth = 200.0;
    n.duration = QStringLiteral("9m 10s");
    n.minutesBefore = minutesBefore;
    return QString::fromUtf8(n.toJson());
}
} // namespace

class TestNotificationService : public QObject {
    Q_OBJECT

    struct Rig {
        FakePlatform fake;
        FakeNotificationScheduler scheduler;
        NotificationSettingsManager settings{fake.preferences};
        NotificationService service{fake.preferences, scheduler, settings, fake.clock};
        FakePreferencesStore& store() { return fake.preferences.store; }
        QDateTime inMinutes(double minutes) const {
            return fake.clock.nowLocal().addMSecs(static_cast<qint64>(minutes * 60000));
        }
        bool schedule(const QString& sat, const QDateTime& aos, int minutesBefore = 5) {
            return runTask(service.schedulePassNotification(aos, QStringLiteral("10m 2s"), true, true,
                                                            minutesBefore, 123.45, 301.0, 45.0, sat));
        }
        QStringList storedList() { return store().raw(kKey).toStringList(); }
        QStringList scheduledNames() {
            QStringList names;
            for (const auto& n : runTask(service.getScheduledNotifications())) {
                names.append(n.satelliteName);
            }
            return names;
        }
    };

private Q_SLOTS:
    void refusesAnAlertWhoseTimeHasPassed_data() {
        QTest::addColumn<double>("passInMinutes");
        QTest::addColumn<int>("minutesBefore");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("pass in 3 min, alert 5 before") << 3.0 << 5 << false;
        QTest::newRow("alert exactly now") << 5.0 << 5 << true;
        QTest::newRow("pass in 10 min, alert 5 before") << 10.0 << 5 << true;
        QTest::newRow("pass already started") << -1.0 << 0 << false;
    }
    void refusesAnAlertWhoseTimeHasPassed() {
        QFETCH(double, passInMinutes);
        QFETCH(int, minutesBefore);
        QFETCH(bool, accepted);
        Rig rig;
        QCOMPARE(rig.schedule(QStringLiteral("ISS"), rig.inMinutes(passInMinutes), minutesBefore), accepted);
        QCOMPARE(rig.scheduler.pending.size(), accepted ? 1 : 0);
        QCOMPARE(rig.storedList().size(), accepted ? 1 : 0);
    }

    void idIsAStableHashOfNameAndAos_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("aos");
        QTest::addColumn<int>("id");
        // FNV-1a 32 of "ISS" is 0xcbe3d4b2; of "SO-50" 0xce4b0bc3.
        const QDateTime aos(QDate(2026, 12, 15), QTime(14, 5), Qt::UTC); // 1797343500000 ms
        QTest::newRow("ISS") << QStringLiteral("ISS") << aos << 837190226;
        QTest::newRow("SO-50") << QStringLiteral("SO-50") << aos << 877550883;
        QTest::newRow("same instant in another zone")
            << QStringLiteral("ISS") << aos.toOffsetFromUtc(3600 * 5) << 837190226;
    }
    void idIsAStableHashOfNameAndAos() {
        QFETCH(QString, name);
        QFETCH(QDateTime, aos);
        QFETCH(int, id);
        QCOMPARE(NotificationService::stableHash(QString()), 0x811c9dc5u);
        QCOMPARE(NotificationService::stableHash(QStringLiteral("a")), 0xe40c292cu);
        QCOMPARE(NotificationService::generateNotificationId(name, aos), id);
    }

    void sameSatelliteAndAosTwiceGivesTheSameId() {
        Rig rig;
        const QDateTime aos = rig.inMinutes(30);
        QVERIFY(rig.schedule(QStringLiteral("RS-44"), aos));
        QVERIFY(rig.schedule(QStringLiteral("RS-44"), aos));
        const auto list = runTask(rig.service.getScheduledNotifications());
        QCOMPARE(list.size(), 2); // the callers never schedule a pass twice; both are kept
        QCOMPARE(list[0].id, list[1].id);
        QCOMPARE(list[0].id.toInt(),
                 NotificationService::generateNotificationId(QStringLiteral("RS-44"), aos));
        QCOMPARE(rig.scheduler.pending.size(), 1);
    }

    void alertTextsTimesAndStoredForm() {
        Rig rig;
        const QDateTime aos(QDate(2026, 12, 15), QTime(21, 5, 0), Qt::LocalTime); // 15:35 UTC in Kolkata
        QVERIFY(runTask(rig.service.schedulePassNotification(aos, QStringLiteral("10m 2s"), false, true, 5,
                                                             123.45, 301.0, 45.0, QStringLiteral("ISS"))));
        QCOMPARE(rig.scheduler.pending.size(), 1);
        const LocalNotification n = rig.scheduler.pending.first();
        QCOMPARE(n.id, NotificationService::generateNotificationId(QStringLiteral("ISS"), aos));
        QCOMPARE(n.title, QStringLiteral("\U0001F6F0\uFE0F ISS Pass Alert"));
        QCOMPARE(n.body, QStringLiteral("AOS in 5 minutes at 21:05"));
        QCOMPARE(n.expandedBody, QStringLiteral("AOS in 5 min at 21:05\nMax Elevation: 45.0°\nAOS: 123.5° / "
                                                "LOS: 301.0°\nDuration: 10m 2s"));
        QCOMPARE(n.payload, QStringLiteral(R"({"satelliteName":"ISS","aosTime":"2026-12-15T21:05:00.000"})"));
        QCOMPARE(n.when, aos.addSecs(-300));
        QCOMPARE(n.sound, false);
        QCOMPARE(n.vibration, true);
        QCOMPARE(rig.storedList(),
                 QStringList{
                     QStringLiteral(R"({"id":"%1","satelliteName":"ISS","aosTime":"2026-12-15T21:05:00.000",)"
                                    R"("notificationTime":"2026-12-15T21:00:00.000","maxElevation":45.0,)"
                                    R"("aosAzimuth":123.45,"losAzimuth":301.0,"duration":"10m 2s",)"
                                    R"("minutesBefore":5})")
                         .arg(n.id)});
        const auto read = runTask(rig.service.getScheduledNotifications());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].aosTime, aos);
        QCOMPARE(read[0].formattedAosTime(), QStringLiteral("15-12-2026 21:05"));
        QCOMPARE(read[0].maxElevation, 45.0);
    }

    void isoForm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        const QDate d(2026, 3, 7);
        QTest::newRow("local") << QStringLiteral("2026-03-07T08:09:05.042")
                               << QDateTime(d, QTime(8, 9, 5, 42), Qt::LocalTime);
        QTest::newRow("utc") << QStringLiteral("2026-03-07T08:09:05.042Z")
                             << QDateTime(d, QTime(8, 9, 5, 42), Qt::UTC);
    }
    void isoForm() {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        QCOMPARE(isoDateTime(time), text);
        const QDateTime back = parseIsoDateTime(text);
        QCOMPARE(back, time);
        QCOMPARE(back.timeSpec(), time.timeSpec());
        // Microseconds from another writer are read to the millisecond.
        QCOMPARE(parseIsoDateTime(text.left(23) + QStringLiteral("123") + text.mid(23)).time().msec(), 42);
    }

    void twoScheduledAndOneCancelledInQuickSuccessionKeepsTheOther() {
        Rig rig;
        runTask(rig.service.initialize());
        rig.fake.preferences.delay = std::chrono::milliseconds(20); // every store access suspends
        const QDateTime aosA = rig.inMinutes(20);
        const QDateTime aosB = rig.inMinutes(40);
        const QString idA =
            QString::number(NotificationService::generateNotificationId(QStringLiteral("AO-91"), aosA));
        auto a = rig.service.schedulePassNotification(aosA, QStringLiteral("8m 0s"), true, true, 5, 1.0, 2.0,
                                                      3.0, QStringLiteral("AO-91"));
        auto b = rig.service.schedulePassNotification(aosB, QStringLiteral("8m 0s"), true, true, 5, 1.0, 2.0,
                                                      3.0, QStringLiteral("SO-50"));
        auto c = rig.service.cancelNotification(idA);
        QVERIFY(runTask(std::move(a)));
        QVERIFY(runTask(std::move(b)));
        runTask(std::move(c));
        QCOMPARE(rig.storedList().size(), 1);
        QVERIFY(rig.storedList().first().contains(QStringLiteral("\"SO-50\"")));
        QCOMPARE(rig.scheduledNames(), QStringList{QStringLiteral("SO-50")});
        QCOMPARE(rig.scheduler.pending.keys().size(), 1);
    }

    void expiryIsByAosAndTheListIsSorted() {
        Rig rig;
        const QDateTime now = rig.fake.clock.nowLocal();
        rig.store().putRaw(kKey, QStringList{
                                     storedElement(QStringLiteral("LATER"), now.addSecs(3600), 5),
                                     storedElement(QStringLiteral("STARTED"), now.addSecs(-60), 5),
                                     // Fired two minutes ago, pass still ahead: stays listed.
                                     storedElement(QStringLiteral("FIRED"), now.addSecs(180), 5),
                                 });
        QCOMPARE(rig.scheduledNames(), (QStringList{QStringLiteral("FIRED"), QStringLiteral("LATER")}));
        const QStringList stored = rig.storedList();
        QCOMPARE(stored.size(), 2);
        QVERIFY(!stored.join(QString()).contains(QStringLiteral("STARTED")));
        QVERIFY(stored.first().contains(QStringLiteral("LATER"))); // stored order is kept
    }

    void unreadableElementsAreSkippedAndVanishAtTheNextWrite_data() {
        QTest::addColumn<QString>("bad");
        const QString good = storedElement(QStringLiteral("X"), QDateTime(QDate(2027, 1, 1), QTime(0, 0)), 5);
        const auto with = [&good](const char* from, const char* to) {
            return QString(good).replace(QString::fromUtf8(from), QString::fromUtf8(to));
        };
        QTest::newRow("integer elevation") << with("\"maxElevation\":30.5", "\"maxElevation\":45");
        QTest::newRow("integer azimuth") << with("\"aosAzimuth\":10.0", "\"aosAzimuth\":10");
        QTest::newRow("angle as text") << with("\"losAzimuth\":200.0", "\"losAzimuth\":\"200.0\"");
        QTest::newRow("fraction in minutes") << with("\"minutesBefore\":5", "\"minutesBefore\":5.0");
        QTest::newRow("missing member") << with("\"duration\"", "\"length\"");
        QTest::newRow("unreadable time") << with("2027-01-01T", "2027-13-01T");
        QTest::newRow("not JSON") << QStringLiteral("{\"id\":");
        QTest::newRow("not an object") << QStringLiteral("[1,2]");
    }
    void unreadableElementsAreSkippedAndVanishAtTheNextWrite() {
        QFETCH(QString, bad);
        Rig rig;
        rig.store().putRaw(kKey,
                           QStringList{bad, storedElement(QStringLiteral("GOOD"), rig.inMinutes(60), 5)});
        QCOMPARE(rig.scheduledNames(), QStringList{QStringLiteral("GOOD")});
        QVERIFY(rig.schedule(QStringLiteral("NEW"), rig.inMinutes(90)));
        QCOMPARE(rig.storedList().size(), 2);
        QVERIFY(!rig.storedList().contains(bad));
    }

    void readsTheSameFieldsWrittenOtherwise_data() {
        QTest::addColumn<QString>("element");
        const QString tail = QStringLiteral(R"("duration":"9m 10s","minutesBefore":5})");
        const QString head =
            QStringLiteral(R"({"id":"1","satelliteName":"X","aosTime":"2027-01-01T10:00:00.000",)"
                           R"("notificationTime":"2027-01-01T09:55:00.000",)");
        QTest::newRow("spaces and line breaks") << QStringLiteral(
            "{ \"id\" : \"1\",\n \"satelliteName\" : \"X\", \"aosTime\" : "
            "\"2027-01-01T10:00:00.000\", \"notificationTime\" : \"2027-01-01T09:55:00.000\", "
            "\"maxElevation\" : 45.0 , \"aosAzimuth\" : 1.5,\n \"losAzimuth\" : 2.5, "
            "\"duration\" : \"9m 10s\", \"minutesBefore\" : 5 }");
        QTest::newRow("exponent") << head + R"("maxElevation":4.5e1,"aosAzimuth":1.5,"losAzimuth":2.5,)" +
                                         tail;
        // Raw strings with escapes confuse moc; this one is spelled out.
        QTest::newRow("other members around")
            << head +
                   QStringLiteral("\"note\":\"\\\"maxElevation\\\":45\",\"extra\":{\"maxElevation\":45},"
                                  "\"list\":[1,{\"a\":\"}\"}],\"flag\":true,\"maxElevation\":45.0,"
                                  "\"aosAzimuth\":1.5,\"losAzimuth\":2.5,\"empty\":null,") +
                   tail;
    }
    void readsTheSameFieldsWrittenOtherwise() {
        QFETCH(QString, element);
        const auto n = ScheduledNotification::fromJson(element);
        QVERIFY(n);
        QCOMPARE(n->maxElevation, 45.0);
        QCOMPARE(n->losAzimuth, 2.5);
        QCOMPARE(n->minutesBefore, 5);
        QCOMPARE(n->aosTime, QDateTime(QDate(2027, 1, 1), QTime(10, 0)));
    }

    void cancelWithAnUnusableIdChangesNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("platformFails");
        QTest::newRow("letters") << QStringLiteral("abc") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("hex") << QStringLiteral("0x1F") << false;
        QTest::newRow("trailing text") << QStringLiteral("12x") << false;
        QTest::newRow("platform refuses") << QStringLiteral("stored") << true;
    }
    void cancelWithAnUnusableIdChangesNothing() {
        QFETCH(QString, id);
        QFETCH(bool, platformFails);
        Rig rig;
        QVERIFY(rig.schedule(QStringLiteral("ISS"), rig.inMinutes(30)));
        const QStringList before = rig.storedList();
        if (id == QStringLiteral("stored")) {
            id = QString::number(rig.scheduler.pending.firstKey());
        }
        rig.scheduler.cancelThrows = platformFails;
        runTask(rig.service.cancelNotification(id));
        QCOMPARE(rig.storedList(), before);
        QCOMPARE(rig.scheduler.pending.size(), 1);
    }

    void cancelAllRemovesTheKeyEvenWhenThePlatformFails_data() {
        QTest::addColumn<bool>("platformFails");
        QTest::newRow("platform ok") << false;
        QTest::newRow("platform fails") << true;
    }
    void cancelAllRemovesTheKeyEvenWhenThePlatformFails() {
        QFETCH(bool, platformFails);
        Rig rig;
        QVERIFY(rig.schedule(QStringLiteral("ISS"), rig.inMinutes(30)));
        QVERIFY(rig.schedule(QStringLiteral("SO-50"), rig.inMinutes(50)));
        rig.scheduler.cancelThrows = platformFails;
        runTask(rig.service.cancelAllNotifications());
        QCOMPARE(rig.scheduler.cancelAllCalls, 1);
        QVERIFY(!rig.store().contains(kKey));
        QVERIFY(runTask(rig.service.getScheduledNotifications()).isEmpty());
    }

    void aStoreThatCannotBeWrittenTakesTheAlertBack() {
        Rig rig;
        rig.store().failWritesOf(kKey);
        QVERIFY(!rig.schedule(QStringLiteral("ISS"), rig.inMinutes(30)));
        QVERIFY(rig.scheduler.pending.isEmpty());
        QCOMPARE(rig.scheduler.cancelled.size(), 1);
    }

    void aRefusedPlatformScheduleStoresNothing() {
        Rig rig;
        rig.scheduler.scheduleThrows = true;
        QVERIFY(!rig.schedule(QStringLiteral("ISS"), rig.inMinutes(30)));
        QVERIFY(!rig.store().contains(kKey));
    }

    void failedInitialisationIsRetriedByTheNextSchedule() {
        Rig rig;
        rig.scheduler.initializeSucceeds = false;
        runTask(rig.service.initialize());
        QVERIFY(!rig.service.isInitialized());
        rig.scheduler.initializeSucceeds = true;
        QVERIFY(rig.schedule(QStringLiteral("ISS"), rig.inMinutes(30)));
        QVERIFY(rig.service.isInitialized());
        QCOMPARE(rig.scheduler.initializeCalls, 2);
        runTask(rig.service.initialize());
        QCOMPARE(rig.scheduler.initializeCalls, 2); // once initialised, never again
    }

    void startRearmsStoredAlertsStillToFire() {
        Rig rig;
        rig.store().setBool(prefkeys::notifSoundEnabled, false);
        const QDateTime now = rig.fake.clock.nowLocal();
        const QDateTime aos = now.addSecs(3600);
        rig.store().putRaw(kKey, QStringList{
                                     storedElement(QStringLiteral("AHEAD"), aos, 10),
                                     storedElement(QStringLiteral("FIRED"), now.addSecs(120), 5),
                                     storedElement(QStringLiteral("GONE"), now.addSecs(-60), 5),
                                 });
        runTask(rig.service.initialize());
        QCOMPARE(rig.scheduler.pending.size(), 1);
        const LocalNotification n = rig.scheduler.pending.first();
        QCOMPARE(n.id, NotificationService::generateNotificationId(QStringLiteral("AHEAD"), aos));
        QCOMPARE(n.title, QStringLiteral("\U0001F6F0\uFE0F AHEAD Pass Alert"));
        QCOMPARE(n.body, QStringLiteral("AOS in 10 minutes at ") + aos.toString(QStringLiteral("HH:mm")));
        QCOMPARE(n.when, aos.addSecs(-600));
        QCOMPARE(n.sound, false);
        QCOMPARE(n.vibration, true);
    }

    // Alerts that fell due while the program was closed are reported once at the next start,
    // earliest first; those that reached the user before are not.
    void alertsDueWhileClosedAreReportedOnce() {
        FakePlatform fake;
        const QDateTime now = fake.clock.nowLocal();
        const QDateTime shownAos = now.addSecs(-1800);
        fake.preferences.store.putRaw(kKey, QStringList{
                                                storedElement(QStringLiteral("AHEAD"), now.addSecs(3600), 10),
                                                storedElement(QStringLiteral("LATE"), now.addSecs(120), 5),
                                                storedElement(QStringLiteral("OVER"), now.addSecs(-600), 5),
                                                storedElement(QStringLiteral("SHOWN"), shownAos, 5),
                                            });
        FakeNotificationScheduler scheduler;
        NotificationSettingsManager settings{fake.preferences};
        {
            NotificationService earlier{fake.preferences, scheduler, settings, fake.clock};
            runTask(earlier.markDelivered(NotificationService::generateNotificationId("SHOWN", shownAos)));
        }
        const auto missedNames = [&]() {
            NotificationService service{fake.preferences, scheduler, settings, fake.clock};
            QSignalSpy reported(&service, &NotificationService::missedWhileClosed);
            runTask(service.initialize());
            QStringList names;
            for (const ScheduledNotification& n : service.missedAtStart()) {
                names.append(n.satelliteName);
            }
            if (reported.count() != (names.isEmpty() ? 0 : 1)) {
                names.append(QStringLiteral("signal count %1").arg(reported.count()));
            }
            return names;
        };
        QCOMPARE(missedNames(), (QStringList{QStringLiteral("OVER"), QStringLiteral("LATE")}));
        QCOMPARE(missedNames(), QStringList()); // reported once
        // The pass still ahead stays listed; the ones over are dropped at the next write.
        NotificationService service{fake.preferences, scheduler, settings, fake.clock};
        QCOMPARE(runTask(service.getScheduledNotifications()).size(), 2);
    }

    void notificationPreferences_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("absent");
        QTest::addColumn<QVariant>("written");
        QTest::newRow("enabled") << QString(prefkeys::notifEnabled) << QVariant(false) << QVariant(true);
        QTest::newRow("sound") << QString(prefkeys::notifSoundEnabled) << QVariant(true) << QVariant(false);
        QTest::newRow("vibration") << QString(prefkeys::notifVibrationEnabled) << QVariant(true)
                                   << QVariant(false);
        QTest::newRow("minutes") << QString(prefkeys::notifMinutesBefore) << QVariant(5) << QVariant(15);
    }
    void notificationPreferences() {
        QFETCH(QString, key);
        QFETCH(QVariant, absent);
        QFETCH(QVariant, written);
        FakePlatform fake;
        NotificationSettingsManager m(fake.preferences);
        const auto read = [&]() -> QVariant {
            if (key == prefkeys::notifEnabled) {
                return runTask(m.isNotificationEnabled());
            }
            if (key == prefkeys::notifSoundEnabled) {
                return runTask(m.isSoundEnabled());
            }
            if (key == prefkeys::notifVibrationEnabled) {
                return runTask(m.isVibrationEnabled());
            }
            return runTask(m.getMinutesBefore());
        };
        QCOMPARE(read(), absent);
        if (key == prefkeys::notifEnabled) {
            runTask(m.setNotificationEnabled(written.toBool()));
        } else if (key == prefkeys::notifSoundEnabled) {
            runTask(m.setSoundEnabled(written.toBool()));
        } else if (key == prefkeys::notifVibrationEnabled) {
            runTask(m.setVibrationEnabled(written.toBool()));
        } else {
            runTask(m.setMinutesBefore(written.toInt()));
        }
        QVERIFY(fake.preferences.store.contains(key));
        QCOMPARE(read(), written);
    }
};

int main(int argc, char** argv) {
    // A zone with a non-whole-hour offset shows that alert times are kept and written as local times.
    qputenv("TZ", "Asia/Kolkata");
    QCoreApplication app(argc, argv);
    TestNotificationService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notification_service.moc"
