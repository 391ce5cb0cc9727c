// Settings store, start-up preference loading, diagnostics and error sanitising.

#include "core/csv_writer.h"
#include "core/diagnostics_service.h"
#include "core/error_sanitizer.h"
#include "core/file_names.h"
#include "core/global_data.h"
#include "core/http_helpers.h"
#include "core/ordered_json.h"
#include "core/png_stream.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "platform/desktop_preferences.h"
#include "platform/store_error.h"
#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <qcoro/qcorotask.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {
// Gives compact JSON, the form in which these tests plant a snapshot in the store. QJsonObject
// keeps its keys sorted, so "v" ends up after names such as "default_callsign", unlike in the text
// buildSnapshot makes. Recovery therefore has to find members by name, not by place.
QString snapshotText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. Tests build their own fakes or temporary folders, so the state
// they share is what is static or global, above all GlobalData. Asynchronous calls go through
// runTask, which hands back the task's result or lets its exception out.
class TestCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and before each data row. GlobalData is static, so an
    // initError or language left by one row would otherwise still be there when the next one
    // checks it.
    void init() { GlobalData::resetToInitial(); }

    // --- PNG written in strips -----------------------------------------

    // Every chunk's CRC and the zlib stream's own sum hold over strips packed apart, and the rows
    // come back as drawn.
    void pngStreamWritesAValidFile() {
        // 700 rows do not divide evenly by the strip height of 256, so the last strip is a short
        // one. The alpha value varies with x + y, so a lost or swapped alpha channel shows up in
        // the final comparison.
        QImage picture(97, 700, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixelColor(x, y,
                                      QColor((x * 7) % 256, (y * 3) % 256, (x ^ y) % 256, (x + y) % 256));
            }
        }
        // The last argument is true here, where the pixels carry alpha and a raw row has 4 bytes
        // per pixel. The refusal cases below pass false and use RGB32 images.
        PngStream stream(picture.width(), picture.height(), true);
        // The strips start at rows 0, 256 and 512. The last one is min(256, 700 - 512) = 188 rows
        // high, which brings the total to exactly the height promised to the constructor.
        for (int top = 0; top < picture.height(); top += 256) {
            QVERIFY(
                stream.addRows(picture.copy(0, top, picture.width(), std::min(256, picture.height() - top))));
        }
        const QByteArray file = stream.finish();
        QVERIFY(file.startsWith("\x89PNG\r\n\x1a\n"));
        QByteArray packed;
        // Walks the chunks after the 8-byte signature. A chunk is a 4-byte big-endian length, a
        // 4-byte type, the data and a 4-byte CRC. For a header chunk of length 13 at offset 8, the
        // CRC is read at 8 + 8 + 13 = 29 and the next chunk starts at 8 + 12 + 13 = 33.
        for (qsizetype at = 8; at < file.size();) {
            const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
            const QByteArray typeAndData = file.mid(at + 4, 4 + length);
            const quint32 crc = qFromBigEndian<quint32>(file.constData() + at + 8 + length);
            // A PNG chunk's CRC covers the type and the data but not the length field, which is
            // why typeAndData starts 4 bytes into the chunk.
            QCOMPARE(crc, quint32(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()),
                                        uInt(typeAndData.size()))));
            if (typeAndData.startsWith("IDAT")) {
                // The data of all IDAT chunks joined together is one zlib stream. The 4 type bytes
                // are cut off first, as they would corrupt it.
                packed += typeAndData.mid(4);
            }
            at += 12 + length;
        }
        // qUncompress checks the stream's Adler-32 sum: a wrong one gives nothing back.
        const qsizetype rawSize = picture.height() * (1 + picture.width() * 4);
        // qUncompress expects the unpacked size as four big-endian bytes ahead of the zlib data.
        // PNG has no such prefix, so it is put together here.
        QByteArray sized(4, Qt::Uninitialized);
        qToBigEndian(quint32(rawSize), sized.data());
        QCOMPARE(qUncompress(sized + packed).size(), rawSize);
        QImage back;
        QVERIFY(back.loadFromData(file, "PNG"));
        // The reader picks its own pixel format, and images of different formats do not compare
        // equal, so the result is brought back to ARGB32 first.
        QVERIFY(back.convertToFormat(QImage::Format_ARGB32) == picture);

        // Rows of the wrong width, too many rows, or too few at the end: no file.
        PngStream narrow(10, 10, false);
        QVERIFY(!narrow.addRows(QImage(9, 10, QImage::Format_RGB32)));
        // A refused addRows spoils the stream: finish then returns an empty array instead of a
        // file with rows missing.
        QVERIFY(narrow.finish().isEmpty());
        PngStream tooMany(10, 10, false);
        QVERIFY(!tooMany.addRows(QImage(10, 11, QImage::Format_RGB32)));
        PngStream unfinished(10, 10, false);
        // Five of ten rows are valid in themselves, so addRows accepts them. The shortfall can
        // only be noticed in finish.
        QVERIFY(unfinished.addRows(QImage(10, 5, QImage::Format_RGB32)));
        QVERIFY(unfinished.finish().isEmpty());
    }

    // --- settings store -------------------------------------------------

    void snapshotHasMembersInOrderAndTrimmed() {
        FakePlatform fake;
        SettingsManager settings(fake.preferences, fake.clock);
        // Only four fields are filled, with stray blanks and lower-case callsigns, so the checks
        // below show both the clean-up and that fields left at their defaults still become
        // members.
        SettingsSnapshotInput in;
        in.callsign = QStringLiteral("  qx9zzz ");
        in.aprsCallsign = QStringLiteral(" qx9zzz-9");
        in.email = QStringLiteral(" op@example.org ");
        in.satSelections = {{QStringLiteral("ISS"), true}, {QStringLiteral("AO-91"), false}};
        const OrderedJsonObject snapshot = settings.buildSnapshot(in);
        QStringList keys;
        for (const auto& member : snapshot.members()) {
            keys.append(member.first);
        }
        QCOMPARE(keys.first(), QStringLiteral("v"));
        QCOMPARE(keys.at(1), QStringLiteral("ts"));
        QCOMPARE(keys.at(2), QStringLiteral("default_email"));
        QCOMPARE(keys.last(), QStringLiteral("sat_selections"));
        // Adding or dropping a snapshot member changes this count. The names checked above also
        // pin the first three places and the last one.
        QCOMPARE(keys.size(), 24);
        // Decoding into a QJsonObject sorts the keys, so it serves for checking values only. Order
        // is checked on members() and on the raw text.
        const QJsonObject decoded = QJsonDocument::fromJson(snapshot.toJson()).object();
        QCOMPARE(decoded.value(QStringLiteral("default_callsign")).toString(), QStringLiteral("QX9ZZZ"));
        QCOMPARE(decoded.value(QStringLiteral("aprs_callsign")).toString(), QStringLiteral("QX9ZZZ-9"));
        QCOMPARE(decoded.value(QStringLiteral("default_email")).toString(), QStringLiteral("op@example.org"));
        QCOMPARE(decoded.value(QStringLiteral("ts")).toDouble(), double(fake.clock.nowMs()));
        // The value is compared directly and not through toBool(), which would also give false if
        // the satellite were missing from the snapshot.
        QCOMPARE(decoded.value(QStringLiteral("sat_selections")).toObject().value(QStringLiteral("AO-91")),
                 false);
        // The text keeps the documented member order.
        QVERIFY(snapshot.toJson().startsWith(R"({"v":1,"ts":)"));
    }

    // The flag is written before the snapshot, and ending the save clears the flag but keeps the
    // snapshot. A stop between the two writes can thus leave the flag set with no snapshot, a
    // state that has its own row in recovery_data.
    void beginAndEndBracketTheSave() {
        FakePlatform fake;
        SettingsManager settings(fake.preferences, fake.clock);
        runTask(settings.beginAtomicSave(settings.buildSnapshot({})));
        QCOMPARE(fake.preferences.store.writeLog(),
                 QStringList({QStringLiteral("settings_save_in_flight"),
                              QStringLiteral("settings_atomic_snapshot")}));
        QCOMPARE(fake.preferences.store.getBool(prefkeys::settingsSaveInFlight), true);
        runTask(settings.endAtomicSave());
        QCOMPARE(fake.preferences.store.getBool(prefkeys::settingsSaveInFlight), false);
        QVERIFY(fake.preferences.store.getString(prefkeys::settingsAtomicSnapshot).has_value());
    }

    // The test stores callsign "OLD" and font scale 1.0 before recovering, so a row that expects
    // these two values says that nothing was applied.
    void recovery_data() {
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<QString>("snapshot"); // "" = absent
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("expectedCallsign"); // after recovery
        QTest::addColumn<double>("expectedFontScale");

        QJsonObject good{{QStringLiteral("v"), 1},
                         {QStringLiteral("default_callsign"), QStringLiteral("QX9ZZZ")},
                         {QStringLiteral("font_scale"), 1.3}};
        QJsonObject v2 = good;
        v2.insert(QStringLiteral("v"), 2);
        QJsonObject wrongType = good;
        // The number is turned into a string holding the same digits. Recovery must not convert
        // it: the font scale stays at 1.0 while the callsign beside it is still restored.
        wrongType.insert(QStringLiteral("font_scale"), QStringLiteral("1.3"));

        // The snapshot in this row is a good one, so the clear flag alone must keep it from being
        // applied. Otherwise each start would overwrite newer settings with those of the last
        // save.
        QTest::newRow("flag clear: nothing happens") << false << snapshotText(good) << false << "OLD" << 1.0;
        QTest::newRow("flag set, snapshot absent") << true << QString() << false << "OLD" << 1.0;
        QTest::newRow("version 2 is not applied") << true << snapshotText(v2) << false << "OLD" << 1.0;
        QTest::newRow("not JSON") << true << QStringLiteral("{broken") << false << "OLD" << 1.0;
        QTest::newRow("JSON array") << true << QStringLiteral("[1]") << false << "OLD" << 1.0;
        QTest::newRow("good snapshot restored") << true << snapshotText(good) << true << "QX9ZZZ" << 1.3;
        QTest::newRow("wrong-typed member skipped, others restored")
            << true << snapshotText(wrongType) << true << "QX9ZZZ" << 1.0;
    }

    void recovery() {
        QFETCH(bool, inFlight);
        QFETCH(QString, snapshot);
        QFETCH(bool, restored);
        QFETCH(QString, expectedCallsign);
        QFETCH(double, expectedFontScale);

        FakePlatform fake;
        auto& store = fake.preferences.store;
        store.setString(prefkeys::defaultCallsign, QStringLiteral("OLD"));
        store.setDouble(prefkeys::fontScale, 1.0);
        store.setBool(prefkeys::settingsSaveInFlight, inFlight);
        // An empty column means the key is not written at all, which the store can tell apart from
        // an empty string.
        if (!snapshot.isEmpty()) {
            store.setString(prefkeys::settingsAtomicSnapshot, snapshot);
        }
        SettingsManager settings(fake.preferences, fake.clock);
        // The result says whether a snapshot was applied, not whether recovery ran without
        // trouble: a clear flag and an unreadable snapshot both give false.
        QCOMPARE(runTask(settings.recoverFromSnapshotIfNeeded()), restored);
        QCOMPARE(store.getString(prefkeys::defaultCallsign), expectedCallsign);
        QCOMPARE(store.getDouble(prefkeys::fontScale), expectedFontScale);
        // The flag ends up cleared in every row, also where the snapshot was refused, so a bad
        // snapshot is not tried again at the next start.
        QCOMPARE(store.getBool(prefkeys::settingsSaveInFlight), false);
        if (!snapshot.isEmpty()) {
            QCOMPARE(store.getString(prefkeys::settingsAtomicSnapshot), snapshot); // never deleted
        }
    }

    // JSON has a single number type, so the key decides how a number is stored: 10.0 for the
    // minutes is read back as the integer 10, and 15 for the angle as the double 15.0. Satellites
    // are spread over one boolean key each, made of "sat_" and the name.
    void recoveryConvertsNumbersAndSatellites() {
        FakePlatform fake;
        auto& store = fake.preferences.store;
        store.setBool(prefkeys::settingsSaveInFlight, true);
        const QJsonObject snapshot{
            {QStringLiteral("v"), 1},
            {QStringLiteral("notif_minutes_before"), 10.0},
            {QStringLiteral("min_pass_angle"), 15},
            {QStringLiteral("dark_mode_enabled"), true},
            {QStringLiteral("tips_enabled"), QStringLiteral("yes")}, // wrong type: skipped
            {QStringLiteral("sat_selections"), QJsonObject{{QStringLiteral("ISS"), false},
                                                           {QStringLiteral("SO-50"), true},
                                                           {QStringLiteral("AO-7"), 1}}},
        };
        store.setString(prefkeys::settingsAtomicSnapshot, snapshotText(snapshot));
        SettingsManager settings(fake.preferences, fake.clock);
        QVERIFY(runTask(settings.recoverFromSnapshotIfNeeded()));
        QCOMPARE(store.getInt(prefkeys::notifMinutesBefore), qint64(10));
        QCOMPARE(store.getDouble(prefkeys::minPassAngle), 15.0);
        QCOMPARE(store.getBool(prefkeys::darkModeEnabled), true);
        // Checked with contains, because a skipped member must leave its key unset and not write a
        // default. The same goes for AO-7 below, whose 1 is a number and not a boolean.
        QVERIFY(!store.contains(prefkeys::tipsEnabled));
        QCOMPARE(store.getBool(QStringLiteral("sat_ISS")), false);
        QCOMPARE(store.getBool(QStringLiteral("sat_SO-50")), true);
        QVERIFY(!store.contains(QStringLiteral("sat_AO-7")));
    }

    void recoveryWriteFailureStillClearsFlag() {
        FakePlatform fake;
        auto& store = fake.preferences.store;
        store.setBool(prefkeys::settingsSaveInFlight, true);
        store.setString(prefkeys::settingsAtomicSnapshot,
                        snapshotText({{QStringLiteral("v"), 1},
                                      {QStringLiteral("default_email"), QStringLiteral("a@b")}}));
        // Only writes of this one key fail, so clearing the flag can still succeed. The call then
        // returns false without throwing, and start-up can go on.
        store.failWritesOf(prefkeys::defaultEmail);
        SettingsManager settings(fake.preferences, fake.clock);
        QCOMPARE(runTask(settings.recoverFromSnapshotIfNeeded()), false);
        QCOMPARE(store.getBool(prefkeys::settingsSaveInFlight), false);
    }

    // A satellite without a stored value counts as enabled, so only those switched off need a key.
    // The setters tidy their input before it reaches the store.
    void satellitesAndSetters() {
        FakePlatform fake;
        auto& store = fake.preferences.store;
        store.setBool(QStringLiteral("sat_AO-91"), false);
        SettingsManager settings(fake.preferences, fake.clock);
        QVERIFY(runTask(settings.getSatelliteEnabled(QStringLiteral("RS-44")))); // never touched
        QVERIFY(!runTask(settings.getSatelliteEnabled(QStringLiteral("AO-91"))));
        const QStringList enabled = runTask(settings.getEnabledSatellites(
            {QStringLiteral("ISS"), QStringLiteral("AO-91"), QStringLiteral("SO-50")}));
        // The result keeps the order of the list passed in and leaves out the disabled satellite.
        QCOMPARE(enabled, QStringList({QStringLiteral("ISS"), QStringLiteral("SO-50")}));
        const QStringList all = runTask(settings.getEnabledSatellites());
        // One satellite is switched off, so the built-in list has 77 names. A change to that list
        // has to be followed here.
        QCOMPARE(all.size(), 76); // the built-in list less AO-91
        QVERIFY(!all.contains(QStringLiteral("AO-91")));

        runTask(settings.setAprsCallsign(QStringLiteral(" qx9zzz-7 ")));
        // The key is only trimmed. Unlike a callsign it keeps its lower case, since a changed
        // letter would make it a different key.
        runTask(settings.setAprsFiApiKey(QStringLiteral("  key123 ")));
        runTask(settings.setLanguageCode(QStringLiteral("de")));
        QCOMPARE(store.getString(prefkeys::aprsCallsign), QStringLiteral("QX9ZZZ-7"));
        QCOMPARE(runTask(settings.getAprsFiApiKey()), QStringLiteral("key123"));
        // The setter also updates the value in memory, so the new language is seen without loading
        // the preferences again.
        QCOMPARE(GlobalData::languageCode, QStringLiteral("de"));
        QCOMPARE(runTask(settings.getDefaultGridLocation()), QString());
    }

    // A store that cannot be opened must reach the caller as an exception from the awaited task.
    // Returning an empty callsign instead would look the same as one that was never set.
    void operationsFailWithTheStoreError() {
        FakePlatform fake;
        fake.preferences.failuresLeft = 5;
        SettingsManager settings(fake.preferences, fake.clock);
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(settings.getDefaultCallsign()));
    }

    // --- start-up -------------------------------------------------------

    void criticalPrefsDefaultsWhenEmpty() {
        // An empty store is a normal first start and not a failure, so the defaults apply and
        // initError stays unset.
        FakePlatform fake;
        SettingsManager settings(fake.preferences, fake.clock);
        runTask(startup::loadCriticalPrefs(settings));
        QCOMPARE(GlobalData::languageCode, QStringLiteral("en"));
        QCOMPARE(GlobalData::isDarkMode, false);
        QCOMPARE(GlobalData::fontScale, 1.0);
        QCOMPARE(GlobalData::aprsEnabled, false);
        QVERIFY(!GlobalData::initError.has_value());
    }

    void criticalPrefsReadStoredValuesAfterRecovery() {
        FakePlatform fake;
        auto& store = fake.preferences.store;
        // The stored false contradicts the true in the snapshot below, so reading true at the end
        // proves that recovery came first. The API key is not in that snapshot and must come
        // through untouched.
        store.setBool(prefkeys::darkModeEnabled, false);
        store.setString(prefkeys::aprsFiApiKey, QStringLiteral("k"));
        // An interrupted save is rolled forward before anything is read.
        store.setBool(prefkeys::settingsSaveInFlight, true);
        store.setString(prefkeys::settingsAtomicSnapshot,
                        snapshotText({{QStringLiteral("v"), 1},
                                      {QStringLiteral("dark_mode_enabled"), true},
                                      {QStringLiteral("font_scale"), 1.25},
                                      {QStringLiteral("language_code"), QStringLiteral("ja")}}));
        SettingsManager settings(fake.preferences, fake.clock);
        runTask(startup::loadCriticalPrefs(settings));
        QCOMPARE(GlobalData::isDarkMode, true);
        QCOMPARE(GlobalData::fontScale, 1.25);
        QCOMPARE(GlobalData::languageCode, QStringLiteral("ja"));
        QCOMPARE(GlobalData::aprsFiApiKey, QStringLiteral("k"));
    }

    // A failure count of 1 uses up the first attempt only, and 2 uses up both. The expected count
    // of 2 attempts in each row also rules out a third try.
    void criticalPrefsRetryOnceThenRecordFailure_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("expectError");
        QTest::addColumn<int>("expectedAttempts");
        QTest::newRow("first attempt fails, retry succeeds") << 1 << 0 << false << 2;
        QTest::newRow("both attempts fail") << 2 << 0 << true << 2;
        // No failure is injected here. The delay of 400 ms is far longer than the 50 ms limit the
        // test passes, so both attempts run out of time.
        QTest::newRow("both attempts time out") << 0 << 400 << true << 2;
    }

    void criticalPrefsRetryOnceThenRecordFailure() {
        QFETCH(int, failures);
        QFETCH(int, delayMs);
        QFETCH(bool, expectError);
        QFETCH(int, expectedAttempts);
        FakePlatform fake;
        fake.preferences.failuresLeft = failures;
        fake.preferences.delay = std::chrono::milliseconds(delayMs);
        // The stored true differs from the false that is in place when loading fails, so
        // isDarkMode shows whether the store was really read.
        fake.preferences.store.setBool(prefkeys::darkModeEnabled, true);
        SettingsManager settings(fake.preferences, fake.clock);
        // Short limits stand in for the 8 s / 200 ms of the program.
        runTask(startup::loadCriticalPrefs(settings, 50ms, 30ms));
        QCOMPARE(fake.preferences.attempts, expectedAttempts);
        QCOMPARE(GlobalData::initError.has_value(), expectError);
        QCOMPARE(GlobalData::isDarkMode, !expectError);
    }

    void heavyServicesRecordFailureAndGoOn() {
        bool secondRan = false;
        QList<startup::HeavyStep> steps;
        steps.append([]() -> QCoro::Task<void> {
            // The co_return after the throw is not reached, but it makes the lambda a coroutine.
            // The exception is therefore kept in the task and comes out when the task is awaited.
            // Without it the lambda would throw as soon as it was called, which is a different
            // path.
            throw std::runtime_error("notification service unavailable");
            co_return;
        });
        // A coroutine lambda reads its captures from the closure object, not from the coroutine
        // frame, so steps has to live until runTask returns.
        steps.append([&secondRan]() -> QCoro::Task<void> {
            secondRan = true;
            co_return;
        });
        runTask(startup::initializeHeavyServices(steps));
        QVERIFY(secondRan);
        QCOMPARE(GlobalData::initError, QStringLiteral("notification service unavailable"));
    }

    // --- the INI store on disk ------------------------------------------

    // A damaged settings file is kept aside byte for byte, the store starts from its well-formed
    // lines (also those after a broken one) and saves work again.
    void damagedSettingsFileIsKeptAsideAndSavesWork_data() {
        // The kept column lists the keys that must survive, and damaged says whether a copy is
        // expected beside the file.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QStringList>("kept");
        // The comma, the escaped quotes and the equals sign all sit inside a quoted value. This is
        // ordinary content and must not be taken for damage.
        QTest::newRow("sound") << QByteArray("[General]\ncallsign=QX9ZZZ\ns=\"a, \\\"b\\\" = c\"\n") << false
                               << QStringList{"callsign", "s"};
        // Only the email line is lost. The missing quote must not swallow the grid line that
        // follows it.
        QTest::newRow("unclosed quote")
            << QByteArray("[General]\ncallsign=QX9ZZZ\nemail=\"broken\ngrid=LL93\n") << true
            << QStringList{"callsign", "grid"};
        // The last line has no equals sign and no line end, as after a write that was cut short.
        // It yields no key, and the complete line before it is kept.
        QTest::newRow("cut off mid-line")
            << QByteArray("[General]\ncallsign=QX9ZZZ\ngri") << true << QStringList{"callsign"};
        QTest::newRow("random bytes")
            << QByteArray("\xff\xfe\x01\x02garbage\x80\n\x7f=\xc3") << true << QStringList{};
    }
    void damagedSettingsFileIsKeptAsideAndSavesWork() {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        QFETCH(QStringList, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The constructor does the checking, the setting aside and the salvage, so keptAside can
        // be asked straight away. It is empty when the file was sound.
        IniPreferencesStore store(path);
        QCOMPARE(!store.keptAside().isEmpty(), damaged);
        if (damaged) {
            QVERIFY(store.keptAside().startsWith(path + QStringLiteral(".unreadable-")));
            QFile aside(store.keptAside());
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), content);
        }
        for (const QString& key : kept) {
            QVERIFY2(store.contains(key), qPrintable(key));
        }
        // Holds in every row: only the unclosed-quote row mentions this key, and there its line is
        // the broken one.
        QVERIFY(!store.contains(QStringLiteral("email")));
        store.setString(QStringLiteral("language_code"), QStringLiteral("de")); // throws when saves fail
        // The value is read through a second store on the same path, so it cannot come from the
        // first object's own state.
        QCOMPARE(IniPreferencesStore(path).getString(QStringLiteral("language_code")), QStringLiteral("de"));
    }

    // A folder where the settings file should be is refused and left as it was.
    void folderInPlaceOfTheSettingsFileIsLeftAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QVERIFY(QDir().mkpath(path));
        // The store narrows its settings file to owner access, so the folder's permissions are
        // noted to show that this was not done to the folder.
        const QFile::Permissions before = QFileInfo(path).permissions();
        // The braces matter. As a statement of its own, IniPreferencesStore(path) would declare a
        // new variable named path instead of building a store from the existing one.
        QVERIFY_THROWS_EXCEPTION(StoreError, IniPreferencesStore{path});
        QCOMPARE(QFileInfo(path).permissions(), before);
    }

    // A kill during a save can leave an empty lock beside the settings file; QSettings would take it
    // as stale only after 30 s, and the window would wait that long at its first save.
    void emptySettingsLockLeftByAKillIsCleared_data() {
        // The two ages lie on either side of the 30 seconds after which QSettings treats a lock as
        // stale, so clearing it must not depend on its age.
        QTest::addColumn<int>("ageSecs");
        QTest::newRow("just left") << 0;
        QTest::newRow("a minute old") << 60;
    }

    void emptySettingsLockLeftByAKillIsCleared() {
        QFETCH(int, ageSecs);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nlanguage=de\n");
        file.close();
        QFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // A file's time can only be set while it is open, so this comes before close. Nothing is
        // written to the file, because the lock in question is an empty one.
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSecs),
                                 QFileDevice::FileModificationTime));
        lock.close();
        IniPreferencesStore store(path);
        // The lock must be gone once the constructor returns, before the first save has to take
        // it.
        QVERIFY(!QFile::exists(lock.fileName()));
        store.setString(QStringLiteral("language"), QStringLiteral("fr"));
        QCOMPARE(IniPreferencesStore(path).getString(QStringLiteral("language")), QStringLiteral("fr"));
    }

    void iniStoreRoundTripsTypes() {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the store has to create it.
        const QString path = dir.filePath(QStringLiteral("sub/preferences.ini"));
        {
            // The inner scope destroys the first store before the second one opens the file.
            IniPreferencesStore store(path);
            store.setString(QStringLiteral("s"), QStringLiteral("a, \"b\" = c"));
            store.setBool(QStringLiteral("b"), true);
            // This value does not fit into 32 bits, so a store that narrowed integers to int would
            // fail here.
            store.setInt(QStringLiteral("i"), 1234567890123);
            store.setDouble(QStringLiteral("d"), 0.1);
            // The lists are the awkward cases of the INI format: a single entry full of commas and
            // quotes must not be split, an empty list must come back empty, and a leading "@" must
            // survive although QSettings marks typed values with that sign.
            store.setStringList(QStringLiteral("l1"), {QStringLiteral("{\"id\":1,\"x\":\"a,b\"}")});
            store.setStringList(QStringLiteral("l0"), {});
            store.setStringList(QStringLiteral("l2"), {QStringLiteral("x"), QStringLiteral("@y")});
            // QSettings takes a slash in a key as a group separator, and this satellite's name
            // contains one. The key must still be found under its full name.
            store.setString(QStringLiteral("sat_CAS-5A/FO-118"), QStringLiteral("slash"));
        }
        IniPreferencesStore store(path); // a fresh read from disk
        QCOMPARE(store.getString(QStringLiteral("s")), QStringLiteral("a, \"b\" = c"));
        QCOMPARE(store.getBool(QStringLiteral("b")), true);
        QCOMPARE(store.getInt(QStringLiteral("i")), qint64(1234567890123));
        QCOMPARE(store.getDouble(QStringLiteral("d")), 0.1);
        QCOMPARE(store.getStringList(QStringLiteral("l1")),
                 QStringList{QStringLiteral("{\"id\":1,\"x\":\"a,b\"}")});
        QCOMPARE(store.getStringList(QStringLiteral("l0")), QStringList());
        QCOMPARE(store.getStringList(QStringLiteral("l2")),
                 QStringList({QStringLiteral("x"), QStringLiteral("@y")}));
        QCOMPARE(store.getString(QStringLiteral("sat_CAS-5A/FO-118")), QStringLiteral("slash"));
        // A value of another type is reported as absent and not converted: the text under "s" does
        // not become a boolean. A missing key gives the same answer.
        QVERIFY(!store.getBool(QStringLiteral("s")).has_value());
        QVERIFY(!store.getInt(QStringLiteral("missing")).has_value());
        store.remove(QStringLiteral("b"));
        QVERIFY(!store.contains(QStringLiteral("b")));
        // It holds API keys: owner only.
        const auto permissions = QFile::permissions(path);
        QVERIFY(permissions & QFileDevice::ReadOwner);
        QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    }

    // The test starts its own binary with a special argument, which main passes to
    // interruptedSave. It covers a real process and a real file, where the recovery tests above
    // use the fake store.
    void saveKilledMidwayIsRecoveredAtNextStart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        QProcess child;
        // Passes the child's error output on to the test's own, while its standard output stays
        // readable for the handshake below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--interrupted-save"), path});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(20000));
        // The child prints this line after the snapshot and one further key are written. Waiting
        // for it makes sure the kill lands inside the save and not before it.
        QCOMPARE(child.readLine().trimmed(), QByteArray("between-begin-and-end"));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        // Confirms that the signal ended the child. A child that stopped on its own with an error
        // would leave a different state on disk.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        IniPreferencesProvider provider(path);
        FakeClock clock;
        SettingsManager settings(provider, clock);
        // Loading the critical preferences is what triggers the recovery, so it has to run before
        // the store is examined.
        runTask(startup::loadCriticalPrefs(settings));
        PreferencesStore* store = runTask(settings.initPrefs());
        QCOMPARE(store->getBool(prefkeys::settingsSaveInFlight), false);
        // The child passed the callsign in lower case. It was put into upper case when the
        // snapshot was built, so this value can only come from the snapshot.
        QCOMPARE(store->getString(prefkeys::defaultCallsign), QStringLiteral("QX9ZZZ"));
        QCOMPARE(store->getString(prefkeys::defaultGridLocation), QStringLiteral("LL93eo"));
        QCOMPARE(store->getBool(QStringLiteral("sat_AO-91")), false);
        QCOMPARE(GlobalData::isDarkMode, true);
        QCOMPARE(GlobalData::fontScale, 1.2);
    }

    // --- diagnostics ----------------------------------------------------

    void keepsTheLastFiftyEvents() {
        FakePlatform fake;
        DiagnosticsService diagnostics(fake.clock, fake.urlLauncher, fake.platform.endpoints);
        // Of 60 events the first ten, 0 to 9, are pushed out, so the oldest one left is "error
        // 10".
        for (int i = 0; i < 60; ++i) {
            diagnostics.recordError(QStringLiteral("error %1").arg(i), QString(), QStringLiteral("zone"));
        }
        QCOMPARE(diagnostics.events().size(), 50);
        QCOMPARE(diagnostics.events().first().message, QStringLiteral("error 10"));
        QCOMPARE(diagnostics.events().last().message, QStringLiteral("error 59"));
    }

    void messageIsThrottled() {
        FakePlatform fake;
        DiagnosticsService diagnostics(fake.clock, fake.urlLauncher, fake.platform.endpoints);
        QSignalSpy shown(&diagnostics, &DiagnosticsService::messageRequested);
        const QString zone = QStringLiteral("zone");
        // The same error every 10 s for 5 minutes: one message.
        for (int i = 0; i < 30; ++i) {
            // The calls come at 0, 10 and so on up to 290 seconds, and the clock stands at 300
            // when the loop ends. The next call is then 5 minutes after the message but only 10
            // seconds after the last repeat, so the limit must count from the showing. Counting
            // from the repeats would silence a steady error for good.
            diagnostics.recordError(QStringLiteral("same"), QStringLiteral("\n  at foo()\n"), zone);
            fake.clock.advanceSecs(10);
        }
        // Retries while the event loop runs, because the signal may arrive after recordError has
        // returned.
        QTRY_COMPARE(shown.count(), 1);
        // 5 minutes after it was shown, the same error may show again.
        diagnostics.recordError(QStringLiteral("same"), QStringLiteral("at foo()"), zone);
        QTRY_COMPARE(shown.count(), 2);
        // Two different errors 10 s apart: the 30-second limit holds the second back.
        fake.clock.advanceSecs(60);
        diagnostics.recordError(QStringLiteral("first"), QString(), zone);
        fake.clock.advanceSecs(10);
        diagnostics.recordError(QStringLiteral("second"), QString(), zone);
        // Gives a message that should not come the time to arrive. Retrying until the count is 3
        // would stop too early to notice a fourth.
        QTest::qWait(20);
        QCOMPARE(shown.count(), 3);
    }

    void reportTextAndMailLink() {
        FakePlatform fake;
        // Set before the service is built, so that it is in place however the service takes its
        // endpoints.
        fake.platform.endpoints.supportEmail = QStringLiteral("help@example.org");
        DiagnosticsService diagnostics(fake.clock, fake.urlLauncher, fake.platform.endpoints);
        QCOMPARE(diagnostics.formatBufferForEmail(),
                 QStringLiteral("Diagnostic log is empty — no errors captured this session."));
        // The 250 milliseconds check that the report prints the fraction of the second in both of
        // its timestamps.
        fake.clock.set(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0, 250), Qt::UTC));
        // The key sits in the address and goes with it when the whole address becomes <url>, while
        // the bearer token needs a rule of its own.
        diagnostics.recordError(
            QStringLiteral("GET https://api.n2yo.com/x?apiKey=SECRET failed with Bearer abc"),
            QStringLiteral("frame 1\nframe 2"), QStringLiteral("qt"));
        const QString report = diagnostics.formatBufferForEmail();
        QVERIFY(report.startsWith(
            QStringLiteral("Kestrova diagnostic log\nApp version: 4.3.0+43\n"
                           "Captured events: 1\nGenerated: 2026-12-15T10:30:00.250Z UTC\n---\n")));
        QVERIFY(report.contains(QStringLiteral("[2026-12-15T10:30:00.250Z UTC] [qt] GET <url> failed with "
                                               "Bearer <redacted>\nframe 1\nframe 2\n")));
        QVERIFY(!report.contains(QStringLiteral("SECRET")));

        diagnostics.emailReport();
        QCOMPARE(fake.urlLauncher.opened.size(), 1);
        // The encoded form is checked because a mail link needs it: the dash becomes three UTF-8
        // bytes, line breaks become %0A and the plus in the version becomes %2B, since a bare plus
        // may be read as a space.
        const QByteArray link = fake.urlLauncher.opened.first().toEncoded();
        QVERIFY(
            link.startsWith("mailto:help@example.org?subject=Kestrova%20%E2%80%94%20diagnostic%20report%20"
                            "%284.3.0%2B43%29&body=Kestrova%20diagnostic%20log%0A"));
        fake.urlLauncher.openable = false;
        diagnostics.emailReport(); // refused: silently nothing
        QCOMPARE(fake.urlLauncher.opened.size(), 1);
    }

    void sanitiseError_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("web address")
            << "Failed host lookup: "
               "https://api.n2yo.com/rest/v1/satellite/radiopasses/25544/1/2/0/3/10/&apiKey=ABC"
            << "Failed host lookup: <url>";
        // An address ends before a closing quote, round bracket or square bracket, so the text
        // around it stays readable.
        QTest::newRow("address ends at quote and bracket")
            << "Uri=\"http://x.org/a\" (see https://y.org/b) [http://z/c]"
            << "Uri=\"<url>\" (see <url>) [<url>]";
        // Without a scheme there is no address to replace, so only the values of sensitive names
        // go. The names stay, and so do harmless values such as name=QX9.
        QTest::newRow("query without scheme keeps names")
            << "request /api/get?name=QX9&apiKey=abc123&what=loc&p=hunter2 failed"
            << "request /api/get?name=QX9&apiKey=<redacted>&what=loc&p=<redacted> failed";
        // The blanks around the first equals sign are matched too and do not appear in the result.
        QTest::newRow("key names any case, spaces around =")
            << "?TOKEN = t0k&password=pw&Api_Key=k&key=v"
            << "?TOKEN=<redacted>&password=<redacted>&Api_Key=<redacted>&key=<redacted>";
        // Single-letter names must match in lower case, so P=1 stays while s and u are redacted.
        // The longer names in the row above match in any case.
        QTest::newRow("single letters are case sensitive") << "?P=1&s=2&u=3"
                                                           << "?P=1&s=<redacted>&u=<redacted>";
        // A name counts only directly after ? or &. Otherwise "monkey" would match because it ends
        // in "key".
        QTest::newRow("not after ? or &") << "monkey=banana apikey=x"
                                          << "monkey=banana apikey=x";
        QTest::newRow("bearer token") << "Authorization: bearer eyJhbGci.OiJ x"
                                      << "Authorization: Bearer <redacted> x";
        // A path runs up to the next blank and takes the semicolon with it, but a closing round
        // bracket ends it.
        QTest::newRow("sandbox paths")
            << "open /var/mobile/Containers/Data/App/x.json; /private/var/tmp/y (/data/data/com.app/z)"
            << "open <sandbox> <sandbox> (<sandbox>)";
        QTest::newRow("160 unchanged") << QString(160, QLatin1Char('a')) << QString(160, QLatin1Char('a'));
        // The mark is added after the 160 characters that are kept, so a shortened text is 161
        // characters long.
        QTest::newRow("161 cut") << QString(161, QLatin1Char('a'))
                                 << QString(160, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("empty") << ""
                               << "";
    }

    void sanitiseError() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name as the free function and
        // hides it inside the class.
        QCOMPARE(::sanitiseError(input), expected);
    }

    // A key in use is redacted as it stands, where no pattern would know it, also in a report of
    // events recorded before the key was learnt; short values are left alone.
    void rememberedSecretsAreRedactedEverywhere() {
        FakePlatform fake;
        DiagnosticsService diagnostics(fake.clock, fake.urlLauncher, Endpoints::defaults());
        DiagnosticsService::recordUncaught(QStringLiteral("Invalid API key QKEY-778899 for this request"),
                                           QString(), QStringLiteral("zone"));
        // The key still shows at this point. The later check on the same event therefore proves
        // that redaction is applied again when the report is made, and not only when an event is
        // recorded.
        QVERIFY(diagnostics.formatBufferForEmail().contains(QStringLiteral("QKEY-778899")));
        // The blanks around the value must be trimmed, or the secret would not match where it
        // appears followed by a comma.
        rememberSecret(QStringLiteral(" QKEY-778899 "));
        // A value this short could occur inside ordinary words, and redacting it would make
        // reports unreadable. The last check shows it left in place.
        rememberSecret(QStringLiteral("abc"));
        QVERIFY(!diagnostics.formatBufferForEmail().contains(QStringLiteral("QKEY-778899")));
        QCOMPARE(::sanitiseError(QStringLiteral("echo: QKEY-778899, abc")),
                 QStringLiteral("echo: <redacted>, abc"));
    }

    // An answer without end is refused at the cap while the transfer goes on: what was taken from
    // the server stays near the cap (the system's socket buffers aside), and the request ends at
    // once instead of running into its time limit.
    void endlessAnswerIsCutNearTheCap() {
        FakeHttpServer server;
        FakeHttpResponse endless;
        endless.endless = true;
        server.setDefaultResponse(endless);
        QNetworkAccessManager network;
        constexpr qint64 cap = 1024 * 1024;
        // The 60-second limit is far off, so an answer that merely ran into it would report a
        // different failure from tooLarge.
        const HttpResult result =
            runTask(httpGet(network, QNetworkRequest(QUrl(server.baseUrl() + "/endless")), 60s, cap));
        QCOMPARE(result.failure, HttpFailure::tooLarge);
        // The part already received is thrown away, so a caller cannot mistake a truncated answer
        // for a complete one.
        QVERIFY(result.body.isEmpty());
        // The server counts what it has handed to the socket, which includes data still in system
        // buffers. The 16 MiB on top of the 1 MiB cap leaves room for those.
        QVERIFY2(server.streamedBytes() < cap + 16 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 bytes taken").arg(server.streamedBytes())));
    }

    // --- CSV cells ----------------------------------------------------------

    void csvCell_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("outside");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "AO-91" << true << "AO-91";
        QTest::newRow("comma quoted") << "FM,SSB" << true << "\"FM,SSB\"";
        QTest::newRow("quote doubled") << "say \"hi\"" << true << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break kept, quoted") << "a\nb" << true << "\"a\nb\"";
        // Both steps apply here. The apostrophe goes in front of the equals sign first, then the
        // inner quotes are doubled and the whole cell is quoted, so the apostrophe ends up inside
        // the quotes.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << true << "\"'=HYPERLINK(\"\"http://x\"\")\"";
        QTest::newRow("plus") << "+1+1" << true << "'+1+1";
        QTest::newRow("minus") << "-2+3" << true << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)" << true << "'@SUM(A1)";
        QTest::newRow("tab first") << "\t=1" << true << "'\t=1";
        QTest::newRow("carriage return first") << "\r=1" << true << "\"'\r=1\"";
        // The control character has to be dropped before the first character is examined. In the
        // other order the cell would seem to start harmlessly and come out as a live formula.
        QTest::newRow("formula after a dropped control") << QString(QChar(0x1B)) + "=1" << true << "'=1";
        QTest::newRow("NUL, ESC and DEL dropped")
            << QString("Q") + QChar(0) + QChar(0x1B) + QChar(0x7F) + "X" << true << "QX";
        QTest::newRow("formula later in the text") << "QX1A=2" << true << "QX1A=2";
        // The program's own values skip the apostrophe, which would turn a negative number into
        // text. Control characters are still removed, as the next row shows.
        QTest::newRow("our negative number stays a number") << "-12.5" << false << "-12.5";
        QTest::newRow("our text loses controls too") << QString("1") + QChar(0) << false << "1";
        QTest::newRow("empty") << "" << true << "";
    }

    void csvCell() {
        QFETCH(QString, text);
        QFETCH(bool, outside);
        QTEST(csv::cell(text, outside ? csv::Source::outside : csv::Source::ours), "cell");
    }

    // The header holds either whole seconds or an HTTP date. A date is measured from noon, the
    // time set in the test, so 13:00 gives 3600 seconds. One already past gives 0, meaning no
    // wait, while a negative count is refused as malformed.
    void retryAfterValues_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("seconds"); // -1: none
        QTest::newRow("seconds") << QByteArray("3600") << 3600;
        QTest::newRow("blanks around") << QByteArray(" 120 ") << 120;
        QTest::newRow("date an hour ahead") << QByteArray("Tue, 15 Dec 2026 13:00:00 GMT") << 3600;
        QTest::newRow("date gone by") << QByteArray("Tue, 15 Dec 2026 11:00:00 GMT") << 0;
        QTest::newRow("negative") << QByteArray("-5") << -1;
        QTest::newRow("fraction") << QByteArray("1.5") << -1;
        // Twenty nines do not fit into 64 bits. The value must count as unreadable instead of
        // wrapping round to some other wait.
        QTest::newRow("absurdly long") << QByteArray("99999999999999999999") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("words") << QByteArray("soon") << -1;
    }

    void retryAfterValues() {
        QFETCH(QByteArray, value);
        QFETCH(int, seconds);
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
        const auto wait = retryAfter(value, now);
        // An absent wait is mapped to -1, so that it stays distinct from a wait of 0 seconds.
        QCOMPARE(wait.has_value() ? int(wait->count()) : -1, seconds);
    }

    void fileNamesWithinTheLimit_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("kept");                          // of `data`
        const QString pair = QString::fromUtf8("\xF0\x9F\x9B\xB0"); // four bytes, two UTF-16 units
        QTest::newRow("fits") << "ISS" << 255 << "ISS";
        // The prefix and the extension take 4 bytes each, which leaves 255 - 8 = 247 for the data.
        QTest::newRow("ascii cut") << QString(300, u'a') << 255 << QString(255 - 4 - 4, u'a');
        // The limit counts UTF-8 bytes, not characters: 40 - 8 = 32 bytes hold ten characters of
        // three bytes, and an eleventh would need 33.
        QTest::newRow("three-byte characters")
            << QString(100, QChar(0x885B)) << 40 << QString(10, QChar(0x885B));
        // 18 - 8 = 10 bytes hold two of these characters. The 2 bytes left over stay unused, since
        // half a surrogate pair would not be valid text.
        QTest::newRow("never half a pair") << pair.repeated(5) << 18 << pair.repeated(2);
        QTest::newRow("no room at all") << "abc" << 8 << "";
    }

    void fileNamesWithinTheLimit() {
        QFETCH(QString, data);
        QFETCH(int, maxBytes);
        const QString name = fileNameWithin(QStringLiteral("pre_"), data, QStringLiteral(".png"), maxBytes);
        QVERIFY(name.toUtf8().size() <= maxBytes);
        // Cuts off the 4 characters of "pre_" and the 4 of ".png". What is left is the part of the
        // data that was kept.
        QTEST(name.mid(4, name.size() - 8), "kept");
    }

    // The two bytes would be one character if read as UTF-8. Mapping each byte to one character
    // cannot fail on malformed input and keeps the length of the body.
    void safeHttpBodyIsOneCharPerByte() {
        const QString text = safeHttpBody(QByteArray("\xC3\xA9"));
        QCOMPARE(text.size(), 2);
        QCOMPARE(text.at(0).unicode(), ushort(0xC3));
        // The length is passed explicitly because the zero byte would otherwise end the array
        // after the first byte.
        QCOMPARE(safeHttpBody(QByteArray("\xFF\x00x", 3)).size(), 3);
    }
};

