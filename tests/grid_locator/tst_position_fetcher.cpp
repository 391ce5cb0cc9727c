// The map's satellite positions against a local stand-in of N2YO and a settable clock: which satellites
// cost a request, how long one answer lasts, the hourly budget, and the orbit engine taking over
// whenever current elements are at hand.

#include "catalogue/satellite_defaults.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "geo/coordinate_utils.h"
#include "grid_locator/satellite_position_fetcher.h"
#include "n2yo/n2yo_service.h"
#include "orbit/element_store.h"
#include "orbit/satellite_model.h"
#include "platform/endpoints.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(FakeHttpResponse)
Q_DECLARE_METATYPE(GeoPoint)

namespace {
const QStringList kFiveSatellites{QStringLiteral("ISS"), QStringLiteral("AO-7"), QStringLiteral("AO-27"),
                                  QStringLiteral("RS-44"), QStringLiteral("SO-50")};
// 2024-02-29 12:00 UTC, the epoch of the ISS set of amateur_sample.tle.
const QDateTime kIssEpoch(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC);
const QDateTime kStart(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
// Footprint radius and circular speed at 408 km, worked out by hand from the formulas.
constexpr double kFootprint408 = 20.83089766020602;
constexpr double kCircular408 = 7.668070037308245;

QJsonObject sample(double latitude, double longitude, double altitude, qint64 seconds) {
    return {{QStringLiteral("satlatitude"), latitude},
            {QStringLiteral("satlongitude"), longitude},
            {QStringLiteral("sataltitude"), altitude},
            {QStringLiteral("timestamp"), double(seconds)}};
}

QByteArray answer(const QJsonArray& positions) {
    return QJsonDocument(QJsonObject{{QStringLiteral("info"), QJsonObject{{QStringLiteral("satid"), 25544}}},
                                     {QStringLiteral("positions"), positions}})
        .toJson(QJsonDocument::Compact);
}

struct Rig {
    explicit Rig(int hourlyCap = 600) {
        fake.clock.set(kStart);
        fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("KEY-1"));
        server.setDefaultResponse(FakeHttpResponse{500, "Internal Server Error", {}, {}});
        Endpoints endpoints = Endpoints::defaults();
        endpoints.n2yoApiBase = server.baseUrl();
        n2yo = std::make_unique<N2YOService>(settings, nullptr, endpoints);
        options.hourlyRequestCap = hourlyCap;
        options.timeoutMs = 1000;
        make();
    }
    void make() {
        fetcher = std::make_unique<SatellitePositionFetcher>(n2yo.get(), fake.clock, elements.get(), options);
    }
    // N2YO's real behaviour: `seconds` one-second samples from the current second on, moving north-east.
    void answerFromNow(int seconds = 300) {
        server.setHandler([this, seconds](const FakeHttpRequest&) {
            const qint64 first = fake.clock.nowUtc().toSecsSinceEpoch();
            QJsonArray positions;
            for (int i = 0; i < seconds; ++i) {
                positions.append(sample(i * 0.01, 10 + i * 0.06, 420, first + i));
            }
            return FakeHttpResponse::json(answer(positions));
        });
    }
    // An element store holding the sets of amateur_sample.tle, filled from a stand-in of CelesTrak.
    // `sets`: served instead of the file's.
    bool loadElements(const QByteArray& sets = {}) {
        QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_sample.tle"));
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        FakeHttpServer celestrak;
        celestrak.enqueue(
            {200, "OK", {{"Content-Type", "text/plain"}}, sets.isEmpty() ? file.readAll() : sets});
        Endpoints endpoints = Endpoints::defaults();
        endpoints.celestrakBase = celestrak.baseUrl();
        elements = std::make_unique<orbit::ElementStore>(fake.paths, fake.clock, endpoints, nullptr);
        const bool stored = runTask(elements->refreshFromCelestrak()).setsStored > 0;
        make();
        return stored;
    }
    SatellitePositionFetcher::Cycle cycle(const QStringList& names, bool force = false,
                                          const QString& observer = QStringLiteral("25,55.5")) {
        return runTask(fetcher->fetchCurrentPositions(names, observer, force));
    }
    int requests() const { return int(server.requests().size()); }

    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    FakeHttpServer server;
    std::unique_ptr<N2YOService> n2yo;
    SatellitePositionFetcher::Options options;
    std::unique_ptr<orbit::ElementStore> elements;
    std::unique_ptr<SatellitePositionFetcher> fetcher;
};
} // namespace

class TestPositionFetcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlySatellitesWithANoradIdAreAsked() {
        Rig rig;
        rig.answerFromNow();
        const auto cycle = rig.cycle({QStringLiteral("NOT A SATELLITE"), QStringLiteral("ISS")});
        QCOMPARE(cycle.apiCallCount, 1);
        QCOMPARE(rig.requests(), 1);
        QCOMPARE(rig.server.requests()[0].target,
                 QByteArray("/rest/v1/satellite/positions/25544/25.0/55.5/0/300/&apiKey=KEY-1"));
        QCOMPARE(cycle.positions.keys(), QStringList{QStringLiteral("ISS")});
        const TrackedPosition iss = cycle.positions.value(QStringLiteral("ISS"));
        QCOMPARE(iss.source, PositionSource::n2yo);
        QCOMPARE(iss.timestamp, kStart);
        QCOMPARE(iss.position, (GeoPoint{0, 10}));
    }

    // A refused key stops every request until the key changes (read again after 5 minutes) or the
    // cache is cleared.
    void refusalStopsRequests_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("changeKey");
        QTest::newRow("401, key changed") << 401 << true;
        QTest::newRow("403, key changed") << 403 << true;
        QTest::newRow("403, cache cleared") << 403 << false;
    }
    void refusalStopsRequests() {
        QFETCH(int, status);
        QFETCH(bool, changeKey);
        Rig rig;
        rig.server.enqueue({status, "Refused", {}, {}});
        auto cycle = rig.cycle({QStringLiteral("ISS"), QStringLiteral("AO-7")});
        QCOMPARE(cycle.apiCallCount, 2);
        QVERIFY(cycle.positions.isEmpty());
        QVERIFY(!rig.fetcher->apiEnabled());

        rig.answerFromNow();
        rig.fake.clock.advanceSecs(10);
        cycle = rig.cycle({QStringLiteral("ISS")});
        QCOMPARE(cycle.apiCallCount, 0);
        QCOMPARE(rig.requests(), 2);
        if (changeKey) {
            rig.fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("KEY-2"));
            rig.fake.clock.advanceSecs(4 * 60);
            QCOMPARE(rig.cycle({QStringLiteral("ISS")}).apiCallCount, 0);
            rig.fake.clock.advanceSecs(60);
        } else {
            rig.fetcher->clearApiKeyCache();
        }
        cycle = rig.cycle({QStringLiteral("ISS")});
        QCOMPARE(cycle.apiCallCount, 1);
        QVERIFY(rig.fetcher->apiEnabled());
        QVERIFY(cycle.positions.contains(QStringLiteral("ISS")));
        QVERIFY(rig.server.requests().last().target.endsWith(changeKey ? "apiKey=KEY-2" : "apiKey=KEY-1"));
    }

    // What one answer's samples become, read `atSecond` seconds after the first sample.
    void answerSamples_data() {
        QTest::addColumn<QJsonArray>("positions");
        QTest::addColumn<int>("atSecond");
        QTest::addColumn<GeoPoint>("place");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<double>("velocity");
        const qint64 t = kStart.toSecsSinceEpoch();
        QTest::newRow("altitude over 2000 km shown as 408")
            << QJsonArray{sample(10, 20, 2500, t)} << 0 << GeoPoint{10, 20} << 408.0 << kCircular408;
        QTest::newRow("marker held across the antimeridian")
            << QJsonArray{sample(0, 179.9, 408, t), sample(0, -179.9, 408, t + 1),
                          sample(0, -179.8, 408, t + 2)}
            << 2 << GeoPoint{0, 179.9} << 408.0 << 11.119492664455874;
        QTest::newRow("ground speed from consecutive samples")
            << QJsonArray{sample(0, 0, 408, t), sample(0, 0.06, 408, t + 1)} << 1 << GeoPoint{0, 0.06}
            << 408.0 << 6.671695598673524;
        QTest::newRow("impossible speed left at the circular one")
            << QJsonArray{sample(0, 0, 408, t), sample(0, 1, 408, t + 1)} << 1 << GeoPoint{0, 1} << 408.0
            << kCircular408;
        QJsonObject noTime = sample(1, 2, 408, t);
        noTime.remove(QStringLiteral("timestamp"));
        QJsonObject textLongitude = sample(1, 2, 408, t);
        textLongitude.insert(QStringLiteral("satlongitude"), QStringLiteral("2"));
        QTest::newRow("unreadable elements skipped")
            << QJsonArray{sample(95, 2, 408, t),  noTime, textLongitude,
                          sample(1, 181, 408, t), 7,      sample(5, 50, 408, t + 1)}
            << 0 << GeoPoint{5, 50} << 408.0 << kCircular408;
    }
    void answerSamples() {
        QFETCH(QJsonArray, positions);
        QFETCH(int, atSecond);
        QFETCH(GeoPoint, place);
        QFETCH(double, altitude);
        QFETCH(double, velocity);
        Rig rig;
        rig.server.enqueue(FakeHttpResponse::json(answer(positions)));
        rig.fake.clock.advanceSecs(atSecond);
        const auto cycle = rig.cycle({QStringLiteral("ISS")});
        QVERIFY(cycle.positions.contains(QStringLiteral("ISS")));
        const TrackedPosition got = cycle.positions.value(QStringLiteral("ISS"));
        QCOMPARE(got.position, place);
        QCOMPARE(got.altitudeKm, altitude);
        QVERIFY2(qAbs(got.velocityKmS - velocity) < 1e-6, qPrintable(QString::number(got.velocityKmS)));
        QVERIFY(qAbs(got.footprintRadiusDeg - kFootprint408) < 1e-9);
    }

    // Any other failure gives nothing for this cycle, still counts, and the next cycle asks again.
    void failuresGiveNothing_data() {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::newRow("429") << FakeHttpResponse{429, "Too Many Requests", {}, {}};
        QTest::newRow("500") << FakeHttpResponse{500, "Internal Server Error", {}, {}};
        QTest::newRow("not JSON") << FakeHttpResponse{200, "OK", {}, "<html>portal</html>"};
        QTest::newRow("no positions") << FakeHttpResponse::json(R"({"info":{"satid":25544}})");
        QTest::newRow("empty list") << FakeHttpResponse::json(answer({}));
        FakeHttpResponse cut = FakeHttpResponse::json(answer({sample(0, 0, 408, kStart.toSecsSinceEpoch())}));
        cut.dropMidBody = true;
        QTest::newRow("cut off") << cut;
        FakeHttpResponse slow =
            FakeHttpResponse::json(answer({sample(0, 0, 408, kStart.toSecsSinceEpoch())}));
        slow.delay = std::chrono::milliseconds(1500);
        QTest::newRow("past the time limit") << slow;
    }
    void failuresGiveNothing() {
        QFETCH(FakeHttpResponse, response);
        Rig rig;
        rig.server.enqueue(response);
        const auto cycle = rig.cycle({QStringLiteral("ISS")});
        QCOMPARE(cycle.apiCallCount, 1);
        QVERIFY(cycle.positions.isEmpty());
        QVERIFY(rig.fetcher->apiEnabled());
        rig.answerFromNow();
        // Not asked again at every cycle: only after a wait.
        rig.fake.clock.advanceSecs(rig.options.retryAfterFailureSecs - 1);
        QCOMPARE(rig.cycle({QStringLiteral("ISS")}).apiCallCount, 0);
        rig.fake.clock.advanceSecs(1);
        QVERIFY(rig.cycle({QStringLiteral("ISS")}).positions.contains(QStringLiteral("ISS")));
        QCOMPARE(rig.requests(), 2);
    }

    // A geostationary satellite from the engine keeps its real altitude, and with it its footprint
    // of about 81 degrees (about 9,000 km across), not the 408 km stand-in for N2YO's odd figures.
    void geostationaryFootprintIsReal() {
        // QO-100's orbit under AO-7's number (the catalogue has no geostationary satellite).
        const auto withChecksum = [](QByteArray line) {
            int sum = 0;
            for (int i = 0; i < 68; ++i) {
                sum += line[i] == '-' ? 1 : (line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : 0);
            }
            line[68] = char('0' + sum % 10);
            return line;
        };
        const QByteArray sets =
            "AO-07\n" +
            withChecksum("1 07530U 18090A   24060.50000000  .00000150  00000+0  00000+0 0  9990") + "\n" +
            withChecksum("2 07530   0.0160  90.0000 0001800 270.0000   4.7486  1.00270000201500") + "\n";
        Rig rig;
        rig.fake.clock.set(kIssEpoch.addDays(1));
        QVERIFY(rig.loadElements(sets));
        const auto cycle = rig.cycle({QStringLiteral("AO-7")});
        QCOMPARE(cycle.apiCallCount, 0);
        QVERIFY(cycle.positions.contains(QStringLiteral("AO-7")));
        const TrackedPosition geo = cycle.positions.value(QStringLiteral("AO-7"));
        QCOMPARE(geo.source, PositionSource::orbitEngine);
        QVERIFY2(geo.altitudeKm > 35700 && geo.altitudeKm < 35900,
                 qPrintable(QString::number(geo.altitudeKm)));
        QVERIFY(geo.footprintRadiusDeg > 81 && geo.footprintRadiusDeg < 81.5);
        QVERIFY(std::abs(geo.position.latitude) < 1);
    }

    // A fresh install: the element sets are fetched first, and while they are on their way N2YO is
    // asked for nothing; then every satellite they hold is computed here.
    void elementSetsBeforeN2yo() {
        Rig rig;
        rig.answerFromNow();
        QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_sample.tle"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        FakeHttpServer celestrak;
        FakeHttpResponse sets{200, "OK", {{"Content-Type", "text/plain"}}, file.readAll()};
        sets.delay = std::chrono::milliseconds(300);
        celestrak.enqueue(sets);
        Endpoints endpoints = Endpoints::defaults();
        endpoints.celestrakBase = celestrak.baseUrl();
        rig.fake.clock.set(kIssEpoch.addDays(1));
        rig.elements =
            std::make_unique<orbit::ElementStore>(rig.fake.paths, rig.fake.clock, endpoints, nullptr);
        rig.make();

        QCoro::Task<void> refresh = rig.fetcher->refreshElements();
        QVERIFY(rig.fetcher->refreshingElements());
        const auto waiting = rig.cycle(kFiveSatellites, true);
        QCOMPARE(waiting.apiCallCount, 0);
        QVERIFY(waiting.positions.isEmpty());
        runTask(std::move(refresh));
        QVERIFY(!rig.fetcher->refreshingElements());
        QCOMPARE(celestrak.requests().size(), 1);
        const auto computed = rig.cycle(kFiveSatellites, true);
        QCOMPARE(computed.positions.size(), 5);
        // Only AO-27, which the file does not hold, is asked of N2YO.
        QCOMPARE(rig.requests(), 1);
        QVERIFY(rig.server.requests()[0].target.startsWith("/rest/v1/satellite/positions/22825/"));
        // Stored sets younger than a day are not fetched again at start.
        runTask(rig.fetcher->refreshElementsIfOld());
        QCOMPARE(celestrak.requests().size(), 1);
    }

    // Dozens of satellites without elements: the hour's budget is spread over its minutes, and a
    // satellite has one request on its way at most.
    void requestsAreSpreadOut() {
        Rig rig;
        const QStringList all = SatelliteData::selectableSatellites();
        QVERIFY(all.size() > 30);
        int asked = 0;
        for (int second = 0; second < 60; second += 5) {
            rig.fake.clock.set(kStart.addSecs(second));
            asked += rig.cycle(all, true).apiCallCount;
        }
        QCOMPARE(asked, rig.options.minuteRequestCap);
        QCOMPARE(rig.requests(), rig.options.minuteRequestCap);
        rig.fake.clock.set(kStart.addSecs(61));
        QCOMPARE(rig.cycle(all, true).apiCallCount, rig.options.minuteRequestCap);

        // Two cycles at once (a slow answer): the satellite is asked once.
        Rig slow;
        slow.answerFromNow();
        FakeHttpResponse late =
            FakeHttpResponse::json(answer({sample(0, 0, 408, kStart.toSecsSinceEpoch())}));
        late.delay = std::chrono::milliseconds(300);
        slow.server.enqueue(late);
        auto first = slow.fetcher->fetchCurrentPositions({QStringLiteral("ISS")}, QString(), true);
        auto second = slow.fetcher->fetchCurrentPositions({QStringLiteral("ISS")}, QString(), true);
        QCOMPARE(runTask(std::move(second)).apiCallCount, 0);
        QCOMPARE(runTask(std::move(first)).apiCallCount, 1);
        QCOMPARE(slow.requests(), 1);
    }

    // One answer of 300 seconds carries the marker for about 5 minutes; forcing asks at once.
    void oneAnswerServesFiveMinutes() {
        Rig rig;
        rig.answerFromNow();
        QCOMPARE(rig.cycle({QStringLiteral("ISS")}).apiCallCount, 1);
        for (int second = 15; second <= 300; second += 15) {
            rig.fake.clock.set(kStart.addSecs(second));
            const auto cycle = rig.cycle({QStringLiteral("ISS")});
            QCOMPARE(cycle.apiCallCount, 0);
            const TrackedPosition iss = cycle.positions.value(QStringLiteral("ISS"));
            QCOMPARE(iss.timestamp, kStart.addSecs(qMin(second, 299)));
            QCOMPARE(iss.position.latitude, qMin(second, 299) * 0.01);
        }
        QCOMPARE(rig.requests(), 1);
        rig.fake.clock.set(kStart.addSecs(304));
        QCOMPARE(rig.cycle({QStringLiteral("ISS")}).apiCallCount, 1);
        rig.fake.clock.advanceSecs(1);
        QCOMPARE(rig.cycle({QStringLiteral("ISS")}, true).apiCallCount, 1);
        QCOMPARE(rig.requests(), 3);
    }

    void namesNoLongerAskedForgetTheirBuffer() {
        Rig rig;
        rig.answerFromNow();
        rig.cycle({QStringLiteral("ISS")});
        rig.cycle({QStringLiteral("AO-7")});
        rig.fake.clock.advanceSecs(10);
        QCOMPARE(rig.cycle({QStringLiteral("ISS")}).apiCallCount, 1);
        QCOMPARE(rig.requests(), 3);
    }

    // Over the hour's budget a satellite is skipped, not queued; an hour later requests resume.
    void hourlyCapHolds() {
        Rig rig(3);
        rig.answerFromNow();
        auto cycle = rig.cycle(kFiveSatellites);
        QCOMPARE(cycle.apiCallCount, 3);
        QCOMPARE(cycle.positions.size(), 3);
        for (int minute = 5; minute < 60; minute += 5) {
            rig.fake.clock.set(kStart.addSecs(minute * 60 + 10));
            cycle = rig.cycle(kFiveSatellites);
            QCOMPARE(cycle.apiCallCount, 0);
            QVERIFY(cycle.positions.isEmpty());
        }
        QCOMPARE(rig.requests(), 3);
        QCOMPARE(rig.fetcher->requestsInLastHour(), 3);
        rig.fake.clock.set(kStart.addSecs(3600 + 1));
        QCOMPARE(rig.fetcher->requestsInLastHour(), 0);
        QCOMPARE(rig.cycle(kFiveSatellites).apiCallCount, 3);
        QCOMPARE(rig.requests(), 6);
    }

    // Elements at most 14 days old are computed here without a request; older ones go to N2YO.
    void currentElementsNeedNoRequest_data() {
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("engine");
        QTest::newRow("1 day") << 24 << true;
        QTest::newRow("just under 14 days") << 14 * 24 - 1 << true;
        QTest::newRow("just over 14 days") << 14 * 24 + 1 << false;
        QTest::newRow("20 days") << 20 * 24 << false;
    }
    void currentElementsNeedNoRequest() {
        QFETCH(int, ageHours);
        QFETCH(bool, engine);
        Rig rig;
        const QDateTime now = kIssEpoch.addSecs(ageHours * 3600).addMSecs(250);
        rig.fake.clock.set(now);
        QVERIFY(rig.loadElements());
        rig.answerFromNow();
        const auto cycle = rig.cycle({QStringLiteral("ISS")});
        QVERIFY(cycle.positions.contains(QStringLiteral("ISS")));
        const TrackedPosition iss = cycle.positions.value(QStringLiteral("ISS"));
        if (!engine) {
            QCOMPARE(iss.source, PositionSource::n2yo);
            QCOMPARE(cycle.apiCallCount, 1);
            return;
        }
        QCOMPARE(rig.requests(), 0);
        QCOMPARE(cycle.apiCallCount, 0);
        QCOMPARE(rig.fetcher->requestsInLastHour(), 0);
        QCOMPARE(iss.source, PositionSource::orbitEngine);
        QCOMPARE(iss.timestamp, now);
        const orbit::SatelliteModel model(rig.elements->elementsFor(25544)->set);
        const orbit::SatellitePosition expected = model.positionAt(now.toMSecsSinceEpoch() / 1000.0);
        QCOMPARE(iss.position.latitude, expected.subPoint.latitudeDeg);
        QCOMPARE(iss.position.longitude, expected.subPoint.longitudeDeg);
        QCOMPARE(iss.altitudeKm, expected.subPoint.altitudeKm);
        // Ground speed as N2YO's one-second samples show it (over the turning Earth), not orbital speed.
        const auto second = model.positionAt(now.toMSecsSinceEpoch() / 1000.0 + 1).subPoint;
        const double groundSpeed = CoordinateUtils::calculateDistanceWithDateLine(
            iss.position, GeoPoint{second.latitudeDeg, second.longitudeDeg});
        QVERIFY2(qAbs(iss.velocityKmS - groundSpeed) < 0.05,
                 qPrintable(QStringLiteral("%1 against %2").arg(iss.velocityKmS).arg(groundSpeed)));
        QVERIFY(iss.footprintRadiusDeg > 19 && iss.footprintRadiusDeg < 22);
    }

    void groundTracks() {
        Rig rig;
        rig.fake.clock.set(kIssEpoch.addDays(1));
        QVERIFY(rig.loadElements());
        rig.answerFromNow();
        const QDateTime now = rig.fake.clock.nowUtc();

        // From the engine: 90 minutes every 10 seconds, without a request.
        const auto engine = runTask(rig.fetcher->fetchGroundTrack(QStringLiteral("ISS"), 0, 0));
        QVERIFY(engine.has_value());
        QCOMPARE(engine->size(), 540);
        const orbit::SatelliteModel model(rig.elements->elementsFor(25544)->set);
        for (const int i : {0, 1, 539}) {
            const auto expected = model.positionAt(now.toSecsSinceEpoch() + i * 10.0).subPoint;
            QCOMPARE(engine->at(i), (GeoPoint{expected.latitudeDeg, expected.longitudeDeg}));
        }
        QCOMPARE(rig.requests(), 0);

        // Once its elements are old: N2YO's buffer from now on, or nothing without one.
        const QString other = QStringLiteral("RS-44");
        rig.fake.clock.set(kIssEpoch.addDays(30));
        QVERIFY(!runTask(rig.fetcher->fetchGroundTrack(other, 0, 0)).has_value());
        QVERIFY(!runTask(rig.fetcher->fetchGroundTrack(QStringLiteral("NOT A SATELLITE"), 0, 0)).has_value());
        rig.cycle({other});
        QCOMPARE(rig.requests(), 1);
        rig.fake.clock.advanceSecs(100);
        const auto buffered = runTask(rig.fetcher->fetchGroundTrack(other, 0, 0));
        QVERIFY(buffered.has_value());
        QCOMPARE(buffered->size(), 200);
        QCOMPARE(buffered->first().latitude, 100 * 0.01);
        QCOMPARE(buffered->last().latitude, 299 * 0.01);
        QCOMPARE(rig.requests(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPositionFetcher)
#include "tst_position_fetcher.moc"
