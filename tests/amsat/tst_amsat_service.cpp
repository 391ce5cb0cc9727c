/*
 * Exercises the AMSAT status service without a window, first from cache files on disk and then
 * over HTTP against a local fake server. The cache tests write a snapshot as JSON, let
 * ensureFresh() load it and read back dots, freshness and signal counts; their endpoint refuses
 * connections, so a refresh there ends in failure. The fetch tests serve a small hand-built page
 * and follow it through download, parsing, snapshot and cache rotation, then check that bad
 * answers change nothing. Time comes from a fake clock set to kNow, so snapshot ages are exact and
 * a test ages a snapshot by moving the clock.
 */
#include "amsat/amsat_status_service.h"
#include "amsat_test_pages.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The data-driven fetch test stores whole responses in a QTest column, and addColumn and QFETCH
// need the type known to Qt's meta-type system.
Q_DECLARE_METATYPE(FakeHttpResponse)

namespace {
// The ages and 24-hour limits below are worked out from this instant, so moving it means moving
// the dates in rowWith() and smallPage() as well.
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

Endpoints unreachable() {
    Endpoints e = Endpoints::defaults();
    e.amsatBase = QStringLiteral("http://127.0.0.1:9"); // nothing listens: every fetch fails fast
    return e;
}

// A row whose windows, oldest first, lie in the last 24 hours of kNow (10:00 on the 14th onwards).
AmsatRow rowWith(const QString& mode, const QList<AmsatStatusKind>& kinds) {
    AmsatRow row{QStringLiteral("ISS_[%1]").arg(mode), QStringLiteral("ISS"), mode, {}};
    // Exactly 24 hours before kNow. The first kind lands in slot 12 / 2 = 6 of the 14th; six
    // windows later start has passed midnight, so a seventh would get slot 0 of the 15th. Day and
    // slot are therefore both taken from start on each turn.
    QDateTime start(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    for (AmsatStatusKind kind : kinds) {
        row.cells.append(
            AmsatDayCell{QDateTime(start.date(), QTime(0, 0), Qt::UTC), start.time().hour() / 2, kind, {}});
        start = start.addSecs(7200);
    }
    return row;
}

// The file closes when this returns, so its bytes are on disk before a test lets the service read
// them. QVERIFY leaves this helper alone on failure: the calling test is marked failed but runs
// on.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

class TestAmsatService : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared before the service, which is built from its paths and clock and must be
        // destroyed first.
        FakePlatform fakes;
        AmsatStatusService service{fakes.paths, fakes.clock, unreachable(), AmsatResolver({"ISS", "AO-91"})};
        // The service already exists when the clock is set. That works because it asks the clock
        // at each check, as the stale cache test shows by moving the time under it.
        Fixture() { fakes.clock.set(kNow); }
        void cache(const QList<AmsatRow>& rows, const QString& suffix = QString(), QDateTime fetched = kNow) {
            AmsatSnapshot snapshot;
            snapshot.fetchedAtUtc = fetched;
            // With no rows the satellite gets no key at all, which is a different case from a key
            // whose row has no windows: the first gives no dot kind, the second gives the empty
            // kind.
            if (!rows.isEmpty()) {
                snapshot.rowsByLocalKey.insert(QStringLiteral("ISS"), rows);
            }
            writeFile(service.cachePath() + suffix, snapshot.toJson());
        }
    };

private Q_SLOTS:
    void dotKindSummarisesTheLast24Hours_data() {
        QTest::addColumn<QList<QList<AmsatStatusKind>>>("rows");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::addColumn<bool>("conflict");
        using K = AmsatStatusKind;
        QTest::newRow("telemetry beats conflict and no signal")
            << QList<QList<K>>{{K::noSignal, K::conflict, K::telemetry}} << int(K::telemetry) << true;
        // Crew voice and plain activity rank the same, so the one met first is kept. This case has
        // both in one row, the next has them in two rows in the opposite order.
        QTest::newRow("crew met first stays")
            << QList<QList<K>>{{K::crewActive, K::active}} << int(K::crewActive) << false;
        QTest::newRow("active met first stays")
            << QList<QList<K>>{{K::active}, {K::crewActive}} << int(K::active) << false;
        QTest::newRow("conflict in a second row")
            << QList<QList<K>>{{K::noSignal}, {K::empty, K::conflict}} << int(K::conflict) << true;
        QTest::newRow("only grey windows") << QList<QList<K>>{{K::empty, K::empty}} << int(K::empty) << false;
        // The test body still puts its day-old active window into this row, so the row ends up
        // with one cell that lies outside the period.
        QTest::newRow("rows without windows") << QList<QList<K>>{{}} << int(K::empty) << false;
        QTest::newRow("no rows") << QList<QList<K>>{} << -1 << false;
    }

