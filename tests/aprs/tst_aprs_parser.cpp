/*
 * Checks how AprsParser turns text lines into stations, status texts and bulletins, along with the
 * track, age and opacity rules of AprsStation. The first part uses hand-written tables: a row
 * holds a line or a fragment of one together with the expected fields, and missing values are
 * flattened to "-" or an empty string so that they fit a text column. The last three tests run
 * over recorded packets from shared fixtures. Two of them compare with the stored verdicts of
 * other parsers and skip when the fixture is missing; the last cuts lines at every length and has
 * lines of its own to fall back on. Time is passed in as a fixed value, so results do not depend
 * on the day of the run.
 */
#include "aprs/aprs_parser.h"

#include "fakes/shared_fixtures.h"
#include "geo/grid_converter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

namespace {

// Passed to the parser as the time of reception and expected back unchanged in lastHeard.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// QSet has no stable iteration order, so the names are sorted before joining. Expected strings
// must therefore be in alphabetical order, such as "K0GDI-6,RS0ISS", whatever their order in the
// path.
QString joined(const QSet<QString>& set) {
    QStringList list = set.values();
    list.sort();
    return list.join(u',');
}

// Unlike the set version, this keeps the order of the entries, so the expected strings also fix
// the order in which fields are reported. No value and an empty list both give an empty string;
// enrichments() tells those two apart with has_value().
QString joined(const std::optional<AprsValues>& values) {
    if (!values) {
        return {};
    }
    QStringList parts;
    for (const auto& [key, value] : values->entries()) {
        parts.append(key + u'=' + value);
    }
    return parts.join(u';');
}

// Keeps "not reported" apart from a real zero: a course of 0 prints "0", a missing one "-".
QString orDash(const std::optional<int>& value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

// The position form of the N0CALL example with another path and comment.
QString positionLine(const QString& path, QChar symbol, const QString& comment) {
    // The character straight after the longitude is the symbol, and the comment begins right
    // behind it with no separator. The fixed position is 49 + 3.50/60 = 49.058333 north and 72 +
    // 1.75/60 = 72.029167 west, the pair that recurs in the tables below.
    return QStringLiteral("N0CALL>APRS,%1:!4903.50N/07201.75W").arg(path) + symbol + comment;
}

// Reads one JSON object per line. An unreadable file gives an empty list, which callers treat as a
// reason to skip. The position in the list serves as the packet number in the exception tables
// further down, so the order of rows must not change.
QList<QJsonObject> readExpectedRows() {
    QFile file(sharedFixture(QStringLiteral("aprs/expected.jsonl")));
    QList<QJsonObject> rows;
    if (!file.open(QIODevice::ReadOnly)) {
        return rows;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.trimmed().isEmpty()) {
            // A line that is not valid JSON still adds an empty object, which keeps the numbering
            // of later rows. Such a row has neither "lat" nor "parse_ok", so both fixture tests
            // pass over it.
            rows.append(QJsonDocument::fromJson(line).object());
        }
    }
    return rows;
}

} // namespace

class TstAprsParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void positions_data();
    void positions();
    void enrichments_data();
    void enrichments();
    void rejectedLines_data();
    void rejectedLines();
    void rfHeardBy_data();
    void rfHeardBy();
    void viaIss_data();
    void viaIss();
    void auxiliary_data();
    void auxiliary();
    void stationTypes_data();
    void stationTypes();
    void track();
    void ageAndOpacity_data();
    void ageAndOpacity();
    void realPacketsMatchEstablishedParsers();
    void brokenRealPacketsGiveNothing();
    void anyPrefixOfARealPacketIsHarmless();
};

