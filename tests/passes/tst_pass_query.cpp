#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/local_elements.h"
#include "fakes/n2yo_answers.h"
#include "fakes/run_task.h"
#include "n2yo/api_hit_counter.h"
#include "passes/pass_query.h"

#include <QTest>

#include <QTimer>
#include <algorithm>

namespace {
bool isLocal(const PassRecord& pass) {
    return pass.value(QStringLiteral("source")).toString() == QStringLiteral("local");
}

// The fixture's element sets (clock a day after their epoch), a key, and N2YO's stand-in.
struct QueryFixture {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    ApiHitCounter counter{settings, fake.clock};
    FakeHttpServer n2yo;
    LocalElements sets;
    std::unique_ptr<passes::PassQuery> query;

    bool load(const QString& file = QStringLiteral("amateur_77.tle")) {
        if (!sets.load(fake, settings, counter, n2yo.baseUrl(), file)) {
            return false;
        }
        fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("TESTKEY-123"));
        Endpoints endpoints = Endpoints::defaults();
        endpoints.n2yoApiBase = n2yo.baseUrl();
        query = std::make_unique<passes::PassQuery>(
            passes::PassQueryServices{&settings, &counter, sets.elements.get(), endpoints});
        return true;
    }
    QDateTime now() const { return fake.clock.nowLocal(); }
};
} // namespace

