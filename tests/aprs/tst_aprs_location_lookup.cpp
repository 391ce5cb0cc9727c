/*
 * Drives AprsLocationLookup against a local fake web server and a hand-moved clock, checking both
 * what is returned and how many HTTP requests it costs. Each test, or each data row, builds its
 * own Rig, so cached answers and the request budget never carry over from one case to the next. A
 * test first queues or sets the server's answer, then runs a lookup, then reads the recorded
 * requests. The request count is the main evidence: an unchanged count means the result came from
 * memory or was refused, a higher one means the server was asked again.
 */
#include "aprs/aprs_location_lookup.h"

#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "fakes/shared_fixtures.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Must not be empty, because a lookup with an empty key sends no request at all.
const QString kKey = QStringLiteral("KEY123");

// Builds a successful answer with one entry. The arguments are pasted in as raw bytes without JSON
// escaping, so a name holding a quote or backslash would break the body. Coordinates are JSON
// strings here, which lets a row pass text such as "east".
QByteArray answerFor(const QByteArray& name, const QByteArray& lat = "63.06717",
                     const QByteArray& lng = "27.66050") {
    return R"({"command":"get","result":"ok","what":"loc","found":1,"entries":[{"name":")" + name +
           R"(","type":"l","time":"1267445689","lasttime":"1270580127","lat":")" + lat + R"(","lng":")" +
           lng + R"(","symbol":"\/#","comment":"\/R,W,Wn,Tn Siilinjarvi"}]})";
}

// Member order matters: lookup is declared last and so destroyed first, while the server, network
// manager and clock it was built with still exist.
struct Rig {
    FakeHttpServer server;
    QNetworkAccessManager network;
    FakeClock clock;
    std::unique_ptr<AprsLocationLookup> lookup;

    // The lookup is created in the body because its options need the running server's base URL.
    // The 500 ms is the time limit that the 1500 ms delay row below must exceed, and maxBody is
    // the cap in bytes on an answer.
    explicit Rig(qint64 maxBody = 1024 * 1024) {
        lookup = std::make_unique<AprsLocationLookup>(
            network, clock, AprsLocationLookup::Options{server.baseUrl(), 500ms, maxBody});
    }
    // Runs the lookup task to its result. No value covers absent, refused and failed alike, so
    // tests tell these apart by the server's request count.
    std::optional<AprsLocation> find(const QString& callsign, const QString& key = kKey) {
        return runTask(lookup->lookup(callsign, key));
    }
    QList<AprsLocation> family(const QString& callsign) {
        return runTask(lookup->lookupHistoricalForCallsign(callsign, kKey));
    }
};

} // namespace

// Qt Test runs the private slots in turn, and a slot ending in _data fills the table for the slot
// of the same name without that ending. Renaming one of a pair separates the test from its rows.
class TstAprsLocationLookup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asksOnceAndKeepsTheAnswer();
    void emptyCallsignOrKeySendsNothing();
    void absentCallsignIsRememberedUntilClear_data();
    void absentCallsignIsRememberedUntilClear();
    void passingFailuresAreAskedAgain_data();
    void passingFailuresAreAskedAgain();
    void atMost25RequestsInAMinute();
    void concurrentLookupsShareOneRequest();
    void familyLookup();
    void realAnswers_data();
    void realAnswers();
    void commentInTheDeclaredCharset_data();
    void commentInTheDeclaredCharset();
};

