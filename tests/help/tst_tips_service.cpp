// When a tip of the week may be shown, which one, and reading the tips file.

#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "help/tips_service.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {
const QString kFiveTips = QStringLiteral(KESTROVA_TEST_FIXTURES "/tips/five_tips.json");
constexpr qint64 kDay = 86'400'000;
} // namespace

class TestTipsService : public QObject {
    Q_OBJECT

    struct Rig {
        explicit Rig(const QString& file = kFiveTips)
            : tips(fake.preferences, fake.clock, file, [this](int count) {
                candidateCounts.append(count);
                return pick < count ? pick : 0;
            }) {}
        FakePlatform fake;
        int pick = 0;
        QList<int> candidateCounts;
        TipsService tips;
        FakePreferencesStore& store() { return fake.preferences.store; }
        qint64 now() const { return fake.clock.nowMs(); }
        bool should() { return runTask(tips.shouldShowTip()); }
        void mark(int id) { runTask(tips.markTipShown(id)); }
    };

private Q_SLOTS:
    void init() { TipsService::enabledNotifier().setValue(true); }

    void shouldShowTip_data() {
        QTest::addColumn<qint64>("lastShownAgo"); // -1: never
        QTest::addColumn<qint64>("weekStartAgo"); // -1: never
        QTest::addColumn<int>("shownThisWeek");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("expected");
        QTest::newRow("fresh install") << qint64(-1) << qint64(-1) << 0 << true << true;
        QTest::newRow("switched off") << qint64(-1) << qint64(-1) << 0 << false << false;
        QTest::newRow("shown 2 days ago") << 2 * kDay << 2 * kDay << 1 << true << false;
        QTest::newRow("shown just under 3 days ago") << 3 * kDay - 1 << 3 * kDay << 1 << true << false;
        QTest::newRow("shown exactly 3 days ago, one this week") << 3 * kDay << 3 * kDay << 1 << true << true;
        QTest::newRow("two this week, week 6 days old") << 3 * kDay << 6 * kDay << 2 << true << false;
        QTest::newRow("two this week, week exactly 7 days old") << 3 * kDay << 7 * kDay << 2 << true << true;
    }
    void shouldShowTip() {
        QFETCH(qint64, lastShownAgo);
        QFETCH(qint64, weekStartAgo);
        QFETCH(int, shownThisWeek);
        QFETCH(bool, enabled);
        QFETCH(bool, expected);
        Rig rig;
        if (lastShownAgo >= 0) {
            rig.store().setInt(prefkeys::tipsLastShownMs, rig.now() - lastShownAgo);
        }
        if (weekStartAgo >= 0) {
            rig.store().setInt(prefkeys::tipsWeekStartMs, rig.now() - weekStartAgo);
        }
        rig.store().setInt(prefkeys::tipsShownThisWeekCount, shownThisWeek);
        rig.store().setBool(prefkeys::tipsEnabled, enabled);
        QCOMPARE(rig.should(), expected);
    }

    void twoPerWeekThreeDaysApart() {
        Rig rig;
        QVERIFY(rig.should());
        rig.mark(3); // day 0: the week starts
        QCOMPARE(rig.store().getInt(prefkeys::tipsWeekStartMs), rig.now());
        rig.fake.clock.advanceMs(3 * kDay);
        QVERIFY(rig.should());
        rig.mark(7); // day 3: second of the week
        QCOMPARE(rig.store().getInt(prefkeys::tipsShownThisWeekCount), 2);
        rig.fake.clock.advanceMs(3 * kDay);
        QVERIFY(!rig.should()); // day 6: gap kept, but two already this week
        rig.fake.clock.advanceMs(kDay);
        QVERIFY(rig.should()); // day 7: a new week
        rig.mark(12);
        QCOMPARE(rig.store().getInt(prefkeys::tipsShownThisWeekCount), 1);
        QCOMPARE(rig.store().getInt(prefkeys::tipsWeekStartMs), rig.now());
    }

    void everyTipOnceBeforeANewCycle() {
        Rig rig;
        rig.mark(3);
        rig.mark(7);
        QCOMPARE(rig.store().getString(prefkeys::tipsShownIds), QStringLiteral("[3,7]"));
        rig.pick = 0;
        std::optional<AppTip> next = runTask(rig.tips.getNextTip());
        QVERIFY(next);
        QCOMPARE(rig.candidateCounts.last(), 3); // 12, 20 and 21 are left
        QCOMPARE(next->id, 12);
        rig.mark(7); // marking again adds nothing
        rig.mark(12);
        rig.mark(20);
        QCOMPARE(rig.store().getString(prefkeys::tipsShownIds), QStringLiteral("[3,7,12,20]"));
        rig.pick = 0;
        QCOMPARE(runTask(rig.tips.getNextTip())->id, 21);
        rig.mark(21); // the fifth different tip: the cycle starts again
        QCOMPARE(rig.store().getString(prefkeys::tipsShownIds), QStringLiteral("[]"));
        rig.pick = 4;
        QCOMPARE(runTask(rig.tips.getNextTip())->id, 21);
        QCOMPARE(rig.candidateCounts.last(), 5);
        // An unreadable list counts as empty.
        rig.store().setString(prefkeys::tipsShownIds, QStringLiteral("3,7"));
        rig.pick = 1;
        QCOMPARE(runTask(rig.tips.getNextTip())->id, 7);
        QCOMPARE(rig.candidateCounts.last(), 5);
    }