// Columns hold text where a value may be missing: "-" for course and speed, an empty string for
// the comment and the stations that heard the packet. Numbers are written without leading zeros,
// so "058" in a packet is expected as "58".
void TstAprsParser::positions_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("heardBy");

    const QString object = QStringLiteral("AprsPacketKind.object");
    const QString item = QStringLiteral("AprsPacketKind.item");
    const QString position = QStringLiteral("AprsPacketKind.position");
    QTest::newRow("N0CALL example") << "N0CALL>APRS,TCPIP*,qAC,T2TEST:!4903.50N/07201.75W-Test 001234"
                                    << "N0CALL" << 49.058333 << -72.029167 << "-" << position << "-"
                                    << "-"
                                    << "Test 001234"
                                    << "";
    // The station heard on the air is the marked digipeater DIGI1 plus the gateway after qAR.
    // WIDE1-1 is a generic alias and names no station.
    QTest::newRow("qAR after a digipeater")
        << positionLine(QStringLiteral("WIDE1-1,DIGI1*,qAR,IGATE1"), u'-', QStringLiteral("Test 001234"))
        << "N0CALL" << 49.058333 << -72.029167 << "-" << position << "-"
        << "-"
        << "Test 001234"
        << "DIGI1,IGATE1";
    // The star sits on an alias here, so the gateway alone remains.
    QTest::newRow("qAR after an alias only")
        << positionLine(QStringLiteral("WIDE1-1,WIDE2-1*,qAR,IGATE1"), u'-', QStringLiteral("x")) << "N0CALL"
        << 49.058333 << -72.029167 << "-" << position << "-"
        << "-"
        << "x"
        << "IGATE1";
    // The seven characters "180000z" after "@" are a timestamp and are skipped. South and west
    // turn negative: 6 + 9.31/60 becomes -6.155167. The leading "058/010" is taken out of the
    // comment as course and speed.
    QTest::newRow("south-west, timestamped with messaging")
        << "YB1RUS-9>APOTC1,WIDE2-2,qAS,YC0GIN-1:@180000z0609.31S/10642.85W>058/010 Mobile"
        << "YB1RUS-9" << -6.155167 << -106.714167 << ">" << position << "58"
        << "10"
        << "Mobile"
        << "";
    // Compressed form: one table character, four base-91 digits for latitude, four for longitude,
    // then the symbol. "0-X;" has the digits 15, 12, 55 and 26, which make 11407968; divided by
    // 380926 and subtracted from 90 that gives 60.05201. The "{" after the symbol announces a
    // radio range, so no course or speed may be read from those bytes.
    QTest::newRow("compressed") << "OH2KKU-15>APRS,TCPIP*,qAC,FOURTH:!I0-X;T_Wv&{-Aigate testing"
                                << "OH2KKU-15" << 60.052010 << 24.504507 << "&" << position << "-"
                                << "-"
                                << "igate testing"
                                << "";
    // The pair "!V" after the symbol holds course and speed. "!" is digit 0, so the course is 0 x
    // 4 = 0. "V" is digit 53, so the speed is 1.08 to the power 53, minus 1, about 58 knots. The
    // next byte, "_", is consumed as well and the blank before "Tero" trimmed.
    QTest::newRow("compressed course and speed")
        << "OH2LCQ-10>APZMDR,WIDE3-2,qAo,OH2MQK-1:!//zPHTfVv>!V_ Tero"
        << "OH2LCQ-10" << 60.3582349 << 24.8083775 << ">" << position << "0"
        << "58"
        << "Tero"
        << "";
    // An object is reported under its own name, not the sender's. The name field is nine
    // characters wide and padded with blanks, which are trimmed; "*" marks the object as live, and
    // the seven-character timestamp is skipped before the position.
    QTest::newRow("object") << "OH2KKU-1>APRS:;LEADER   *092345z4903.50N/07201.75W>088/036"
                            << "LEADER" << 49.058333 << -72.029167 << ">" << object << "88"
                            << "36"
                            << ""
                            << "";
    // A blank where the compressed course byte would be means that course and speed were not sent,
    // so both are missing rather than zero. The blanks and the "A" after them still belong to the
    // position and must not leak into the comment.
    QTest::newRow("compressed object")
        << "OH2KKU-1>APRS,TCPIP*,qAC,FIRST:;SRAL HQ  *100927zS0%E/Th4_a  AKaupinmaenpolku9"
        << "SRAL HQ" << 60.2304936 << 24.8789686 << "a" << object << "-"
        << "-"
        << "Kaupinmaenpolku9"
        << "";
    // An item has no padding and no timestamp: its name runs up to the "!" that marks it live, and
    // the position follows at once. Blanks and "#" inside the name are kept.
    QTest::newRow("item") << "N0CALL-1>APRS:)AID #2!4903.50N/07201.75WA"
                          << "AID #2" << 49.058333 << -72.029167 << "A" << item << "-"
                          << "-"
                          << ""
                          << "";
    // Three characters is the shortest name accepted; the two-letter name in rejectedLines_data is
    // refused.
    QTest::newRow("item with a three-letter name") << "N0CALL-1>APRS:)X1Y!4903.50N/07201.75WA"
                                                   << "X1Y" << 49.058333 << -72.029167 << "A" << item << "-"
                                                   << "-"
                                                   << ""
                                                   << "";
    // Mic-E: latitude in the destination, longitude, speed and course in the payload.
    QTest::newRow("Mic-E north-west") << "OH7LZB-2>TQ4W2V,WIDE2-1,qAo,OH7LZB:`c51!f?>/]\"3x}="
                                      << "OH7LZB-2" << 41.787667 << -71.420167 << ">" << position << "35"
                                      << "57"
                                      << "]\"3x}="
                                      << "";
    // The destination "SX15S6" reads as digits 381536, or 38 degrees 15.36 minutes. Its fourth
    // character being a plain digit means south, the fifth being a letter adds 100 degrees of
    // longitude, and the sixth being a digit means east. Longitude bytes count from 28: 45 + 100
    // degrees and 11.16 minutes give 145.186. The speed bytes give 800 knots and course 400;
    // subtracting the 800 and 400 offsets leaves 0 and 0.
    QTest::newRow("Mic-E south-east, 0x1C symbol table")
        << QStringLiteral("OH7LZB-13>SX15S6,TCPIP*,qAC,FOURTH:'I',l \x1c>/]") << "OH7LZB-13" << -38.256
        << 145.186 << ">" << position << "0"
        << "0"
        << "]"
        << "";
    // The fifth destination character is a digit, so no 100 degrees are added: 93 degrees. The
    // minutes byte "a" gives 69, and values of 60 or more are reduced by 60, so 9.45 minutes.
    // RS0ISS is listed with the gateway because its path element carries the star.
    QTest::newRow("Mic-E via the ISS digipeater")
        << "KD0KZE>TUPX9R,RS0ISS*,qAR,K0GDI-6:'yaIl -/]Greetings via ISS="
        << "KD0KZE" << 45.148667 << -93.1575 << "/" << position << "17"
        << "0"
        << "Greetings via ISS="
        << "K0GDI-6,RS0ISS";
    // Speed byte "p" gives 112 - 28 = 84, so 840 knots, and the blank gives 4, which adds no knots
    // but 400 to the course. "w" adds 91. Less 800 and 400 that leaves 40 knots on course 91.
    // KK5PP-3 has no star of its own, so it is not listed as having heard the packet.
    QTest::newRow("Mic-E 40 kt") << "KG5EIU-9>S3PS2V,KK5PP-3,WIDE1*,qAR,W5DCR-3:`|>Fp wj/`\"5c}442.425MHz"
                                 << "KG5EIU-9" << 33.054333 << -96.573667 << "j" << position << "91"
                                 << "40"
                                 << "`\"5c}442.425MHz"
                                 << "W5DCR-3";
}

