// Element sources against a local stand-in of CelesTrak and N2YO, and the cache on disk.

#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "n2yo/api_hit_counter.h"
#include "n2yo/n2yo_service.h"
#include "orbit/element_store.h"
#include "orbit_test_classes.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orbit;

Q_DECLARE_METATYPE(orbit::ElementFetch)

namespace {
const QByteArray kIss1 = "1 25544U 98067A   24060.50000000  .00018640  00000+0  33203-3 0  9999";
const QByteArray kIss2 = "2 25544  51.6405 141.3232 0005766 311.8451 184.4476 15.49876716441564";
const QByteArray kAo7_1 = "1 07530U 74089B   24060.50000000 -.00000032  00000+0  48000-4 0  9991";
const QByteArray kAo7_2 = "2 07530 101.9880  49.6400 0012170 110.3340 318.0020 12.53659351250102";

QByteArray celestrakBody() {
    return "ISS (ZARYA)             \r\n" + kIss1 + "\r\n" + kIss2 + "\r\nAO-07                   \r\n" +
           kAo7_1 + "\r\n" + kAo7_2 + "\r\n";
}

QByteArray n2yoBody(int satid, const QByteArray& line1, const QByteArray& line2) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("info"),
                            QJsonObject{{QStringLiteral("satid"), satid},
                                        {QStringLiteral("satname"), QStringLiteral("SPACE STATION")},
                                        {QStringLiteral("transactionscount"), 1}}},
                           {QStringLiteral("tle"), QString::fromLatin1(line1 + "\r\n" + line2)}})
        .toJson(QJsonDocument::Compact);
}

struct Rig {
    Rig() {
        fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("KEY-1"));
        fake.clock.set(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
        endpoints.n2yoApiBase = server.baseUrl();
        endpoints.celestrakBase = server.baseUrl();
        reopen();
    }
    // A new store over the same folder, as after a restart.
    void reopen() {
        n2yoService = std::make_unique<N2YOService>(settings, &counter, endpoints);
        store = std::make_unique<ElementStore>(fake.paths, fake.clock, endpoints, n2yoService.get());
        store->setTimeout(std::chrono::milliseconds(3000));
    }
    ElementRefresh celestrak() { return runTask(store->refreshFromCelestrak()); }
    ElementRefresh n2yo(int id) { return runTask(store->refreshFromN2yo(id)); }

    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    ApiHitCounter counter{settings, fake.clock};
    FakeHttpServer server;
    Endpoints endpoints = Endpoints::defaults();
    std::unique_ptr<N2YOService> n2yoService;
    std::unique_ptr<ElementStore> store;
};
} // namespace

class TestElementStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void celestrakGroupInOneRequest() {
        Rig rig;
        rig.server.enqueue({200, "OK", {{"Content-Type", "text/plain"}}, celestrakBody()});
        const ElementRefresh done = rig.celestrak();
        QCOMPARE(done.outcome, ElementFetch::fetched);
        QCOMPARE(done.setsStored, 2);
        QCOMPARE(rig.server.requests().size(), 1);
        QCOMPARE(rig.server.requests()[0].target,
                 QByteArray("/NORAD/elements/gp.php?GROUP=amateur&FORMAT=tle"));
        const auto iss = rig.store->elementsFor(25544);
        QVERIFY(iss.has_value());
        QCOMPARE(iss->set.name, QStringLiteral("ISS (ZARYA)"));
        QCOMPARE(iss->source, ElementSource::celestrak);
        QCOMPARE(iss->fetchedUtc, rig.fake.clock.nowUtc());
        // Epoch 2024-02-29 12:00, asked at 2024-03-01 12:00.
        QCOMPARE(iss->ageDays(rig.fake.clock.nowUtc()), 1.0);
        QVERIFY(rig.store->elementsFor(7530).has_value());
    }

    void n2yoOneSatelliteWithTheKeyCounted() {
        Rig rig;
        rig.server.enqueue(FakeHttpResponse::json(n2yoBody(25544, kIss1, kIss2)));
        const int before = runTask(rig.counter.getCurrentCount());
        const ElementRefresh done = rig.n2yo(25544);
        QCOMPARE(done.outcome, ElementFetch::fetched);
        QCOMPARE(rig.server.requests()[0].target, QByteArray("/rest/v1/satellite/tle/25544&apiKey=KEY-1"));
        QCOMPARE(runTask(rig.counter.getCurrentCount()), before + 1);
        const auto iss = rig.store->elementsFor(25544);
        QVERIFY(iss.has_value());
        QCOMPARE(iss->source, ElementSource::n2yo);
        QCOMPARE(iss->set.name, QStringLiteral("SPACE STATION"));
    }

    void noKeyNoRequest() {
        Rig rig;
        rig.fake.preferences.store.remove(prefkeys::n2yoApiKey);
        QCOMPARE(rig.n2yo(25544).outcome, ElementFetch::noKey);
        QVERIFY(rig.server.requests().isEmpty());
    }

    // Within its limit a source is not asked again, also after a restart; past it, it is.
    void rateLimits_data() {
        QTest::addColumn<bool>("n2yo");
        QTest::addColumn<int>("limitSecs");
        QTest::newRow("CelesTrak, 2 hours") << false << int(ElementStore::kCelestrakIntervalSecs);
        QTest::newRow("N2YO, a day per satellite") << true << int(ElementStore::kN2yoIntervalSecs);
    }
    void rateLimits() {
        QFETCH(bool, n2yo);
        QFETCH(int, limitSecs);
        Rig rig;
        rig.server.setDefaultResponse(n2yo ? FakeHttpResponse::json(n2yoBody(25544, kIss1, kIss2))
                                           : FakeHttpResponse{200, "OK", {}, celestrakBody()});
        const auto refresh = [&] { return n2yo ? rig.n2yo(25544) : rig.celestrak(); };
        QCOMPARE(refresh().outcome, ElementFetch::fetched);
        rig.fake.clock.advanceSecs(limitSecs - 60);
        QCOMPARE(refresh().outcome, ElementFetch::notDue);
        rig.reopen();
        QCOMPARE(refresh().outcome, ElementFetch::notDue);
        QCOMPARE(rig.server.requests().size(), 1);
        if (n2yo) {
            // The limit is per satellite: another one may be asked.
            rig.server.enqueue(FakeHttpResponse::json(n2yoBody(7530, kAo7_1, kAo7_2)));
            QCOMPARE(rig.n2yo(7530).outcome, ElementFetch::fetched);
            QCOMPARE(rig.server.requests().size(), 2);
        }
        rig.fake.clock.advanceSecs(120);
        QCOMPARE(refresh().outcome, ElementFetch::fetched);
    }

    void badAnswersAreRefused_data() {
        QTest::addColumn<bool>("n2yo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ElementFetch>("outcome");
        QByteArray badSum = kIss2;
        badSum[20] = '7';
        QTest::newRow("N2YO checksum")
            << true << 200 << n2yoBody(25544, kIss1, badSum) << ElementFetch::invalidSet;
        QTest::newRow("N2YO truncated line")
            << true << 200 << n2yoBody(25544, kIss1, kIss2.left(60)) << ElementFetch::invalidSet;
        QTest::newRow("N2YO another satellite in info")
            << true << 200 << n2yoBody(7530, kAo7_1, kAo7_2) << ElementFetch::wrongSatellite;
        QTest::newRow("N2YO another satellite in the set")
            << true << 200 << n2yoBody(25544, kAo7_1, kAo7_2) << ElementFetch::wrongSatellite;
        QTest::newRow("N2YO unknown satellite, empty set")
            << true << 200 << QByteArray(R"({"info":{"satid":25544},"tle":""})") << ElementFetch::malformed;
        QTest::newRow("N2YO portal page")
            << true << 200 << QByteArray("<!DOCTYPE html><html><body>Log in</body></html>")
            << ElementFetch::html;
        QTest::newRow("N2YO 401") << true << 401 << QByteArray("{}") << ElementFetch::httpStatus;
        QTest::newRow("CelesTrak error page")
            << false << 200 << QByteArray("\n<html><head><title>Error</title>") << ElementFetch::html;
        QTest::newRow("CelesTrak no sets")
            << false << 200 << QByteArray("No GP data found\r\n") << ElementFetch::malformed;
        QTest::newRow("CelesTrak every set broken")
            << false << 200 << QByteArray("ISS\r\n" + kIss1 + "\r\n" + badSum + "\r\n")
            << ElementFetch::invalidSet;
        QTest::newRow("CelesTrak too large")
            << false << 200 << QByteArray(ElementStore::kMaxCelestrakBytes + 10, 'x')
            << ElementFetch::tooLarge;
        QTest::newRow("N2YO too large")
            << true << 200 << QByteArray(N2YOService::kMaxElementSetBytes + 10, ' ')
            << ElementFetch::tooLarge;
    }
    void badAnswersAreRefused() {
        QFETCH(bool, n2yo);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ElementFetch, outcome);
        Rig rig;
        rig.server.enqueue({status, "X", {}, body});
        const ElementRefresh done = n2yo ? rig.n2yo(25544) : rig.celestrak();
        QCOMPARE(done.outcome, outcome);
        QVERIFY(!done.detail.isEmpty());
        QVERIFY(!done.detail.contains(QStringLiteral("KEY-1")));
        QVERIFY(!rig.store->elementsFor(25544).has_value());
    }

    // One broken set in the group costs only that set.
    void brokenSetInTheGroupAlone() {
        Rig rig;
        rig.server.enqueue(
            {200,
             "OK",
             {},
             "ISS\r\n" + kIss1 + "\r\n" + kIss2.left(50) + "\r\nAO-07\r\n" + kAo7_1 + "\r\n" + kAo7_2});
        const ElementRefresh done = rig.celestrak();
        QCOMPARE(done.outcome, ElementFetch::fetched);
        QCOMPARE(done.setsStored, 1);
        QVERIFY(done.detail.contains(QStringLiteral("shorter")) ||
                done.detail.contains(QStringLiteral("69")));
        QVERIFY(!rig.store->elementsFor(25544).has_value());
        QVERIFY(rig.store->elementsFor(7530).has_value());
    }

    // An older set never replaces a newer one, whichever source it comes from.
    void newerEpochWins() {
        Rig rig;
        QByteArray newer1 = kIss1;
        newer1.replace(18, 14, "24061.50000000");
        newer1[68] = char('0' + elementChecksum(QString::fromLatin1(newer1)));
        rig.server.enqueue(FakeHttpResponse::json(n2yoBody(25544, newer1, kIss2)));
        QCOMPARE(rig.n2yo(25544).outcome, ElementFetch::fetched);
        rig.server.enqueue({200, "OK", {}, celestrakBody()});
        QCOMPARE(rig.celestrak().setsStored, 1); // AO-7 only
        QCOMPARE(rig.store->elementsFor(25544)->set.epochDay, 61.5);
    }

    // A set dated in the future (epoch year 56 is read as 2056) is refused, and one already in the
    // cache (stored while the clock was wrong) neither counts as the newest nor keeps out correct
    // sets.
    void setDatedInTheFutureIsRefused() {
        const auto withEpoch = [](const char* epoch) {
            QByteArray line1 = kIss1;
            line1.replace(18, 14, epoch);
            line1[68] = char('0' + elementChecksum(QString::fromLatin1(line1)));
            return line1;
        };
        const QByteArray future1 = withEpoch("56060.50000000");
        const QDateTime now(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
        {
            Rig rig;
            rig.server.enqueue(FakeHttpResponse::json(n2yoBody(25544, future1, kIss2)));
            rig.n2yo(25544);
            QVERIFY(!rig.store->elementsFor(25544).has_value());
        }
        {
            // Half a day ahead is a clock a little behind, not a wrong set.
            Rig rig;
            rig.server.enqueue(FakeHttpResponse::json(n2yoBody(25544, withEpoch("24062.00000000"), kIss2)));
            QCOMPARE(rig.n2yo(25544).setsStored, 1);
            QCOMPARE(rig.store->elementsFor(25544)->set.epochDay, 62.0);
        }
        // The poisoned cache: the set was stored while the clock read 2056.
        Rig rig;
        rig.fake.clock.set(QDateTime(QDate(2056, 3, 1), QTime(12, 0), Qt::UTC));
        rig.server.enqueue(FakeHttpResponse::json(n2yoBody(25544, future1, kIss2)));
        QCOMPARE(rig.n2yo(25544).setsStored, 1);
        rig.fake.clock.set(now);
        rig.reopen();
        QVERIFY(!rig.store->elementsFor(25544).has_value());
        rig.server.enqueue({200, "OK", {}, celestrakBody()});
        QCOMPARE(rig.celestrak().setsStored, 2);
        QCOMPARE(rig.store->elementsFor(25544)->set.epochDay, 60.5);
    }

    void cacheSurvivesRestart() {
        Rig rig;
        // A three-line title "0 <name>" whose name itself starts with "0 ".
        rig.server.enqueue({200, "OK", {}, celestrakBody().replace("AO-07   ", "0 0 AO-07")});
        QCOMPARE(rig.celestrak().outcome, ElementFetch::fetched);
        QCOMPARE(rig.store->elementsFor(7530)->set.name, QStringLiteral("0 AO-07"));
        rig.reopen();
        const auto iss = rig.store->elementsFor(25544);
        QVERIFY(iss.has_value());
        QCOMPARE(iss->set.line2, QString::fromLatin1(kIss2));
        QCOMPARE(iss->fetchedUtc, rig.fake.clock.nowUtc());
        QCOMPARE(rig.store->allElements().size(), 2);
        // Read back from the cache, the name is as it was read from its title line.
        QCOMPARE(rig.store->elementsFor(7530)->set.name, QStringLiteral("0 AO-07"));
        QVERIFY(!QFile::exists(rig.store->cachePath() + QStringLiteral(".tmp")));
    }

    // A cache with one damaged entry is refused whole: no sets, no remembered limits, no crash.
    void damagedCacheRefusedWhole_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("one digit of a set") << QByteArray("15.49876716") << QByteArray("15.49876717");
        QTest::newRow("cut short") << QByteArray() << QByteArray();
        QTest::newRow("unknown source") << QByteArray("\"n2yo\"") << QByteArray("\"space\"");
        QTest::newRow("not JSON") << QByteArray("{") << QByteArray("[[");
    }
    void damagedCacheRefusedWhole() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        Rig rig;
        rig.server.enqueue({200, "OK", {}, celestrakBody()});
        rig.server.enqueue(FakeHttpResponse::json(n2yoBody(25544, kIss1, kIss2)));
        QCOMPARE(rig.celestrak().outcome, ElementFetch::fetched);
        rig.fake.clock.advanceSecs(60);
        QCOMPARE(rig.n2yo(25544).outcome, ElementFetch::fetched);
        QFile file(rig.store->cachePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        if (from.isEmpty()) {
            text.chop(text.size() / 3);
        } else {
            QVERIFY(text.contains(from));
            text.replace(text.indexOf(from), from.size(), to);
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        rig.reopen();
        QVERIFY(rig.store->allElements().isEmpty());
        // Refused whole means the limits are forgotten too, so the sets can be fetched again.
        rig.server.enqueue({200, "OK", {}, celestrakBody()});
        QCOMPARE(rig.celestrak().outcome, ElementFetch::fetched);
    }

    // CelesTrak's address is a build setting that the environment can override, like the others.
    void celestrakAddressFromTheEnvironment() {
        QVERIFY(!Endpoints::defaults().celestrakBase.isEmpty());
        qputenv("KESTROVA_CELESTRAK_BASE", "http://127.0.0.1:9");
        const Endpoints endpoints = Endpoints::fromEnvironment();
        qunsetenv("KESTROVA_CELESTRAK_BASE");
        QCOMPARE(endpoints.celestrakBase, QStringLiteral("http://127.0.0.1:9"));
    }

    // The combined refresh asks N2YO only for satellites CelesTrak does not carry.
    void refreshUsesN2yoOnlyForTheRest() {
        Rig rig;
        rig.server.setHandler([](const FakeHttpRequest& request) {
            if (request.path().startsWith("/NORAD/")) {
                return FakeHttpResponse{200, "OK", {}, celestrakBody()};
            }
            return FakeHttpResponse::json(R"({"info":{"satid":43700},"tle":""})");
        });
        const QList<ElementRefresh> results = runTask(rig.store->refresh({25544, 7530, 43700}));
        QCOMPARE(results.size(), 2);
        QCOMPARE(rig.server.requests().size(), 2);
        QVERIFY(rig.server.requests()[1].target.startsWith("/rest/v1/satellite/tle/43700&"));
    }
};

std::unique_ptr<QObject> makeElementStoreTest() {
    return std::make_unique<TestElementStore>();
}

#include "tst_element_store.moc"
