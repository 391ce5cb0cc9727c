#include "amsat/amsat_status_service.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

Endpoints unreachable() {
    Endpoints e = Endpoints::defaults();
    e.amsatBase = QStringLiteral("http://127.0.0.1:9"); // nothing listens: every fetch fails fast
    return e;
}

// A row whose windows, oldest first, lie in the last 24 hours of kNow (10:00 on the 14th onwards).
AmsatRow rowWith(const QString& mode, const QList<AmsatStatusKind>& kinds) {
    AmsatRow row{QStringLiteral("ISS_[%1]").arg(mode), QStringLiteral("ISS"), mode, {}};
    QDateTime start(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    for (AmsatStatusKind kind : kinds) {
        row.cells.append(
            AmsatDayCell{QDateTime(start.date(), QTime(0, 0), Qt::UTC), start.time().hour() / 2, kind, {}});
        start = start.addSecs(7200);
    }
    return row;
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

class TestAmsatService : public QObject {
    Q_OBJECT

    struct Fixture {
        FakePlatform fakes;
        AmsatStatusService service{fakes.paths, fakes.clock, unreachable(), AmsatResolver({"ISS", "AO-91"})};
        Fixture() { fakes.clock.set(kNow); }
        void cache(const QList<AmsatRow>& rows, const QString& suffix = QString(), QDateTime fetched = kNow) {
            AmsatSnapshot snapshot;
            snapshot.fetchedAtUtc = fetched;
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
        QTest::newRow("crew met first stays")
            << QList<QList<K>>{{K::crewActive, K::active}} << int(K::crewActive) << false;
        QTest::newRow("active met first stays")
            << QList<QList<K>>{{K::active}, {K::crewActive}} << int(K::active) << false;
        QTest::newRow("conflict in a second row")
            << QList<QList<K>>{{K::noSignal}, {K::empty, K::conflict}} << int(K::conflict) << true;
        QTest::newRow("only grey windows") << QList<QList<K>>{{K::empty, K::empty}} << int(K::empty) << false;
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
            list.first().cells.prepend(AmsatDayCell{
                QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC), 5, AmsatStatusKind::active, {}});
        }
        f.cache(list);
        QVERIFY(!f.service.dotKindFor(QStringLiteral("ISS")));
        const auto snapshot = runTask(f.service.ensureFresh());
        QVERIFY(snapshot);
        QVERIFY(f.service.isFresh());
        const auto kind = f.service.dotKindFor(QStringLiteral("ISS"));
        QCOMPARE(kind ? int(*kind) : -1, expected);
        QCOMPARE(f.service.hasConflictIn24h(QStringLiteral("ISS")), conflict);
    }

    void diskLoadFallsBackToTheBackupOnly_data() {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<bool>("withBackup");
        QTest::addColumn<bool>("loaded");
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
        QVERIFY(snapshot);
        QCOMPARE(snapshot->fetchedAtUtc, kNow.addSecs(-900));
        QVERIFY(!f.service.isFresh());
        QCOMPARE(f.service.dotKindFor(QStringLiteral("ISS")), AmsatStatusKind::telemetry);
        QCOMPARE(changed.count(), 3); // loaded, refresh started, refresh ended
        f.fakes.clock.set(kNow.addSecs(-1));
        QVERIFY(f.service.isFresh());
    }

    void pageScopesRunOneTimerWhileAttached() {
        Fixture f;
        f.cache({}, QString());
        auto first = f.service.attachPageScope();
        auto second = f.service.attachPageScope();
        QCOMPARE(f.service.attachedScopes(), 2);
        QVERIFY(f.service.isTimerRunning());
        first->dispose();
        first->dispose();
        QCOMPARE(f.service.attachedScopes(), 1);
        QVERIFY(f.service.isTimerRunning());
        second.reset(); // destroying the handle detaches it too
        QCOMPARE(f.service.attachedScopes(), 0);
        QVERIFY(!f.service.isTimerRunning());
        first.reset();
        QCOMPARE(f.service.attachedScopes(), 0);
        QVERIFY(f.service.snapshot()); // the attach loaded the cache
    }
};

QTEST_GUILESS_MAIN(TestAmsatService)
#include "tst_amsat_service.moc"