    void textsPerLanguage_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("own language") << 3 << "ar"
                                      << "استمع أولاً"
                                      << "استمع إلى الوصلة الهابطة قبل الإرسال.";
        QTest::newRow("English fallback") << 3 << "ja"
                                          << "Listen first"
                                          << "Hear the downlink before you key up.";
        QTest::newRow("plain strings are English") << 7 << "en"
                                                   << "Plain English title"
                                                   << "Plain English body.";
        QTest::newRow("plain strings in German") << 7 << "de"
                                                 << "Plain English title"
                                                 << "Plain English body.";
        QTest::newRow("German only, asked in English") << 12 << "en"
                                                       << "Nur Deutsch"
                                                       << "Nur auf Deutsch.";
        QTest::newRow("German only, asked in Arabic") << 12 << "ar"
                                                      << "Nur Deutsch"
                                                      << "Nur auf Deutsch.";
        QTest::newRow("null text") << 12 << "fr"
                                   << "Nur Deutsch"
                                   << "";
        QTest::newRow("number title is empty, first body entry") << 20 << "en"
                                                                 << ""
                                                                 << "Seulement en français.";
    }
    void textsPerLanguage() {
        QFETCH(int, id);
        QFETCH(QString, lang);
        QFETCH(QString, title);
        QFETCH(QString, body);
        Rig rig;
        const QList<AppTip>& tips = rig.tips.tips();
        QCOMPARE(tips.size(), 5);
        const auto it = std::find_if(tips.begin(), tips.end(), [id](const AppTip& t) { return t.id == id; });
        QVERIFY(it != tips.end());
        QCOMPARE(it->titleFor(lang), title);
        QCOMPARE(it->bodyFor(lang), body);
    }

    void aBrokenTipsFileGivesNoTips_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("id as text") << QByteArray(R"({"tips":[{"id":"1","title":"a","body":"b"}]})");
        QTest::newRow("id with a fraction") << QByteArray(R"({"tips":[{"id":1.5,"title":"a","body":"b"}]})");
        QTest::newRow("no id") << QByteArray(R"({"tips":[{"title":"a","body":"b"}]})");
        QTest::newRow("category a number") << QByteArray(R"({"tips":[{"id":1,"category":2,"title":"a"}]})");
        QTest::newRow("element not an object") << QByteArray(R"({"tips":[{"id":1,"title":"a"},"b"]})");
        QTest::newRow("tips not a list") << QByteArray(R"({"tips":{"id":1}})");
        QTest::newRow("not JSON") << QByteArray("tips");
        QTest::newRow("no file") << QByteArray();
    }
    void aBrokenTipsFileGivesNoTips() {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tips.json"));
        if (!json.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json);
        }
        Rig rig(path);
        QVERIFY(!rig.should());
        QVERIFY(!runTask(rig.tips.getNextTip()));
        // The file is read again at the next use: once it is fixed, tips appear.
        QFile::remove(path);
        QVERIFY(QFile::copy(kFiveTips, path));
        QVERIFY(rig.should());
    }

    void switchingTipsOnAndOff() {
        Rig rig;
        QSignalSpy spy(&TipsService::enabledNotifier(), &TipsEnabledNotifier::changed);
        rig.mark(3);
        runTask(rig.tips.disableTips());
        QCOMPARE(rig.store().getBool(prefkeys::tipsEnabled), false);
        QCOMPARE(TipsService::enabledNotifier().value(), false);
        QVERIFY(!rig.should());
        runTask(rig.tips.enableTips());
        QCOMPARE(TipsService::enabledNotifier().value(), true);
        QCOMPARE(spy.count(), 2);
        for (const QLatin1String key : {prefkeys::tipsLastShownMs, prefkeys::tipsShownThisWeekCount,
                                        prefkeys::tipsWeekStartMs, prefkeys::tipsShownIds}) {
            QVERIFY2(!rig.store().contains(key), key.data());
        }
        QVERIFY(rig.should()); // counters cleared: a tip may come at once
        rig.store().setBool(prefkeys::tipsEnabled, false);
        QCOMPARE(runTask(rig.tips.isTipsEnabled()), false);
        QCOMPARE(TipsService::enabledNotifier().value(), false);
    }

    void theShippedTipsFile() {
        QFile file(QStringLiteral(":/tips.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto tips = TipsService::parseTips(file.readAll());
        QVERIFY(tips);
        QVERIFY(tips->size() >= 20);
        QSet<int> ids;
        for (const AppTip& tip : *tips) {
            QVERIFY2(!ids.contains(tip.id), qPrintable(QString::number(tip.id)));
            ids.insert(tip.id);
            QCOMPARE(tip.title.size(), 10);
            for (const char* code : {"en", "ar", "es", "fr", "de", "ja", "zh", "pt", "ru", "it"}) {
                const QString lang = QString::fromLatin1(code);
                QVERIFY2(!tip.titleFor(lang).trimmed().isEmpty() && !tip.bodyFor(lang).trimmed().isEmpty(),
                         qPrintable(QStringLiteral("tip %1 in %2").arg(tip.id).arg(lang)));
                if (lang != QLatin1String("en")) {
                    QVERIFY2(tip.bodyFor(lang) != tip.bodyFor(QStringLiteral("en")),
                             qPrintable(QStringLiteral("tip %1 untranslated in %2").arg(tip.id).arg(lang)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTipsService)
#include "tst_tips_service.moc"
