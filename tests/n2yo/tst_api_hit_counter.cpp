// The daily N2YO request counter and its gauge.

#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "fakes/screenshots.h"
#include "n2yo/api_hit_counter.h"
#include "n2yo/ui/api_hit_counter_bar.h"

#include "shell/my_app.h"

#include <QSignalSpy>
#include <QTest>

// Runs a real ApiHitCounter on a fake clock and preference store, and checks what it stores, what
// it signals and how the gauge shows it. The tests first set the stored key or the clock and then
// run checkAndResetIfNeeded, the call in which a new day or a new key takes effect. There is a
// single count, measured against 1000 a day, whichever key is in use. The counter's calls are
// tasks, so runTask takes each to its end before the next check looks at the store.
class TestApiHitCounter : public QObject {
    Q_OBJECT

    struct Rig {
        // The order of these members matters: settings and counter are built on the fake above
        // them and are destroyed before it.
        FakePlatform fake;
        SettingsManager settings{fake.preferences, fake.clock};
        ApiHitCounter counter{settings, fake.clock};
        FakePreferencesStore& store() { return fake.preferences.store; }
        void useKey(const QString& key) { store().setString(prefkeys::n2yoApiKey, key); }
        int count() { return runTask(counter.getCurrentCount()); }
    };

private Q_SLOTS:
    // With no reset date stored, the old 42 cannot be taken as today's count. The check sets 0,
    // notes the day and the key, and starts the day's key list.
    void firstUseResets() {
        Rig rig;
        rig.useKey(QStringLiteral("KEY-A"));
        rig.store().setInt(prefkeys::apiHitCounter, 42); // left over, but no reset date yet
        QSignalSpy published(&rig.counter, &ApiHitCounter::percentageChanged);
        runTask(rig.counter.checkAndResetIfNeeded());
        QCOMPARE(rig.count(), 0);
        QCOMPARE(rig.store().getString(prefkeys::lastResetDate), QStringLiteral("2026-12-15"));
        QCOMPARE(rig.store().getString(prefkeys::lastApiKey), QStringLiteral("KEY-A"));
        QCOMPARE(rig.store().getStringList(prefkeys::usedApiKeysToday), QStringList{QStringLiteral("KEY-A")});
        // The whole reset gives one signal although it stores several values. The spy has to exist
        // before the check runs, or it would miss it.
        QCOMPARE(published.count(), 1);
        QCOMPARE(published.first().first().toDouble(), 0.0);
    }

    void resetsByDayAndByKey() {
        Rig rig;
        rig.useKey(QStringLiteral("KEY-A"));
        runTask(rig.counter.checkAndResetIfNeeded());
        runTask(rig.counter.incrementByAndCheck(nullptr, 10));
        // Same day, same key: nothing is written.
        const int writes = rig.store().writeLog().size();
        runTask(rig.counter.checkAndResetIfNeeded());
        QCOMPARE(rig.store().writeLog().size(), writes);
        QCOMPARE(rig.count(), 10);
        // A new key the same day resets and joins the day's list.
        rig.useKey(QStringLiteral("KEY-B"));
        runTask(rig.counter.checkAndResetIfNeeded());
        QCOMPARE(rig.count(), 0);
        QCOMPARE(rig.store().getStringList(prefkeys::usedApiKeysToday),
                 QStringList({QStringLiteral("KEY-A"), QStringLiteral("KEY-B")}));
        // These 5 are counted under KEY-B, and the switch back to KEY-A below keeps them, as the
        // count is not kept per key.
        runTask(rig.counter.incrementByAndCheck(nullptr, 5));
        // Back to the first key the same day: no reset.
        rig.useKey(QStringLiteral("KEY-A"));
        runTask(rig.counter.checkAndResetIfNeeded());
        QCOMPARE(rig.count(), 5);
        // The last key is noted at a reset. None happened on the way back, so it still names KEY-B
        // while KEY-A is in use.
        QCOMPARE(rig.store().getString(prefkeys::lastApiKey), QStringLiteral("KEY-B"));
        // The next UTC day resets and starts the list afresh, also for the key
        // switched back to (the last reset was made with KEY-B).
        rig.fake.clock.set(QDateTime(QDate(2026, 12, 16), QTime(0, 0, 1), Qt::UTC));
        runTask(rig.counter.checkAndResetIfNeeded());
        QCOMPARE(rig.count(), 0);
        QCOMPARE(rig.store().getStringList(prefkeys::usedApiKeysToday), QStringList{QStringLiteral("KEY-A")});
        // An empty key follows the day only.
        rig.useKey(QString());
        runTask(rig.counter.checkAndResetIfNeeded());
        QCOMPARE(rig.store().getString(prefkeys::lastApiKey), QStringLiteral("KEY-A"));
    }

