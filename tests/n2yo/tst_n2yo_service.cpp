// The N2YO client against a local stand-in of the service.

#include "core/error_sanitizer.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "n2yo/api_hit_counter.h"
#include "n2yo/n2yo_service.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {
QByteArray sharedFixture(const QString& name) {
    QFile file(QStringLiteral(KESTROVA_SHARED_FIXTURES "/n2yo/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Rig {
    Rig() {
        fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("ABC-123"));
        Endpoints endpoints = Endpoints::defaults();
        endpoints.n2yoApiBase = server.baseUrl();
        service = std::make_unique<N2YOService>(settings, &counter, endpoints);
    }
    QList<PassRecord> fetch(const QString& satellite = QStringLiteral("ISS")) {
        return fetchAll(satellite).passes;
    }
    RadioPasses fetchAll(const QString& satellite = QStringLiteral("ISS")) {
        return runTask(service->fetchRadioPasses(3, 25, 55.5, 10, satellite));
    }
    // The text the user would see for the failure of a fetch, or "" when it succeeded.
    QString failure(const QString& satellite = QStringLiteral("ISS")) {
        try {
            fetch(satellite);
        } catch (const N2YOError& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    ApiHitCounter counter{settings, fake.clock};
    FakeHttpServer server;
    std::unique_ptr<N2YOService> service;
};
} // namespace

class TestN2YOService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestPathOfTheRs44Example() {
        Rig rig;
        rig.server.enqueue(FakeHttpResponse::json(R"({"info":{"satid":44909},"passes":[]})"));
        QVERIFY(rig.fetch(QStringLiteral("RS-44")).isEmpty());
        QCOMPARE(rig.server.requests().size(), 1);
        QCOMPARE(rig.server.requests().first().method, QByteArray("GET"));
        QCOMPARE(rig.server.requests().first().target,
                 QByteArray("/rest/v1/satellite/radiopasses/44909/25.0/55.5/0/3/10/&apiKey=ABC-123"));
        // Like the program's other requests, it says who asks.
        const QByteArray agent = rig.server.requests().first().header("User-Agent");
        QVERIFY2(agent.startsWith("Kestrova/"), agent.constData());
        // The station's height goes in as the observer's altitude, in whole metres.
        rig.server.enqueue(FakeHttpResponse::json(R"({"info":{"satid":44909},"passes":[]})"));
        runTask(rig.service->fetchRadioPasses(3, 25, 55.5, 10, QStringLiteral("RS-44"), 4200.4));
        QCOMPARE(rig.server.requests().last().target,
                 QByteArray("/rest/v1/satellite/radiopasses/44909/25.0/55.5/4200/3/10/&apiKey=ABC-123"));
    }

    // Every service reads the key in the same place, escapes it, says who asks and is counted once;
    // without a key nothing is sent or counted.
    void everyServiceSendsTheSameWay_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("radio passes") << "passes" << QByteArray(R"({"passes":[]})")
                                      << QByteArray("/rest/v1/satellite/radiopasses/25544/25.0/55.5/0/3/10/"
                                                    "&apiKey=a%2Fb%3Fc");
        QTest::newRow("positions")
            << "positions"
            << QByteArray(
                   R"({"positions":[{"satlatitude":1,"satlongitude":2,"sataltitude":420,"timestamp":5}]})")
            << QByteArray("/rest/v1/satellite/positions/25544/25.0/55.5/0/300/&apiKey=a%2Fb%3Fc");
        QTest::newRow("element set") << "elements" << QByteArray(R"({"info":{"satid":25544},"tle":""})")
                                     << QByteArray("/rest/v1/satellite/tle/25544&apiKey=a%2Fb%3Fc");
    }
    void everyServiceSendsTheSameWay() {
        QFETCH(QString, service);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, target);
        Rig rig;
        rig.server.setDefaultResponse(FakeHttpResponse::json(answer));
        const auto ask = [&rig, &service] {
            if (service == QLatin1String("passes")) {
                try {
                    rig.fetch();
                } catch (const N2YOError&) {
                    return false;
                }
                return true;
            }
            if (service == QLatin1String("positions")) {
                const PositionsAnswer positions =
                    runTask(rig.service->fetchPositions(25544, GeoPoint{25, 55.5}, 300, 3s));
                return positions.sent && positions.samples.size() == 1;
            }
            // An empty set is malformed, but it was asked for.
            return runTask(rig.service->elementSetOf(25544, nullptr, 3s)).outcome ==
                   orbit::ElementFetch::malformed;
        };
        rig.fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("a/b?c"));
        QVERIFY(ask());
        QCOMPARE(rig.server.requests().size(), 1);
        QCOMPARE(rig.server.requests().first().target, target);
        QVERIFY(rig.server.requests().first().header("User-Agent").startsWith("Kestrova/"));
        QCOMPARE(runTask(rig.counter.getCurrentCount()), 1);

        rig.fake.preferences.store.remove(prefkeys::n2yoApiKey);
        QVERIFY(!ask());
        QCOMPARE(rig.server.requests().size(), 1);
        QCOMPARE(runTask(rig.counter.getCurrentCount()), 1);
    }

    void coordinateTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 25.0 << "25.0";
        QTest::newRow("negative") << -33.8688 << "-33.8688";
        QTest::newRow("shortest round trip") << 0.1 << "0.1";
        QTest::newRow("tiny stays decimal") << 0.00001 << "0.00001";
        QTest::newRow("zero") << 0.0 << "0.0";
    }
    void coordinateTexts() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(N2YOService::coordinateText(value), text);
    }

    void aKeyCannotReshapeTheRequest() {
        QCOMPARE(
            N2YOService::radioPassesPath(25544, 1, 2, 3, 4, QStringLiteral("a/b?c#d e")),
            QStringLiteral("/rest/v1/satellite/radiopasses/25544/1.0/2.0/0/3/4/&apiKey=a%2Fb%3Fc%23d%20e"));
    }

    void passesBecomeRecordsWithEveryAlias() {
        Rig rig;
        rig.server.enqueue(FakeHttpResponse::json(
            R"({"passes":[{"startUTC":1696459300,"endUTC":1696459935,"maxUTC":1696459620,"startAz":301.43,
                "maxAz":221.57,"endAz":134.74,"maxEl":59,"duration":635.9}]})"));
        const QList<PassRecord> passes = rig.fetch();
        QCOMPARE(passes.size(), 1);
        const PassRecord& pass = passes.first();
        for (const char* key : {"satellite", "satellite_name"}) {
            QCOMPARE(pass.value(QLatin1String(key)).toString(), QStringLiteral("ISS"));
        }
        for (const char* key : {"start", "start_time", "aos_time", "aos", "time"}) {
            QCOMPARE(pass.value(QLatin1String(key)).toString(), QStringLiteral("2023-10-04T22:41:40.000Z"));
        }
        for (const char* key : {"end", "end_time", "los_time", "los"}) {
            QCOMPARE(pass.value(QLatin1String(key)).toString(), QStringLiteral("2023-10-04T22:52:15.000Z"));
        }
        for (const char* key : {"duration", "pass_duration", "length"}) {
            QCOMPARE(pass.value(QLatin1String(key)).toMap().value(QStringLiteral("seconds")).toLongLong(),
                     635);
        }
        for (const char* key : {"max_elevation", "elevation", "max_el", "peak_elevation"}) {
            QCOMPARE(pass.value(QLatin1String(key)).toDouble(), 59.0);
        }
        const QVariantList track =
            pass.value(QStringLiteral("pass")).toMap().value(QStringLiteral("az_el_time")).toList();
        QCOMPARE(track.size(), 3);
        QCOMPARE(track.at(1).toList(), QVariantList({221.57, 59.0}));
        QCOMPARE(track.at(2).toList(), QVariantList({134.74, 0.0}));
    }

    // A "duration" no pass can have gives way to AOS to LOS (1e300 does not even fit in seconds).
    void impossibleDurationIsAosToLos() {
        Rig rig;
        rig.server.enqueue(FakeHttpResponse::json(
            R"({"passes":[{"startUTC":1696459300,"endUTC":1696459935,"maxUTC":1696459620,"startAz":301.43,
                "maxAz":221.57,"endAz":134.74,"maxEl":59,"duration":1e300},
               {"startUTC":1696459300,"endUTC":1696459935,"maxUTC":1696459620,"startAz":301.43,
                "maxAz":221.57,"endAz":134.74,"maxEl":59,"duration":-5}]})"));
        const QList<PassRecord> passes = rig.fetch();
        QCOMPARE(passes.size(), 2);
        for (const PassRecord& pass : passes) {
            QCOMPARE(
                pass.value(QStringLiteral("duration")).toMap().value(QStringLiteral("seconds")).toLongLong(),
                635);
        }
    }

    // The key travels in the address: a redirect to another server (or port) is not followed, and a
    // server that echoes the bare key cannot put it into an error text.
    void theKeyStaysWithN2yo() {
        Rig rig;
        FakeHttpServer elsewhere;
        elsewhere.setDefaultResponse(FakeHttpResponse::json(R"({"passes":[]})"));
        FakeHttpResponse moved;
        moved.status = 302;
        moved.reason = "Found";
        moved.headers = {
            {"Location", elsewhere.baseUrl().toUtf8() + "/rest/v1/satellite/radiopasses/&apiKey=ABC-123"}};
        rig.server.setDefaultResponse(moved);
        QVERIFY(!rig.failure().isEmpty());
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY(!sanitiseError(QStringLiteral("Invalid API key ABC-123 (bare)"))
                     .contains(QStringLiteral("ABC-123")));
    }

    void realAnswersWithoutDuration() {
        const QByteArray body = sharedFixture(QStringLiteral("radiopasses_25544_6passes.json"));
        if (body.isEmpty()) {
            QSKIP("The real N2YO samples (../shared/fixtures/n2yo) are not beside this clone.");
        }
        Rig rig;
        rig.server.enqueue(FakeHttpResponse::json(body));
        const QList<PassRecord> passes = rig.fetch();
        QCOMPARE(passes.size(), 6);
        for (const PassRecord& pass : passes) {
            // No placeholder: every real pass has its times, and its length is AOS to LOS.
            QVERIFY(pass.contains(QStringLiteral("aos_time")));
            const QDateTime aos =
                QDateTime::fromString(pass.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs);
            const QDateTime los =
                QDateTime::fromString(pass.value(QStringLiteral("end")).toString(), Qt::ISODateWithMs);
            QCOMPARE(
                pass.value(QStringLiteral("duration")).toMap().value(QStringLiteral("seconds")).toLongLong(),
                aos.secsTo(los));
            QVERIFY(aos.secsTo(los) > 0);
        }
    }

    // An entry that cannot be read is left out and counted: shown as a pass it would start "now"
    // with made-up directions.
    void unreadablePassesAreSkippedAndCounted() {
        Rig rig;
        rig.server.enqueue(FakeHttpResponse::json(
            R"({"passes":[{"startUTC":1,"endUTC":2,"maxEl":10},{"startUTC":1696459300,"endUTC":1696459935,
                "maxUTC":1696459620},{"startUTC":"1","endUTC":2,"maxUTC":3},7]})"));
        const RadioPasses answer = rig.fetchAll();
        QCOMPARE(answer.passes.size(), 1);
        QCOMPARE(answer.unreadable, 3);
        QCOMPARE(answer.passes[0].value(QStringLiteral("aos_time")).toString(),
                 QStringLiteral("2023-10-04T22:41:40.000Z"));
        QCOMPARE(answer.passes[0].value(QStringLiteral("max_elevation")).toDouble(),
                 0.0); // absent numbers read 0
    }

    void answersAndTheirFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("shown");
        const QString unable = QStringLiteral("Unable to fetch satellite passes. Please try again later.");
        QTest::newRow("200 without passes")
            << 200 << QByteArray("OK") << QByteArray(R"({"info":{"satid":25544}})") << QString() << QString();
        const QString keyMessage =
            QStringLiteral("API key not configured or invalid. Please add your N2YO API key in Settings.");
        // N2YO answers a wrong key with 200 and this error: it is the key, not "try again later".
        QTest::newRow("200 with N2YO's key error")
            << 200 << QByteArray("OK") << QByteArray(R"({"error":"Invalid API Key!"})")
            << "Invalid N2YO API key. Please check your API key in Settings." << keyMessage;
        QTest::newRow("200 with another error")
            << 200 << QByteArray("OK") << QByteArray(R"({"error":"Satellite not found"})")
            << "N2YO API Error: Satellite not found" << unable;
        QTest::newRow("401") << 401 << QByteArray("Unauthorized") << QByteArray()
                             << "Invalid N2YO API key. Please check your API key in Settings." << keyMessage;
        QTest::newRow("429") << 429 << QByteArray("Too Many Requests") << QByteArray()
                             << "N2YO API rate limit exceeded. Please try again later."
                             << "N2YO API rate limit exceeded. Please wait a few minutes and try again.";
        QTest::newRow("503 with its reason") << 503 << QByteArray("Service Unavailable") << QByteArray("down")
                                             << "N2YO API Error: 503 - Service Unavailable" << unable;
        QTest::newRow("not JSON") << 200 << QByteArray("OK") << QByteArray("<html>oops</html>")
                                  << "FormatException: the N2YO answer is not a JSON object." << unable;
    }
    void answersAndTheirFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, body);
        QFETCH(QString, thrown);
        QFETCH(QString, shown);
        Rig rig;
        FakeHttpResponse response = FakeHttpResponse::json(body, status);
        response.reason = reason;
        rig.server.enqueue(response);
        QCOMPARE(rig.failure(), thrown);
        if (!thrown.isEmpty()) {
            QCOMPARE(N2YOService::mapErrorMessage(thrown), shown);
        }
    }

    void networkFailures() {
        Rig rig;
        // A body cut off half-way.
        FakeHttpResponse dropped = FakeHttpResponse::json(R"({"passes":[]})" + QByteArray(200, ' '));
        dropped.dropMidBody = true;
        rig.server.enqueue(dropped);
        QCOMPARE(N2YOService::mapErrorMessage(rig.failure()),
                 QStringLiteral("Unable to fetch satellite passes. Please try again later."));
        // Slower than the limit (a short limit stands in for the 30 s).
        FakeHttpResponse slow = FakeHttpResponse::json(R"({"passes":[]})");
        slow.delay = 600ms;
        rig.server.enqueue(slow);
        rig.service->setTimeout(150ms);
        QCOMPARE(rig.failure(), QStringLiteral("Request timed out. Please check your internet connection."));
        // An endless answer is cut at the cap, not kept in memory.
        rig.service->setTimeout(10s);
        rig.server.enqueue(FakeHttpResponse::json(QByteArray(N2YOService::kMaxBodyBytes + 4096, ' ')));
        QCOMPARE(N2YOService::mapErrorMessage(rig.failure()),
                 QStringLiteral("Unable to fetch satellite passes. Please try again later."));
    }

    void refusedConnectionAndUnknownHost() {
        FakePlatform fake;
        fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("K"));
        SettingsManager settings(fake.preferences, fake.clock);
        // A port nothing listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        for (const auto& [base, shown] :
             {std::pair{QStringLiteral("http://127.0.0.1:%1").arg(port),
                        QStringLiteral("No network connection. Connect to the internet and try again.")},
              std::pair{QStringLiteral("http://no-such-host.invalid"),
                        QStringLiteral("No network connection. Connect to the internet and try again.")}}) {
            Endpoints endpoints = Endpoints::defaults();
            endpoints.n2yoApiBase = base;
            N2YOService service(settings, nullptr, endpoints);
            try {
                runTask(service.fetchRadioPasses(1, 0, 0, 0, QStringLiteral("ISS")));
                QFAIL("the request should fail");
            } catch (const N2YOError& error) {
                QCOMPARE(N2YOService::mapErrorMessage(error), shown);
            }
        }
    }

    void noKeyOrUnknownSatelliteSendsNothing() {
        Rig rig;
        rig.fake.preferences.store.setString(prefkeys::n2yoApiKey, QString());
        QCOMPARE(rig.failure(),
                 QStringLiteral("N2YO API key not configured. Please add your API key in Settings."));
        rig.fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("K"));
        QCOMPARE(rig.failure(QStringLiteral("NOSUCH-SAT")),
                 QStringLiteral("NORAD ID not found for satellite: NOSUCH-SAT"));
        QCOMPARE(N2YOService::mapErrorMessage(QStringLiteral("NORAD ID not found for satellite: X")),
                 QStringLiteral(
                     "This satellite isn't known to N2YO yet. Check the satellite name spelling, or try a "
                     "different one."));
        QCOMPARE(rig.server.requests().size(), 0);
    }

    void errorMessageTable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString key =
            QStringLiteral("API key not configured or invalid. Please add your N2YO API key in Settings.");
        const QString timeout =
            QStringLiteral("Connection timeout. Check your internet connection and try again.");
        const QString offline =
            QStringLiteral("No network connection. Connect to the internet and try again.");
        const QString tls =
            QStringLiteral("Secure connection failed. Check your device date and network settings.");
        QTest::newRow("key first") << "N2YO API key rate limit timeout" << key;
        QTest::newRow("TimeoutException") << "TimeoutException after 0:00:30" << timeout;
        QTest::newRow("connection lower case") << "connection closed" << timeout;
        QTest::newRow("Qt: host not found")
            << "Failed host lookup: the N2YO server name could not be resolved." << offline;
        QTest::newRow("Qt: refused") << "SocketException: the N2YO server could not be reached." << offline;
        QTest::newRow("Qt: TLS") << "HandshakeException: Certificate or secure handshake failed." << tls;
        QTest::newRow("Certificate alone") << "Certificate has expired" << tls;
        QTest::newRow("case-sensitive") << "CONNECTION RESET"
                                        << "Unable to fetch satellite passes. Please try again later.";
    }
    void errorMessageTable() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(N2YOService::mapErrorMessage(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestN2YOService)
#include "tst_n2yo_service.moc"