    void dotKindSummarisesTheLast24Hours() {
        QFETCH(QList<QList<AmsatStatusKind>>, rows);
        QFETCH(int, expected);
        QFETCH(bool, conflict);
        Fixture f;
        QList<AmsatRow> list;
        for (const auto& kinds : rows) {
            list.append(rowWith(QStringLiteral("M%1").arg(list.size()), kinds));
        }
        // An active window a day and more ago never counts.
        if (!list.isEmpty()) {
            // Slot 5 covers 10:00 to 11:59 on the 14th and so ends exactly 24 hours before kNow.
            // If it counted, the grey cases would come out as active.
            list.first().cells.prepend(AmsatDayCell{
                QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC), 5, AmsatStatusKind::active, {}});
        }
        f.cache(list);
        // The file is already on disk, yet asking for a dot does not load it; ensureFresh() has to
        // run first.
        QVERIFY(!f.service.dotKindFor(QStringLiteral("ISS")));
        const auto snapshot = runTask(f.service.ensureFresh());
        QVERIFY(snapshot);
        QVERIFY(f.service.isFresh());
        const auto kind = f.service.dotKindFor(QStringLiteral("ISS"));
        // Maps a missing kind to -1, so that "no rows" can share the int column with real kinds.
        QCOMPARE(kind ? int(*kind) : -1, expected);
        QCOMPARE(f.service.hasConflictIn24h(QStringLiteral("ISS")), conflict);
    }

    void diskLoadFallsBackToTheBackupOnly_data() {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<bool>("withBackup");
        QTest::addColumn<bool>("loaded");
        // An empty main text means the file is not written at all. The backup steps in for a
        // missing main file, but not for one that exists and cannot be used, as the two last cases
        // show.
        QTest::newRow("main missing, backup present") << QByteArray() << true << true;
        QTest::newRow("nothing on disk") << QByteArray() << false << false;
        QTest::newRow("main malformed") << QByteArray("{\"fetchedAtUtc\": ") << true << false;
        QTest::newRow("main without time") << QByteArray("{\"rowsByLocalKey\":{}}") << true << false;
    }

    void diskLoadFallsBackToTheBackupOnly() {
        QFETCH(QByteArray, main);
        QFETCH(bool, withBackup);
        QFETCH(bool, loaded);
        Fixture f;
        if (withBackup) {
            f.cache({rowWith(QStringLiteral("FM"), {AmsatStatusKind::active})}, QStringLiteral(".bak1"));
        }
        if (!main.isEmpty()) {
            writeFile(f.service.cachePath(), main);
        }
        // In the loaded case the single signal is the load itself: the backup was fetched at kNow,
        // so it is fresh and no refresh follows.
        QSignalSpy changed(&f.service, &AmsatStatusService::changed);
        runTask(f.service.ensureFresh());
        QCOMPARE(f.service.rowsFor(QStringLiteral("ISS")).size(), loaded ? 1 : 0);
        // Without a usable cache the refresh ran and failed: start and end were announced.
        QCOMPARE(changed.count(), loaded ? 1 : 2);
        QVERIFY(!f.service.isRefreshing());
    }

    void staleCacheIsKeptWhenTheRefreshFails() {
        Fixture f;
        f.cache({rowWith(QStringLiteral("FM"), {AmsatStatusKind::telemetry})}, QString(), kNow.addSecs(-900));
        QSignalSpy changed(&f.service, &AmsatStatusService::changed);
        const auto snapshot = runTask(f.service.ensureFresh());
        // A failed refresh is not passed on to the caller, who still gets the old snapshot with
        // its original fetch time.
        QVERIFY(snapshot);
        QCOMPARE(snapshot->fetchedAtUtc, kNow.addSecs(-900));
        QVERIFY(!f.service.isFresh());
        QCOMPARE(f.service.dotKindFor(QStringLiteral("ISS")), AmsatStatusKind::telemetry);
        QCOMPARE(changed.count(), 3); // loaded, refresh started, refresh ended
        // Moving the clock back one second makes the snapshot 899 seconds old instead of 900,
        // which pins the limit: 900 is already stale.
        f.fakes.clock.set(kNow.addSecs(-1));
        QVERIFY(f.service.isFresh());
    }

    void pageScopesRunOneTimerWhileAttached() {
        Fixture f;
        // A snapshot fetched at kNow without rows is enough to count as fresh, which keeps the
        // refresh out of this test.
        f.cache({}, QString());
        auto first = f.service.attachPageScope();
        auto second = f.service.attachPageScope();
        QCOMPARE(f.service.attachedScopes(), 2);
        QVERIFY(f.service.isTimerRunning());
        first->dispose();
        // A second dispose() of the same handle must not count again, or the count would fall to 0
        // and stop the timer while the second page is still open.
        first->dispose();
        QCOMPARE(f.service.attachedScopes(), 1);
        QVERIFY(f.service.isTimerRunning());
        second.reset(); // destroying the handle detaches it too
        QCOMPARE(f.service.attachedScopes(), 0);
        QVERIFY(!f.service.isTimerRunning());
        // Destroying a handle that was disposed of earlier leaves the count at 0 instead of taking
        // it below.
        first.reset();
        QCOMPARE(f.service.attachedScopes(), 0);
        QVERIFY(f.service.snapshot()); // the attach loaded the cache
    }
};

