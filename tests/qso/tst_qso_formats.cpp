// The exchange formats of the QSO log: CSV, JSON and ADIF exports, the
// reader of imported JSON elements and the ADIF reader.

#include "qso/adif_bands.h"
#include "qso/adif_import.h"
#include "qso/qso_exchange_formats.h"
#include "qso/qso_import_file.h"
#include "qso/qso_log_json.h"
#include "qso_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(QsoRecord)
Q_DECLARE_METATYPE(qsoexchange::AdifFlavour)

// Failure messages show a record as its stored JSON.
char* toString(const QsoRecord& record) {
    return qstrdup(record.toJson().toJson().constData());
}

namespace {
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
// When an export file was written: a time of day, which the stamp carries in UTC.
const QDateTime kCreated(QDate(2026, 3, 4), QTime(5, 30, 7), Qt::UTC);

QsoRecord withFields(QsoRecord r, const QsoChanges& changes) {
    return r.copyWith(changes);
}

// The contact of the ADIF field-form table as the reader should answer it; the body is its fields.
const QByteArray kAdifBody = "<CALL:4>QX1A<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:5>AO-91";
QsoRecord adifQso(const QsoChanges& changes = {}) {
    QsoFields f;
    f.callsign = QStringLiteral("QX1A");
    f.satellite = QStringLiteral("AO-91");
    f.qsoDate = QStringLiteral("20250501");
    f.timeOn = QStringLiteral("10:15");
    return QsoRecord(f, kNow).copyWith(changes);
}

// One short contact per call sign, for the damaged-record table.
QByteArray adifRecord(const char* call) {
    return QByteArray("<CALL:4>") + call + "<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>\n";
}

QStringList callsigns(const QList<QsoRecord>& records) {
    QStringList out;
    for (const QsoRecord& r : records) {
        out.append(r.callsign());
    }
    return out;
}

// What the reader made of a record, in one line.
QString summary(const QsoRecord& r) {
    return QStringList{r.callsign(), r.qsoDate(), r.timeOn(), r.satellite(),  r.txBand(), r.rxBand(),
                       r.txFreq(),   r.mode(),    r.grid(),   r.myCallsign(), r.myGrid()}
        .join(QLatin1Char('|'));
}
} // namespace

class TestQsoFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void csvQuotesOnlyWhatNeedsIt() {
        const QList<QsoRecord> records = {
            makeQso("QX1A", "20250501", "10:15:30"),
            // A value with a comma, a quote or a line break is quoted, every other value is written
            // as it is; a seven-digit date is written as stored, not replaced by the timestamp.
            withFields(makeQso("QX2B", "2025051", "10:15"),
                       {.satellite = QStringLiteral("AO-\"91\"\nB"), .mode = QStringLiteral("FM,SSB")}),
        };
        QCOMPARE(QString::fromUtf8(qsoexchange::generateCsvContent(records)),
                 QStringLiteral(
                     "Callsign,Date,Time On,Band,Mode,Freq,Gridsquare,My Gridsquare,My Callsign,"
                     "Satellite,Prop Mode,RX Band,RX Freq,RST Sent,RST Rcvd,Sat Mode\n"
                     "QX1A,01/05/2025,10:15:30,2M,FM,145.850,JO62,LL93EO,QX9ZZZ,AO-91,SAT,70CM,435.250,,,\n"
                     "QX2B,2025051,10:15,2M,\"FM,SSB\",145.850,JO62,LL93EO,QX9ZZZ,\"AO-\"\"91\"\"\nB\","
                     "SAT,70CM,435.250,,,\n"));
        // Text typed or imported that starts like a spreadsheet formula is opened as text.
        const QByteArray formulas = qsoexchange::generateCsvContent({withFields(
            makeQso("@SUM(1)", "20250501", "10:15"), {.satellite = QStringLiteral("=1+1"), .mode = "-FM"})});
        QVERIFY2(formulas.contains("\n'@SUM(1),01/05/2025,") && formulas.contains(",'-FM,") &&
                     formulas.contains(",'=1+1,SAT,"),
                 formulas.constData());
        QCOMPARE(
            qsoexchange::generateCsvContent({}),
            QByteArray("Callsign,Date,Time On,Band,Mode,Freq,Gridsquare,My Gridsquare,My Callsign,Satellite,"
                       "Prop Mode,RX Band,RX Freq,RST Sent,RST Rcvd,Sat Mode\n"));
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
            QString::fromUtf8(qsoexchange::generateAdifContent(records, kCreated)),
            QStringLiteral(
                "ADIF Export from Kestrova\n"
                "<ADIF_VER:5>3.1.4 <PROGRAMID:8>Kestrova <PROGRAMVERSION:5>4.3.0 "
                "<CREATED_TIMESTAMP:15>20260304 053007 <EOH>\n\n"
                "<CALL:5>ÖH2A <QSO_DATE:8>20250501 <TIME_ON:4>1015 <BAND:2>2M <MODE:2>FM "
                "<GRIDSQUARE:4>JO62 <MY_GRIDSQUARE:6>LL93EO <MY_CALLSIGN:6>QX9ZZZ <STATION_CALLSIGN:6>QX9ZZZ "
                "<SAT_NAME:5>AO-91 "
                "<PROP_MODE:3>SAT <EOR>\n"));
        QCOMPARE(qsoexchange::exportUtcDate(records[0]), QStringLiteral("20250501"));
        QCOMPARE(qsoexchange::exportUtcTimeAdif(records[0]), QStringLiteral("101500"));
        // A time logged with seconds keeps them.
        QVERIFY(qsoexchange::generateAdifContent({makeQso("QX1A", "20250501", "10:15:07")}, kCreated)
                    .contains(" <TIME_ON:6>101507 "));
    }

    void adifLotwFlavourRenamesOnlyLotwSatellites() {
        const QList<QsoRecord> records = {
            makeQso("QX1A", "20250501", "10:15", "ISS"),
            makeQso("QX2B", "20250501", "10:20", "SO-50"),
            makeQso("QX3C", "20250501", "10:25", "LILACSAT-2 (CAS-3H)"),
        };
        const QByteArray standard = qsoexchange::generateAdifContent(records, kCreated);
        QByteArray expected = standard;
        expected.replace("<SAT_NAME:3>ISS ", "<SAT_NAME:5>ARISS ")
            .replace("<SAT_NAME:19>LILACSAT-2 (CAS-3H) ", "<SAT_NAME:6>CAS-3H ");
        QVERIFY(expected != standard);
        QCOMPARE(qsoexchange::generateAdifContent(records, kCreated, qsoexchange::AdifFlavour::lotw),
                 expected);
    }

    void adifExportReadsBack_data() {
        QTest::addColumn<qsoexchange::AdifFlavour>("flavour");
        QTest::newRow("standard") << qsoexchange::AdifFlavour::standard;
        QTest::newRow("lotw") << qsoexchange::AdifFlavour::lotw;
    }

    void adifExportReadsBack() {
        QFETCH(qsoexchange::AdifFlavour, flavour);
        // Non-ASCII text at the start and at the end of a value: our export counts UTF-8 bytes.
        const QList<QsoRecord> records = {
            makeQso("ÖH2A/P", "20250501", "10:15:30", "ISS"),
            withFields(makeQso("QX2B", "20250502", "23:59"),
                       {.satellite = QStringLiteral("SO-50 衛星"), .txFreq = QString(), .rxBand = QString()}),
            makeQso("QX3C", "20250503", "00:00:07", "LILACSAT-2 (CAS-3H)"),
        };
        const auto read =
            qsoexchange::readAdifContent(qsoexchange::generateAdifContent(records, kCreated, flavour), kNow);
        QCOMPARE(read.skipped, 0);
        QCOMPARE(read.records.size(), records.size());
        const QStringList times = {"10:15:30", "23:59", "00:00:07"}; // to the minute stays so
        for (int i = 0; i < records.size(); ++i) {
            // A band left empty beside a frequency comes back as the frequency's band.
            const QsoRecord expected =
                records[i].copyWith({.timeOn = times[i], .rxBand = QStringLiteral("70CM")});
            QCOMPARE(read.records[i], QsoRecord(expected.fields(), kNow));
        }
    }

    void adifFieldForms_data() {
        QTest::addColumn<QByteArray>("adi");
        QTest::addColumn<QsoRecord>("expected");
        QTest::newRow("no header") << kAdifBody + "<EOR>" << adifQso();
        QTest::newRow("header text and fields")
            << "Exported by <your name here>\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>Logger\n<EOH>\n" + kAdifBody +
                   "<EOR>\n"
            << adifQso();
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + kAdifBody + "<EOR>" << adifQso();
        QTest::newRow("type indicators")
            << QByteArray("<CALL:4:S>QX1A<QSO_DATE:8:D>20250501<TIME_ON:4:T>1015<SAT_NAME:5:S>AO-91"
                          "<FREQ:7:N>145.850<EOR>")
            << adifQso({.txFreq = QStringLiteral("145.850")});
        QTest::newRow("lower-case tags and values")
            << QByteArray("<call:4>qx1a<qso_date:8:d>20250501<time_on:4>1015<sat_name:5>AO-91<band:2>2m"
                          "<band_rx:4>70cm<mode:2>fm<gridsquare:6>jo62qm<my_gridsquare:6>LL93eo<eor>")
            << adifQso({.mode = QStringLiteral("FM"),
                        .grid = QStringLiteral("JO62qm"),
                        .txBand = QStringLiteral("2M"),
                        .rxBand = QStringLiteral("70CM"),
                        .myGrid = QStringLiteral("LL93eo")});
        QTest::newRow("CRLF") << QByteArray("<CALL:4>QX1A\r\n<QSO_DATE:8>20250501\r\n<TIME_ON:4>1015\r\n"
                                            "<SAT_NAME:5>AO-91\r\n<EOR>\r\n")
                              << adifQso();
        QTest::newRow("LF") << QByteArray(
                                   "<CALL:4>QX1A\n<QSO_DATE:8>20250501\n<TIME_ON:4>1015\n<SAT_NAME:5>AO-91\n"
                                   "<EOR>\n")
                            << adifQso();
        QTest::newRow("text between fields")
            << QByteArray("<CALL:4>QX1A worked 5/9 > 3/3 <QSO_DATE:8>20250501 // UTC\n<TIME_ON:4>1015 <- AOS "
                          "<SAT_NAME:5>AO-91 73! <EOR>")
            << adifQso();
        QTest::newRow("application and unknown fields")
            << "<APP_LOTW_MODEGROUP:5>PHONE<APP_N1MM_ID:3>abc<MY_OWN_FIELD:2>xy" + kAdifBody +
                   "<APP_LoTW_RXQSL:19>2026-12-01 09:59:40<EOR>"
            << adifQso();
        QTest::newRow("value that looks like a field")
            << "<COMMENT:12><CALL:4>QX9Z" + kAdifBody + "<EOR>" << adifQso();
        QTest::newRow("leading zeros in a length")
            << QByteArray("<CALL:004>QX1A<QSO_DATE:08>20250501<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>")
            << adifQso();
        QTest::newRow("blanks around values")
            << QByteArray("<CALL:6> QX1A <QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:7> AO-91 <EOR>")
            << adifQso();
        QTest::newRow("TIME_ON with seconds")
            << QByteArray("<CALL:4>QX1A<QSO_DATE:8>20250501<TIME_ON:6>101530<SAT_NAME:5>AO-91<EOR>")
            << adifQso({.timeOn = QStringLiteral("10:15:30")});
        QTest::newRow("STATION_CALLSIGN before OPERATOR")
            << "<OPERATOR:5>QX9OP<MY_CALLSIGN:5>QX9MY<STATION_CALLSIGN:5>QX9ST" + kAdifBody + "<EOR>"
            << adifQso({.myCallsign = QStringLiteral("QX9ST")});
        QTest::newRow("OPERATOR alone")
            << "<OPERATOR:5>QX9OP" + kAdifBody + "<EOR>" << adifQso({.myCallsign = QStringLiteral("QX9OP")});
        QTest::newRow("OPERATOR before MY_CALLSIGN")
            << "<MY_CALLSIGN:5>QX9MY<OPERATOR:5>QX9OP" + kAdifBody + "<EOR>"
            << adifQso({.myCallsign = QStringLiteral("QX9OP")});
        QTest::newRow("LoTW's name for the ISS")
            << QByteArray("<CALL:4>QX1A<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:5>ARISS<EOR>")
            << adifQso({.satellite = QStringLiteral("ISS")});
        // Where a value holds UTF-8, its length may count bytes (as our export does) or characters.
        QTest::newRow("UTF-8 counted in bytes, next field right after")
            << QByteArray("<CALL:5>ÖH2A<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>")
            << adifQso({.callsign = QStringLiteral("ÖH2A")});
        QTest::newRow("UTF-8 counted in characters")
            << QByteArray("<CALL:4>ÖH2A<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>")
            << adifQso({.callsign = QStringLiteral("ÖH2A")});
        QTest::newRow("UTF-8 counted in characters, a blank after")
            << QByteArray("<CALL:4>QX1A<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:8>SO-50 衛星 <EOR>")
            << adifQso({.satellite = QStringLiteral("SO-50 衛星")});
        QTest::newRow("UTF-8 counted in characters, text after")
            << QByteArray("<CALL:4>QX1A<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:8>SO-50 衛星 via FM<EOR>")
            << adifQso({.satellite = QStringLiteral("SO-50 衛星")});
        QTest::newRow("UTF-8 counted in bytes, text after")
            << QByteArray("<CALL:4>QX1A<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:6>AO-9é lost<EOR>")
            << adifQso({.satellite = QStringLiteral("AO-9é")});
        // Counted in characters, the value would run over the <EOR>.
        QTest::newRow("UTF-8 counted in bytes, text before the record's end")
            << kAdifBody + "<NAME:16>ééééééééx<EOR>\r\n"
            << adifQso();
    }

    void adifFieldForms() {
        QFETCH(QByteArray, adi);
        QFETCH(QsoRecord, expected);
        const auto read = qsoexchange::readAdifContent(adi, kNow);
        QCOMPARE(read.skipped, 0);
        QCOMPARE(read.records.size(), 1);
        QCOMPARE(read.records[0], expected);
    }

    void adifDamagedRecords_data() {
        QTest::addColumn<QByteArray>("adi");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("skipped");
        const QByteArray first = adifRecord("QX1A");
        const QByteArray last = adifRecord("QX3C");
        const QStringList both = {"QX1A", "QX3C"};
        // A damaged or unusable record between two good ones.
        const auto between = [&](const char* name, const QByteArray& record, int skipped = 1) {
            QTest::newRow(name) << first + record + last << both << skipped;
        };
        const QByteArray rest = "<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>\n";
        between("length not a number", "<CALL:4x>QX2B" + rest);
        between("length missing", "<CALL:>QX2B" + rest);
        between("field without a length", "<CALL>QX2B" + rest);
        between("type indicator not closed", "<CALL:4:S QX2B" + rest);
        between("length runs over the record's end",
                "<CALL:4>QX2B<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:40>AO-91<EOR>\n");
        between("no such day", "<CALL:4>QX2B<QSO_DATE:8>20250230<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>\n");
        between("year before 1930",
                "<CALL:4>QX2B<QSO_DATE:8>19291231<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>\n");
        between("date not in digits",
                "<CALL:4>QX2B<QSO_DATE:8>2025-5-1<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>\n");
        between("no such time", "<CALL:4>QX2B<QSO_DATE:8>20250501<TIME_ON:4>2460<SAT_NAME:5>AO-91<EOR>\n");
        between("time of five digits",
                "<CALL:4>QX2B<QSO_DATE:8>20250501<TIME_ON:5>10155<SAT_NAME:5>AO-91<EOR>\n");
        between("no call", rest);
        between("blank call", "<CALL:2>  " + rest);
        between("no satellite (an HF contact)",
                "<CALL:4>QX2B<QSO_DATE:8>20250501<TIME_ON:4>1015<BAND:3>20m<EOR>\n");
        between("no date", "<CALL:4>QX2B<TIME_ON:4>1015<SAT_NAME:5>AO-91<EOR>\n");
        between("no time", "<CALL:4>QX2B<QSO_DATE:8>20250501<SAT_NAME:5>AO-91<EOR>\n");
        between("record without fields", "<EOR>\n", 0);
        // Fields longer than any real one: refused, the longest not even decoded.
        // What the export would leave of it is what counts: control characters are no callsign.
        between("callsign of control characters", "<CALL:3>\x01\x02\x1B" + rest);
        between("callsign of 65 characters", "<CALL:65>" + QByteArray(65, 'Q') + rest);
        between("satellite of 100 000 bytes",
                "<CALL:4>QX2B<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:100000>" + QByteArray(100000, 'S') +
                    "<EOR>\n");
        QTest::newRow("long field this log does not keep")
            << first + "<CALL:4>QX2B<COMMENT:100000>" + QByteArray(100000, 'c') + rest + last
            << QStringList{"QX1A", "QX2B", "QX3C"} << 0;
        QTest::newRow("mode of 64 characters")
            << "<MODE:64>" + QByteArray(64, 'm') + first << QStringList{"QX1A"} << 0;
        QTest::newRow("length runs past the end of the data")
            << first + "<CALL:4>QX2B<SAT_NAME:50>AO-91" << QStringList{"QX1A"} << 1;
        QTest::newRow("data ends inside a record")
            << first + "<CALL:4>QX2B<QSO_DATE:8>20250501<TIME_ON:4>1015<SAT_NAME:5>AO-91\n"
            << QStringList{"QX1A"} << 1;
        QTest::newRow("header alone (an empty download)")
            << QByteArray("LoTW report\n<PROGRAMID:4>LoTW\n<APP_LoTW_NUMREC:1>0\n<eoh>\n") << QStringList()
            << 0;
        QTest::newRow("damaged header")
            << "Made by <https://example.org>\n<EOH>\n" + first + last << both << 0;
    }

    void adifDamagedRecords() {
        QFETCH(QByteArray, adi);
        const auto read = qsoexchange::readAdifContent(adi, kNow);
        QTEST(callsigns(read.records), "calls");
        QTEST(read.skipped, "skipped");
    }

    // A file merged from a LoTW download, a contest logger and a general logger, with a few damaged
    // records among them.
    void adifMultiLoggerFile() {
        QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/qso/multi_logger.adi"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto read = qsoexchange::readAdifContent(file.readAll(), kNow);
        QStringList got;
        for (const QsoRecord& r : read.records) {
            got.append(summary(r));
            QCOMPARE(r.timestamp(), kNow);
        }
        const QStringList expected = {
            "QX1AB|20261130|18:04:05|ISS|2M|70CM|145.9900|FM|JO62qm|QX9ZZZ|",
            "QX2CD|20261128|09:12:00|SO-50|2M|70CM|145.8500|FM|KN05|QX9ZZZ|",
            "QX3EF|20261127|20:45:11|AO-7|70CM|2M|432.1500|SSB|IO91|QX9ZZZ|",
            "QX4GH|20261126|19:45:02|RS-44|2M|70CM|145.96500|SSB||QX9ZZZ|",
            "QX7MN|20261126|20:01|FO-29|2M|70CM|145.90000|SSB||QX9ZZZ|",
            "QX8OP|20261125|17:30:01|AO-91|2M||145.880|FM||QX9ZZZ|JO31",
            "QX9QR|20261124|12:00:00|PO-101|70CM||437.500|FM||QX9ZZZ|JO31",
        };
        QCOMPARE(got, expected);
        // An HF contact, an exchange whose length runs over its record, an impossible date, a length
        // that is not a number and the record the file was cut off in.
        QCOMPARE(read.skipped, 5);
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
            withFields(makeQso("JA1<X>", "20250503", "01:02"), {.satellite = QStringLiteral("衛星 SO-50 ")}),
            makeQso("QX3C", "2025050", "1:2"), // an unreadable date is left out, never invented
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.adi"));
        writeBytes(path, qsoexchange::generateAdifContent(records, kCreated));
        QProcess reader;
        reader.setWorkingDirectory(checker);
        reader.start(node, {checker + "/check_adif.js", path});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        const QJsonObject parsed = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        const QJsonObject header = parsed.value("header").toObject();
        QCOMPARE(header.value("adif_ver").toString(), QStringLiteral("3.1.4"));
        QCOMPARE(header.value("programid").toString(), QStringLiteral("Kestrova"));
        QCOMPARE(header.value("created_timestamp").toString(), QStringLiteral("20260304 053007"));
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
        QCOMPARE(field(1, "band_rx"), QStringLiteral("70CM")); // from the frequency, though none was typed
        QCOMPARE(field(1, "qso_date"), QStringLiteral("20250502"));
        QCOMPARE(field(2, "call"), QStringLiteral("JA1<X>"));
        QCOMPARE(field(2, "sat_name"), QStringLiteral("衛星 SO-50"));
        QCOMPARE(field(2, "qso_date"), QStringLiteral("20250503"));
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
        QTest::newRow("callsign of control characters")
            << QByteArray("{\"callsign\":\"\\u0001\\u001b\",\"sat_name\":\"ISS\",\"qso_date\":\"20250501\","
                          "\"time_on\":\"10:15\"}")
            << false << ""
            << "";
        row("satellite of 65 characters",
            "\"qso_date\":\"20250501\",\"time_on\":\"10:15\",\"sat_name\":\"" + QByteArray(65, 'S') + '"',
            false);
        row("satellite of 64 characters",
            "\"qso_date\":\"20250501\",\"time_on\":\"10:15\",\"sat_name\":\"" + QByteArray(64, 'S') + '"',
            true, "20250501", "10:15");
        // What the exports could not write truthfully stays out.
        row("grid that is no locator",
            "\"qso_date\":\"20250501\",\"time_on\":\"10:15\",\"gridsquare\":\"ZZ99\"", false);
        row("eight-character locator",
            "\"qso_date\":\"20250501\",\"time_on\":\"10:15\",\"gridsquare\":\"jn58td12\"", true, "20250501",
            "10:15");
        row("30 February", "\"qso_date\":\"20240230\",\"time_on\":\"10:15\"", false);
        row("25:61", "\"qso_date\":\"20240315\",\"time_on\":\"25:61\"", false);
    }

    void importFileOverTheCapIsNotRead_data() {
        QTest::addColumn<bool>("json");
        QTest::newRow("json") << true;
        QTest::newRow("adif") << false;
    }

    void importFileOverTheCapIsNotRead() {
        QFETCH(bool, json);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("import"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sparse: one byte past the cap costs no disk.
        QVERIFY(file.resize(qsoexchange::kMaxImportFileBytes + 1));
        file.close();
        using Outcome = qsoexchange::ImportFileRead::Outcome;
        QCOMPARE(qsoexchange::readImportFile(path, json, kNow).outcome, Outcome::tooLarge);
        writeBytes(path, json ? qsoexchange::generateJsonContent({adifQso()}) : adifRecord("QX1A"));
        const qsoexchange::ImportFileRead read = qsoexchange::readImportFile(path, json, kNow);
        QCOMPARE(read.outcome, Outcome::read);
        QCOMPARE(callsigns(read.records), QStringList{"QX1A"});
        QCOMPARE(qsoexchange::readImportFile(dir.filePath("missing"), json, kNow).outcome,
                 Outcome::cannotOpen);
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

    void reportsAndSatelliteModeTravelThroughEveryFormat() {
        const QsoRecord full =
            withFields(makeQso("QX1A", "20250501", "10:15:30"), {.rstSent = QStringLiteral("59"),
                                                                 .rstRcvd = QStringLiteral("57"),
                                                                 .satMode = QStringLiteral("V/U")});
        const QsoRecord plain = makeQso("QX2B", "20250502", "11:00:00");

        const QByteArray adif = qsoexchange::generateAdifContent({full, plain}, kCreated);
        QVERIFY2(adif.contains("<RST_SENT:2>59 <RST_RCVD:2>57 <SAT_MODE:3>V/U <EOR>"), adif.constData());
        const auto fromAdif = qsoexchange::readAdifContent(adif, kNow);
        QCOMPARE(fromAdif.records.size(), 2);
        QCOMPARE(fromAdif.records[0], QsoRecord(full.fields(), kNow));
        QCOMPARE(fromAdif.records[1], QsoRecord(plain.fields(), kNow));

        const QJsonArray json = QJsonDocument::fromJson(qsoexchange::generateJsonContent({full})).array();
        QCOMPARE(qsoexchange::readImportElement(json[0], kNow), std::optional<QsoRecord>(full));

        const QByteArray csv = qsoexchange::generateCsvContent({full, plain});
        QVERIFY2(csv.endsWith(
                     ",SAT,70CM,435.250,59,57,V/U\n"
                     "QX2B,02/05/2025,11:00:00,2M,FM,145.850,JO62,LL93EO,QX9ZZZ,AO-91,SAT,70CM,435.250,,,\n"),
                 csv.constData());

        // The stored form carries them when given, and a log of an older version, without them,
        // reads and writes as it always did.
        const QByteArray stored = qsojson::encodeLog({full, plain});
        QCOMPARE(stored.count("\"rst_sent\""), 1);
        QVERIFY(
            stored.contains(R"("my_gridsquare":"LL93EO","rst_sent":"59","rst_rcvd":"57","sat_mode":"V/U",)"));
        const auto back = qsojson::decodeLog(stored, kNow.toMSecsSinceEpoch());
        QVERIFY(back.has_value());
        QCOMPARE(*back, (QList<QsoRecord>{full, plain}));
        QCOMPARE(plain.toJson().toJson(), qsojson::encodeLog({plain}).mid(1).chopped(1));
    }

    void adifLeavesOutContactsWithoutTheirOwnDate() {
        // Records of an older version that took any text: the export cannot say when they were.
        const QsoRecord good = makeQso("QX1A", "20250501", "10:15");
        const QsoRecord shortDate = makeQso("QX2B", "2025051", "10:15");
        const QsoRecord noTime = makeQso("QX3C", "20250501", "10");
        const QsoRecord noDay = makeQso("QX4D", "20250230", "10:15");
        const QList<QsoRecord> records = {shortDate, good, noTime, noDay};
        QVERIFY(qsoexchange::isAdifWritable(good));
        for (const QsoRecord& r : {shortDate, noTime, noDay}) {
            QVERIFY2(!qsoexchange::isAdifWritable(r), qPrintable(r.callsign()));
        }
        for (const auto flavour : {qsoexchange::AdifFlavour::standard, qsoexchange::AdifFlavour::lotw}) {
            const QByteArray adif = qsoexchange::generateAdifContent(records, kCreated, flavour);
            QCOMPARE(adif.count("<EOR>"), 1);
            QVERIFY(adif.contains("<CALL:4>QX1A <QSO_DATE:8>20250501 <TIME_ON:4>1015 "));
            // The timestamp of the others (2026-01-02 03:04:05) appears nowhere as a contact time.
            QVERIFY(!adif.contains("20260102"));
        }
        // The JSON export keeps them, with the date and time as stored.
        const QJsonArray json = QJsonDocument::fromJson(qsoexchange::generateJsonContent(records)).array();
        QCOMPARE(json.size(), 4);
        QCOMPARE(json[0].toObject().value("qso_date").toString(), QStringLiteral("2025051"));
        QCOMPARE(json[2].toObject().value("time_on").toString(), QStringLiteral("10"));
        QCOMPARE(json[3].toObject().value("qso_date").toString(), QStringLiteral("20250230"));
    }

    void adifBandsComeFromTheFrequencies_data() {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("written"); // BAND in the export; empty: none
        QTest::addColumn<bool>("warned");     // the form says the band disagrees
        QTest::newRow("typed band contradicts") << "2M"
                                                << "437.500"
                                                << "70CM" << true;
        QTest::newRow("agrees, other case") << "70cm"
                                            << "437.5"
                                            << "70CM" << false;
        QTest::newRow("no band typed") << ""
                                       << "145.990"
                                       << "2M" << false;
        QTest::newRow("lower edge") << ""
                                    << "144"
                                    << "2M" << false;
        QTest::newRow("upper edge") << ""
                                    << "148.000"
                                    << "2M" << false;
        QTest::newRow("just past the edge") << ""
                                            << "148.001"
                                            << "" << false;
        QTest::newRow("23 cm") << ""
                               << "1268.250"
                               << "23CM" << false;
        QTest::newRow("10 m downlink") << ""
                                       << " 29.450 "
                                       << "10M" << false;
        QTest::newRow("no frequency") << "2M"
                                      << ""
                                      << "2M" << false;
        QTest::newRow("frequency is no number") << "2M"
                                                << "145,990"
                                                << "2M" << false;
        QTest::newRow("outside every band") << "2M"
                                            << "1000"
                                            << "2M" << false;
        QTest::newRow("negative") << "2M"
                                  << "-145.9"
                                  << "2M" << false;
    }

    void adifBandsComeFromTheFrequencies() {
        QFETCH(QString, band);
        QFETCH(QString, freq);
        QFETCH(QString, written);
        QFETCH(bool, warned);
        const QsoRecord r = withFields(makeQso("QX1A", "20250501", "10:15"),
                                       {.txBand = band, .txFreq = freq, .rxBand = band, .rxFreq = freq});
        const QString adif = QString::fromUtf8(qsoexchange::generateAdifContent({r}, kCreated));
        for (const char* name : {"BAND", "BAND_RX"}) {
            const QString expected = qsoexchange::adifField(QLatin1String(name), written);
            const QString field = QStringLiteral(" <%1:").arg(QLatin1String(name));
            if (written.isEmpty()) {
                QVERIFY2(!adif.contains(field), qPrintable(adif));
            } else {
                QVERIFY2(adif.contains(QLatin1Char(' ') + expected), qPrintable(adif));
                QCOMPARE(adif.count(field), 1);
            }
        }
        QCOMPARE(adifbands::disagrees(band, freq), warned);
    }

    void satelliteModeFromTheBands_data() {
        QTest::addColumn<QString>("uplink");
        QTest::addColumn<QString>("downlink");
        QTest::addColumn<QString>("mode");
        QTest::newRow("V/U") << "2M"
                             << "70CM"
                             << "V/U";
        QTest::newRow("U/V, lower case") << "70cm"
                                         << "2m"
                                         << "U/V";
        QTest::newRow("L/S") << "23CM"
                             << "13CM"
                             << "L/S";
        QTest::newRow("no downlink") << "2M"
                                     << ""
                                     << "";
        QTest::newRow("a band without a letter") << "6M"
                                                 << "70CM"
                                                 << "";
    }

    void satelliteModeFromTheBands() {
        QFETCH(QString, uplink);
        QFETCH(QString, downlink);
        QTEST(adifbands::satelliteMode(uplink, downlink), "mode");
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
        QCOMPARE(r->grid(), QStringLiteral("JO62qm")); // as the form writes it
        QCOMPARE(r->txBand(), QStringLiteral("2M"));
        QCOMPARE(r->rxBand(), QStringLiteral("70CM"));
        QCOMPARE(r->txFreq(), QStringLiteral("145.990"));
        QCOMPARE(r->timestamp(), QDateTime(QDate(2025, 5, 1), QTime(10, 16), Qt::UTC));
    }
};

QTEST_GUILESS_MAIN(TestQsoFormats)
#include "tst_qso_formats.moc"