void TstAprsParser::positions() {
    QFETCH(QString, line);
    const auto station = AprsParser::parseLine(line, kNow);
    // Stops the row here, naming the line, because what follows dereferences the result.
    QVERIFY2(station, qPrintable(line));
    QTEST(station->callsign, "callsign");
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    // The table gives most coordinates to about six decimals, so an exact comparison would fail on
    // rounding alone. The failure message prints seven decimals to make such a difference visible.
    QVERIFY2(std::abs(station->latitude - latitude) < 1e-6,
             qPrintable(QString::number(station->latitude, 'f', 7)));
    QVERIFY2(std::abs(station->longitude - longitude) < 1e-6,
             qPrintable(QString::number(station->longitude, 'f', 7)));
    QTEST(station->symbol.value_or(QString()), "symbol");
    QTEST(aprsPacketKindName(station->kind), "kind");
    QTEST(orDash(station->courseDeg), "course");
    QTEST(orDash(station->speedKt), "speed");
    QTEST(station->comment.value_or(QString()), "comment");
    QTEST(joined(station->rfHeardBy), "heardBy");
    // An empty comment must be stored as no value, never as an empty string. The column cannot
    // show this, since both print as "".
    QCOMPARE(station->comment.has_value(), !station->comment.value_or(QString()).isEmpty());
    QCOMPARE(station->lastHeard, kNow);
    QCOMPARE(station->source, AprsSource::aprsIs);
    // The grid must follow from the parsed coordinates, so it is derived again here instead of
    // being listed per row.
    QCOMPARE(station->grid, GridConverter::latLonToMaidenhead6(station->latitude, station->longitude));
}

// One comment per row, placed behind a constant position. "remaining" is what is left after the
// parser has lifted fields out: course, speed, altitude and PHG are removed, whereas weather
// fields are reported and also stay in the text.
void TstAprsParser::enrichments_data() {
    QTest::addColumn<QChar>("symbol");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("altitude");
    QTest::addColumn<QString>("phg");
    QTest::addColumn<QString>("weather");
    QTest::addColumn<QString>("remaining");

    // The QChar wrapper is needed because QtTest requires the streamed type to match the column's
    // type; a bare u'>' is a char16_t. The course and speed are read first, the altitude from the
    // text behind them.
    QTest::newRow("course, speed and altitude") << QChar(u'>') << "088/036/A=001234 hello"
                                                << "88"
                                                << "36"
                                                << "1234"
                                                << ""
                                                << ""
                                                << "hello";
    // Altitude may stand anywhere in the comment, and a minus sign comes on top of the six digits.
    // Cutting it out leaves the blanks on both sides, hence two in a row in the remaining text.
    QTest::newRow("negative altitude in the middle") << QChar(u'>') << "on the road /A=-001234 up"
                                                     << "-"
                                                     << "-"
                                                     << "-1234"
                                                     << ""
                                                     << ""
                                                     << "on the road  up";
    // With the sign, this has the usual six characters but only five digits, so it is neither read
    // nor removed.
    QTest::newRow("altitude with five digits is text") << QChar(u'>') << "/A=-00079 13.8V"
                                                       << "-"
                                                       << "-"
                                                       << "-"
                                                       << ""
                                                       << ""
                                                       << "/A=-00079 13.8V";
    QTest::newRow("nothing left becomes none") << QChar(u'>') << "088/036"
                                               << "88"
                                               << "36"
                                               << "-"
                                               << ""
                                               << ""
                                               << "";
    // The four digits decode separately: 5 squared is 25 W, 10 x 2 to the power 1 is 20 ft, 3 is
    // the gain in dBi, and 2 x 45 degrees is 90, east.
    QTest::newRow("PHG5132") << QChar(u'#') << "PHG5132 club station"
                             << "-"
                             << "-"
                             << "-"
                             << "Power=25W;Height=20ft;Gain=3dBi;Directivity=E"
                             << ""
                             << "club station";
    QTest::newRow("PHG only at the start") << QChar(u'#') << "digi PHG5132"
                                           << "-"
                                           << "-"
                                           << "-"
                                           << ""
                                           << ""
                                           << "digi PHG5132";
    // Weather is recognised from the fields, without needing the symbol. 77°F is (77 - 32) x 5/9 =
    // 25°C, "h00" stands for 100 percent because two digits cannot hold it, and pressure is in
    // tenths, so 10150 is 1015.0 mb.
    QTest::newRow("weather fields without the weather symbol")
        << QChar(u'-') << "t077h00b10150"
        << "-"
        << "-"
        << "-"
        << ""
        << "Temp=77°F / 25°C;Humidity=100%;Pressure=1015.0 mb"
        << "t077h00b10150";
    // The leading "220/004" is removed as course and speed, as for other symbols. Rain fields are
    // hundredths of an inch, so r012 is 0.12 and p100 is 1.0. The temperature may be negative: (-5
    // - 32) x 5/9 = -20.6, shown as -21°C. Text after the last field becomes the station hardware.
    QTest::newRow("full weather report")
        << QChar(u'_') << "220/004c220s004g005t-05r012p100P001h45b09999DAVIS-VP2"
        << "220"
        << "4"
        << "-"
        << ""
        << "Wind=220° @ 004 mph;Gust=005 mph;Temp=-5°F / -21°C;Rain 1h=0.12 in;Rain 24h=1.0 in;"
           "Rain since 0z=0.01 in;Humidity=45%;Pressure=999.9 mb;Station HW=DAVIS-VP2"
        << "c220s004g005t-05r012p100P001h45b09999DAVIS-VP2";
    // Dots stand for a sensor with no reading. Those fields are left out instead of being reported
    // as zero, and the wind speed is still given when its direction is unknown.
    QTest::newRow("empty weather fields are skipped") << QChar(u'_') << ".../...g...t050r...s010h.."
                                                      << "-"
                                                      << "-"
                                                      << "-"
                                                      << ""
                                                      << "Wind=010 mph;Temp=50°F / 10°C"
                                                      << ".../...g...t050r...s010h..";
    // The Celsius half appears just for whole numbers; "5.5" is passed on as it was written.
    QTest::newRow("temperature that is not an integer") << QChar(u'_') << "t5.5"
                                                        << "-"
                                                        << "-"
                                                        << "-"
                                                        << ""
                                                        << "Temp=5.5°F"
                                                        << "t5.5";
    // "t123" and "h45" would be valid fields by themselves. A preceding letter must prevent the
    // match, or ordinary words would turn into weather.
    QTest::newRow("letters glued to a word are not weather") << QChar(u'-') << "best123 ah45"
                                                             << "-"
                                                             << "-"
                                                             << "-"
                                                             << ""
                                                             << ""
                                                             << "best123 ah45";
}