void TstAprsLocationLookup::asksOnceAndKeepsTheAnswer() {
    Rig rig;
    rig.server.enqueue(FakeHttpResponse::json(answerFor("OH7RDA")));
    // Blanks and lower case are deliberate: the request below must carry the trimmed, upper-case
    // form, which is also the form the answer is remembered under.
    const auto location = rig.find(QStringLiteral("  oh7rda "));
    QVERIFY(location);
    QCOMPARE(rig.server.requests().size(), 1);
    const FakeHttpRequest& request = rig.server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path(), QByteArray("/api/get"));
    QCOMPARE(request.query().queryItemValue(QStringLiteral("name")), QStringLiteral("OH7RDA"));
    QCOMPARE(request.query().queryItemValue(QStringLiteral("what")), QStringLiteral("loc"));
    QCOMPARE(request.query().queryItemValue(QStringLiteral("apikey")), kKey);
    QCOMPARE(request.query().queryItemValue(QStringLiteral("format")), QStringLiteral("json"));
    QCOMPARE(request.header("User-Agent"), QByteArray("Kestrova/4.3.0"));

    QCOMPARE(location->name, QStringLiteral("OH7RDA"));
    QCOMPARE(location->latitude, 63.06717);
    QCOMPARE(location->longitude, 27.66050);
    // The expected time is the entry's "lasttime", not its "time" of 1267445689. Falling back to
    // an invalid QDateTime turns a missing value into a failed comparison instead of an access to
    // an empty optional.
    QCOMPARE(location->lastTime.value_or(QDateTime()), QDateTime::fromSecsSinceEpoch(1270580127, Qt::UTC));
    // The fake clock has not moved since the lookup, so the two times can be compared exactly.
    QCOMPARE(location->fetchedAt, rig.clock.nowUtc());
    // The body spells this as "\/#"; JSON unescaping removes the backslash.
    QCOMPARE(location->symbol.value_or(QString()), QStringLiteral("/#"));
    QCOMPARE(location->comment.value_or(QString()), QStringLiteral("/R,W,Wn,Tn Siilinjarvi"));

    // Asked in another spelling than the first time, yet answered from memory: the request count
    // stays at 1.
    QCOMPARE(rig.find(QStringLiteral("OH7RDA"))->latitude, 63.06717);
    QCOMPARE(rig.server.requests().size(), 1);

    // A typed "&" or "#" stays inside the name instead of adding parameters.
    rig.server.enqueue(FakeHttpResponse::json(answerFor("A&B")));
    QVERIFY(rig.find(QStringLiteral("a&b#x=1")));
    // FullyDecoded is needed because the default decoding leaves delimiters such as "&" and "#"
    // percent-encoded in the returned value.
    QCOMPARE(rig.server.requests().last().query().queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded),
             QStringLiteral("A&B#X=1"));
    QCOMPARE(rig.server.requests().last().query().queryItemValue(QStringLiteral("apikey")), kKey);
}

void TstAprsLocationLookup::emptyCallsignOrKeySendsNothing() {
    Rig rig;
    QVERIFY(!rig.find(QStringLiteral("   ")));
    QVERIFY(!rig.find(QStringLiteral("OH7RDA"), QString()));
    QVERIFY(rig.family(QStringLiteral(" ")).isEmpty());
    // Gives the event loop time to deliver a request sent by mistake. Without the wait the list
    // could be empty just because nothing had arrived yet.
    QTest::qWait(20);
    QVERIFY(rig.server.requests().isEmpty());
}

// Bodies that arrive complete but yield no usable position. All of them, even a page that is not
// JSON, count as a lasting "absent" and not as a failure worth repeating.
void TstAprsLocationLookup::absentCallsignIsRememberedUntilClear_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("result fail") << QByteArray(
        R"({"command":"get","result":"fail","code":"apikey-invalid","description":"invalid API key"})");
    QTest::newRow("no entries") << QByteArray(
        R"({"command":"get","result":"ok","what":"loc","found":0,"entries":[]})");
    // One step past the limit of 90 degrees; the entry is dropped rather than clamped.
    QTest::newRow("latitude out of range") << answerFor("OH7RDA", "91.0");
    QTest::newRow("longitude not a number") << answerFor("OH7RDA", "63.0", "east");
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>");
}

void TstAprsLocationLookup::absentCallsignIsRememberedUntilClear() {
    QFETCH(QByteArray, body);
    Rig rig;
    // A default response answers any number of requests, so a repeated request would show up in
    // the count and not as a missing answer.
    rig.server.setDefaultResponse(FakeHttpResponse::json(body));
    QVERIFY(!rig.find(QStringLiteral("OH7RDA")));
    QVERIFY(!rig.find(QStringLiteral("oh7rda")));
    QCOMPARE(rig.server.requests().size(), 1);
    rig.lookup->clear();
    QVERIFY(!rig.find(QStringLiteral("OH7RDA")));
    QCOMPARE(rig.server.requests().size(), 2);
}

