#include "passes/pass_reader.h"

#include "core/iso_time.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

using namespace passes;

namespace {
// Every expectation below is worked out for Berlin (UTC+1 in winter, UTC+2 in summer); main()
// sets that zone before Qt reads it.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

QDateTime local(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

const QDateTime kAos = utc(2025, 3, 4, 5, 6, 7);
const QDateTime kLos = utc(2025, 3, 4, 5, 15, 12);

QVariantList pair(const QVariant& azimuth, const QVariant& elevation) {
    return {azimuth, elevation};
}

PassRecord withTrack(const QVariantList& pairs) {
    return {{QStringLiteral("pass"), QVariantMap{{QStringLiteral("az_el_time"), pairs}}}};
}

// A pass as the N2YO service records it: every alias key, ISO UTC texts with milliseconds.
PassRecord n2yoPass(const QString& satellite, const QDateTime& start, const std::optional<QDateTime>& end,
                    double startAz, double maxEl, double endAz) {
    PassRecord pass{{QStringLiteral("satellite"), satellite}, {QStringLiteral("satellite_name"), satellite}};
    for (const char* key : {"start", "start_time", "aos_time", "aos", "time"}) {
        pass.insert(QLatin1String(key), isoUtcMillis(start));
    }
    if (end) {
        for (const char* key : {"end", "end_time", "los_time", "los"}) {
            pass.insert(QLatin1String(key), isoUtcMillis(*end));
        }
    }
    pass.insert(QStringLiteral("max_elevation"), maxEl);
    pass.insert(QStringLiteral("pass"),
                QVariantMap{{QStringLiteral("az_el_time"),
                             QVariantList{pair(startAz, 0.0), pair((startAz + endAz) / 2, maxEl),
                                          pair(endAz, 0.0)}}});
    return pass;
}

std::optional<double> optionalNumber(const QVariant& value) {
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// Readable in a failure message.
QString described(std::optional<double> value) {
    return value ? QString::number(*value, 'g', 17) : QStringLiteral("none");
}

QStringList csvLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // Every line ends with "\n", so the last piece of the split is empty.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QString lineStarting(const QString& text, const QString& prefix) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix)) {
            return line;
        }
    }
    return {};
}
} // namespace

class TestPassReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // TZ is honoured by Qt on Linux and macOS; where it is not, the expectations cannot hold.
    void initTestCase() {
        if (kAos.toLocalTime().time() != QTime(6, 6, 7) ||
            utc(2025, 7, 1, 10, 0).toLocalTime().time() != QTime(12, 0)) {
            QSKIP("local time here does not follow TZ=Europe/Berlin; every expectation is worked out for it");
        }
    }

    void aosAndLosReadTheFirstPresentKey_data() {
        QTest::addColumn<PassRecord>("pass");
        QTest::addColumn<QDateTime>("aos");
        QTest::addColumn<QDateTime>("los");

        const QString start = QStringLiteral("2025-03-04T05:06:07.000Z");
        const QString end = QStringLiteral("2025-03-04T05:15:12.000Z");
        const QDateTime none;
        for (const char* key : {"start", "start_time", "aos_time", "aos", "time"}) {
            QTest::addRow("aos from %s", key) << PassRecord{{QLatin1String(key), start}} << kAos << none;
        }
        for (const char* key : {"end", "end_time", "los_time", "los"}) {
            QTest::addRow("los from %s", key) << PassRecord{{QLatin1String(key), end}} << none << kLos;
        }
        QTest::newRow("earlier key wins")
            << PassRecord{{"time", "2030-01-01T00:00:00Z"}, {"start", start}} << kAos << none;
        QTest::newRow("null key is passed over")
            << PassRecord{{"start", QVariant::fromValue(nullptr)}, {"start_time", start}} << kAos << none;
        QTest::newRow("unparseable first key is the answer")
            << PassRecord{{"start", "soon"}, {"start_time", start}} << none << none;
        QTest::newRow("number is not a time") << PassRecord{{"start", 1741064767}} << none << none;
        QTest::newRow("empty text") << PassRecord{{"start", ""}} << none << none;
        QTest::newRow("offset") << PassRecord{{"start", "2025-03-04T07:06:07+02:00"}} << kAos << none;
        QTest::newRow("no zone is local time")
            << PassRecord{{"start", "2025-03-04T06:06:07.000"}} << local(2025, 3, 4, 6, 6, 7) << none;
        QTest::newRow("summer local time")
            << PassRecord{{"end", "2025-07-01T12:00:00"}} << none << utc(2025, 7, 1, 10, 0);
        QTest::newRow("date-time value") << PassRecord{{"aos", kAos}, {"los", kLos}} << kAos << kLos;
        QTest::newRow("empty record") << PassRecord{} << none << none;
    }
    void aosAndLosReadTheFirstPresentKey() {
        QFETCH(PassRecord, pass);
        QFETCH(QDateTime, aos);
        QFETCH(QDateTime, los);
        const auto readAos = passes::aos(pass);
        const auto readLos = passes::los(pass);
        QCOMPARE(readAos.has_value(), aos.isValid());
        QCOMPARE(readLos.has_value(), los.isValid());
        if (aos.isValid()) {
            QCOMPARE(readAos->toMSecsSinceEpoch(), aos.toMSecsSinceEpoch());
        }
        if (los.isValid()) {
            QCOMPARE(readLos->toMSecsSinceEpoch(), los.toMSecsSinceEpoch());
        }
    }

    void maxElevationAndAzimuths_data() {
        QTest::addColumn<PassRecord>("pass");
        QTest::addColumn<QVariant>("maxElevation");
        QTest::addColumn<QVariant>("aosAzimuth");
        QTest::addColumn<QVariant>("losAzimuth");

        const QVariant none;
        QTest::newRow("largest of the track")
            << withTrack({pair(10.5, 0), pair(90, 62.4), pair(180, 30), pair(270.25, 0)}) << QVariant(62.4)
            << QVariant(10.5) << QVariant(270.25);
        QTest::newRow("integers count") << withTrack({pair(1, 0), pair(2, 12), pair(3, 0)}) << QVariant(12.0)
                                        << QVariant(1.0) << QVariant(3.0);
        QTest::newRow("short and textual pairs skipped")
            << withTrack({pair(5, 0), QVariantList{80}, pair(100, "88"), pair(120, 33.3), QVariant("x"),
                          pair(200, 0)})
            << QVariant(33.3) << QVariant(5.0) << QVariant(200.0);
        PassRecord flat = withTrack({pair(0, 0), pair(0, 0)});
        flat.insert("max_elevation", 45.0);
        QTest::newRow("track at 0 hides the key") << flat << none << QVariant(0.0) << QVariant(0.0);
        PassRecord emptyTrack = withTrack({});
        emptyTrack.insert("max_elevation", 45.0);
        QTest::newRow("empty track hides the key") << emptyTrack << none << none << none;
        QTest::newRow("no track: max_elevation")
            << PassRecord{{"max_elevation", 45.0}, {"elevation", 10.0}} << QVariant(45.0) << none << none;
        QTest::newRow("no track: elevation")
            << PassRecord{{"elevation", 12}} << QVariant(12.0) << none << none;
        QTest::newRow("no track: max_el") << PassRecord{{"max_el", 20.5}} << QVariant(20.5) << none << none;
        QTest::newRow("no track: peak_elevation")
            << PassRecord{{"max_elevation", QVariant::fromValue(nullptr)}, {"peak_elevation", 7.0}}
            << QVariant(7.0) << none << none;
        QTest::newRow("no track: elevation of 0 kept")
            << PassRecord{{"max_elevation", 0.0}} << QVariant(0.0) << none << none;
        QTest::newRow("numeric text is not a number")
            << PassRecord{{"max_elevation", "45"}} << none << none << none;
        PassRecord trackNotList{{"pass", QVariantMap{{"az_el_time", "90,45"}}}, {"max_el", 30.0}};
        QTest::newRow("track not a list") << trackNotList << QVariant(30.0) << none << none;
        QTest::newRow("pass not a map")
            << PassRecord{{"pass", "x"}, {"elevation", 5.0}} << QVariant(5.0) << none << none;
        QTest::newRow("azimuth not a number")
            << withTrack({pair("N", 0), pair(90, 40), pair(QVariant::fromValue(nullptr), 0)})
            << QVariant(40.0) << none << none;
        QTest::newRow("nothing") << PassRecord{} << none << none << none;
    }
    void maxElevationAndAzimuths() {
        QFETCH(PassRecord, pass);
        QFETCH(QVariant, maxElevation);
        QFETCH(QVariant, aosAzimuth);
        QFETCH(QVariant, losAzimuth);
        QCOMPARE(described(passes::maxElevation(pass)), described(optionalNumber(maxElevation)));
        QCOMPARE(described(passes::aosAzimuth(pass)), described(optionalNumber(aosAzimuth)));
        QCOMPARE(described(passes::losAzimuth(pass)), described(optionalNumber(losAzimuth)));
    }

    void satelliteNames_data() {
        QTest::addColumn<PassRecord>("pass");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nameOrFallback");

        QTest::newRow("map") << PassRecord{{"satellite", QVariantMap{{"name", "ISS"}}},
                                           {"satellite_name", "X"}}
                             << "ISS"
                             << "ISS";
        QTest::newRow("map without name")
            << PassRecord{{"satellite", QVariantMap{}}, {"satellite_name", "X"}} << ""
            << "SO-50";
        QTest::newRow("text") << PassRecord{{"satellite", "AO-91"}, {"satellite_name", "X"}} << "AO-91"
                              << "AO-91";
        QTest::newRow("satellite_name")
            << PassRecord{{"satellite", 7}, {"satellite_name", "IO-86"}} << "IO-86"
            << "IO-86";
        QTest::newRow("satellite_name not text") << PassRecord{{"satellite_name", 5}} << ""
                                                 << "SO-50";
        QTest::newRow("nothing") << PassRecord{} << ""
                                 << "SO-50";
    }
    void satelliteNames() {
        QFETCH(PassRecord, pass);
        QFETCH(QString, name);
        QFETCH(QString, nameOrFallback);
        QCOMPARE(satelliteName(pass), name);
        QCOMPARE(satelliteNameOr(pass, QStringLiteral("  so-50 ")), nameOrFallback);
    }

    void compassStartIsLocal_data() {
        QTest::addColumn<PassRecord>("pass");
        QTest::addColumn<QDateTime>("start");

        QTest::newRow("startUTC seconds")
            << PassRecord{{"startUTC", 1741064767}, {"start", "2030-01-01T00:00:00Z"}} << kAos;
        QTest::newRow("start_utc text") << PassRecord{{"start_utc", "2025-03-04T05:06:07Z"}} << kAos;
        QTest::newRow("aos before start")
            << PassRecord{{"aos", "2025-03-04T05:06:07.000Z"}, {"start", "x"}} << kAos;
        QTest::newRow("start") << PassRecord{{"start", "2025-03-04T05:06:07.000Z"}} << kAos;
        QTest::newRow("unreadable") << PassRecord{{"start", "x"}} << QDateTime();
    }
    void compassStartIsLocal() {
        QFETCH(PassRecord, pass);
        QFETCH(QDateTime, start);
        const auto read = compassStart(pass);
        QCOMPARE(read.has_value(), start.isValid());
        if (read) {
            QCOMPARE(read->timeSpec(), Qt::LocalTime);
            QCOMPARE(read->toMSecsSinceEpoch(), start.toMSecsSinceEpoch());
            QCOMPARE(read->time(), QTime(6, 6, 7));
        }
    }

    void notificationKeyIsNameAndMilliseconds() {
        QCOMPARE(notificationKey(QStringLiteral("ISS"), kAos), QStringLiteral("ISS_1741064767000"));
    }

    void qualityFollowsMaxElevation_data() {
        QTest::addColumn<QVariant>("elevation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("background");
        QTest::addColumn<uint>("text");

        QTest::newRow("90") << QVariant(90.0) << "Excellent" << 0xFFC8E6C9u << 0xFF388E3Cu;
        QTest::newRow("50") << QVariant(50.0) << "Excellent" << 0xFFC8E6C9u << 0xFF388E3Cu;
        QTest::newRow("49.99") << QVariant(49.99) << "Good" << 0xFFBBDEFBu << 0xFF1976D2u;
        QTest::newRow("30") << QVariant(30.0) << "Good" << 0xFFBBDEFBu << 0xFF1976D2u;
        QTest::newRow("29.9") << QVariant(29.9) << "Fair" << 0xFFFFE0B2u << 0xFFF57C00u;
        QTest::newRow("15") << QVariant(15.0) << "Fair" << 0xFFFFE0B2u << 0xFFF57C00u;
        QTest::newRow("14.9") << QVariant(14.9) << "Poor" << 0xFFFFCDD2u << 0xFFD32F2Fu;
        QTest::newRow("0") << QVariant(0.0) << "Poor" << 0xFFFFCDD2u << 0xFFD32F2Fu;
        QTest::newRow("none") << QVariant() << "Unknown" << 0xFFF5F5F5u << 0xFF616161u;
    }
    void qualityFollowsMaxElevation() {
        QFETCH(QVariant, elevation);
        QFETCH(QString, name);
        QFETCH(uint, background);
        QFETCH(uint, text);
        const Quality quality = passQuality(optionalNumber(elevation));
        QCOMPARE(qualityName(quality), name);
        QCOMPARE(qualityBackground(quality), QColor::fromRgba(background));
        QCOMPARE(qualityText(quality), QColor::fromRgba(text));
    }

    void directionsOfAzimuths_data() {
        QTest::addColumn<QVariant>("azimuth");
        QTest::addColumn<QString>("direction");

        QTest::newRow("0") << QVariant(0.0) << "N";
        QTest::newRow("22.4") << QVariant(22.4) << "N";
        QTest::newRow("22.5") << QVariant(22.5) << "NE";
        QTest::newRow("67.5") << QVariant(67.5) << "E";
        QTest::newRow("123.4") << QVariant(123.4) << "SE";
        QTest::newRow("180") << QVariant(180.0) << "S";
        QTest::newRow("225") << QVariant(225.0) << "SW";
        QTest::newRow("270") << QVariant(270.0) << "W";
        QTest::newRow("337.4") << QVariant(337.4) << "NW";
        QTest::newRow("337.5") << QVariant(337.5) << "N";
        QTest::newRow("359.9") << QVariant(359.9) << "N";
        QTest::newRow("360") << QVariant(360.0) << "N";
        QTest::newRow("-10") << QVariant(-10.0) << "N";
        QTest::newRow("-90") << QVariant(-90.0) << "W";
        QTest::newRow("-400") << QVariant(-400.0) << "NW";
        QTest::newRow("405") << QVariant(405.0) << "NE";
        QTest::newRow("none") << QVariant() << "N/A";
    }
    void directionsOfAzimuths() {
        QFETCH(QVariant, azimuth);
        QFETCH(QString, direction);
        QCOMPARE(azimuthToDirection(optionalNumber(azimuth)), direction);
    }

    void cardTimesAndDates_data() {
        QTest::addColumn<PassRecord>("pass");
        QTest::addColumn<QString>("aosLocal");
        QTest::addColumn<QString>("losLocal");
        QTest::addColumn<QString>("aosUtc");
        QTest::addColumn<QString>("dateLocal");
        QTest::addColumn<QString>("dateUtc");

        QTest::newRow("utc texts") << PassRecord{{"start", "2025-03-04T05:06:07.000Z"},
                                                 {"end", "2025-03-04T05:15:12.000Z"}}
                                   << "06:06:07"
                                   << "06:15:12"
                                   << "05:06:07"
                                   << "04-03-2025"
                                   << "04-03-2025";
        QTest::newRow("local date differs from utc")
            << PassRecord{{"start", "2025-06-30T23:30:00Z"}, {"los", "2025-06-30T23:40:00Z"}} << "01:30:00"
            << "01:40:00"
            << "23:30:00"
            << "01-07-2025"
            << "30-06-2025";
        QTest::newRow("no zone") << PassRecord{{"aos", "2025-03-04T06:06:07"}} << "06:06:07"
                                 << "N/A"
                                 << "05:06:07"
                                 << "04-03-2025"
                                 << "04-03-2025";
        QTest::newRow("unparseable kept raw")
            << PassRecord{{"start", "tomorrow"}, {"end", "later"}} << "tomorrow"
            << "later"
            << "tomorrow"
            << "tomorrow"
            << "tomorrow";
        QTest::newRow("absent") << PassRecord{} << "N/A"
                                << "N/A"
                                << "N/A"
                                << "N/A"
                                << "N/A";
    }
    void cardTimesAndDates() {
        QFETCH(PassRecord, pass);
        QFETCH(QString, aosLocal);
        QFETCH(QString, losLocal);
        QFETCH(QString, aosUtc);
        QFETCH(QString, dateLocal);
        QFETCH(QString, dateUtc);
        QCOMPARE(cardTime(pass, false), aosLocal);
        QCOMPARE(cardTime(pass, true), losLocal);
        QCOMPARE(cardTime(pass, false, true), aosUtc);
        QCOMPARE(cardDate(pass), dateLocal);
        QCOMPARE(cardDate(pass, true), dateUtc);
    }

    // The start fields and the screens' dates are local, in the language's short form (English
    // here); the files' card date keeps DD-MM-YYYY.
    void inputFormsAreLocal() {
        QCOMPARE(inputDate(kAos), QStringLiteral("03/04/2025"));
        QCOMPARE(inputTime(kAos), QStringLiteral("06:06"));
        QCOMPARE(inputTime(utc(2025, 7, 1, 22, 5)), QStringLiteral("00:05"));
        QCOMPARE(inputDate(utc(2025, 7, 1, 22, 5)), QStringLiteral("07/02/2025"));
        // Read back as shown, and in the dashed form whatever the language.
        QCOMPARE(parseStart(inputDate(kAos), inputTime(kAos))->toLocalTime().date(), QDate(2025, 3, 4));
        QCOMPARE(parseStart(QStringLiteral("04-03-2025"), QStringLiteral("06:06"))->date(),
                 QDate(2025, 3, 4));
        const PassRecord pass{{QStringLiteral("start"), kAos.toUTC().toString(Qt::ISODateWithMs)}};
        QCOMPARE(shownDate(pass), QStringLiteral("03/04/2025"));
        QCOMPARE(cardDate(pass), QStringLiteral("04-03-2025"));
    }

    void utcOffsets_data() {
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << 0 << "UTC";
        QTest::newRow("east") << 3600 << "UTC+1";
        QTest::newRow("west, a true minus") << -5 * 3600 << "UTC\u22125";
        QTest::newRow("half hours") << 19800 << "UTC+5:30";
        QTest::newRow("west, quarter hours") << -(9 * 3600 + 45 * 60) << "UTC\u22129:45";
    }
    void utcOffsets() {
        QFETCH(int, offsetSeconds);
        QFETCH(QString, text);
        QCOMPARE(utcOffsetText(QDateTime(QDate(2027, 1, 4), QTime(12, 0), Qt::OffsetFromUTC, offsetSeconds)),
                 text);
    }

    void elevationAndAzimuthTexts_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("elevation");
        QTest::addColumn<QString>("azimuth");

        QTest::newRow("45.26") << QVariant(45.26) << "45.3°"
                               << "45.3° NE";
        QTest::newRow("123.44") << QVariant(123.44) << "123.4°"
                                << "123.4° SE";
        QTest::newRow("0") << QVariant(0.0) << "0.0°"
                           << "0.0° N";
        QTest::newRow("none") << QVariant() << "N/A"
                              << "N/A° N/A";
    }
    void elevationAndAzimuthTexts() {
        QFETCH(QVariant, value);
        QFETCH(QString, elevation);
        QFETCH(QString, azimuth);
        QCOMPARE(elevationText(optionalNumber(value)), elevation);
        QCOMPARE(azimuthText(optionalNumber(value)), azimuth);
    }

    void durations_data() {
        QTest::addColumn<PassRecord>("pass");
        QTest::addColumn<QString>("duration");

        const auto span = [](qint64 seconds) {
            return PassRecord{{"start", isoUtcMillis(kAos)}, {"end", isoUtcMillis(kAos.addSecs(seconds))}};
        };
        QTest::newRow("9m 5s") << span(545) << "9m 5s";
        QTest::newRow("61 s") << span(61) << "1m 1s";
        QTest::newRow("59 s") << span(59) << "0m 59s";
        QTest::newRow("LOS equals AOS") << span(0) << "N/A";
        QTest::newRow("LOS before AOS") << span(-30) << "N/A";
        QTest::newRow("no LOS") << PassRecord{{"start", isoUtcMillis(kAos)}} << "N/A";
        QTest::newRow("unreadable AOS") << PassRecord{{"start", "x"}, {"end", isoUtcMillis(kLos)}} << "N/A";
        QTest::newRow("mixed zones") << PassRecord{{"start", "2025-03-04T06:06:07"},
                                                   {"end", isoUtcMillis(kLos)}}
                                     << "9m 5s";
    }
    void durations() {
        QFETCH(PassRecord, pass);
        QFETCH(QString, duration);
        QCOMPARE(durationText(pass), duration);
    }

    void timeUntilAos_data() {
        QTest::addColumn<PassRecord>("pass");
        QTest::addColumn<QString>("text");

        const auto in = [](qint64 seconds) {
            return PassRecord{{"start", isoUtcMillis(kAos.addSecs(seconds))}};
        };
        QTest::newRow("past") << in(-1) << "Started";
        QTest::newRow("now") << in(0) << "Started";
        QTest::newRow("59 s") << in(59) << "<1m";
        QTest::newRow("60 s") << in(60) << "1m";
        QTest::newRow("59 m 59 s") << in(3599) << "59m";
        QTest::newRow("1 h") << in(3600) << "1h 0m";
        QTest::newRow("23 h 59 m") << in(86399) << "23h 59m";
        QTest::newRow("1 d") << in(86400) << "1d 0h";
        QTest::newRow("2 d 3 h 59 m") << in(2 * 86400 + 3 * 3600 + 59 * 60) << "2d 3h";
        QTest::newRow("absent") << PassRecord{} << "N/A";
        QTest::newRow("unparseable") << PassRecord{{"start", "soon"}} << "N/A";
    }
    void timeUntilAos() {
        QFETCH(PassRecord, pass);
        QFETCH(QString, text);
        QCOMPARE(timeUntilText(pass, kAos), text);
    }

    void parseStartRollsOver_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("start");

        QTest::newRow("plain") << "04-03-2025"
                               << "06:30" << local(2025, 3, 4, 6, 30);
        QTest::newRow("no leading zeros") << "4-3-2025"
                                          << "6:5" << local(2025, 3, 4, 6, 5);
        QTest::newRow("day 32 of January") << "32-01-2025"
                                           << "00:00" << local(2025, 2, 1, 0, 0);
        QTest::newRow("31 February") << "31-02-2025"
                                     << "10:00" << local(2025, 3, 3, 10, 0);
        QTest::newRow("29 February of a leap year") << "29-02-2024"
                                                    << "10:00" << local(2024, 2, 29, 10, 0);
        QTest::newRow("month 13") << "15-13-2024"
                                  << "12:00" << local(2025, 1, 15, 12, 0);
        QTest::newRow("day 0") << "0-03-2025"
                               << "12:00" << local(2025, 2, 28, 12, 0);
        QTest::newRow("hour 25") << "31-12-2024"
                                 << "25:00" << local(2025, 1, 1, 1, 0);
        QTest::newRow("minute 61") << "04-03-2025"
                                   << "06:61" << local(2025, 3, 4, 7, 1);
        QTest::newRow("hour 24") << "29-03-2025"
                                 << "24:30" << local(2025, 3, 30, 0, 30);
        QTest::newRow("summer") << "01-07-2025"
                                << "12:00" << utc(2025, 7, 1, 10, 0);
        QTest::newRow("date of two numbers") << "1-2"
                                             << "10:00" << QDateTime();
        QTest::newRow("date of four numbers") << "1-2-2025-4"
                                              << "10:00" << QDateTime();
        QTest::newRow("letters") << "aa-bb-cccc"
                                 << "10:00" << QDateTime();
        QTest::newRow("time of three numbers") << "01-02-2025"
                                               << "10:5:3" << QDateTime();
        QTest::newRow("time of one number") << "01-02-2025"
                                            << "10" << QDateTime();
        QTest::newRow("empty minute") << "01-02-2025"
                                      << "10:" << QDateTime();
        QTest::newRow("decimal") << "01-02-2025"
                                 << "10.5:00" << QDateTime();
        QTest::newRow("empty") << ""
                               << "" << QDateTime();
        QTest::newRow("year 0") << "01-01-0"
                                << "10:00" << QDateTime();
        QTest::newRow("huge hour") << "01-01-2025"
                                   << "99999999999:00" << QDateTime();
    }
    void parseStartRollsOver() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDateTime, start);
        const auto parsed = parseStart(date, time);
        QCOMPARE(parsed.has_value(), start.isValid());
        if (parsed) {
            QCOMPARE(parsed->toMSecsSinceEpoch(), start.toMSecsSinceEpoch());
        }
    }

    // 02:30 does not exist in Berlin on 30 March 2025: the clocks go from 02:00 to 03:00.
    void parseStartInTheSkippedHourStillGivesAStart() {
        const auto parsed = parseStart(QStringLiteral("30-03-2025"), QStringLiteral("02:30"));
        QVERIFY(parsed.has_value());
        QVERIFY(*parsed >= local(2025, 3, 30, 3, 0));
        QVERIFY(*parsed <= local(2025, 3, 30, 3, 30));
    }

    void requestWindowCountsDays_data() {
        QTest::addColumn<qint64>("startFromNow"); // seconds
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("tooFar");
        QTest::addColumn<int>("maxDaysFromStart");
        QTest::addColumn<int>("requestDays");
        QTest::addColumn<bool>("beyondService");

        constexpr qint64 day = 86400;
        QTest::newRow("today for 6 h") << qint64(0) << 6 << 0 << 1 << false << 30 << 1 << false;
        QTest::newRow("in the past") << -2 * day << 6 << 0 << 1 << false << 30 << 1 << false;
        QTest::newRow("started an hour ago for a day")
            << qint64(-3600) << 24 << 0 << 1 << false << 30 << 1 << false;
        QTest::newRow("two and a half days ahead")
            << 5 * day / 2 << 24 << 2 << 4 << false << 28 << 4 << false;
        // The window ends 32 whole days from now; the started 33rd day counts too.
        QTest::newRow("29 days ahead for 72 h") << 29 * day << 72 << 29 << 33 << true << 1 << 10 << true;
        QTest::newRow("ending 29 days 23 h ahead")
            << 27 * day - 3600 << 72 << 26 << 30 << false << 4 << 10 << true;
        QTest::newRow("ending 30 days ahead") << 27 * day << 72 << 27 << 31 << true << 3 << 10 << true;
        QTest::newRow("ending exactly at the service's reach")
            << 7 * day << 72 << 7 << 11 << false << 23 << 10 << false;
        QTest::newRow("ending just past it") << 7 * day + 1 << 72 << 7 << 11 << false << 23 << 10 << true;
    }
    void requestWindowCountsDays() {
        QFETCH(qint64, startFromNow);
        QFETCH(int, hours);
        QFETCH(int, daysAhead);
        QFETCH(int, days);
        QFETCH(bool, tooFar);
        QFETCH(int, maxDaysFromStart);
        QFETCH(int, requestDays);
        QFETCH(bool, beyondService);
        const QDateTime now = local(2025, 3, 4, 10, 15, 30);
        const QDateTime start = now.addSecs(startFromNow);
        const RequestWindow window = requestWindow(start, hours, now);
        QCOMPARE(window.start, start);
        QCOMPARE(window.end, start.addSecs(hours * 3600LL));
        QCOMPARE(window.daysAhead, daysAhead);
        QCOMPARE(window.days, days);
        QCOMPARE(window.tooFar, tooFar);
        if (window.tooFar) {
            QCOMPARE(window.maxDaysFromStart, maxDaysFromStart);
        }
        QCOMPARE(window.requestDays, requestDays);
        QCOMPARE(window.beyondService, beyondService);
    }

    void passesInsideKeepsStrictlyInnerAos() {
        const QDateTime start = kAos;
        const QDateTime end = kAos.addSecs(3600);
        const auto named = [](const char* name, const QVariant& aos) {
            PassRecord pass{{"satellite", QString::fromLatin1(name)}};
            if (aos.isValid()) {
                pass.insert("start", aos);
            }
            return pass;
        };
        const QList<PassRecord> all{
            named("at start", isoUtcMillis(start)),
            named("late inside", isoUtcMillis(end.addSecs(-1))),
            named("no aos", QVariant()),
            named("unreadable", "x"),
            named("at end", isoUtcMillis(end)),
            named("early inside", isoUtcMillis(start.addMSecs(1))),
            named("before", isoUtcMillis(start.addSecs(-60))),
            named("local inside", "2025-03-04T06:30:00"),
        };
        QStringList inside;
        for (const PassRecord& pass : passesInside(all, start, end)) {
            inside << satelliteName(pass);
        }
        QCOMPARE(inside, (QStringList{"late inside", "early inside", "local inside"}));
    }

    void namesOfExports_data() {
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<QString>("safe");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("file");

        QTest::newRow("TO-108 (CAS-6)") << "TO-108 (CAS-6)"
                                        << "TO-108_CAS-6"
                                        << "TO-108__CAS-6_"
                                        << "TO-108 (CAS-6)";
        QTest::newRow("lower case, blanks") << "  iss \t zarya  "
                                            << "ISS_ZARYA"
                                            << "__iss___zarya__"
                                            << "iss _ zarya";
        QTest::newRow("parenthesis at the end") << "AO-7 (B )"
                                                << "AO-7_B"
                                                << "AO-7__B__"
                                                << "AO-7 (B )";
        QTest::newRow("path") << "../x"
                              << "../X"
                              << "___x"
                              << "_x";
        QTest::newRow("backslash path") << "..\\..\\win"
                                        << "..\\..\\WIN"
                                        << "______win"
                                        << "_.._win";
        QTest::newRow("colon") << "a:b"
                               << "A:B"
                               << "a_b"
                               << "a_b";
        QTest::newRow("forbidden characters") << "a<b>c\"d|e?f*g"
                                              << "A<B>C\"D|E?F*G"
                                              << "a_b_c_d_e_f_g"
                                              << "a_b_c_d_e_f_g";
        QTest::newRow("control characters") << "a\x01"
                                               "b\nc"
                                            << "A\x01"
                                               "B_C"
                                            << "a_b_c"
                                            << "a_b_c";
        QTest::newRow("CON") << "CON"
                             << "CON"
                             << "CON"
                             << "_CON";
        QTest::newRow("nul with extension") << "nul.txt"
                                            << "NUL.TXT"
                                            << "nul_txt"
                                            << "_nul.txt";
        QTest::newRow("COM1") << "com1"
                              << "COM1"
                              << "com1"
                              << "_com1";
        QTest::newRow("CONSOLE is allowed") << "CONSOLE"
                                            << "CONSOLE"
                                            << "CONSOLE"
                                            << "CONSOLE";
        QTest::newRow("trailing dots and spaces") << "name. ."
                                                  << "NAME._."
                                                  << "name___"
                                                  << "name";
        QTest::newRow("only dots") << "..."
                                   << "..."
                                   << "___"
                                   << "satellite";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "satellite";
    }
    void namesOfExports() {
        QFETCH(QString, satellite);
        QFETCH(QString, safe);
        QFETCH(QString, card);
        QFETCH(QString, file);
        QCOMPARE(safeName(satellite), safe);
        QCOMPARE(cardName(satellite), card);
        QCOMPARE(safeFileName(satellite), file);

        // Whatever the name, the export files stay plain names in their folder, and the sweep
        // recognises the ones it owns.
        const QDateTime now = local(2025, 3, 4, 6, 6, 7);
        for (const QString& name : {csvFileName(satellite), imageFileName(satellite, now),
                                    infoCardFileName(satellite, now), calendarFileName(satellite, now)}) {
            QVERIFY2(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')), qPrintable(name));
            QVERIFY2(!name.contains(QLatin1Char(':')) && !name.contains(QLatin1Char('\n')), qPrintable(name));
        }
        QVERIFY(isPassExportFileName(csvFileName(satellite)));
        QVERIFY(isPassExportFileName(imageFileName(satellite, now)));
        QVERIFY(isPassExportFileName(infoCardFileName(satellite, now)));
        QVERIFY(!isPassExportFileName(calendarFileName(satellite, now)));
    }

    void longNamesAreBounded() {
        const QString longName(300, QLatin1Char('x'));
        QVERIFY(safeFileName(longName).size() <= 120);
        const QDateTime now = local(2025, 3, 4, 6, 6, 7);
        QVERIFY(calendarFileName(longName, now).size() < 200);
        QVERIFY(csvFileName(longName).size() < 200);
        // Characters of three and four bytes: every name stays within the 255 bytes a file name may
        // have, and keeps its time and extension.
        for (const QString& wide :
             {QString(150, QChar(0x885B)), QString::fromUtf8("\xF0\x9F\x9B\xB0").repeated(90)}) {
            for (const QString& name : {csvFileName(wide), imageFileName(wide, now),
                                        infoCardFileName(wide, now), calendarFileName(wide, now)}) {
                QVERIFY2(name.toUtf8().size() <= 255, qPrintable(QString::number(name.toUtf8().size())));
                QVERIFY2(name.endsWith(".csv") || name.endsWith("0607.png") || name.endsWith("06-07.png") ||
                             name.endsWith("_pass_20250304_0606.ics"),
                         qPrintable(name));
                QVERIFY(!name.contains(QChar::ReplacementCharacter));
                QCOMPARE(QString::fromUtf8(name.toUtf8()), name); // no half of a pair left
            }
        }
        // A cut that lands after dots or blanks leaves none at the end.
        const QString dotted =
            QString(119, QLatin1Char('x')) + QStringLiteral(". . . .") + QString(50, QLatin1Char('y'));
        QCOMPARE(safeFileName(dotted), QString(119, QLatin1Char('x')));
    }

    void exportFileNames() {
        const QDateTime now = local(2025, 3, 4, 6, 6, 7);
        QCOMPARE(csvFileName(QStringLiteral("TO-108 (CAS-6)")),
                 QStringLiteral("kestrova_passes_TO-108_CAS-6.csv"));
        QCOMPARE(imageFileName(QStringLiteral("iss"), now),
                 QStringLiteral("kestrova_passes_ISS_20250304_060607.png"));
        QCOMPARE(imageFileName(QStringLiteral("iss"), kAos),
                 QStringLiteral("kestrova_passes_ISS_20250304_060607.png"));
        QCOMPARE(multiCsvFileName(), QStringLiteral("kestrova_passes_multi.csv"));
        QCOMPARE(multiImageFileName(now), QStringLiteral("kestrova_passes_multi_20250304_060607.png"));
        QCOMPARE(infoCardFileName(QStringLiteral("TO-108 (CAS-6)"), now),
                 QStringLiteral("kestrova_pass_info_TO-108__CAS-6__2025-03-04_06-06-07.png"));
        // One file per pass: named by the satellite and its AOS (local), so a second pass of the same
        // satellite does not replace the first.
        QCOMPARE(calendarFileName(QStringLiteral("TO-108 (CAS-6)"), now),
                 QStringLiteral("TO-108 (CAS-6)_pass_20250304_0606.ics"));
        QVERIFY(calendarFileName(QStringLiteral("ISS"), now) !=
                calendarFileName(QStringLiteral("ISS"), now.addSecs(5520)));
        QCOMPARE(calendarFileName(QStringLiteral("CON"), now), QStringLiteral("_CON_pass_20250304_0606.ics"));
    }

    void passExportFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");

        QTest::newRow("csv") << "kestrova_passes_ISS.csv" << true;
        QTest::newRow("multi csv") << "kestrova_passes_multi.csv" << true;
        QTest::newRow("image") << "kestrova_passes_ISS_20250304_060607.png" << true;
        QTest::newRow("info card") << "kestrova_pass_info_ISS_2025-03-04_06-06-07.png" << true;
        QTest::newRow("compass") << "kestrova_compass_ISS_20250304.png" << true;
        QTest::newRow("amsat card") << "kestrova_amsat_ISS_2025-03-04_06-06-07.png" << false;
        QTest::newRow("info card as csv") << "kestrova_pass_info_ISS.csv" << false;
        QTest::newRow("compass as csv") << "kestrova_compass_ISS.csv" << false;
        QTest::newRow("calendar") << "ISS_pass.ics" << false;
        QTest::newRow("other extension") << "kestrova_passes_ISS.txt" << false;
        QTest::newRow("backup") << "kestrova_passes_ISS.csv.bak" << false;
        QTest::newRow("foreign") << "passes.csv" << false;
        QTest::newRow("path") << "sub/kestrova_passes_ISS.csv" << false;
    }
    void passExportFileNames() {
        QFETCH(QString, name);
        QFETCH(bool, own);
        QCOMPARE(isPassExportFileName(name), own);
    }

    void csvHasHeaderAndOneLinePerPass() {
        const QDateTime now = utc(2025, 3, 4, 3, 0);
        const QList<PassRecord> list{
            n2yoPass("IO-86", kAos, kLos, 123.4, 45.26, 300.04),
            n2yoPass("IO-86", kAos.addSecs(6000), std::nullopt, 10, 12, 200),
        };
        const QStringList lines = csvLines(csvText(list, QStringLiteral(" io-86 "), now));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0],
                 QStringLiteral("Pass_No,Sat,Date_local,AOS_local,LOS_local,Date_utc,AOS_utc,LOS_utc,Dur,"
                                "Time_Until,Max_El,Qual,AOS_Az,AOS_Dir,LOS_Az,LOS_Dir,Mode,Tone,TX,RX,SSTV,"
                                "SSDV,Digital,Weather,Shadow_In_utc,Shadow_Out_utc,Visible,Always_In_View_Az,"
                                "Always_In_View_El"));
        QCOMPARE(lines[1],
                 QStringLiteral("1,IO-86,04-03-2025,06:06:07,06:15:12,04-03-2025,05:06:07,05:15:12,9m 5s,"
                                "2h 6m,45.3,Good,123.4,SE,300.0,NW,FM,88.5,145.880,435.880,435.880,145.880,"
                                "145.825,,N/A,N/A,N/A,N/A,N/A"));
        QCOMPARE(lines[2],
                 QStringLiteral("2,IO-86,04-03-2025,07:46:07,N/A,04-03-2025,06:46:07,N/A,N/A,3h 46m,12.0,"
                                "Poor,10.0,N,200.0,S,FM,88.5,145.880,435.880,435.880,145.880,145.825,,"
                                "N/A,N/A,N/A,N/A,N/A"));
        QVERIFY(csvText(list, QStringLiteral("IO-86"), now).endsWith(QLatin1Char('\n')));
    }

    void csvOfManySatellitesUsesEachPasssName() {
        const QDateTime now = utc(2025, 3, 4, 3, 0);
        PassRecord bare{{"satellite", "NOPE-1"}, {"start", "2025-03-04T05:06:07Z"}};
        const QStringList lines =
            csvLines(csvText({n2yoPass("IO-86", kAos, kLos, 0, 60, 180), bare}, QString(), now));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith(QStringLiteral("1,IO-86,")), qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(QStringLiteral(",60.0,Excellent,0.0,N,180.0,S,FM,")),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2],
                 QStringLiteral("2,NOPE-1,04-03-2025,06:06:07,N/A,04-03-2025,05:06:07,N/A,N/A,2h 6m,N/A,"
                                "Unknown,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,,,,,N/A,N/A,N/A,N/A,N/A"));
        QCOMPARE(csvLines(csvText({}, QString(), now)).size(), 1);
        // A name from the pass service that starts like a spreadsheet formula is opened as text.
        const QString formula =
            csvLines(csvText({n2yoPass("@SUM(A1)", kAos, kLos, 0, 60, 180)}, QString(), now)).value(1);
        QVERIFY2(formula.startsWith(QStringLiteral("1,'@SUM(A1),")), qPrintable(formula));
    }

    void csvServiceColumns_data() {
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<QString>("services"); // SSTV,SSDV,Digital,Weather

        QTest::newRow("ISS") << "ISS"
                             << "145.800,,145.825,";
        QTest::newRow("digital prefers the downlink") << "GRBBeta"
                                                      << ",,436.785,";
        QTest::newRow("downlink only") << "SPIRONE"
                                       << ",,436.650,";
        QTest::newRow("weather, any case") << " meteor-m n2-3"
                                           << ",,,137.900";
    }
    void csvServiceColumns() {
        QFETCH(QString, satellite);
        QFETCH(QString, services);
        const QStringList lines =
            csvLines(csvText({PassRecord{{"start", isoUtcMillis(kAos)}}}, satellite, kAos.addSecs(-60)));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].section(QLatin1Char(','), 20, 23), services);
    }

    // The light of a pass computed here: the shadow's edges and the eye's view go into the last
    // columns and into the calendar's description.
    void exportsCarryTheShadow_data() {
        QTest::addColumn<QVariantList>("shadow");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("columns"); // Shadow_In_utc,Shadow_Out_utc,Visible

        const auto stay = [](const char* enter, const char* leave, bool before = false, bool after = false) {
            QVariantMap entry{{"enter", QString::fromLatin1(enter)}, {"leave", QString::fromLatin1(leave)}};
            if (before) {
                entry.insert(QStringLiteral("entered_before"), true);
            }
            if (after) {
                entry.insert(QStringLiteral("left_after"), true);
            }
            return QVariant(entry);
        };
        QTest::newRow("sunlit throughout") << QVariantList{} << false << "None,None,No";
        QTest::newRow("enters and leaves")
            << QVariantList{stay("2025-03-04T05:08:01.400Z", "2025-03-04T05:12:59.600Z")} << false
            << "05:08:01,05:12:59,No";
        QTest::newRow("in shadow from AOS")
            << QVariantList{stay("2025-03-04T05:06:07.000Z", "2025-03-04T05:10:00.000Z", true)} << false
            << "AOS,05:10:00,No";
        QTest::newRow("out, then in again until LOS")
            << QVariantList{stay("2025-03-04T05:06:07.000Z", "2025-03-04T05:07:00.000Z", true),
                            stay("2025-03-04T05:14:00.000Z", "2025-03-04T05:15:12.000Z", false, true)}
            << true << "AOS; 05:14:00,05:07:00; LOS,Yes";
    }
    void exportsCarryTheShadow() {
        QFETCH(QVariantList, shadow);
        QFETCH(bool, visible);
        QFETCH(QString, columns);
        PassRecord pass = n2yoPass("IO-86", kAos, kLos, 123.4, 45.26, 300.04);
        pass.insert(QStringLiteral("light_aos"), shadow.isEmpty() ? "sunlit" : "umbra");
        pass.insert(QStringLiteral("light_max"), "sunlit");
        pass.insert(QStringLiteral("light_los"), "sunlit");
        pass.insert(QStringLiteral("shadow"), shadow);
        pass.insert(QStringLiteral("visible"), visible);
        pass.insert(QStringLiteral("visible_start"), "2025-03-04T05:07:00.000Z");
        pass.insert(QStringLiteral("visible_end"), "2025-03-04T05:09:30.000Z");
        const QStringList lines = csvLines(csvText({pass}, QStringLiteral("IO-86"), kAos));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].section(QLatin1Char(','), 24, 26), columns);
        // The columns before them stay as they were.
        QCOMPARE(lines[1].section(QLatin1Char(','), 0, 23),
                 csvLines(csvText({n2yoPass("IO-86", kAos, kLos, 123.4, 45.26, 300.04)},
                                  QStringLiteral("IO-86"), kAos))[1]
                     .section(QLatin1Char(','), 0, 23));

        const QString calendar = *calendarText(pass, QStringLiteral("IO-86"), QString(), kAos);
        const QString unfolded = QString(calendar).remove(QStringLiteral("\r\n "));
        const auto icalEscaped = [](QString text) {
            return text.replace(QLatin1Char(';'), QStringLiteral("\\;"));
        };
        const QString in = columns.section(QLatin1Char(','), 0, 0);
        const QString out = columns.section(QLatin1Char(','), 1, 1);
        QVERIFY2(unfolded.contains(QStringLiteral("Earth's shadow: in ") + icalEscaped(in) +
                                   QStringLiteral("\\, out ") + icalEscaped(out) + QStringLiteral(" (UTC)")),
                 qPrintable(unfolded));
        QCOMPARE(unfolded.contains(QStringLiteral("Visible to the eye: 05:07:00 - 05:09:30 UTC")), visible);
        // A record without its light says so in the columns and adds nothing to the calendar.
        const QString bare = *calendarText(n2yoPass("IO-86", kAos, kLos, 123.4, 45.26, 300.04),
                                           QStringLiteral("IO-86"), QString(), kAos);
        QVERIFY(!bare.contains(QStringLiteral("shadow")));
    }

    // The track read for the compass, with a point put in at each edge of the shadow.
    void skyPathMarksTheShadow() {
        const PassRecord pass{{"track", QVariantList{QVariantList{350.0, 0.0, "2025-03-04T05:06:00.000Z"},
                                                     QVariantList{10.0, 20.0, "2025-03-04T05:06:20.000Z"},
                                                     QVariantList{"x", 30.0, "2025-03-04T05:06:30.000Z"},
                                                     QVariantList{30.0, 40.0, "2025-03-04T05:06:40.000Z"}}}};
        const QDateTime enter =
            QDateTime::fromString(QStringLiteral("2025-03-04T05:06:15.000Z"), Qt::ISODateWithMs);
        const QDateTime leave =
            QDateTime::fromString(QStringLiteral("2025-03-04T05:07:00.000Z"), Qt::ISODateWithMs);
        const PassLight light{
            Light::sunlit, Light::sunlit, Light::umbra, {{enter, leave, false, true}}, false, {}, {}};
        const QList<SkyPoint> path = skyPath(pass, light);
        // The unreadable sample is left out; the edge three quarters of the way from 350° to 10°
        // lands at 5°, across north, once closing the sunlit piece and once opening the shadowed.
        QCOMPARE(path.size(), 5);
        QCOMPARE(path[0].shadowed, false);
        QCOMPARE(path[1].azimuthDeg, 5.0);
        QCOMPARE(path[1].elevationDeg, 15.0);
        QCOMPARE(path[1].shadowed, false);
        QCOMPARE(path[2].azimuthDeg, 5.0);
        QCOMPARE(path[2].shadowed, true);
        QCOMPARE(path[3].shadowed, true);
        QCOMPARE(path[4].azimuthDeg, 30.0);
        QCOMPARE(path[4].shadowed, true);
        QVERIFY(skyPath(PassRecord{}, light).isEmpty());
        // Without the light nothing is in the shadow.
        const QList<SkyPoint> unknown = skyPath(pass, std::nullopt);
        QCOMPARE(unknown.size(), 3);
        QVERIFY(std::none_of(unknown.begin(), unknown.end(), [](const SkyPoint& p) { return p.shadowed; }));
    }

    void csvQuotesOnlyFieldsThatNeedIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");

        QTest::newRow("plain") << "AO-91"
                               << "AO-91,";
        QTest::newRow("comma") << "A,B"
                               << "\"A,B\",";
        QTest::newRow("quote") << "A \"B\""
                               << "\"A \"\"B\"\"\",";
        QTest::newRow("line break") << "A\nB"
                                    << "\"A\nB\",";
    }
    void csvQuotesOnlyFieldsThatNeedIt() {
        QFETCH(QString, name);
        QFETCH(QString, field);
        const PassRecord pass{{"satellite", name}, {"start", isoUtcMillis(kAos)}};
        const QString text = csvText({pass}, QString(), kAos);
        const QString body = text.section(QLatin1Char('\n'), 1);
        QVERIFY2(body.startsWith(QStringLiteral("1,") + field), qPrintable(body));
        QVERIFY(body.endsWith(QStringLiteral(",,,,,N/A,N/A,N/A,N/A,N/A\n")));
    }

    void qualityBreakdownAndShareMessage() {
        const QList<PassRecord> list{
            n2yoPass("ISS", kAos, kLos, 0, 60, 180),
            n2yoPass("ISS", kAos, kLos, 0, 20, 180),
            n2yoPass("ISS", kAos, kLos, 0, 55, 180),
            withTrack({pair(0, 0)}),
        };
        const QString summary = qualityBreakdown(list);
        QCOMPARE(summary, QStringLiteral("Quality Breakdown:\n- Excellent: 2 passes\n- Fair: 1 passes\n"
                                         "- Unknown: 1 passes\n"));
        QCOMPARE(qualityBreakdown({}), QStringLiteral("Quality Breakdown:\n"));
        QCOMPARE(csvShareMessage(QStringLiteral("ISS"), QStringLiteral("JO62"), 4, kAos, summary),
                 QStringLiteral(
                     "ISS Pass Predictions Export\n\nExport Details:\n- Satellite: ISS\n- Location: JO62\n"
                     "- Total Passes: 4\n- Export Date: 2025-03-04 06:06:07\n- File Format: CSV\n\n"
                     "Summary:\nQuality Breakdown:\n- Excellent: 2 passes\n- Fair: 1 passes\n"
                     "- Unknown: 1 passes\n\n\nUse this data to plan your satellite tracking sessions!"));
    }

    void calendarOfAPassWithRadioDefaults() {
        const auto text =
            calendarText(n2yoPass("IO-86", kAos, kLos, 123.4, 45.26, 300.04), QStringLiteral("IO-86"),
                         QStringLiteral("  JO62qm  "), utc(2025, 3, 1, 12, 0, 1), 7);
        QVERIFY(text.has_value());
        QCOMPARE(*text, QStringLiteral("BEGIN:VCALENDAR\n"
                                       "VERSION:2.0\n"
                                       "PRODID:-//Kestrova//Satellite Pass//EN\n"
                                       "BEGIN:VEVENT\n"
                                       "UID:IO-86-1741064767000@kestrova.app\n"
                                       "DTSTAMP:20250301T120001Z\n"
                                       "DTSTART:20250304T050607Z\n"
                                       "DTEND:20250304T051512Z\n"
                                       "SUMMARY:Satellite Pass - IO-86\n"
                                       "DESCRIPTION:Satellite Pass Details:\\n\\nMax Elevation: 45.3°\\n"
                                       "Quality: Good\\nAOS Azimuth: 123.4° SE\\nLOS Azimuth: 300.0° NW\\n"
                                       "\\nFrequencies:\\nMode: FM\\nTX: 145.880 MHz (2M)\\n"
                                       "RX: 435.880 MHz (70CM)\\nSSTV: 435.880 MHz\\nSSDV: 145.880 MHz\\n"
                                       "Digital: 145.825 MHz\\n\n"
                                       "LOCATION:JO62qm\n"
                                       "BEGIN:VALARM\n"
                                       "ACTION:DISPLAY\n"
                                       "DESCRIPTION:Satellite Pass - IO-86\n"
                                       "TRIGGER:-PT7M\n"
                                       "END:VALARM\n"
                                       "END:VEVENT\n"
                                       "END:VCALENDAR"));
    }

    void calendarWithoutLosOrDefaults() {
        PassRecord pass{{"satellite", "NOPE-1"}, {"start", isoUtcMillis(kAos)}};
        const auto text = calendarText(pass, QStringLiteral("NOPE-1"), QString(), kAos);
        QVERIFY(text.has_value());
        QCOMPARE(lineStarting(*text, "DTEND:"), QStringLiteral("DTEND:20250304T051607Z"));
        const QString description = lineStarting(*text, "DESCRIPTION:");
        QVERIFY(!description.contains(QStringLiteral("Frequencies:")));
        QCOMPARE(description,
                 QStringLiteral("DESCRIPTION:Satellite Pass Details:\\n\\nMax Elevation: N/A\\n"
                                "Quality: Unknown\\nAOS Azimuth: N/A° N/A\\nLOS Azimuth: N/A° N/A\\n"));
        QCOMPARE(lineStarting(*text, "LOCATION"), QStringLiteral("LOCATION:"));
        QVERIFY(!text->contains(QStringLiteral("VALARM"))); // no reminder asked for

        // A LOS before the AOS would make an event calendars refuse.
        pass.insert("end", isoUtcMillis(kAos.addSecs(-60)));
        QCOMPARE(lineStarting(*calendarText(pass, "NOPE-1", QString(), kAos), "DTEND:"),
                 QStringLiteral("DTEND:20250304T051607Z"));

        QVERIFY(!calendarText(PassRecord{{"satellite", "ISS"}}, "ISS", QString(), kAos).has_value());
        QVERIFY(!calendarText(PassRecord{{"start", "soon"}}, "ISS", QString(), kAos).has_value());
    }

    void calendarEscapesText_data() {
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("summaryLine");
        QTest::addColumn<QString>("locationLine");

        QTest::newRow("coordinates") << "ISS"
                                     << "40.7128,-74.0060"
                                     << "SUMMARY:Satellite Pass - ISS"
                                     << "LOCATION:40.7128\\,-74.0060";
        QTest::newRow("semicolon") << "A;B"
                                   << "x;y"
                                   << "SUMMARY:Satellite Pass - A\\;B"
                                   << "LOCATION:x\\;y";
        QTest::newRow("backslash") << "A\\B"
                                   << "C:\\home"
                                   << "SUMMARY:Satellite Pass - A\\\\B"
                                   << "LOCATION:C:\\\\home";
        QTest::newRow("line breaks") << "A\nB"
                                     << "one\r\ntwo\nthree"
                                     << "SUMMARY:Satellite Pass - A\\nB"
                                     << "LOCATION:one\\ntwo\\nthree";
        QTest::newRow("everything") << "X"
                                    << "\\;,\n"
                                    << "SUMMARY:Satellite Pass - X"
                                    << "LOCATION:\\\\\\;\\,";
    }
    void calendarEscapesText() {
        QFETCH(QString, satellite);
        QFETCH(QString, location);
        QFETCH(QString, summaryLine);
        QFETCH(QString, locationLine);
        const auto text = calendarText(PassRecord{{"start", isoUtcMillis(kAos)}}, satellite, location, kAos);
        QVERIFY(text.has_value());
        QCOMPARE(lineStarting(*text, "SUMMARY:"), summaryLine);
        QCOMPARE(lineStarting(*text, "LOCATION:"), locationLine);
        QCOMPARE(text->split(QLatin1Char('\n')).size(), 13);
        QVERIFY(!text->contains(QLatin1Char('\r')));
    }

    void calendarUidEscapesTheName() {
        const auto text = calendarText(PassRecord{{"start", isoUtcMillis(kAos)}}, "A,B", "", kAos);
        QVERIFY(text.has_value());
        QCOMPARE(lineStarting(*text, "UID:"), QStringLiteral("UID:A\\,B-1741064767000@kestrova.app"));
    }

    void calendarReadsBackInAnIndependentReader() {
        // The system's own interpreter first: that is where Debian's package puts the module.
        QString python;
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"),
                                         QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
            if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable()) {
                continue;
            }
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import icalendar")});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0) {
                python = candidate;
                break;
            }
        }
        if (python.isEmpty()) {
            QSKIP("no python3 with the icalendar module (Debian package python3-icalendar)");
        }
        const auto text = calendarText(n2yoPass("IO-86", kAos, kLos, 123.4, 45.26, 300.04),
                                       QStringLiteral("IO-86"), QStringLiteral("40.7128,-74.0060"), kAos, 10);
        QVERIFY(text.has_value());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(calendarFileName(QStringLiteral("IO-86"), kAos));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(text->toUtf8()) > 0);
        file.close();

        const QString script =
            QStringLiteral("import sys\n"
                           "from icalendar import Calendar\n"
                           "with open(sys.argv[1], 'rb') as f:\n"
                           "    calendar = Calendar.from_ical(f.read())\n"
                           "events = list(calendar.walk('VEVENT'))\n"
                           "assert len(events) == 1, len(events)\n"
                           "event = events[0]\n"
                           "out = [str(event.get('SUMMARY')),\n"
                           "       event.decoded('DTSTART').strftime('%Y-%m-%d %H:%M:%S %z'),\n"
                           "       event.decoded('DTEND').strftime('%Y-%m-%d %H:%M:%S %z'),\n"
                           "       str(event.get('LOCATION')),\n"
                           "       str(event.get('DESCRIPTION')).split('\\n')[2],\n"
                           "       str(event.walk('VALARM')[0].decoded('TRIGGER'))]\n"
                           "sys.stdout.buffer.write('\\n'.join(out).encode('utf-8'))\n");
        QProcess process;
        process.start(python, {QStringLiteral("-c"), script, path});
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QStringList read = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(read, (QStringList{"Satellite Pass - IO-86", "2025-03-04 05:06:07 +0000",
                                    "2025-03-04 05:15:12 +0000", "40.7128,-74.0060", "Max Elevation: 45.3°",
                                    "-1 day, 23:50:00"}));
    }
};

int main(int argc, char** argv) {
    qputenv("TZ", "Europe/Berlin");
#ifdef Q_OS_WIN
    _tzset();
#else
    tzset();
#endif
    QCoreApplication app(argc, argv);
    TestPassReader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pass_reader.moc"