void TstAprsParser::enrichments() {
    QFETCH(QChar, symbol);
    QFETCH(QString, comment);
    const auto station = AprsParser::parseLine(positionLine(QStringLiteral("TCPIP*"), symbol, comment), kNow);
    QVERIFY(station);
    QTEST(orDash(station->courseDeg), "course");
    QTEST(orDash(station->speedKt), "speed");
    QTEST(orDash(station->altitudeFt), "altitude");
    QTEST(joined(station->phg), "phg");
    QTEST(joined(station->weather), "weather");
    QTEST(station->comment.value_or(QString()), "remaining");
    QCOMPARE(station->comment.has_value(), !station->comment.value_or(QString()).isEmpty());
    // No recognised field must mean no weather value at all, not a value with an empty list.
    QCOMPARE(station->weather.has_value(), !joined(station->weather).isEmpty());
}

// Most rows spoil one part of an otherwise readable line, so that a parser dropping that check
// would return a station and fail the row. Some others are well-formed packets of kinds that carry
// no station position.
void TstAprsParser::rejectedLines_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << "";
    QTest::newRow("server comment") << "# aprsc 2.1.14-g5e22b37";
    QTest::newRow("no colon") << "N0CALL>APRS";
    QTest::newRow("colon first") << ":N0CALL>APRS!4903.50N/07201.75W-";
    QTest::newRow("colon last") << "N0CALL>APRS:";
    QTest::newRow("no arrow") << "N0CALL:!4903.50N/07201.75W-";
    QTest::newRow("arrow first") << ">APRS:!4903.50N/07201.75W-";
    // The source is not empty as written; it becomes empty once trimmed.
    QTest::newRow("blank source") << "   >APRS:!4903.50N/07201.75W-";
    QTest::newRow("unknown data type") << "N0CALL>APRS:T#001,42";
    QTest::newRow("message") << "N0CALL>APRS::N0CALL-9 :Hello{1";
    // Complete up to the hemisphere letter, but the symbol character after it is missing.
    QTest::newRow("position too short") << "N0CALL>APRS:!4903.50N/07201.75";
    QTest::newRow("hemisphere letter") << "N0CALL>APRS:!4903.50X/07201.75W-";
    // Blanks in place of digits mean a deliberately coarse position. The parser refuses it instead
    // of guessing a value, and the matching recorded packets are listed as exceptions in
    // realPacketsMatchEstablishedParsers.
    QTest::newRow("blank minutes") << "N0CALL>APRS:!4903.  N/07201.75W-";
    QTest::newRow("latitude over 90") << "N0CALL>APRS:!9103.50N/07201.75W-";
    QTest::newRow("timestamp without position") << "N0CALL>APRS:@092345";
    // Base-91 digits run from "!" to "{"; "~" lies above that range.
    QTest::newRow("compressed character out of range") << "N0CALL>APRS:!/I0~X;T_Wv&{-A";
    QTest::newRow("compressed weather data") << "MB7DS>APRS,TCPIP*,qAC,APRSUK2:!!00000066013D000028710166";
    QTest::newRow("position after text") << "N0CALL>APRS:hello!4903.50N/07201.75W-";
    // The same object as in positions_data with "_" in place of "*", which says the object has
    // been withdrawn.
    QTest::newRow("killed object") << "N0CALL>APRS:;LEADER   _092345z4903.50N/07201.75W>088/036";
    QTest::newRow("object with blank name") << "N0CALL>APRS:;         *092345z4903.50N/07201.75W>";
    QTest::newRow("object too short") << "N0CALL>APRS:;SHORT";
    QTest::newRow("killed item") << "N0CALL-1>APRS:)AID #2_4903.50N/07201.75WA";
    QTest::newRow("item name too short") << "N0CALL-1>APRS:)SH!4903.50N/07201.75WA";
    // Ten letters before the "!", one more than an item name may have.
    QTest::newRow("item name too long") << "N0CALL-1>APRS:)ABCDEFGHIJ!4903.50N/07201.75WA";
    QTest::newRow("Mic-E short destination") << "N0CALL>AB:`c51!f?>/";
    // "M" is not among the characters that a Mic-E destination can hold, while the length and the
    // payload are as required.
    QTest::newRow("Mic-E destination letter") << "N0CALL>SX1MS6:`c51!f?>/";
    // Eight characters: the type, three for longitude, three for speed and course, and the symbol.
    // The ninth, the symbol table, is missing.
    QTest::newRow("Mic-E short payload") << "N0CALL>SX15S6:`c51!f?>";
    QTest::newRow("NMEA") << "N0CALL-11>APRS:$GPGLL,4916.45,N,12311.12,W,225444,A*31";
}