// A child run of this binary: starts a settings save and stops between its
// begin and end, so the parent can kill it there.
static int interruptedSave(const QString& path) {
    IniPreferencesProvider provider(path);
    SystemClock clock;
    SettingsManager settings(provider, clock);
    SettingsSnapshotInput in;
    in.callsign = QStringLiteral("qx9zzz");
    in.grid = QStringLiteral("LL93eo");
    in.darkMode = true;
    in.fontScale = 1.2;
    in.satSelections = {{QStringLiteral("AO-91"), false}};
    runTask(settings.beginAtomicSave(settings.buildSnapshot(in)));
    PreferencesStore* store = runTask(settings.initPrefs());
    // Writes one setting after the snapshot, as a real save would. The file then holds a
    // half-finished save and not merely a raised flag.
    store->setString(prefkeys::defaultEmail, QStringLiteral("first key written"));
    fprintf(stdout, "between-begin-and-end\n");
    // Standard output is a pipe here and is buffered in full. Without the flush the line would
    // stay in this process and the parent would wait in vain.
    fflush(stdout);
    for (;;) {
        QThread::sleep(1);
    }
}

int main(int argc, char** argv) {
    // The application object has to exist before either branch: tasks and timers need it for their
    // event loop, and the parent asks it for the path of this binary.
    QCoreApplication app(argc, argv);
    // Handled before qExec, which would reject the argument as an unknown option. Any other
    // command line goes to Qt Test unchanged, so its usual options keep working.
    if (argc == 3 && qstrcmp(argv[1], "--interrupted-save") == 0) {
        return interruptedSave(QString::fromLocal8Bit(argv[2]));
    }
    TestCore test;
    // qExec returns the number of failed tests, so the exit code is zero only when everything
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_core.moc"