// Failures of the transfer itself, which must not be remembered as "absent". Each row changes one
// thing from a normal answer: the status, the body's completeness, the delay or the size cap.
void TstAprsLocationLookup::passingFailuresAreAskedAgain_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("dropMidBody");
    QTest::addColumn<qint64>("maxBody");
    QTest::newRow("server error") << 500 << 0 << false << qint64(1 << 20);
    QTest::newRow("connection dropped mid-body") << 200 << 0 << true << qint64(1 << 20);
    QTest::newRow("no answer within the limit") << 200 << 1500 << false << qint64(1 << 20);
    QTest::newRow("body over the cap") << 200 << 0 << false << qint64(100);
}

void TstAprsLocationLookup::passingFailuresAreAskedAgain() {
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(bool, dropMidBody);
    QFETCH(qint64, maxBody);
    Rig rig(maxBody);
    // The trailing 200 blanks are legal JSON whitespace, so the body stays a valid answer and the
    // lookup fails because of the transfer, not the content.
    FakeHttpResponse failing = FakeHttpResponse::json(answerFor("OH7RDA") + QByteArray(200, ' '), status);
    failing.delay = std::chrono::milliseconds(delayMs);
    failing.dropMidBody = dropMidBody;
    rig.server.enqueue(failing);
    QVERIFY(!rig.find(QStringLiteral("OH7RDA")));
    rig.server.enqueue(FakeHttpResponse::json(answerFor("OH7RDA")));
    // Just the cap row has a maxBody this small. Its second, well-formed answer is also longer
    // than 100 bytes and fails too, so the request count is what proves the retry.
    if (maxBody < 1000) {
        QVERIFY(!rig.find(QStringLiteral("OH7RDA"))); // still over the cap, yet asked again
    } else {
        QVERIFY(rig.find(QStringLiteral("OH7RDA")));
    }
    QCOMPARE(rig.server.requests().size(), 2);
}

// The limit is a sliding window. Requests go out at seconds 0 to 24, and the loop leaves the clock
// at 25. At second 60 the first one leaves the window and frees one place, which N0CALL-26 takes;
// the request from second 1 is then 59 s old, so N0CALL-27 is still refused.
void TstAprsLocationLookup::atMost25RequestsInAMinute() {
    Rig rig;
    rig.server.setHandler([](const FakeHttpRequest& request) {
        return FakeHttpResponse::json(
            answerFor(request.query().queryItemValue(QStringLiteral("name")).toUtf8()));
    });
    for (int i = 1; i <= 25; ++i) {
        QVERIFY(rig.find(QStringLiteral("N0CALL-%1").arg(i)));
        rig.clock.advanceSecs(1);
    }
    QCOMPARE(rig.server.requests().size(), 25);
    QVERIFY(!rig.find(QStringLiteral("N0CALL-26")));
    // Family lookups draw on the same budget as single ones.
    QVERIFY(rig.family(QStringLiteral("N1CALL")).isEmpty());
    QTest::qWait(20);
    QCOMPARE(rig.server.requests().size(), 25);
    QVERIFY(rig.find(QStringLiteral("N0CALL-3"))); // found before: no request needed

    rig.clock.advanceSecs(35); // the first request is now 60 s old
    // This also shows that the earlier refusal was not stored as "absent": the same callsign is
    // found once there is room.
    QVERIFY(rig.find(QStringLiteral("N0CALL-26")));
    QCOMPARE(rig.server.requests().size(), 26);
    QVERIFY(!rig.find(QStringLiteral("N0CALL-27")));
    QCOMPARE(rig.server.requests().size(), 26);
}

