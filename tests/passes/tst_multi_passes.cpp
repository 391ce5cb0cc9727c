// The rules of a pass list over many satellites: what is kept, the merged order, the summary.

#include "passes/multi_passes.h"
#include "passes/pass_reader.h"

#include <QTest>

namespace {
const QDateTime kStart(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// A pass of `satellite` starting `minutes` after kStart; `maxEl` < 0 leaves the elevation out.
PassRecord pass(const QString& satellite, int minutes, double maxEl = 40) {
    const QDateTime aos = kStart.addSecs(60LL * minutes);
    PassRecord record{{QStringLiteral("satellite"), satellite},
                      {QStringLiteral("start"), aos.toString(Qt::ISODateWithMs)},
                      {QStringLiteral("end"), aos.addSecs(600).toString(Qt::ISODateWithMs)}};
    if (maxEl >= 0) {
        record.insert(QStringLiteral("max_elevation"), maxEl);
    }
    return record;
}

QStringList namesOf(const QList<PassRecord>& list) {
    QStringList names;
    for (const PassRecord& p : list) {
        names.append(
            passes::satelliteName(p) + QLatin1Char('@') +
            (passes::aos(p) ? QString::number(kStart.secsTo(*passes::aos(p)) / 60) : QStringLiteral("-")));
    }
    return names;
}
} // namespace

class TestMultiPasses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keptPassesAreInsideAndHighEnough() {
        const QList<PassRecord> answer{pass("RS-44", -10), pass("RS-44", 30, 18), pass("RS-44", 60, 25),
                                       pass("RS-44", 90, -1), pass("RS-44", 400)};
        const QDateTime end = kStart.addSecs(6 * 3600);
        QList<PassRecord> kept = passes::keepForSatellite(answer, "RS-44", kStart, end, 20);
        // Before the window, 18° under a 20° minimum and after the window are gone; an unknown
        // elevation is kept.
        QCOMPARE(namesOf(kept), (QStringList{"RS-44@60", "RS-44@90"}));
        for (const PassRecord& p : kept) {
            QCOMPARE(p.value("satellite_name").toString(), QStringLiteral("RS-44"));
        }
        QCOMPARE(passes::keepForSatellite(answer, "RS-44", kStart, end, 0).size(), 3);
    }

    void mergedListIsByAosWithUnreadableLast() {
        PassRecord broken = pass("AO-7", 5);
        broken.insert(QStringLiteral("start"), QStringLiteral("not a time"));
        QList<PassRecord> list{broken, pass("SO-50", 50), pass("RS-44", 10), pass("ISS", 50),
                               pass("AO-7", -5)};
        passes::sortByAos(list);
        QCOMPARE(namesOf(list), (QStringList{"AO-7@-5", "RS-44@10", "SO-50@50", "ISS@50", "AO-7@-"}));
    }

    void namedFailures_data() {
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<int>("more");
        QTest::newRow("two") << QStringList{"A", "B"} << QStringList{"A", "B"} << 0;
        QTest::newRow("three") << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"} << 0;
        QTest::newRow("five") << QStringList{"A", "B", "C", "D", "E"} << QStringList{"A", "B", "C"} << 2;
    }

    void namedFailures() {
        QFETCH(QStringList, failed);
        QFETCH(QStringList, named);
        QFETCH(int, more);
        const passes::NamedFailures result = passes::namedFailures(failed);
        QCOMPARE(result.named, named);
        QCOMPARE(result.more, more);
    }

    void summaryFigures() {
        // Three passes each; SO-50's first pass comes later, so it wins the tie.
        const QList<PassRecord> tie{pass("RS-44", 0),  pass("SO-50", 10), pass("RS-44", 20),
                                    pass("SO-50", 30), pass("RS-44", 40), pass("SO-50", 50)};
        QCOMPARE(passes::mostActive(tie), QStringLiteral("SO-50"));
        QCOMPARE(passes::uniqueSatellites(tie), 2);
        const QList<PassRecord> clear{pass("AO-7", 0), pass("ISS", 10), pass("ISS", 20), pass("", 30)};
        QCOMPARE(passes::mostActive(clear), QStringLiteral("ISS"));
        QCOMPARE(passes::uniqueSatellites(clear), 2); // the nameless pass counts for none
        QCOMPARE(passes::mostActive({}), QString());
    }
};

QTEST_GUILESS_MAIN(TestMultiPasses)
#include "tst_multi_passes.moc"