// The choice of source and its fall-backs, without a screen: N2YO's stand-in on one side, the
// element sets of the fixture on the other.
class TestPassQuery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sourceFallbacksAndMerging_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("n2yoStatus");
        QTest::addColumn<int>("startDays"); // from now
        QTest::addColumn<int>("hours");
        QTest::addColumn<bool>("n2yoAsked");
        QTest::addColumn<bool>("fromN2yo");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("answered");
        QTest::newRow("automatic, N2YO answers") << "auto" << 200 << 0 << 12 << true << true << false << true;
        QTest::newRow("automatic, N2YO fails: here")
            << "auto" << 500 << 0 << 12 << true << false << true << true;
        QTest::newRow("automatic, past N2YO's reach: both")
            << "auto" << 200 << 9 << 48 << true << true << true << true;
        QTest::newRow("automatic, wholly beyond: here only")
            << "auto" << 200 << 12 << 12 << false << false << true << true;
        QTest::newRow("N2YO only, it fails: nothing")
            << "n2yo" << 500 << 0 << 12 << true << false << false << false;
        QTest::newRow("this computer only") << "local" << 200 << 0 << 12 << false << false << true << true;
    }
    void sourceFallbacksAndMerging() {
        QFETCH(QString, source);
        QFETCH(int, n2yoStatus);
        QFETCH(int, startDays);
        QFETCH(int, hours);
        QFETCH(bool, n2yoAsked);
        QFETCH(bool, fromN2yo);
        QFETCH(bool, local);
        QFETCH(bool, answered);
        QueryFixture f;
        QVERIFY(f.load());
        const QDateTime now = f.now();
        const QDateTime start = now.addDays(startDays);
        // N2YO's passes: one an hour into the window, one half a day past N2YO's reach.
        const qint64 fromNow = now.secsTo(start);
        f.n2yo.setDefaultResponse(n2yoStatus == 200
                                      ? FakeHttpResponse::json(answer({passJson(now, fromNow + 3600),
                                                                       passJson(now, 10 * 86400 + 43200)}))
                                      : FakeHttpResponse::json("{}", n2yoStatus));
        const passes::PassRequest request = passes::PassQuery::request(
            GeoPoint{51.5, 7.0}, start, hours, now, orbit::predictionSourceFrom(source), 0);
        QObject asker;
        const passes::SatelliteAnswer got =
            runTask(f.query->passesOf(QStringLiteral("ISS"), request, &asker));

        QCOMPARE(!f.n2yo.requests().isEmpty(), n2yoAsked);
        QCOMPARE(got.fromN2yo, fromN2yo);
        QCOMPARE(got.localFrom.has_value(), local);
        QCOMPARE(got.answered, answered);
        QCOMPARE(got.failure.isEmpty(), n2yoStatus == 200);
        if (!answered) {
            QVERIFY(got.passes.isEmpty());
            return;
        }
        QVERIFY(!got.passes.isEmpty());
        // Each source keeps to its part of the window: N2YO up to its reach, this computer from
        // where it takes over; nothing lies outside the window.
        const QDateTime handover = fromN2yo ? request.serviceEnd : request.window.start;
        if (local) {
            QCOMPARE(*got.localFrom, handover);
        }
        for (const PassRecord& pass : got.passes) {
            const std::optional<QDateTime> aos = passes::aos(pass);
            QVERIFY(aos.has_value());
            QVERIFY(*aos >= request.window.start && *aos < request.window.end);
            // The fixture's sets are current: every pass has its light, N2YO's too.
            QVERIFY(passes::passLight(pass).has_value());
            if (isLocal(pass)) {
                QVERIFY(local);
                QVERIFY(*aos >= handover);
            } else {
                QVERIFY(fromN2yo);
                QVERIFY(*aos < request.serviceEnd);
            }
        }
    }

    // Element sets past their age limit give no passes here: N2YO answers instead where it can,
    // and otherwise the answer says how old the sets are.
    void setsPastTheirAgeLimit_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("n2yoStatus");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("n2yoAsked");
        QTest::newRow("this computer, a key: N2YO instead") << "local" << true << 200 << true << true;
        QTest::newRow("this computer, no key: nothing") << "local" << false << 200 << false << false;
        QTest::newRow("automatic, N2YO fails: nothing") << "auto" << true << 500 << false << true;
    }
    void setsPastTheirAgeLimit() {
        QFETCH(QString, source);
        QFETCH(bool, withKey);
        QFETCH(int, n2yoStatus);
        QFETCH(bool, answered);
        QFETCH(bool, n2yoAsked);
        QueryFixture f;
        QVERIFY(f.load());
        if (!withKey) {
            f.fake.preferences.store.setString(prefkeys::n2yoApiKey, QString());
        }
        f.fake.clock.set(f.fake.clock.nowUtc().addDays(20)); // the ISS's sets are 21 days old
        const QDateTime now = f.now();
        f.n2yo.setDefaultResponse(n2yoStatus == 200 ? FakeHttpResponse::json(answer({passJson(now, 3600)}))
                                                    : FakeHttpResponse::json("{}", n2yoStatus));
        QObject asker;
        const passes::SatelliteAnswer got =
            runTask(f.query->passesOf(QStringLiteral("ISS"),
                                      passes::PassQuery::request(GeoPoint{51.5, 7.0}, now, 12, now,
                                                                 orbit::predictionSourceFrom(source), 0),
                                      &asker));
        QCOMPARE(got.answered, answered);
        QCOMPARE(!f.n2yo.requests().isEmpty(), n2yoAsked);
        QVERIFY(!got.localFrom.has_value());
        QVERIFY(std::none_of(got.passes.cbegin(), got.passes.cend(), isLocal));
        QVERIFY(got.elementsTooOld);
        QVERIFY(got.elementAgeDays > 20 && got.elementAgeDays < 22);
    }

    // A link that accepts and never answers: with current sets, Automatic waits for N2YO no longer
    // than the request's budget in all, and after one time-out the rest of a scan is computed
    // here at once (a short budget stands in for the 10 s).
    void deadLinkCostsOneBudgetPerScan() {
        QueryFixture f;
        QVERIFY(f.load());
        FakeHttpResponse never = FakeHttpResponse::json(answer({}));
        never.delay = std::chrono::milliseconds(60'000);
        f.n2yo.setDefaultResponse(never);
        const QDateTime now = f.now();
        passes::PassRequest request = passes::PassQuery::request(GeoPoint{51.5, 7.0}, now, 12, now,
                                                                 orbit::PredictionSource::automatic, 0);
        request.n2yoWait->setBudget(std::chrono::milliseconds(400));
        QObject asker;
        const QStringList satellites{"ISS", "AO-7", "SO-50", "RS-44", "AO-91"};
        for (const QString& satellite : satellites) {
            const passes::SatelliteAnswer got = runTask(f.query->passesOf(satellite, request, &asker));
            QVERIFY2(got.answered && got.localFrom.has_value(), qPrintable(satellite));
            QVERIFY(!got.fromN2yo);
        }
        QCOMPARE(f.n2yo.requests().size(), 1);
    }

    // One alert per pass: the same satellite with overlapping AOS-LOS is the same pass, whether
    // N2YO or this computer gave it.
    void oneAlertPerPass_data() {
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<int>("aosFrom"); // seconds from the alert's AOS
        QTest::addColumn<int>("length");  // seconds; -1: LOS unknown
        QTest::addColumn<bool>("same");
        // The alert: ISS at 19:37:08 for 10m 2s (N2YO's times).
        QTest::newRow("this computer's times of it") << "ISS" << 143 << 314 << true;
        QTest::newRow("starts before, ends inside") << "ISS" << -120 << 200 << true;
        QTest::newRow("name in other case") << "iss" << 0 << 602 << true;
        QTest::newRow("LOS unknown, AOS inside") << "ISS" << 300 << -1 << true;
        QTest::newRow("the next orbit") << "ISS" << 5520 << 600 << false;
        QTest::newRow("just after its LOS") << "ISS" << 603 << 300 << false;
        QTest::newRow("another satellite") << "SO-50" << 0 << 602 << false;
    }
    void oneAlertPerPass() {
        QFETCH(QString, satellite);
        QFETCH(int, aosFrom);
        QFETCH(int, length);
        QFETCH(bool, same);
        ScheduledNotification alert;
        alert.id = QStringLiteral("42");
        alert.satelliteName = QStringLiteral("ISS");
        alert.aosTime = QDateTime(QDate(2027, 1, 4), QTime(19, 37, 8));
        alert.duration = QStringLiteral("10m 2s");
        ScheduledNotification other = alert;
        other.id = QStringLiteral("7");
        other.satelliteName = QStringLiteral("AO-7");
        const QDateTime aos = alert.aosTime.addSecs(aosFrom);
        const std::optional<QDateTime> los =
            length < 0 ? std::nullopt : std::optional<QDateTime>(aos.addSecs(length));
        const std::optional<ScheduledNotification> found =
            passes::alertOfPass({other, alert}, satellite, aos, los);
        QCOMPARE(found.has_value(), same);
        if (same) {
            QCOMPARE(found->id, alert.id);
        }
    }

    // A satellite that never sets has no pass but is in view the whole time: the answer says where
    // it stands, whichever source answered (N2YO gives an empty list for it). The fixture puts
    // QO-100's geostationary orbit (over 26 E) under the ISS's number, since every satellite of
    // the catalogue moves; from 51.5 N 7 E it stands about 30 degrees high in the south-south-east.
    void satelliteThatNeverSets_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("minPassAngle");
        QTest::addColumn<bool>("inView");
        QTest::newRow("this computer") << "local" << 0.0 << true;
        QTest::newRow("automatic, N2YO answers none") << "auto" << 0.0 << true;
        QTest::newRow("N2YO only, sets stored") << "n2yo" << 0.0 << true;
        QTest::newRow("below the minimum angle") << "local" << 40.0 << false;
    }
    void satelliteThatNeverSets() {
        QFETCH(QString, source);
        QFETCH(double, minPassAngle);
        QFETCH(bool, inView);
        QueryFixture f;
        QVERIFY(f.load(QStringLiteral("geostationary_as_iss.tle")));
        f.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({})));
        const QDateTime now = f.now();
        const passes::PassRequest request = passes::PassQuery::request(
            GeoPoint{51.5, 7.0}, now, 24, now, orbit::predictionSourceFrom(source), minPassAngle);
        QObject asker;
        const passes::SatelliteAnswer got =
            runTask(f.query->passesOf(QStringLiteral("ISS"), request, &asker));
        QVERIFY(got.answered);
        QVERIFY(got.passes.isEmpty());
        QCOMPARE(got.alwaysInView.has_value(), inView);
        if (inView) {
            QVERIFY2(got.alwaysInView->azimuthDeg > 150 && got.alwaysInView->azimuthDeg < 170,
                     qPrintable(QString::number(got.alwaysInView->azimuthDeg)));
            QVERIFY2(got.alwaysInView->elevationDeg > 25 && got.alwaysInView->elevationDeg < 35,
                     qPrintable(QString::number(got.alwaysInView->elevationDeg)));
        }
    }

    // A query whose asker went away answers "gone" instead of handing back passes.
    void askerGoneMeanwhile() {
        QueryFixture f;
        QVERIFY(f.load());
        const QDateTime now = f.now();
        FakeHttpResponse slow = FakeHttpResponse::json(answer({passJson(now, 3600)}));
        slow.delay = std::chrono::milliseconds(300);
        f.n2yo.setDefaultResponse(slow);
        auto* asker = new QObject();
        QTimer::singleShot(100, asker, [asker] { delete asker; });
        const passes::SatelliteAnswer got =
            runTask(f.query->passesOf(QStringLiteral("ISS"),
                                      passes::PassQuery::request(GeoPoint{51.5, 7.0}, now, 12, now,
                                                                 orbit::PredictionSource::automatic, 0),
                                      asker));
        QVERIFY(got.gone);
        QVERIFY(got.passes.isEmpty());
    }
};

QTEST_MAIN(TestPassQuery)
#include "tst_pass_query.moc"