void TstAprsLocationLookup::concurrentLookupsShareOneRequest() {
    Rig rig;
    FakeHttpResponse slow = FakeHttpResponse::json(answerFor("OH7RDA"));
    slow.delay = 100ms;
    rig.server.enqueue(slow);
    // All three tasks are created before the first is run to its end, with spellings that
    // normalise to the same callsign. A single answer is queued, so the lookups have to share it.
    auto first = rig.lookup->lookup(QStringLiteral("oh7rda"), kKey);
    auto second = rig.lookup->lookup(QStringLiteral(" OH7RDA "), kKey);
    auto third = rig.lookup->lookup(QStringLiteral("OH7RDA"), kKey);
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    const auto c = runTask(std::move(third));
    // Checked first because the comparisons below dereference all three optionals.
    QVERIFY(a && b && c);
    // Every waiter gets the whole answer, not one emptied by the waiter before it.
    for (const auto& other : {b, c}) {
        QCOMPARE(other->name, a->name);
        QCOMPARE(other->latitude, a->latitude);
        QCOMPARE(other->fetchedAt, a->fetchedAt);
        QCOMPARE(other->comment, a->comment);
    }
    QCOMPARE(a->name, QStringLiteral("OH7RDA"));
    QCOMPARE(rig.server.requests().size(), 1);
}

// Of the three entries, the first has a lower-case name that is raised, the second is dropped for
// its latitude "north", and the third has no name and takes the callsign asked for. The result
// therefore has two positions although the answer says it found three.
void TstAprsLocationLookup::familyLookup() {
    Rig rig;
    const QByteArray body =
        R"({"command":"get","result":"ok","what":"loc","found":3,"entries":[)"
        R"({"name":"la6tra-8","lat":"66.30650","lng":"14.12850","lasttime":"1421994185","symbol":"\/>"},)"
        R"({"name":"LA6TRA-9","lat":"north","lng":"14.0"},)"
        R"({"lat":"66.1","lng":"-13.5"}]})";
    rig.server.setDefaultResponse(FakeHttpResponse::json(body));
    const QList<AprsLocation> family = rig.family(QStringLiteral(" la6tra "));
    QCOMPARE(rig.server.requests().size(), 1);
    // The bare callsign and SSIDs 1 to 15 make 16 names, sent comma-separated in one request so
    // that a family costs one place in the budget.
    QStringList expectedNames{QStringLiteral("LA6TRA")};
    for (int ssid = 1; ssid <= 15; ++ssid) {
        expectedNames.append(QStringLiteral("LA6TRA-%1").arg(ssid));
    }
    QCOMPARE(rig.server.requests().first().query().queryItemValue(QStringLiteral("name")),
             expectedNames.join(u','));
    QCOMPARE(family.size(), 2);
    QCOMPARE(family.at(0).name, QStringLiteral("LA6TRA-8"));
    QCOMPARE(family.at(1).name, QStringLiteral("LA6TRA")); // an entry without a name
    QCOMPARE(family.at(1).longitude, -13.5);

    QVERIFY(rig.find(QStringLiteral("LA6TRA-8"))); // cached by the family answer
    QCOMPARE(rig.server.requests().size(), 1);

    // A repeat for the same family within 15 s sends nothing and returns an empty list, not the
    // previous one. At 14 s it is still held back; the extra second lets it through.
    rig.clock.advanceSecs(14);
    QVERIFY(rig.family(QStringLiteral("LA6TRA")).isEmpty());
    QCOMPARE(rig.server.requests().size(), 1);
    rig.clock.advanceSecs(1);
    QCOMPARE(rig.family(QStringLiteral("LA6TRA")).size(), 2);
    QCOMPARE(rig.server.requests().size(), 2);
}

void TstAprsLocationLookup::realAnswers_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("API documentation example") << "loc_ok_OH7RDA_apidoc.json"
                                               << "OH7RDA" << true << 63.06717 << 27.66050 << "/#";
    QTest::newRow("numbers as numbers") << "loc_ok_MICON-1.json"
                                        << "MICON-1" << true << 42.79817 << -83.36817 << "/>";
    QTest::newRow("object") << "loc_ok_radiosonde_object.json"
                            << "S2351703" << true << 58.12467 << 11.25903 << "/O";
    QTest::newRow("first of several") << "loc_ok_7_entries_LA.json"
                                      << "LA6TRA-8" << true << 66.30650 << 14.12850 << "/>";
    // For rows with found set to false, the coordinates and symbol are fillers that are never
    // compared.
    QTest::newRow("none found") << "loc_ok_found0_stub.json"
                                << "N0CALL" << false << 0.0 << 0.0 << "";
    QTest::newRow("invalid key") << "loc_fail_apikey_invalid.json"
                                 << "N0CALL" << false << 0.0 << 0.0 << "";
}