void TstAprsParser::rejectedLines() {
    QFETCH(QString, line);
    QVERIFY(!AprsParser::parseLine(line, kNow));
}

// Just the part before the colon is given. Stations count as having heard the packet by radio only
// with qAR or qAr in the path; with other q elements, or none, the set is empty even if a
// digipeater is marked.
void TstAprsParser::rfHeardBy_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("heardBy");
    QTest::newRow("no path") << "N0CALL>APRS"
                             << "";
    QTest::newRow("qAC") << "N0CALL>APRS,TCPIP*,qAC,T2TEST"
                         << "";
    QTest::newRow("qAo") << "N0CALL>APRS,DIGI1*,qAo,IGATE"
                         << "";
    QTest::newRow("qAr and lower case") << "N0CALL>APRS,digi1*,qAr,gw-2"
                                        << "DIGI1,GW-2";
    // Several exclusions at once: DIGI1 has no star, RELAY, TRACE3-2 and ECHO are generic aliases,
    // and TCPIP in the gateway's place is no station. DIGI2 is what remains.
    QTest::newRow("unmarked and alias digipeaters")
        << "N0CALL>APRS,DIGI1,RELAY*,TRACE3-2*,ECHO*,DIGI2*,qAR,TCPIP"
        << "DIGI2";
    // Removing the star leaves an empty name, which must not end up in the set.
    QTest::newRow("bare star") << "N0CALL>APRS,*,qAR,GW1"
                               << "GW1";
    QTest::newRow("nothing after qAR") << "N0CALL>APRS,DIGI1*,qAR"
                                       << "DIGI1";
    // The search stops at qAC, so the later qAR and the name behind it have no effect.
    QTest::newRow("first q element decides") << "N0CALL>APRS,qAC,X,qAR,IGATE"
                                             << "";
}

void TstAprsParser::rfHeardBy() {
    QFETCH(QString, header);
    QTEST(joined(AprsParser::parseHeaderPathForRfHeardBy(header)), "heardBy");
}

// A star marks the last hop used, so the hops before it were used too. That is why ARISS counts
// without a star of its own when a later hop has one, and does not count when no star follows.
// This differs from rfHeardBy, where an unmarked digipeater is left out.
void TstAprsParser::viaIss_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("iss");
    QTest::newRow("RS0ISS used") << "N0CALL>APRS,RS0ISS*,qAR,W1AW" << true;
    QTest::newRow("RS0ISS with an SSID") << "N0CALL>APRS,RS0ISS-4*,qAR,W1AW" << true;
    QTest::newRow("ARISS used") << "N0CALL>APRS,ARISS*,qAR,W1AW" << true;
    QTest::newRow("ARISS used before the last hop") << "N0CALL>APRS,ARISS,WIDE2-1*,qAR,W1AW" << true;
    QTest::newRow("ARISS not used: heard directly") << "N0CALL>APRS,ARISS,qAR,W1AW" << false;
    QTest::newRow("terrestrial digipeater") << "N0CALL>APRS,WIDE1-1*,qAR,W1AW" << false;
    // Names after the q element belong to the internet side of the path and say nothing about the
    // radio route.
    QTest::newRow("RS0ISS only as the iGate's name") << "N0CALL>APRS,qAR,RS0ISS" << false;
    QTest::newRow("internet") << "N0CALL>APRS,TCPIP*,qAC,T2TEST" << false;
}

void TstAprsParser::viaIss() {
    QFETCH(QString, header);
    QTEST(AprsParser::digipeatedByIss(header), "iss");
    // The station of a position packet carries it.
    const auto station = AprsParser::parseLine(header + QStringLiteral(":!4903.50N/07201.75W-"), kNow);
    QVERIFY(station.has_value());
    QTEST(station->viaIss, "iss");
}

