// The exchange formats of the QSO log: CSV, JSON and ADIF exports, and the
// reader of imported JSON elements.

#include "qso/qso_exchange_formats.h"
#include "qso_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

QsoRecord withFields(QsoRecord r, const QsoChanges& changes) {
    return r.copyWith(changes);
}
} // namespace

class TestQsoFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void csvQuotesOnlyWhatNeedsIt() {
        const QList<QsoRecord> records = {
            makeQso("QX1A", "20250501", "10:15:30"),
            // A value with a comma, a quote or a line break is quoted, every other value is written
            // as it is; a seven-digit date uses the timestamp.
            withFields(makeQso("QX2B", "2025051", "10:15"),
                       {.satellite = QStringLiteral("AO-\"91\"\nB"), .mode = QStringLiteral("FM,SSB")}),
        };
        QCOMPARE(QString::fromUtf8(qsoexchange::generateCsvContent(records)),
                 QStringLiteral(
                     "Callsign,Date,Time On,Band,Mode,Freq,Gridsquare,My Gridsquare,My Callsign,"
                     "Satellite,Prop Mode,RX Band,RX Freq\n"
                     "QX1A,01/05/2025,10:15:30,2M,FM,145.850,JO62,LL93EO,QX9ZZZ,AO-91,SAT,70CM,435.250\n"
                     "QX2B,02/01/2026,03:04:05,2M,\"FM,SSB\",145.850,JO62,LL93EO,QX9ZZZ,\"AO-\"\"91\"\"\nB\","
                     "SAT,70CM,435.250\n"));
        QCOMPARE(
            qsoexchange::generateCsvContent({}),
            QByteArray("Callsign,Date,Time On,Band,Mode,Freq,Gridsquare,My Gridsquare,My Callsign,Satellite,"
                       "Prop Mode,RX Band,RX Freq\n"));
    }

    void jsonExportImportsAgain() {
        const QList<QsoRecord> records = {
            makeQso("ÖH2A", "20250501", "10:15:30", "ISS"),
            withFields(makeQso("QX2B", "20250502", "23:59"), {.rxBand = QString(), .rxFreq = QString()}),
        };
        const QByteArray text = qsoexchange::generateJsonContent(records);
        QVERIFY(
            text.startsWith("[{\"callsign\":\"ÖH2A\",\"sat_name\":\"ISS\",\"qso_date\":\"20250501\","
                            "\"time_on\":\"101530\",\"mode\":\"FM\",\"gridsquare\":\"JO62\",\"band\":\"2M\","
                            "\"freq\":\"145.850\",\"rx_band\":\"70CM\",\"rx_freq\":\"435.250\","
                            "\"my_callsign\":\"QX9ZZZ\",\"my_gridsquare\":\"LL93EO\",\"propagation_mode\":"
                            "\"SAT\",\"timestamp\":\"2026-01-02T03:04:05.678Z\"},"));
        QCOMPARE(qsoexchange::qsoToExportJson(records[0]).toJson(), text.mid(1, text.indexOf('}')));
        const QJsonArray array = QJsonDocument::fromJson(text).array();
        QCOMPARE(array.size(), 2);
        const QStringList times = {"10:15:30", "23:59:00"};
        for (int i = 0; i < 2; ++i) {
            const auto back = qsoexchange::readImportElement(array[i], kNow);
            QVERIFY(back.has_value());
            QCOMPARE(*back, records[i].copyWith({.timeOn = times[i]}));
        }
    }

    void adifField_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "QX9ZZZ"
                               << "<CALL:6>QX9ZZZ ";
        QTest::newRow("bytes, not characters") << "ÖH2A"
                                               << "<CALL:5>ÖH2A ";
        QTest::newRow("outside the BMP") << "A𝄞"
                                         << "<CALL:5>A𝄞 ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only control characters") << QStringLiteral("\x01\x1f\x7f") << "";
        QTest::newRow("control characters removed") << QStringLiteral("Q\x00X\x0b\x0c\x0e"
                                                                      "9")
                                                    << "<CALL:3>QX9 ";
        QTest::newRow("tab and line breaks kept inside")
            << QStringLiteral("A\tB\r\nC") << "<CALL:6>A\tB\r\nC ";
        QTest::newRow("trailing white space cut") << QStringLiteral("QX9 \t\n\x01") << "<CALL:3>QX9 ";
        QTest::newRow("only blanks") << "   "
                                     << "";
    }

    void adifField() {
        QFETCH(QString, value);
        QTEST(qsoexchange::adifField(QStringLiteral("CALL"), value), "expected");
    }

    void adifText() {
        const QList<QsoRecord> records = {
            withFields(makeQso("ÖH2A", "20250501", "10:15"),
                       {.txFreq = QString(), .rxBand = QString(), .rxFreq = QStringLiteral("\x01\x02")}),
        };
        QCOMPARE(
            QString::fromUtf8(qsoexchange::generateAdifContent(records, QDate(2026, 3, 4))),
            QStringLiteral(
                "ADIF Export from Kestrova\n"
                "<ADIF_VER:5>3.1.4 <PROGRAMID:8>Kestrova <PROGRAMVERSION:5>4.3.0 "
                "<CREATED_TIMESTAMP:15>20260304 000000 <EOH>\n\n"
                "<CALL:5>ÖH2A <QSO_DATE:8>20250501 <TIME_ON:6>101500 <BAND:2>2M <MODE:2>FM "
                "<GRIDSQUARE:4>JO62 <MY_GRIDSQUARE:6>LL93EO <MY_CALLSIGN:6>QX9ZZZ <STATION_CALLSIGN:6>QX9ZZZ "
                "<SAT_NAME:5>AO-91 "
                "<PROP_MODE:3>SAT <EOR>\n"));
        QCOMPARE(qsoexchange::exportUtcDate(records[0]), QStringLiteral("20250501"));
        QCOMPARE(qsoexchange::exportUtcTimeAdif(records[0]), QStringLiteral("101500"));
    }

    void independentReaderAcceptsAdif() {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString checker = QStringLiteral(KESTROVA_ADIF_CHECK_DIR);
        if (node.isEmpty()) {
            QSKIP("node is not installed; the independent ADIF reader needs it");
        }
        if (!QFile::exists(checker + "/node_modules/adif-parser-ts/package.json")) {
            QSKIP("adif-parser-ts is not installed: run npm ci --prefix tests/qso/adif_check");
        }
        const QList<QsoRecord> records = {
            makeQso("ÖH2A/P", "20250501", "10:15:30", "ISS"),
            withFields(makeQso("QX2B", "20250502", "23:59"),
                       {.mode = QStringLiteral("FM\x01"), .txFreq = QString(), .rxBand = QString()}),
            withFields(makeQso("JA1<X>", "2025050", "1:2"), {.satellite = QStringLiteral("衛星 SO-50 ")}),
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.adi"));
        writeBytes(path, qsoexchange::generateAdifContent(records, QDate(2026, 3, 4)));
        QProcess reader;
        reader.setWorkingDirectory(checker);
        reader.start(node, {checker + "/check_adif.js", path});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        const QJsonObject parsed = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        const QJsonObject header = parsed.value("header").toObject();
        QCOMPARE(header.value("adif_ver").toString(), QStringLiteral("3.1.4"));
        QCOMPARE(header.value("programid").toString(), QStringLiteral("Kestrova"));
        QCOMPARE(header.value("created_timestamp").toString(), QStringLiteral("20260304 000000"));
        const QJsonArray read = parsed.value("records").toArray();
        QCOMPARE(read.size(), 3);
        const auto field = [&read](int i, const char* name) {
            return read[i].toObject().value(name).toString();
        };
        QCOMPARE(field(0, "call"), QStringLiteral("ÖH2A/P"));
        QCOMPARE(field(0, "time_on"), QStringLiteral("101530"));
        QCOMPARE(field(0, "freq_rx"), QStringLiteral("435.250"));
        QCOMPARE(field(1, "mode"), QStringLiteral("FM"));
        QVERIFY(!read[1].toObject().contains("freq"));
        QVERIFY(!read[1].toObject().contains("band_rx"));
        QCOMPARE(field(1, "qso_date"), QStringLiteral("20250502"));
        QCOMPARE(field(2, "call"), QStringLiteral("JA1<X>"));
        QCOMPARE(field(2, "sat_name"), QStringLiteral("衛星 SO-50"));
        QCOMPARE(field(2, "qso_date"), QStringLiteral("20260102")); // unreadable date: the timestamp
        for (const QJsonValue& record : read) {
            QCOMPARE(record.toObject().value("prop_mode").toString(), QStringLiteral("SAT"));
            QCOMPARE(record.toObject().value("my_callsign").toString(), QStringLiteral("QX9ZZZ"));
        }
    }

    void importElement_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        const QByteArray base = R"("callsign":" qx9a ","sat_name":"AO-91",)";
        auto row = [&base](const char* name, const QByteArray& dateTime, bool valid, const char* date = "",
                           const char* time = "") {
            QTest::newRow(name) << "{" + base + dateTime + "}" << valid << QString(date) << QString(time);
        };
        row("stored forms", R"("qso_date":"20250501","time_on":"10:15:30")", true, "20250501", "10:15:30");
        row("older keys", R"("qsoDate":"20250501","timeOn":"10:15")", true, "20250501", "10:15");
        row("iso date", R"("qso_date":"2025-05-01","time_on":"10.15")", true, "20250501", "10:15");
        row("day/month/year", R"("qso_date":"01/05/2025","time_on":"101530")", true, "20250501", "10:15:30");
        row("two-digit year", R"("qso_date":"01/05/25","time_on":"1015")", true, "20250501", "10:15");
        row("full date-time as date", R"("qso_date":"2025-05-01T10:15:30Z","time_on":"10:15Z")", true,
            "20250501", "10:15");
        row("zero offset dropped", R"("qso_date":"20250501","time_on":" 10:15:30+00:00 ")", true, "20250501",
            "10:15:30");
        row("z, then a zero offset dropped", R"("qso_date":"20250501","time_on":"10:15-00:00z")", true,
            "20250501", "10:15");
        row("other offset", R"("qso_date":"20250501","time_on":"10:15+02:00")", false);
        row("numbers as text", R"("qso_date":20250501,"time_on":1015)", true, "20250501", "10:15");
        row("unknown date form", R"("qso_date":"2025/05/01","time_on":"10:15")", false);
        row("wide digits", R"("qso_date":"２０２５０５０１","time_on":"10:15")", false);
        row("time with single digits", R"("qso_date":"20250501","time_on":"1:15")", false);
        row("missing time", R"("qso_date":"20250501")", false);
        row("numeric freq", R"("qso_date":"20250501","time_on":"10:15","freq":145.9)", false);
        // The exports could not write these dates.
        row("timestamp past the year 9999",
            R"("qso_date":"99991231","time_on":"23:59:59","timestamp":"9999-12-31T23:59:59-05:00")", false);
        row("last writable second", R"("qso_date":"99991231","time_on":"23:59:59")", true, "99991231",
            "23:59:59");
        QTest::newRow("blank satellite")
            << QByteArray(R"({"callsign":"QX9A","sat_name":"   ","satellite":"ISS","qso_date":"20250501",)"
                          R"("time_on":"10:15"})")
            << false << ""
            << "";
        QTest::newRow("older satellite key")
            << QByteArray(
                   R"({"callsign":" qx9a ","satellite":"ISS","qso_date":"20250501","time_on":"10:15"})")
            << true << "20250501"
            << "10:15";
        QTest::newRow("blank callsign")
            << QByteArray(R"({"callsign":"  ","sat_name":"ISS","qso_date":"20250501","time_on":"10:15"})")
            << false << ""
            << "";
        QTest::newRow("not an object") << QByteArray(R"(["QX9A"])") << false << ""
                                       << "";
    }

    void importElement() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        QVERIFY(!doc.isNull());
        const QJsonValue element = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        const auto record = qsoexchange::readImportElement(element, kNow);
        QCOMPARE(record.has_value(), valid);
        if (valid) {
            QTEST(record->qsoDate(), "date");
            QTEST(record->timeOn(), "time");
            QCOMPARE(record->callsign(), QStringLiteral(" QX9A "));
            QCOMPARE(record->timestamp(), kNow);
        }
    }

    void importUpperCasesCodesAndKeepsTimestamp() {
        const QJsonObject element =
            QJsonDocument::fromJson(R"({"callsign":"öh2a","sat_name":"iss","qso_date":"20250501",)"
                                    R"("time_on":"10:15","mode":"fm","grid":"jo62qm","band":"2m",)"
                                    R"("rxBand":"70cm","freq":"145.990","timestamp":"2025-05-01T10:16:00Z"})")
                .object();
        const auto r = qsoexchange::readImportElement(element, kNow);
        QVERIFY(r.has_value());
        QCOMPARE(r->callsign(), QStringLiteral("ÖH2A"));
        QCOMPARE(r->satellite(), QStringLiteral("iss"));
        QCOMPARE(r->mode(), QStringLiteral("FM"));
        QCOMPARE(r->grid(), QStringLiteral("JO62QM"));
        QCOMPARE(r->txBand(), QStringLiteral("2M"));
        QCOMPARE(r->rxBand(), QStringLiteral("70CM"));
        QCOMPARE(r->txFreq(), QStringLiteral("145.990"));
        QCOMPARE(r->timestamp(), QDateTime(QDate(2025, 5, 1), QTime(10, 16), Qt::UTC));
    }
};

QTEST_GUILESS_MAIN(TestQsoFormats)
#include "tst_qso_formats.moc"