void TstAprsLocationLookup::realAnswers() {
    QFETCH(QString, file);
    QFile answer(sharedFixture(QStringLiteral("beaconweb/") + file));
    // Fixtures live outside this source tree, so a missing file skips the row instead of failing
    // it.
    if (!answer.open(QIODevice::ReadOnly)) {
        QSKIP("../shared/fixtures/beaconweb is not beside the clone");
    }
    QFETCH(QString, callsign);
    QFETCH(bool, found);
    Rig rig;
    rig.server.setDefaultResponse(FakeHttpResponse::json(answer.readAll()));
    const auto location = rig.find(callsign);
    QCOMPARE(location.has_value(), found);
    if (found) {
        QCOMPARE(location->name, callsign);
        // QTEST compares doubles as QCOMPARE does, with a small relative tolerance, so decimal
        // text and its parsed value need not match bit for bit.
        QTEST(location->latitude, "latitude");
        QTEST(location->longitude, "longitude");
        QTEST(location->symbol.value_or(QString()), "symbol");
        QVERIFY(location->lastTime.has_value());
    }
}

// The rule covered here: a known declared charset wins; otherwise the bytes are read as UTF-8 if
// they are valid UTF-8, and as Latin-1 if not.
void TstAprsLocationLookup::commentInTheDeclaredCharset_data() {
    QTest::addColumn<QByteArray>("contentType"); // empty: no Content-Type header
    QTest::addColumn<QByteArray>("comment");     // the bytes inside the JSON string
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral("Café ÄÖ 日本");
    const QByteArray utf8 = text.toUtf8();
    // Shorter than the UTF-8 text because Latin-1 has no codes for the two Japanese characters.
    const QByteArray latin1 = QStringLiteral("Café ÄÖ").toLatin1();
    QTest::newRow("UTF-8 declared") << QByteArray("application/json; charset=utf-8") << utf8 << text;
    QTest::newRow("UTF-8 declared in quotes, upper case")
        << QByteArray("application/json; Charset=\"UTF-8\"") << utf8 << text;
    // The declaration is obeyed even when it garbles the text: the two UTF-8 bytes of "é" come out
    // as two separate characters.
    QTest::newRow("same bytes declared Latin-1")
        << QByteArray("application/json; charset=iso-8859-1") << utf8 << QString::fromLatin1(utf8);
    QTest::newRow("nothing declared, valid UTF-8") << QByteArray("application/json") << utf8 << text;
    QTest::newRow("no Content-Type, valid UTF-8") << QByteArray() << utf8 << text;
    // In Latin-1 "é" is the single byte 0xE9, here followed by a blank. That is no valid UTF-8
    // sequence, so the fallback applies.
    QTest::newRow("nothing declared, not UTF-8")
        << QByteArray("application/json") << latin1 << QStringLiteral("Café ÄÖ");
    QTest::newRow("unknown charset, not UTF-8")
        << QByteArray("application/json; charset=x-nonesuch") << latin1 << QStringLiteral("Café ÄÖ");
}

void TstAprsLocationLookup::commentInTheDeclaredCharset() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, comment);
    FakeHttpResponse response;
    if (!contentType.isEmpty()) {
        response.headers.append({QByteArray("Content-Type"), contentType});
    }
    // Joined as bytes so that the comment reaches the lookup exactly as the row encoded it. The
    // entry has no symbol or time and the answer no "found" count; the lookup must still accept
    // it.
    response.body = R"({"result":"ok","entries":[{"name":"OH7RDA","lat":"63.1","lng":"27.7","comment":")" +
                    comment + R"("}]})";
    Rig rig;
    rig.server.enqueue(response);
    const auto location = rig.find(QStringLiteral("OH7RDA"));
    QVERIFY(location);
    QTEST(location->comment.value_or(QString()), "expected");
}

// Supplies a main() with a QCoreApplication, enough for networking and timers without a display.
// The .moc include after it is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TstAprsLocationLookup)
#include "tst_aprs_location_lookup.moc"