    // Of 1000 requests, 799 are 79.9 % and one more makes 80 %; 199 more make 999, and the next
    // one 100 %. A warning is due on the step that reaches its mark and is not repeated by later
    // requests.
    void warnsOnceAtEightyAndOnceAtHundredPercent() {
        Rig rig;
        rig.useKey(QStringLiteral("KEY-A"));
        runTask(rig.counter.checkAndResetIfNeeded());
        QObject screen;
        QSignalSpy warnings(&rig.counter, &ApiHitCounter::warningDue);
        runTask(rig.counter.incrementByAndCheck(&screen, 799));
        QCOMPARE(warnings.count(), 0);
        runTask(rig.counter.incrementAndCheck(&screen));
        QCOMPARE(warnings.count(), 1);
        QCOMPARE(warnings.last().at(1).toString(), ApiHitCounter::warning80());
        runTask(rig.counter.incrementByAndCheck(&screen, 199));
        QCOMPARE(warnings.count(), 1);
        runTask(rig.counter.incrementAndCheck(&screen));
        QCOMPARE(warnings.count(), 2);
        QCOMPARE(warnings.last().at(1).toString(), ApiHitCounter::warning100());
        runTask(rig.counter.incrementByAndCheck(&screen, 500));
        runTask(rig.counter.incrementByAndCheck(&screen, 0)); // counts nothing
        QCOMPARE(warnings.count(), 2);
        // The count runs on past the limit, 799 + 1 + 199 + 1 + 500 = 1500, while percentage()
        // stops at 1.0.
        QCOMPARE(rig.count(), 1500);
        QCOMPARE(rig.counter.percentage(), 1.0);
        // After the next reset the warnings may come again; not for a screen that is gone.
        rig.fake.clock.advanceSecs(24 * 3600);
        runTask(rig.counter.checkAndResetIfNeeded());
        auto* gone = new QObject;
        delete gone;
        // 900 lies above the new day's 80 % mark, so it is the null screen that keeps the warning
        // back.
        runTask(rig.counter.incrementByAndCheck(nullptr, 900));
        QCOMPARE(warnings.count(), 2);
    }

    void gaugeFollowsTheCounter_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QColor>("color");
        QTest::newRow("empty") << 0 << 0.0 << QColor(0x4C, 0xAF, 0x50);
        QTest::newRow("79 %") << 790 << 0.79 << QColor(0x4C, 0xAF, 0x50);
        // The colour changes at 80 % itself, not above it: 790 is still green and 800 already
        // orange.
        QTest::newRow("80 %") << 800 << 0.8 << QColor(0xFF, 0x98, 0x00);
        QTest::newRow("1500 stays full and red") << 1500 << 1.0 << QColor(Qt::red);
    }

    void gaugeFollowsTheCounter() {
        QFETCH(int, count);
        QFETCH(double, fraction);
        QFETCH(QColor, color);
        Rig rig;
        rig.store().setInt(prefkeys::apiHitCounter, count);
        ApiHitCounterBar bar(&rig.counter);
        // No reset check runs here, so the count put in the store is the one shown.
        QTRY_COMPARE(bar.fraction(), fraction); // read from the store when created
        QCOMPARE(bar.barColor(), color);
        runTask(rig.counter.incrementAndCheck(nullptr));
        // The bar must have followed by the time the task ends, so this compare does not retry.
        // 790 becomes 0.791, and 1501 is held at 1.0.
        QCOMPARE(bar.fraction(), qMin(1.0, (count + 1) / 1000.0));
    }

    void applicationBarScreenshots() {
        if (shots::folder().isEmpty()) {
            QSKIP("Set KESTROVA_SHOTS=<folder> to write the screenshots.");
        }
        for (const int count : {300, 850, 1000}) {
            Rig rig;
            rig.store().setInt(prefkeys::apiHitCounter, count);
            ShellHooks hooks;
            // The hook keeps a reference to rig, which is declared before app and so outlives the
            // window and its bar.
            hooks.counterBar = [&rig](QWidget* parent) { return new ApiHitCounterBar(&rig.counter, parent); };
            MyApp app(hooks, nullptr);
            app.window()->resize(480, 800);
            app.show();
            QVERIFY(QTest::qWaitForWindowExposed(app.window()));
            auto* bar = app.window()->findChild<ApiHitCounterBar*>();
            // The picture is taken only after the gauge has read its count; saving earlier could
            // show an empty bar.
            QTRY_COMPARE(bar->fraction(), count / 1000.0);
            QWidget* appBar = app.window()->findChild<QWidget*>(QStringLiteral("appBar"));
            QVERIFY(shots::save(appBar, QStringLiteral("app_bar_gauge_%1").arg(count / 10)));
        }
    }
};

// The gauge is a widget, so this test needs the full application object, unlike a test without a
// user interface.
QTEST_MAIN(TestApiHitCounter)
#include "tst_api_hit_counter.moc"
