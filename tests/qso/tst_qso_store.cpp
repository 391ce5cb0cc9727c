// The contact record, the log file's reader and writer, and the log store:
// fallbacks, backup rotation, the write queue and survival of a killed writer.

#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/serial_queue.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "platform/desktop_paths.h"
#include "qso/qso_log_json.h"
#include "qso/qso_record.h"
#include "qso/qso_storage_manager.h"
#include "qso_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;

namespace {
QStringList callsigns(const QList<QsoRecord>& records) {
    QStringList out;
    for (const QsoRecord& r : records) {
        out.append(r.callsign());
    }
    return out;
}

// What Qt's own JSON reader and QsoRecord::fromJson make of a log text; the
// streaming reader must agree with it on every input.
std::optional<QList<QsoRecord>> referenceDecode(const QByteArray& text, const QDateTime& now) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return std::nullopt;
    }
    QList<QsoRecord> out;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        const auto record = QsoRecord::fromJson(element.toObject(), now);
        if (!record) {
            return std::nullopt;
        }
        out.append(*record);
    }
    return out;
}

const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// The callsigns in the log of `folder` as a later start of the program loads it; none when unreadable.
std::optional<QStringList> loggedCallsigns(const QString& folder) {
    FolderPaths paths(folder);
    SystemClock clock;
    QsoStorageManager store(paths, clock);
    const auto loaded = runTask(store.tryLoadQsos());
    return loaded ? std::optional(callsigns(*loaded)) : std::nullopt;
}

// The contacts a saving child (saveContacts below) reported as saved, and those it reported as failed.
void readAnswers(QProcess& child, QSet<QString>& confirmed, QSet<QString>* refused = nullptr) {
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("ok ")) {
            confirmed.insert(QString::fromLatin1(line.mid(3)));
        } else if (line.startsWith("failed ") && refused != nullptr) {
            refused->insert(QString::fromLatin1(line.mid(7)));
        }
    }
}
} // namespace

class TestQsoStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- the record ------------------------------------------------------

    void storedFormKeepsKeyOrderAndRoundTrips() {
        QsoRecord r =
            makeQso(QStringLiteral("ÖH2\"X\\"), QStringLiteral("20260102"), QStringLiteral("10:11"));
        r = r.copyWith({.mode = QStringLiteral("tab\there\x01 €𝄞")});
        const QByteArray ordered = r.toJson().toJson();
        QByteArray fast;
        r.appendJson(fast);
        QCOMPARE(fast, ordered);
        QVERIFY(
            fast.startsWith("{\"callsign\":\"ÖH2\\\"X\\\\\",\"sat_name\":\"AO-91\",\"qso_date\":\"20260102\","
                            R"("time_on":"10:11","mode":)"));
        QVERIFY(fast.endsWith(R"("my_callsign":"QX9ZZZ","my_gridsquare":"LL93EO","propagation_mode":"SAT",)"
                              R"("timestamp":"2026-01-02T03:04:05.678Z"})"));
        const auto back = QsoRecord::fromJson(QJsonDocument::fromJson(fast).object(), kNow);
        QVERIFY(back.has_value());
        QCOMPARE(*back, r);
    }

    void fromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<QString>("timeOn");
        QTest::addColumn<QDateTime>("timestamp");
        const QDateTime stamp(QDate(2025, 5, 1), QTime(10, 15, 30, 123), Qt::UTC);
        QTest::newRow("current keys") << QByteArray(R"({"sat_name":"SO-50","time_on":"10:15",)"
                                                    R"("timestamp":"2025-05-01T10:15:30.123Z"})")
                                      << true << "SO-50"
                                      << "10:15" << stamp;
        QTest::newRow("older keys") << QByteArray(R"({"satellite":"SO-50","timeOn":"10:15",)"
                                                  R"("timestamp":"2025-05-01T12:15:30.123+02:00"})")
                                    << true << "SO-50"
                                    << "10:15" << stamp;
        QTest::newRow("current null, older used")
            << QByteArray(
                   R"({"sat_name":null,"satellite":"SO-50","timestamp":"2025-05-01T10:15:30.123456Z"})")
            << true << "SO-50"
            << "" << stamp;
        QTest::newRow("current wins over older")
            << QByteArray(R"({"sat_name":"SO-50","satellite":7,"timestamp":"2025-05-01T10:15:30.123Z"})")
            << true << "SO-50"
            << "" << stamp;
        QTest::newRow("number is not text") << QByteArray(R"({"sat_name":50})") << false << ""
                                            << "" << QDateTime();
        QTest::newRow("older number is not text") << QByteArray(R"({"timeOn":1015})") << false << ""
                                                  << "" << QDateTime();
        QTest::newRow("timestamp missing") << QByteArray(R"({"callsign":"X"})") << true << ""
                                           << "" << kNow;
        QTest::newRow("timestamp empty") << QByteArray(R"({"timestamp":""})") << true << ""
                                         << "" << kNow;
        QTest::newRow("timestamp garbage") << QByteArray(R"({"timestamp":"yesterday"})") << true << ""
                                           << "" << kNow;
        QTest::newRow("timestamp without zone is local")
            << QByteArray(R"({"timestamp":"2025-05-01T10:15:30.123"})") << true << ""
            << "" << QDateTime(QDate(2025, 5, 1), QTime(10, 15, 30, 123), Qt::LocalTime).toUTC();
        QTest::newRow("unknown members of any type ignored")
            << QByteArray(R"({"propagation_mode":5,"notes":{"a":[1,2,{"b":null}]},"sat_name":"SO-50"})")
            << true << "SO-50"
            << "" << kNow;
    }

    void fromJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, satellite);
        QFETCH(QString, timeOn);
        QFETCH(QDateTime, timestamp);
        const auto viaQt = QsoRecord::fromJson(QJsonDocument::fromJson(json).object(), kNow);
        const auto streamed = qsojson::decodeLog("[" + json + "]", kNow.toMSecsSinceEpoch());
        QCOMPARE(viaQt.has_value(), readable);
        QCOMPARE(streamed.has_value(), readable);
        if (readable) {
            QCOMPARE(streamed->first(), *viaQt);
            QCOMPARE(viaQt->satellite(), satellite);
            QCOMPARE(viaQt->timeOn(), timeOn);
            QCOMPARE(viaQt->timestamp(), timestamp);
        }
    }

    void contactTime_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime stamp(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
        QTest::newRow("minutes") << "20250501"
                                 << "10:15" << QDateTime(QDate(2025, 5, 1), QTime(10, 15), Qt::UTC);
        QTest::newRow("seconds") << "20250501"
                                 << "10:15:59" << QDateTime(QDate(2025, 5, 1), QTime(10, 15, 59), Qt::UTC);
        QTest::newRow("leap day") << "20240229"
                                  << "23:59" << QDateTime(QDate(2024, 2, 29), QTime(23, 59), Qt::UTC);
        QTest::newRow("seven digits") << "2025051"
                                      << "10:15" << stamp;
        QTest::newRow("not digits") << "2025-5-1"
                                    << "10:15" << stamp;
        QTest::newRow("one time part") << "20250501"
                                       << "1015" << stamp;
        QTest::newRow("empty minute") << "20250501"
                                      << "10:" << stamp;
        QTest::newRow("no such day") << "20250230"
                                     << "10:15" << stamp;
        QTest::newRow("hour 24") << "20250501"
                                 << "24:00" << stamp;
    }

    void contactTime() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDateTime, expected);
        const QsoRecord r = makeQso(QStringLiteral("X"), date, time);
        QCOMPARE(r.getQsoDateTime(), expected);
        QCOMPARE(r.getQsoDateTime().timeSpec(), Qt::UTC);
    }

    void formattedDateAndTime_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shownDate");
        QTest::addColumn<QString>("shownTime");
        // The date as the language writes it; the time always on the 24-hour clock.
        QTest::newRow("stored forms") << "en"
                                      << "20250501"
                                      << "101559"
                                      << "05/01/2025"
                                      << "10:15:59";
        QTest::newRow("stored forms, German") << "de"
                                              << "20250501"
                                              << "101559"
                                              << "01.05.2025"
                                              << "10:15:59";
        QTest::newRow("stored forms, Japanese") << "ja"
                                                << "20250501"
                                                << "101559"
                                                << "2025/05/01"
                                                << "10:15:59";
        QTest::newRow("others unchanged") << "en"
                                          << "2025051"
                                          << "10:15"
                                          << "2025051"
                                          << "10:15";
        QTest::newRow("no such day unchanged") << "en"
                                               << "20250230"
                                               << "1015"
                                               << "20250230"
                                               << "1015";
        QTest::newRow("six with colon unchanged") << "en"
                                                  << ""
                                                  << "10:15:"
                                                  << ""
                                                  << "10:15:";
    }

    void formattedDateAndTime() {
        QFETCH(QString, language);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const QString before = GlobalData::languageCode;
        GlobalData::languageCode = language;
        const auto restore = qScopeGuard([&before] { GlobalData::languageCode = before; });
        const QsoRecord r = makeQso(QStringLiteral("X"), date, time);
        QTEST(r.getFormattedDate(), "shownDate");
        QTEST(r.getFormattedTime(), "shownTime");
    }

    void copyWithKeepsTimestampAndOtherFields() {
        const QsoRecord r =
            makeQso(QStringLiteral("A1"), QStringLiteral("20250501"), QStringLiteral("10:15"));
        const QsoRecord c = r.copyWith({.callsign = QStringLiteral("B2"), .rxFreq = QString()});
        QCOMPARE(c.callsign(), QStringLiteral("B2"));
        QCOMPARE(c.rxFreq(), QString());
        QCOMPARE(c.timestamp(), r.timestamp());
        QCOMPARE(c.copyWith({.callsign = QStringLiteral("A1"), .rxFreq = r.rxFreq()}), r);
    }

    // --- the log file's reader --------------------------------------------

    void logReaderAgreesWithQt_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::newRow("empty array") << QByteArray(" [ ] ") << true;
        QTest::newRow("escapes")
            << QByteArray("[{\"callsign\":\"\\u00d6\\\"\\\\\\/\\b\\f\\n\\r\\t\\ud834\\udd1e\"}]") << true;
        QTest::newRow("utf-8 and bom") << QByteArray("\xEF\xBB\xBF[{\"callsign\":\"\xC3\x96H\"}]") << true;
        QTest::newRow("numbers and words in other members")
            << QByteArray(R"([{"a":-0.5e+3,"b":[true,false,null,0,12,1E2],"c":{}} , {}])") << true;
        QTest::newRow("two records") << QByteArray(R"([{"callsign":"A"},{"callsign":"B","grid":"JO"}])")
                                     << true;
        QTest::newRow("empty text") << QByteArray("") << false;
        QTest::newRow("object, not array") << QByteArray(R"({"callsign":"A"})") << false;
        QTest::newRow("element not object") << QByteArray(R"([{"callsign":"A"},"B"])") << false;
        QTest::newRow("cut short") << QByteArray("[{\"callsign\":\"A\"},{\"callsign\":\"B") << false;
        QTest::newRow("trailing garbage") << QByteArray(R"([{"callsign":"A"}]x)") << false;
        QTest::newRow("trailing comma") << QByteArray(R"([{"callsign":"A"},])") << false;
        QTest::newRow("raw control char") << QByteArray("[{\"callsign\":\"A\x01\"}]") << false;
        QTest::newRow("bad escape") << QByteArray("[{\"callsign\":\"\\x41\"}]") << false;
        QTest::newRow("short unicode escape") << QByteArray("[{\"callsign\":\"\\u41\"}]") << false;
        QTest::newRow("bad utf-8") << QByteArray("[{\"callsign\":\"\xC3\x28\"}]") << false;
        QTest::newRow("cut utf-8") << QByteArray("[{\"callsign\":\"A\xE2\x82\"}]") << false;
        QTest::newRow("bad utf-8 in other member") << QByteArray("[{\"x\":\"\xFF\"}]") << false;
        QTest::newRow("leading zero") << QByteArray(R"([{"x":01}])") << false;
        QTest::newRow("bare word") << QByteArray(R"([{"x":nul}])") << false;
        QTest::newRow("single quotes") << QByteArray(R"([{'callsign':'A'}])") << false;
        QTest::newRow("missing colon") << QByteArray(R"([{"callsign" "A"}])") << false;
        QTest::newRow("field not text") << QByteArray(R"([{"callsign":["A"]}])") << false;
        QTest::newRow("deeply nested")
            << QByteArray(R"([{"x":)") + QByteArray(5000, '[') + QByteArray(5000, ']') + "}]" << false;
    }

    // A U+FEFF inside a text is a character like any other: Qt's own reader drops one that opens a
    // text, the log's reader must not (nor one after an escape, where it decodes a new run).
    void textsKeepU_FEFF() {
        const QString bom(QChar(0xFEFF));
        const QList<QsoRecord> written = {
            makeQso(bom + "QX1A", "20250501", "10:15").copyWith({.satellite = "\n" + bom + "AO-91"}),
            makeQso("QX2B", "20250502", "10:15").copyWith({.grid = QString::fromUtf8("\xC3\x96") + bom})};
        const auto read = qsojson::decodeLog(qsojson::encodeLog(written), kNow.toMSecsSinceEpoch());
        QVERIFY(read.has_value());
        QCOMPARE(*read, written);
    }

    void logReaderAgreesWithQt() {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        const auto streamed = qsojson::decodeLog(text, kNow.toMSecsSinceEpoch());
        QCOMPARE(streamed.has_value(), readable);
        if (readable) {
            const auto reference =
                referenceDecode(text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text, kNow);
            QVERIFY(reference.has_value());
            QCOMPARE(*streamed, *reference);
        }
    }

    // --- the store --------------------------------------------------------

    void savesRotateBackupsNewestFirst() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        QList<QsoRecord> saved;
        connect(&store, &QsoStorageManager::qsoAdded, this,
                [&saved](const QsoRecord& r) { saved.append(r); });
        const QString main = store.logFilePath();
        QStringList mains;
        const QStringList days = {"20250503", "20250501", "20250505", "20250502"};
        for (int i = 0; i < days.size(); ++i) {
            const QsoRecord r = makeQso(QStringLiteral("C%1").arg(i), days[i], QStringLiteral("12:00"));
            QVERIFY(runTask(store.saveQso(r)));
            QCOMPARE(saved.last(), r);
            mains.prepend(QString::fromUtf8(readBytes(main)));
            QCOMPARE(QString::fromUtf8(readBytes(main + ".bak1")), i >= 1 ? mains.at(1) : "<missing>");
            QCOMPARE(QString::fromUtf8(readBytes(main + ".bak2")), i >= 2 ? mains.at(2) : "<missing>");
            QCOMPARE(QString::fromUtf8(readBytes(main + ".bak3")), i >= 3 ? mains.at(3) : "<missing>");
            QCOMPARE(QDir(fake.paths.documents()).entryList({"qso_log.json.tmp*"}), QStringList());
        }
        QCOMPARE(saved.size(), 4);
        // The file holds them in saving order (newest saved first); loading sorts by contact time.
        QVERIFY(mains.first().startsWith(R"([{"callsign":"C3",)"));
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"C2", "C0", "C3", "C1"}));
        QCOMPARE(QDir(fake.paths.documents()).entryList(QDir::Files).size(), 4);
    }

    void olderKeyFileLoadsAndIsRewrittenWithNewKeys() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        writeBytes(
            store.logFilePath(),
            R"([{"callsign":"OLD1","satellite":"ISS","qsoDate":"20240101","timeOn":"08:30","mode":"FM",)"
            R"("grid":"JO62","txBand":"2M","txFreq":"145.990","rxBand":"2M","rxFreq":"437.800",)"
            R"("myCallsign":"QX9ZZZ","myGrid":"LL93","timestamp":"2024-01-01T08:31:00.000Z"}])");
        const QList<QsoRecord> loaded = runTask(store.loadQsos());
        QCOMPARE(loaded.size(), 1);
        // No reports or satellite mode in a file of that age: they load empty.
        QsoFields expected{"OLD1", "ISS",     "20240101", "08:30", "FM",      "JO62",    "2M",     "145.990",
                           "2M",   "437.800", "QX9ZZZ",   "LL93",  QString(), QString(), QString()};
        QCOMPARE(loaded.first().fields(), expected);
        QVERIFY(runTask(store.saveQso(makeQso("NEW", "20240102", "09:00"))));
        const QByteArray written = readBytes(store.logFilePath());
        QVERIFY(written.contains(
            R"({"callsign":"OLD1","sat_name":"ISS","qso_date":"20240101","time_on":"08:30","mode":"FM",)"
            R"("gridsquare":"JO62","band":"2M","freq":"145.990","rx_band":"2M","rx_freq":"437.800",)"
            R"("my_callsign":"QX9ZZZ","my_gridsquare":"LL93","propagation_mode":"SAT",)"
            R"("timestamp":"2024-01-01T08:31:00.000Z"})"));
        QVERIFY(!written.contains("\"satellite\""));
    }

    void missingTimestampGetsLoadTimeAndSevenDigitDateSortsByIt() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        writeBytes(store.logFilePath(), R"([{"callsign":"A","qso_date":"2026120","time_on":"10:00"},)"
                                        R"({"callsign":"B","qso_date":"20261215","time_on":"11:00"},)"
                                        R"({"callsign":"C","qso_date":"20261215","time_on":"13:00"}])");
        const QList<QsoRecord> loaded = runTask(store.loadQsos());
        // A falls back to its timestamp, the load time 12:00.
        QCOMPARE(callsigns(loaded), QStringList({"C", "A", "B"}));
        QCOMPARE(loaded.at(1).timestamp(), fake.clock.nowUtc());
    }

    void invalidMainFallsBackToBak1AndIsKeptAside() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        const QString main = store.logFilePath();
        QsoRecord older = makeQso("OLD", "20250101", "10:00");
        writeBytes(main, "[{\"callsign\":");
        writeBytes(main + ".bak1", qsojson::encodeLog({older}));
        QCOMPARE(runTask(store.tryLoadQsos()), std::optional(QList<QsoRecord>{older}));
        QVERIFY(runTask(store.saveQso(makeQso("NEW", "20250102", "10:00"))));
        QCOMPARE(readBytes(main + ".bak1"), QByteArray("[{\"callsign\":"));
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"NEW", "OLD"}));
        const QStringList aside = QDir(fake.paths.documents()).entryList({"qso_log.json.unreadable-*"});
        QCOMPARE(aside, QStringList({"qso_log.json.unreadable-20261215T120000000Z"}));
        QCOMPARE(readBytes(fake.paths.documents() + "/" + aside.first()), QByteArray("[{\"callsign\":"));
    }

    void leftoverTmpWithoutMainBecomesMain() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        const QString main = store.logFilePath();
        const QByteArray text = qsojson::encodeLog({makeQso("T", "20250101", "10:00")});
        writeBytes(main + ".tmp", text);
        writeBytes(main + ".bak1", "[]");
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"T"}));
        QCOMPARE(readBytes(main), text);
        QVERIFY(!QFile::exists(main + ".tmp"));
    }

    void readableTmpBesideUnreadableMainIsNotLost() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        const QString main = store.logFilePath();
        writeBytes(main, "garbage");
        writeBytes(main + ".tmp", qsojson::encodeLog({makeQso("T", "20250101", "10:00")}));
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"T"}));
        QVERIFY(runTask(store.saveQso(makeQso("N", "20250102", "10:00"))));
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"N", "T"}));
        QCOMPARE(callsigns(*qsojson::decodeLog(readBytes(main + ".bak1"), 0)), QStringList({"T"}));
        QCOMPARE(QDir(fake.paths.documents()).entryList({"qso_log.json.unreadable-*"}).size(), 1);
    }

    void unreadableCopiesSurviveLaterSaves() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        const QString main = store.logFilePath();
        const QStringList suffixes = {"", ".tmp", ".bak1", ".bak2", ".bak3"};
        for (const QString& suffix : suffixes) {
            writeBytes(main + suffix, "not json " + suffix.toUtf8());
        }
        QCOMPARE(runTask(store.tryLoadQsos()), std::nullopt);
        QCOMPARE(runTask(store.loadQsos()), QList<QsoRecord>());
        for (int i = 0; i < 5; ++i) {
            QVERIFY(runTask(store.saveQso(makeQso(QStringLiteral("N%1").arg(i), "20250102", "10:00"))));
            fake.clock.advanceSecs(1);
        }
        QCOMPARE(runTask(store.loadQsos()).size(), 5);
        // Saving in that state started a new log; every unreadable copy was kept once, aside.
        for (const QString& suffix : suffixes) {
            const QStringList aside =
                QDir(fake.paths.documents()).entryList({"qso_log.json" + suffix + ".unreadable-*"});
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readBytes(fake.paths.documents() + "/" + aside.first()), "not json " + suffix.toUtf8());
        }
    }

    void outOfRangeIndexWritesNothing_data() {
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("index");
        QTest::newRow("update -1") << true << -1;
        QTest::newRow("update count") << true << 2;
        QTest::newRow("delete -1") << false << -1;
        QTest::newRow("delete count") << false << 2;
    }

    void outOfRangeIndexWritesNothing() {
        QFETCH(bool, update);
        QFETCH(int, index);
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        QVERIFY(runTask(store.saveQso(makeQso("A", "20250101", "10:00"))));
        QVERIFY(runTask(store.saveQso(makeQso("B", "20250102", "10:00"))));
        const QString main = store.logFilePath();
        const QByteArray before = readBytes(main), bak1 = readBytes(main + ".bak1");
        const bool ok = update ? runTask(store.updateQso(index, makeQso("X", "20250103", "10:00")))
                               : runTask(store.deleteQso(index));
        QVERIFY(!ok);
        QCOMPARE(readBytes(main), before);
        QCOMPARE(readBytes(main + ".bak1"), bak1);
        QVERIFY(!QFile::exists(main + ".bak2"));
    }

    void updateAndDeleteUseLoadedPositions() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        for (const char* day : {"20250102", "20250101", "20250103"}) {
            QVERIFY(runTask(store.saveQso(makeQso(QStringLiteral("D") + day, day, "10:00"))));
        }
        // Each change says what it did, with the log after it.
        QStringList told;
        connect(&store, &QsoStorageManager::qsoAdded, this, [&told](const QsoRecord&) { told << "added"; });
        connect(&store, &QsoStorageManager::qsoUpdated, this,
                [&told](int index, const QsoRecord& record, const QList<QsoRecord>& log) {
                    told << QStringLiteral("updated %1 %2: %3")
                                .arg(index)
                                .arg(record.callsign(), callsigns(log).join(QLatin1Char(',')));
                });
        connect(
            &store, &QsoStorageManager::qsoDeleted, this, [&told](int index, const QList<QsoRecord>& log) {
                told
                    << QStringLiteral("deleted %1: %2").arg(index).arg(callsigns(log).join(QLatin1Char(',')));
            });
        // Loaded order: D20250103, D20250102, D20250101.
        const QsoRecord edited = makeQso("EDIT", "20250102", "10:00");
        QVERIFY(runTask(store.updateQso(1, edited)));
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"D20250103", "EDIT", "D20250101"}));
        QVERIFY(runTask(store.deleteQso(2)));
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"D20250103", "EDIT"}));
        // Out of range: nothing written, nothing told.
        QVERIFY(!runTask(store.updateQso(5, edited)));
        QVERIFY(!runTask(store.deleteQso(-1)));
        QCOMPARE(told,
                 QStringList({"updated 1 EDIT: D20250103,EDIT,D20250101", "deleted 2: D20250103,EDIT"}));
    }

    void importAddsOnlyNewContacts() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        QVERIFY(runTask(store.saveQso(makeQso("A", "20250101", "10:00:15"))));
        const QList<QsoRecord> file = {
            makeQso("A", "20250101", "10:00:40"),     // seconds differ only: duplicate
            makeQso("A", "20250101", "10:00", "ISS"), // other satellite
            makeQso("a", "20250101", "10:00"),        // letter case counts
            makeQso("B", "20250103", "09:00"),
            makeQso("B", "20250103", "09:00:59"), // duplicate inside the file
            makeQso("C", "20241231", "23:59"),
        };
        QStringList told;
        connect(&store, &QsoStorageManager::imported, this, [&told](int added, const QList<QsoRecord>& log) {
            told << QStringLiteral("%1: %2").arg(added).arg(callsigns(log).join(QLatin1Char(',')));
        });
        QCOMPARE(runTask(store.importQsos(file)), std::optional(4));
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"B", "A", "A", "a", "C"}));
        QCOMPARE(told, QStringList{QStringLiteral("4: B,A,A,a,C")});
        const QString main = store.logFilePath();
        const QByteArray before = readBytes(main), bak1 = readBytes(main + ".bak1");
        QCOMPARE(runTask(store.importQsos(file)), std::optional(0));
        QCOMPARE(readBytes(main), before);
        QCOMPARE(readBytes(main + ".bak1"), bak1);
        QCOMPARE(told.size(), 1); // nothing new, nothing told
        // The file itself is stored sorted after an import.
        QCOMPARE(callsigns(*qsojson::decodeLog(before, 0)), QStringList({"B", "A", "A", "a", "C"}));
    }

    void clearAllKeepsPreviousLogInBak1() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        QVERIFY(runTask(store.saveQso(makeQso("A", "20250101", "10:00"))));
        const QByteArray log = readBytes(store.logFilePath());
        int cleared = 0;
        connect(&store, &QsoStorageManager::cleared, this, [&cleared] { ++cleared; });
        QVERIFY(runTask(store.clearAll()));
        QCOMPARE(cleared, 1);
        QCOMPARE(readBytes(store.logFilePath()), QByteArray("[]"));
        QCOMPARE(readBytes(store.logFilePath() + ".bak1"), log);
        QCOMPARE(runTask(store.tryLoadQsos()), std::optional(QList<QsoRecord>()));
    }

    void failedTemporaryWriteChangesNothing() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        // Every change that reached the disk, and only those, is relayed to the screens.
        int callbacks = 0;
        QObject listener;
        connect(&GridHuntersNotifier::instance(), &GridHuntersNotifier::logChanged, &listener,
                [&callbacks] { ++callbacks; });
        QVERIFY(runTask(store.saveQso(makeQso("A", "20250101", "10:00"))));
        QVERIFY(runTask(store.saveQso(makeQso("B", "20250102", "10:00"))));
        const QString main = store.logFilePath();
        const QByteArray before = readBytes(main), bak1 = readBytes(main + ".bak1");
        // A folder in the way of the temporary file: it cannot be opened for writing (even by root).
        QVERIFY(QDir().mkdir(store.temporaryFilePath()));
        QVERIFY(!runTask(store.saveQso(makeQso("C", "20250103", "10:00"))));
        // A failed write is told apart from an import of duplicates only.
        QCOMPARE(runTask(store.importQsos({makeQso("D", "20250104", "10:00")})), std::nullopt);
        QCOMPARE(runTask(store.importQsos({makeQso("A", "20250101", "10:00")})), std::optional(0));
        QVERIFY(!runTask(store.clearAll()));
        QCOMPARE(callbacks, 2);
        QCOMPARE(readBytes(main), before);
        QCOMPARE(readBytes(main + ".bak1"), bak1);
        QVERIFY(!QFile::exists(main + ".bak2"));
    }

    // --- the write queue ---------------------------------------------------

    void queueRunsStepsOneAfterAnother() {
        SerialQueue queue;
        QStringList events;
        const auto step = [&events](QString name, int delayMs, int outcome) {
            return [&events, name, delayMs, outcome]() -> QCoro::Task<bool> {
                events.append(name + " start");
                QTimer timer;
                timer.start(delayMs);
                co_await timer;
                events.append(name + " end");
                if (outcome < 0) {
                    throw std::runtime_error("step failed");
                }
                co_return outcome == 1;
            };
        };
        // Started together; the slow first step must finish before the second starts.
        auto a = queue.run(step("a", 30, 1));
        auto b = queue.run(step("b", 1, -1));
        auto c = queue.run(step("c", 1, 0));
        auto d = queue.run(step("d", 1, 1));
        QCOMPARE(events, QStringList({"a start"}));
        QCOMPARE(runTask(std::move(d)), true);
        QCOMPARE(runTask(std::move(a)), true);
        QCOMPARE(runTask(std::move(b)), false); // threw
        QCOMPARE(runTask(std::move(c)), false);
        QCOMPARE(events, QStringList({"a start", "a end", "b start", "b end", "c start", "c end", "d start",
                                      "d end"}));
    }

    void overlappingChangesLoseNothing() {
        FakePlatform fake;
        QsoStorageManager store(fake.paths, fake.clock);
        std::vector<QCoro::Task<bool>> saves;
        for (int i = 0; i < 5; ++i) {
            saves.push_back(store.saveQso(
                makeQso(QStringLiteral("P%1").arg(i), "20250101", "10:0" + QString::number(i))));
        }
        auto removal = store.deleteQso(0);
        auto import = store.importQsos({makeQso("I", "20250101", "09:00")});
        for (auto& save : saves) {
            QVERIFY(runTask(std::move(save)));
        }
        QVERIFY(runTask(std::move(removal)));
        QCOMPARE(runTask(std::move(import)), std::optional(1));
        QCOMPARE(callsigns(runTask(store.loadQsos())), QStringList({"P3", "P2", "P1", "P0", "I"}));
    }

    // --- a writer killed at random moments ---------------------------------

    void killedWriterNeverLosesAConfirmedContact() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("documents"));
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill schedule seed %u", seed);
        QRandomGenerator random(seed);
        QSet<QString> confirmed;
        QElapsedTimer elapsed;
        elapsed.start();
        int round = 0;
        int killsDuringWrites = 0;
        // At least ten rounds and one kill inside a write, however slow a loaded machine makes
        // each round; after that, as many as twelve seconds allow.
        const auto enough = [&] {
            return round >= 10 && killsDuringWrites > 0 && elapsed.elapsed() >= 12000;
        };
        for (; round < 60 && !enough(); ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--save-loop"), folder, QStringLiteral("R%1N").arg(round)});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(20000)); // the child is saving
            QThread::usleep(random.bounded(1000u, 150000u));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            readAnswers(child, confirmed);
            if (!QDir(folder).entryList({"qso_log.json.tmp*"}).isEmpty()) {
                ++killsDuringWrites;
            }
            const std::optional<QStringList> calls = loggedCallsigns(folder);
            QVERIFY2(calls.has_value(), "the log became unreadable");
            const QSet<QString> present(calls->begin(), calls->end());
            QCOMPARE(present.size(), calls->size()); // nothing doubled
            for (const QString& call : std::as_const(confirmed)) {
                QVERIFY2(present.contains(call), qPrintable(call + " was confirmed but is missing"));
            }
        }
        qInfo("%d rounds, %d confirmed saves, %d kills left a temporary file", round, int(confirmed.size()),
              killsDuringWrites);
        QVERIFY(round >= 10);
        QVERIFY(killsDuringWrites > 0);
    }

    // --- two programs on one data folder --------------------------------------

    void twoProgramsSavingAtOnceLoseNothing() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTROVA_DATA_DIR"), folder);
        constexpr int kSavesEach = 60;
        QProcess children[2];
        for (int i = 0; i < 2; ++i) {
            children[i].setProcessEnvironment(environment);
            children[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            children[i].start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--save-count"), QString::number(kSavesEach), QStringLiteral("W%1N").arg(i)});
        }
        QSet<QString> confirmed;
        QSet<QString> refused;
        for (QProcess& child : children) {
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            readAnswers(child, confirmed, &refused);
        }
        const std::optional<QStringList> calls = loggedCallsigns(folder);
        QVERIFY2(calls.has_value(), "no readable log");
        const QSet<QString> present(calls->begin(), calls->end());
        QCOMPARE(present.size(), calls->size());
        // Each answer is true: a save that said so is in the log, one that said it failed is not.
        const auto named = [](const QSet<QString>& set) {
            return QStringLiteral("%1 (%2)")
                .arg(set.size())
                .arg(QStringList(set.begin(), set.end()).join(u' '));
        };
        QVERIFY2((confirmed - present).isEmpty(),
                 qPrintable("confirmed but lost: " + named(confirmed - present)));
        QVERIFY2((present - confirmed).isEmpty(),
                 qPrintable("refused but written: " + named(present - confirmed)));
        QVERIFY2(refused.isEmpty(), qPrintable("refused: " + named(refused)));
        QCOMPARE(int(confirmed.size()), 2 * kSavesEach);
        QCOMPARE(QDir(folder).entryList({"qso_log.json.tmp*", "qso_log.json.lock"}), QStringList());
    }
};

