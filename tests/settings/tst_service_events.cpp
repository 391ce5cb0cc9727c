// The stored list of service events: reading, writing and expiry.

#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "settings/service_events_service.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Checks how the stored JSON text becomes a list of service events and back, and how events past
// their end date are dropped. A test puts text under prefkeys::sstvEvents in the fake store of a
// fresh Rig, runs the service's tasks to their end with runTask(), and looks at the returned list,
// the raw stored text or the write log. element() builds one JSON object and inserts the frequency
// without quotes, so a caller can turn it into a JSON string by passing quotes along. The notifier
// is one instance for the whole process, so spies are attached just before the call they watch.
QString element(const QString& type, const QString& start, const QString& end,
                const QString& frequency = "145.8") {
    return QStringLiteral(R"({"type":"%1","satellite":"ISS","startDate":"%2","endDate":"%3","frequency":%4})")
        .arg(type, start, end, frequency);
}
} // namespace

class TestServiceEvents : public QObject {
    Q_OBJECT

    struct Rig {
        // Has to stay above service: members are initialised in declaration order, and service is
        // built from parts of fake.
        FakePlatform fake;
        ServiceEventsService service{fake.preferences, fake.clock};
        FakePreferencesStore& store() { return fake.preferences.store; }
    };

private Q_SLOTS:
    // firstType is -1 where the list is expected empty; reading() skips the type check for those
    // rows.
    void reading_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstType");
        const QString sstv =
            element(QStringLiteral("sstv"), QStringLiteral("01-12-2026"), QStringLiteral("20-12-2026"));
        QTest::newRow("two events") << "[" + sstv + "," +
                                           element(QStringLiteral("weather"), QStringLiteral("5-1-2027"),
                                                   QStringLiteral("6-1-2027"), QStringLiteral("137")) +
                                           "]"
                                    << 2 << int(ServiceEventType::sstv);
        QTest::newRow("unknown type reads as SSTV")
            << "[" +
                   element(QStringLiteral("fax"), QStringLiteral("01-12-2026"),
                           QStringLiteral("20-12-2026")) +
                   "]"
            << 1 << int(ServiceEventType::sstv);
        QTest::newRow("digital") << "[" + element(QStringLiteral("digital"), "1-1-2027", "2-1-2027") + "]"
                                 << 1 << int(ServiceEventType::digital);
        // The first event is valid and would read on its own, yet the expected count is 0: one bad
        // date voids the whole list, not just its own event.
        QTest::newRow("date without a year empties the list")
            << "[" + sstv + "," +
                   element(QStringLiteral("ssdv"), QStringLiteral("01-12"), QStringLiteral("20-12-2026")) +
                   "]"
            << 0 << -1;
        // The text has the right shape, but February 2027 has 28 days, so 31-02-2027 is no date.
        QTest::newRow("no such calendar day")
            << "[" + element("ssdv", "31-02-2027", "01-03-2027") + "]" << 0 << -1;
        QTest::newRow("frequency as text")
            << "[" + element("sstv", "1-1-2027", "2-1-2027", "\"145.8\"") + "]" << 0 << -1;
        QTest::newRow("not an array") << QStringLiteral(R"({"type":"sstv"})") << 0 << -1;
        QTest::newRow("not JSON") << QStringLiteral("sstv,ISS") << 0 << -1;
    }
    void reading() {
        QFETCH(QString, stored);
        QFETCH(int, count);
        QFETCH(int, firstType);
        Rig rig;
        rig.store().setString(prefkeys::sstvEvents, stored);
        const QList<ServiceEvent> events = runTask(rig.service.loadEvents());
        QCOMPARE(events.size(), count);
        // An empty list has no events[0] to look at.
        if (count > 0) {
            QCOMPARE(int(events[0].type), firstType);
        }
    }

    void writesTheStoredFormAndReadsItBack() {
        Rig rig;
        const QList<ServiceEvent> events{
            {ServiceEventType::ssdv, QStringLiteral("ISS"), QDate(2026, 2, 3), QDate(2026, 2, 14), 437.0},
            {ServiceEventType::weather, QStringLiteral("METEOR-M2 3"), QDate(2027, 11, 1), QDate(2027, 12, 1),
             137.9},
        };
        QVERIFY(runTask(rig.service.saveEvents(events)));
        // Pins the exact text, since other readers of the key depend on it: key order, no spaces,
        // days and months padded to two digits (3 February 2026 becomes 03-02-2026) and a whole
        // frequency kept with its decimal, 437.0.
        QCOMPARE(rig.store().raw(prefkeys::sstvEvents).toString(),
                 QStringLiteral(
                     R"([{"type":"ssdv","satellite":"ISS","startDate":"03-02-2026","endDate":"14-02-2026",)"
                     R"("frequency":437.0},{"type":"weather","satellite":"METEOR-M2 3",)"
                     R"("startDate":"01-11-2027","endDate":"01-12-2027","frequency":137.9}])"));
        QCOMPARE(runTask(rig.service.loadEvents()), events);
        // Set after the successful round trip, which needs the same key to be writable. A refused
        // write has to come back as false.
        rig.store().failWritesOf(prefkeys::sstvEvents);
        QVERIFY(!runTask(rig.service.saveEvents(events)));
    }

    void removesEventsThatEndedBeforeToday() {
        Rig rig;
        // The fake clock stands at 15-12-2026 (local).
        rig.store().setString(prefkeys::sstvEvents, "[" + element("sstv", "10-12-2026", "14-12-2026") + "," +
                                                        element("ssdv", "10-12-2026", "15-12-2026") + "," +
                                                        element("digital", "16-12-2026", "20-12-2026") + "]");
        // Attached after the list is stored, so the count covers the removal alone. The end date
        // is inclusive: with today at 15-12-2026 the event ending on the 14th goes, the one ending
        // on the 15th stays, and so does the one that has not begun.
        QSignalSpy spy(&ServiceEventsNotifier::instance(), &ChangeNotifier::changed);
        runTask(rig.service.removeExpiredEvents());
        QCOMPARE(spy.count(), 1);
        const QList<ServiceEvent> kept = runTask(rig.service.loadEvents());
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].formattedEnd(), QStringLiteral("15-12-2026"));
        QCOMPARE(kept[1].type, ServiceEventType::digital);
        // Nothing more to remove: no write, no signal.
        const int writes = rig.store().writeLog().size();
        runTask(rig.service.removeExpiredEvents());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(rig.store().writeLog().size(), writes);
    }

    // The second row is a readable list whose event ended in 2020, so a removal is due and has to
    // be saved. As that save fails, the old text must stay and no change may be announced.
    void anUnreadableListIsLeftAlone_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("failWrite");
        QTest::newRow("not an array") << QStringLiteral("\"hello\"") << false;
        QTest::newRow("expired but the save fails")
            << "[" + element("sstv", "1-1-2020", "2-1-2020") + "]" << true;
    }
    void anUnreadableListIsLeftAlone() {
        QFETCH(QString, stored);
        QFETCH(bool, failWrite);
        Rig rig;
        rig.store().setString(prefkeys::sstvEvents, stored);
        if (failWrite) {
            rig.store().failWritesOf(prefkeys::sstvEvents);
        }
        // Taken after the setup, so that storing the initial text does not count as a write of the
        // service.
        const int writes = rig.store().writeLog().size();
        QSignalSpy spy(&ServiceEventsNotifier::instance(), &ChangeNotifier::changed);
        runTask(rig.service.removeExpiredEvents());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(rig.store().writeLog().size(), writes);
        QCOMPARE(rig.store().raw(prefkeys::sstvEvents).toString(), stored);
    }
};

QTEST_GUILESS_MAIN(TestServiceEvents)
#include "tst_service_events.moc"