// Status texts and bulletins, the two kinds parseAuxiliary returns. Rows with found set to false
// leave the other columns blank, and auxiliary() returns before comparing them.
void TstAprsParser::auxiliary_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("addressee");
    QTest::addColumn<QString>("text");
    QTest::newRow("status") << "OH7LZB>APRS:>Testing status" << true << "status"
                            << "OH7LZB"
                            << ""
                            << "Testing status";
    QTest::newRow("status with timestamp") << "SRC>APRS,TCPIP*:>092345zNet tonight " << true << "status"
                                           << "SRC"
                                           << ""
                                           << "Net tonight";
    // A timestamp is six digits followed by "z" or, as here, "/". It is removed and the rest
    // trimmed.
    QTest::newRow("status with local timestamp") << "SRC>APRS:>123456/ on air" << true << "status"
                                                 << "SRC"
                                                 << ""
                                                 << "on air";
    // Five digits and a letter do not make a timestamp, so the text must survive whole.
    QTest::newRow("status that looks like a timestamp") << "SRC>APRS:>12345xyz" << true << "status"
                                                        << "SRC"
                                                        << ""
                                                        << "12345xyz";
    // Nothing is left after the timestamp is removed, and an empty text gives no result instead of
    // an empty status.
    QTest::newRow("timestamp only") << "SRC>APRS:>092345z" << false << ""
                                    << ""
                                    << ""
                                    << "";
    // The addressee field is nine characters wide, padded with blanks. The "{12" at the end is the
    // message number and is not part of the text.
    QTest::newRow("bulletin") << "N0CALL>APRS::BLN1     :Net tonight{12" << true << "bulletin"
                              << "N0CALL"
                              << "BLN1"
                              << "Net tonight";
    // The cut is made at the last "{", so the earlier braces stay in the text. The addressee is
    // raised to upper case, and a letter is accepted after "BLN" as well as a digit.
    QTest::newRow("bulletin addressee in lower case")
        << "N0CALL>APRS::blnz     :Swap meet {a}b{7" << true << "bulletin"
        << "N0CALL"
        << "BLNZ"
        << "Swap meet {a}b";
    // Cutting off "{3" leaves one blank, which is trimmed to nothing, so the bulletin is dropped.
    QTest::newRow("bulletin without text") << "N0CALL>APRS::BLN2     : {3" << false << ""
                                           << ""
                                           << ""
                                           << "";
    QTest::newRow("bulletin number 0") << "N0CALL>APRS::BLN0     :Hello" << true << "bulletin"
                                       << "N0CALL"
                                       << "BLN0"
                                       << "Hello";
    QTest::newRow("group bulletin") << "N0CALL>APRS::BLN2WX   :Storm warning{5" << true << "bulletin"
                                    << "N0CALL"
                                    << "BLN2WX"
                                    << "Storm warning";
    // "BLN" alone does not make a bulletin: the next character has to be a letter or digit, and
    // "_" is neither.
    QTest::newRow("bulletin-like name") << "N0CALL>APRS::BLN_1    :Hi" << false << ""
                                        << ""
                                        << ""
                                        << "";
    QTest::newRow("message to a station") << "N0CALL>APRS::N0CALL-9 :Hello{1" << false << ""
                                          << ""
                                          << ""
                                          << "";
    QTest::newRow("position") << "N0CALL>APRS:!4903.50N/07201.75W-" << false << ""
                              << ""
                              << ""
                              << "";
    // The ">" could pass for the arrow after a callsign; the leading "#" must rule the line out
    // first.
    QTest::newRow("server comment") << "# >status" << false << ""
                                    << ""
                                    << ""
                                    << "";
}

void TstAprsParser::auxiliary() {
    QFETCH(QString, line);
    QFETCH(bool, found);
    const auto auxiliary = AprsParser::parseAuxiliary(line);
    QCOMPARE(auxiliary.has_value(), found);
    if (!found) {
        return;
    }
    // Written as a two-way choice, so a further kind added to the enum would be reported here as
    // "bulletin" until this line is extended.
    QTEST(auxiliary->kind == AprsAuxiliaryKind::status ? QStringLiteral("status")
                                                       : QStringLiteral("bulletin"),
          "kind");
    QTEST(auxiliary->from, "from");
    QTEST(auxiliary->addressee.value_or(QString()), "addressee");
    QTEST(auxiliary->text, "text");
}

// Samples from both ends and the middle of the code table. An empty string stands for "no type",
// since stationTypes() flattens the optional.
void TstAprsParser::stationTypes_data() {
    QTest::addColumn<QChar>("code");
    QTest::addColumn<QString>("type");
    QTest::newRow("!") << QChar(u'!') << "Police";
    QTest::newRow("-") << QChar(u'-') << "House (HF)";
    QTest::newRow("0") << QChar(u'0') << "Numbered Circle";
    // "0" has a type but its neighbour "1" has none, so digits cannot be handled as one group.
    QTest::newRow("1") << QChar(u'1') << "";
    QTest::newRow(":") << QChar(u':') << "Fire";
    QTest::newRow("backslash") << QChar(u'\\') << "Ambiguous";
    QTest::newRow("_") << QChar(u'_') << "Weather Station";
    QTest::newRow("backtick") << QChar(u'`') << "Dish Antenna";
    QTest::newRow("z") << QChar(u'z') << "Shelter";
    QTest::newRow("}") << QChar(u'}') << "";
    QTest::newRow("~") << QChar(u'~') << "TNC Stream";
    QTest::newRow("blank") << QChar(u' ') << "";
    // Code 8216 lies far outside the ASCII range of the table and must give no type.
    QTest::newRow("non-ASCII") << QChar(0x2018) << "";
}