// A child run of this binary, as a copy of the program would save: contacts `prefix`0, `prefix`1, ...
// (without end when `count` is negative, until it is killed), each answer reported on a line.
static int saveContacts(Paths& paths, const QString& prefix, int count) {
    SystemClock clock;
    QsoStorageManager store(paths, clock);
    for (int i = 0; count < 0 || i < count; ++i) {
        const QString call = prefix + QString::number(i);
        const QsoRecord r = makeQso(call, QStringLiteral("20250101"), QStringLiteral("10:00"),
                                    QStringLiteral("AO-91"), clock.nowUtc());
        const bool saved = runTask(store.saveQso(r));
        std::fprintf(stdout, "%s %s\n", saved ? "ok" : "failed", qPrintable(call));
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--save-count") == 0) {
        DesktopPaths paths; // the data folder of KESTROVA_DATA_DIR
        return saveContacts(paths, QString::fromLocal8Bit(argv[3]), QByteArray(argv[2]).toInt());
    }
    if (argc == 4 && qstrcmp(argv[1], "--save-loop") == 0) {
        FolderPaths paths(QString::fromLocal8Bit(argv[2]));
        return saveContacts(paths, QString::fromLocal8Bit(argv[3]), -1);
    }
    TestQsoStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qso_store.moc"