namespace {
QByteArray smallPage() {
    using namespace testpages;
    const QString tips = tip("a1", "Heard<br>W1AW<br>FN31<br>2026-12-15<br>10:16-:30 UTC");
    // The three rows cover a known satellite, an id the resolver does not know, and a lower-case
    // "iss" that must still be filed under ISS.
    const QString rows = row("AO-91_[FM]", {greyCell(), tipCell("#648fff", "a1")}) +
                         row("NOSUCH-7_[U/v]", {}) + row("iss_[FM]", {}, 72, false);
    // Values and labels alternate. AO-91_[FM] appears twice and must give one mode, while
    // ISS_[APRS] has no row above and so becomes a mode found in the dropdown alone.
    const QString select = selector({"AO-91_[FM]", "AO-91 [FM]", "AO-91_[FM]", "x", "ISS_[APRS]",
                                     "ISS [APRS]", "NOSUCH-7_[U/v]", "NOSUCH-7 [U/v]"});
    return page(tips, {"Dec 15", "Dec 14"}, rows, select).toUtf8();
}

struct Served {
    FakeHttpServer server;
    FakePlatform fakes;
    // Held by pointer because the server's address must be known before the service can be built.
    // Being declared last, it is also destroyed before the server, the clock and the paths it was
    // given.
    std::unique_ptr<AmsatStatusService> service;
    Served() {
        fakes.clock.set(kNow);
        Endpoints e = Endpoints::defaults();
        e.amsatBase = server.baseUrl();
        service = std::make_unique<AmsatStatusService>(fakes.paths, fakes.clock, e,
                                                       AmsatResolver({"ISS", "AO-91"}));
        // Short times keep the timeout and timer tests quick. The 400 ms is the request limit,
        // which the timeout message reports as 0.4 s.
        service->setTimings(std::chrono::milliseconds(400), std::chrono::milliseconds(300));
    }
};
} // namespace

class TestAmsatFetch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshBuildsTheSnapshotAndRotatesTheCache() {
        Served s;
        FakeHttpResponse ok;
        ok.body = smallPage();
        s.server.setDefaultResponse(ok);
        QSignalSpy changed(s.service.get(), &AmsatStatusService::changed);
        runTask(s.service->refresh());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(s.server.requests().size(), 1);
        const FakeHttpRequest& request = s.server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/status/"));
        const QByteArray agent = request.header("User-Agent");
        // The text between the brackets is left open, so the check covers just the start and the
        // end.
        QVERIFY2(agent.startsWith("Kestrova/4.3.0 (") && agent.endsWith("app; amateur radio)"),
                 agent.constData());
        QCOMPARE(request.header("Accept"), QByteArray("text/html,application/xhtml+xml"));