void TstAprsParser::stationTypes() {
    QFETCH(QChar, code);
    QTEST(aprsStationTypeFor(code).value_or(QString()), "type");
}

// Three rules for the track: a fix at practically the same place adds nothing, fixes that have
// grown too old are dropped when a new one arrives, and the length stays at 60 or below.
void TstAprsParser::track() {
    AprsStation station;
    const QDateTime start = kNow;
    station.recordPositionFix({49.0, -72.0, start});
    // About 10 cm away: the same place.
    station.recordPositionFix({49.0000009, -72.0000009, start.addSecs(30)});
    QCOMPARE(station.track.size(), 1);
    station.recordPositionFix({49.001, -72.0, start.addSecs(59 * 60 + 59)});
    QCOMPARE(station.track.size(), 2); // 59 whole minutes: kept
    // At 61 minutes the first fix is dropped as the new one is added, so the size stays at 2. The
    // sizes alone would look the same had nothing been dropped and nothing added, which is why
    // both ends are checked next.
    station.recordPositionFix({49.002, -72.0, start.addSecs(61 * 60)});
    QCOMPARE(station.track.size(), 2);
    QCOMPARE(station.track.first().latitude, 49.001);
    QCOMPARE(station.track.last().latitude, 49.002);

    // Seventy fixes a second apart, in steps of 0.01 degrees, far more than the 10 cm that counts
    // as standing still. They are too close in time for age to remove any of them, so it is the
    // length limit that acts.
    for (int i = 0; i < 70; ++i) {
        station.recordPositionFix({10.0 + i * 0.01, 20.0, start.addSecs(62 * 60 + i)});
    }
    QCOMPARE(station.track.size(), 60);
    // The oldest go first: of the fixes 0 to 69, numbers 10 to 69 remain, which is exactly 60. The
    // two older fixes near latitude 49 are gone as well.
    QCOMPARE(station.track.first().latitude, 10.0 + 10 * 0.01);
    QCOMPARE(station.track.last().latitude, 10.0 + 69 * 0.01);
}

// Opacity falls in a straight line from 1.0 to 0.3 over one hour and then stays there, so a
// station never fades out completely. Half an hour gives 1 - 1800/3600 x 0.7 = 0.65.
void TstAprsParser::ageAndOpacity_data() {
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<double>("opacity");
    QTest::newRow("just heard") << qint64(999) << qint64(0) << 1.0;
    // A station heard "in the future" keeps its negative age, but its opacity is held at 1.0
    // instead of rising above it.
    QTest::newRow("clock behind") << qint64(-5000) << qint64(-5) << 1.0;
    QTest::newRow("one second") << qint64(1000) << qint64(1) << 1.0 - 0.7 / 3600;
    // The extra 500 ms shows that opacity is worked out from whole seconds: 1800.5 s would give
    // about 0.6499, outside the tolerance of 1e-12.
    QTest::newRow("half an hour") << qint64(1800 * 1000 + 500) << qint64(1800) << 0.65;
    QTest::newRow("just under an hour") << qint64(3599 * 1000) << qint64(3599) << 1.0 - 3599.0 / 3600 * 0.7;
    QTest::newRow("an hour") << qint64(3600 * 1000) << qint64(3600) << 0.3;
    QTest::newRow("a day") << qint64(86400 * 1000) << qint64(86400) << 0.3;
}

void TstAprsParser::ageAndOpacity() {
    QFETCH(qint64, ageMs);
    QFETCH(double, opacity);
    AprsStation station;
    station.lastHeard = kNow;
    const QDateTime now = kNow.addMSecs(ageMs);
    QTEST(station.ageSeconds(now), "seconds");
    QVERIFY(std::abs(station.opacityForAge(now) - opacity) < 1e-12);
}