        const auto snapshot = s.service->snapshot();
        QVERIFY(snapshot);
        QCOMPARE(snapshot->fetchedAtUtc, kNow);
        QCOMPARE(snapshot->rowsFor("AO-91").size(), 1);
        QCOMPARE(snapshot->rowsFor("ISS").first().modeTag, QStringLiteral("FM"));
        QCOMPARE(snapshot->unresolvedAmsatIds, QStringList{"NOSUCH-7_[U/v]"});
        QCOMPARE(snapshot->allDropdownModesByLocalKey.value("AO-91"), QStringList{"FM"});
        QCOMPARE(snapshot->dropdownOnlyModesFor("ISS"), QStringList{"APRS"});
        QCOMPARE(s.service->dotKindFor("AO-91"), AmsatStatusKind::active);

        // A second refresh keeps the first file as the backup.
        QVERIFY(QFile::exists(s.service->cachePath()));
        // The new time lets the two files be told apart by their fetch time. The snapshot is still
        // fresh at 600 seconds, so this also shows that refresh() fetches regardless of age.
        s.fakes.clock.set(kNow.addSecs(600));
        runTask(s.service->refresh());
        // A leftover temporary file would mean that the new cache was not moved into place.
        QVERIFY(!QFile::exists(s.service->cachePath() + ".tmp"));
        QFile backup(s.service->cachePath() + ".bak1");
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(AmsatSnapshot::fromJson(backup.readAll())->fetchedAtUtc, kNow);
        QFile main(s.service->cachePath());
        QVERIFY(main.open(QIODevice::ReadOnly));
        QCOMPARE(AmsatSnapshot::fromJson(main.readAll())->fetchedAtUtc, kNow.addSecs(600));
    }

    void twoQuickRefreshesSendOneRequest() {
        Served s;
        FakeHttpResponse slow;
        slow.body = smallPage();
        slow.delay = std::chrono::milliseconds(150);
        s.server.setDefaultResponse(slow);
        // The task starts running before anyone waits for it, so the busy flag is already set on
        // the next line. The 150 ms delay keeps it in flight while the second call is made and
        // stays below the 400 ms limit.
        auto first = s.service->refresh();
        QVERIFY(s.service->isRefreshing());
        runTask(s.service->refresh()); // returns at once
        QVERIFY(s.service->isRefreshing());
        runTask(std::move(first));
        QCOMPARE(s.server.requests().size(), 1);
        QVERIFY(s.service->snapshot());
        // While fresh, ensureFresh asks nothing.
        runTask(s.service->ensureFresh());
        QCOMPARE(s.server.requests().size(), 1);
    }

    // While a screen is open the timer refreshes on its own once the snapshot has gone stale.
    void attachedScopeRefreshesOnTheTimer() {
        Served s;
        FakeHttpResponse ok;
        ok.body = smallPage();
        s.server.setDefaultResponse(ok);
        auto scope = s.service->attachPageScope();
        QTRY_COMPARE_WITH_TIMEOUT(s.server.requests().size(), 1, 5000);
        // The server counts a request before its answer has been handled, so the test also waits
        // for the refresh to end; otherwise the ticks below could fall into a running refresh.
        QTRY_VERIFY_WITH_TIMEOUT(!s.service->isRefreshing(), 5000);
        // Two ticks while fresh: nothing asked.
        auto* timer = s.service->findChild<QTimer*>();
        QVERIFY(timer != nullptr);
        QSignalSpy ticks(timer, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 5000);
        QCOMPARE(s.server.requests().size(), 1);
        // An age equal to kFreshSeconds is already stale, so the next tick must send the second
        // request.
        s.fakes.clock.set(kNow.addSecs(AmsatStatusService::kFreshSeconds));
        QTRY_COMPARE_WITH_TIMEOUT(s.server.requests().size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.service->isRefreshing(), 5000);
        scope.reset();
        s.fakes.clock.set(kNow.addSecs(3 * AmsatStatusService::kFreshSeconds));
        // Detached: the timer is gone, so nothing more is asked however stale the snapshot.
        QVERIFY(!s.service->isTimerRunning());
        QCOMPARE(s.server.requests().size(), 2);
    }

    // A page that is not the status page (a hotspot's login form with status 200) and a page cut
    // short before its announced length both leave the snapshot and the cache as they were.
    void loginPageOrCutPageKeepsSnapshotAndCache() {
        Served s;
        FakeHttpResponse ok;
        ok.body = smallPage();
        // Queued for one request; later requests get the default response, which the loop below
        // replaces each time.
        s.server.enqueue(ok);
        runTask(s.service->refresh());
        const auto before = s.service->snapshot();
        QVERIFY(before && !before->rowsByLocalKey.isEmpty());
        QFile cache(s.service->cachePath());
        QVERIFY(cache.open(QIODevice::ReadOnly));
        const QByteArray cached = cache.readAll();
        cache.close();
        FakeHttpResponse login;
        login.body = "<html><body><form action=\"/login\"><input name=\"room\"></form></body></html>";
        FakeHttpResponse cut;
        cut.body = smallPage();
        cut.dropMidBody = true;
        // Qt only sometimes notices a cut body by itself; every try must be refused.
        QList<FakeHttpResponse> answers{login};
        for (int i = 0; i < 20; ++i) {
            answers.append(cut);
        }
        // Shows that the flag starts out clear after a good refresh, so the bad answers below are
        // what set it.
        QVERIFY(!s.service->lastRefreshFailed());
        for (const FakeHttpResponse& answer : answers) {
            s.server.setDefaultResponse(answer);
            runTask(s.service->refresh());
            QCOMPARE(s.service->snapshot(), before);
            QVERIFY(s.service->lastRefreshFailed()); // screens say the page could not be read
        }
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QCOMPARE(cache.readAll(), cached);
    }

    void failedFetchKeepsTheSnapshot_data() {
        QTest::addColumn<FakeHttpResponse>("response");
        QTest::addColumn<QString>("error");
        FakeHttpResponse unavailable;
        unavailable.status = 503;
        unavailable.reason = "Service Unavailable";
        // The body is a valid page, so the status code alone must cause the refusal.
        unavailable.body = smallPage();
        QTest::newRow("status 503") << unavailable << "AMSAT page HTTP 503";
        FakeHttpResponse dropped;
        dropped.body = smallPage();
        dropped.dropMidBody = true;
        QTest::newRow("dropped body") << dropped << "AMSAT page: ";
        FakeHttpResponse huge;
        huge.body = QByteArray(64, 'x');
        // The header announces one byte more than allowed while the body holds 64 bytes, so the
        // refusal has to come from the announced length and not from counting received data.
        huge.headers = {{"Content-Length", QByteArray::number(AmsatStatusService::kMaxBodyBytes + 1)}};
        huge.dropMidBody = true;
        QTest::newRow("oversized") << huge << "AMSAT page larger than";
        FakeHttpResponse late; // the time limit (shortened here) covers the whole request
        late.body = smallPage();
        late.delay = std::chrono::milliseconds(3000);
        QTest::newRow("timed out") << late << "AMSAT page timed out after 0.4 s";
    }

    void failedFetchKeepsTheSnapshot() {
        QFETCH(FakeHttpResponse, response);
        QFETCH(QString, error);
        Served s;
        FakeHttpResponse ok;
        ok.body = smallPage();
        s.server.enqueue(ok);
        s.server.setDefaultResponse(response); // Qt may retry a GET whose connection dropped
        runTask(s.service->refresh());
        const auto before = s.service->snapshot();
        QVERIFY(before);
        s.fakes.clock.set(kNow.addSecs(1000));
        QSignalSpy changed(s.service.get(), &AmsatStatusService::changed);
        runTask(s.service->refresh());
        QCOMPARE(s.service->snapshot(), before);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!s.service->isRefreshing());
        // refresh() keeps the failure to itself, so the message is read from fetchStatusPage(),
        // which throws. Just its beginning is compared, because some messages go on with further
        // detail.
        try {
            runTask(s.service->fetchStatusPage());
            QFAIL("the fetch should have failed");
        } catch (const AmsatFetchError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(error), e.what());
        }
    }
};

// Two test classes share this program, so it has its own main. The single | runs both even when
// one fails, where || would skip the second, and the exit code is non-zero if either had failures.
// The application object supplies the event loop that timers and network replies need.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestAmsatService service;
    TestAmsatFetch fetch;
    return QTest::qExec(&service, argc, argv) | QTest::qExec(&fetch, argc, argv);
}

#include "tst_amsat_service.moc"