// Every real packet that established parsers decode to a position gives the
// same position, except where this program deliberately reads less.
void TstAprsParser::realPacketsMatchEstablishedParsers() {
    const auto rows = readExpectedRows();
    if (rows.isEmpty()) {
        QSKIP("../shared/fixtures/aprs is not beside the clone");
    }
    // Forms this program does not read, by line number (0-based) in packets.txt.
    const QHash<int, const char*> notRead = {
        {7, "position ambiguity (blanks in the minutes)"},
        {8, "position ambiguity"},
        {9, "position after leading text"},
        {27, "NMEA sentence"},
        {28, "DAO extension refines the position by 5e-5 degrees"},
        {29, "DAO extension"},
        {30, "DAO extension"},
        {130, "NMEA sentence"},
        {132, "NMEA sentence"},
        {134, "NMEA sentence"},
        {135, "NMEA sentence"},
        {141, "position after leading text"},
        {152, "position ambiguity"},
        {184, "Mic-E ambiguity character Z in the destination"},
        {185, "Mic-E ambiguity character Z in the destination"},
    };
    int compared = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject& row = rows.at(i);
        // A row counts unless it is explicitly marked as not parsed. A missing "parse_ok" reads as
        // undefined, which is not equal to false, so such a row is still compared.
        if (!row.contains(QStringLiteral("lat")) || !row.contains(QStringLiteral("lon")) ||
            row.value(QStringLiteral("parse_ok")) == QJsonValue(false) || notRead.contains(i)) {
            continue;
        }
        const QString line = row.value(QStringLiteral("line")).toString();
        const auto station = AprsParser::parseLine(line, kNow);
        QVERIFY2(station, qPrintable(QStringLiteral("line %1: %2").arg(i).arg(line)));
        for (const char* axis : {"lat", "lon"}) {
            const QString key = QString::fromLatin1(axis);
            const double expected = row.value(key).toDouble();
            const double actual = key == QStringLiteral("lat") ? station->latitude : station->longitude;
            // Each axis has its own tolerance. A stated number of decimals comes first: 4 decimals
            // allow 0.5 x 10 to the power -4 = 0.00005 degrees. Next comes an explicit tolerance,
            // and failing both, this default.
            double tolerance = 0.5e-4; // FAP compares four decimals
            const QJsonValue decimals = row.value(QStringLiteral("decimals")).toObject().value(key);
            const QJsonValue stated = row.value(QStringLiteral("tolerance")).toObject().value(key);
            if (decimals.isDouble()) {
                tolerance = 0.5 * std::pow(10.0, -decimals.toInt());
            } else if (stated.isDouble()) {
                tolerance = stated.toDouble();
            }
            // The added 1e-12 absorbs floating-point error when a difference falls right on the
            // limit.
            QVERIFY2(std::abs(actual - expected) <= tolerance + 1e-12,
                     qPrintable(QStringLiteral("line %1 %2: %3 != %4")
                                    .arg(i)
                                    .arg(key)
                                    .arg(actual, 0, 'f', 7)
                                    .arg(expected)));
        }
        ++compared;
    }
    // Guards against passing without having compared anything, for instance if the field names in
    // the fixture changed and the rows were all skipped.
    QVERIFY(compared >= 25);
}

void TstAprsParser::brokenRealPacketsGiveNothing() {
    const auto rows = readExpectedRows();
    if (rows.isEmpty()) {
        QSKIP("../shared/fixtures/aprs is not beside the clone");
    }
    // Rejected by stricter parsers for reasons this program does not check
    // (call sign characters, path lengths, symbol tables), with a sound position.
    const QSet<int> readAnyway = {2, 3, 23, 90, 128, 140};
    int rejected = 0;
    for (int i = 0; i < rows.size(); ++i) {
        // The opposite selection to the previous test: an explicit false is required, so rows
        // without a verdict are left out.
        if (rows.at(i).value(QStringLiteral("parse_ok")) != QJsonValue(false) || readAnyway.contains(i)) {
            continue;
        }
        const QString line = rows.at(i).value(QStringLiteral("line")).toString();
        QVERIFY2(!AprsParser::parseLine(line, kNow),
                 qPrintable(QStringLiteral("line %1: %2").arg(i).arg(line)));
        ++rejected;
    }
    // A lower bound on the packets really tried, so an altered fixture cannot turn the loop into a
    // no-op.
    QVERIFY(rejected >= 20);
}

void TstAprsParser::anyPrefixOfARealPacketIsHarmless() {
    QFile file(sharedFixture(QStringLiteral("aprs/packets.txt")));
    // Built-in lines for a position with weather, a Mic-E packet, a bulletin and unpaired UTF-16
    // surrogates, so the test has work to do without the fixture. That is why a missing file is no
    // reason to skip here.
    QStringList lines = {
        QStringLiteral("N0CALL>APRS,WIDE1-1,DIGI1*,qAR,IGATE1:!4903.50N/07201.75W_220/004g005t077"),
        QStringLiteral("N0CALL>SX15S6:`c51!f?>/]\"3x}="),
        QStringLiteral("N0CALL>APRS::BLN1     :Net tonight{12"),
        QString(QChar(0xD800)) + QStringLiteral(">APRS:") + QChar(0xDC00) + QStringLiteral("!")};
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            lines.append(QString::fromUtf8(line));
        }
    }
    int stations = 0;
    for (const QString& line : std::as_const(lines)) {
        // Runs from the empty string up to and including the whole line. Cutting at each length
        // puts the end of input inside every field in turn, where a read past the end would show.
        for (qsizetype length = 0; length <= line.size(); ++length) {
            // A view into the line, not a copy; it stays valid because the list is not changed
            // during the loop.
            const QStringView prefix = QStringView(line).left(length);
            if (const auto station = AprsParser::parseLine(prefix, kNow)) {
                ++stations;
                // A shortened packet may still parse, for example once the symbol is present but
                // the comment is cut. It need not match the full packet, but its fields must keep
                // their ranges: valid coordinates, a six-character grid and a non-empty callsign.
                QVERIFY(station->latitude >= -90 && station->latitude <= 90);
                QVERIFY(station->longitude >= -180 && station->longitude <= 180);
                QCOMPARE(station->grid.size(), 6);
                QVERIFY(!station->callsign.isEmpty());
            }
            if (const auto auxiliary = AprsParser::parseAuxiliary(prefix)) {
                QVERIFY(!auxiliary->text.isEmpty());
            }
        }
    }
    // Without this, a parser that refused everything would pass, since the checks above run just
    // for lines that parse.
    QVERIFY(stations > 0);
}

QTEST_GUILESS_MAIN(TstAprsParser)
#include "tst_aprs_parser.moc"
