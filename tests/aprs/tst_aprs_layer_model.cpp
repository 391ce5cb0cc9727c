#include "aprs/aprs_layer_model.h"
#include "aprs/aprs_texts.h"
#include "core/global_data.h"
#include "i18n/globallables.h"

#include <QtTest>

#include <algorithm>

Q_DECLARE_METATYPE(AprsSsidFilter)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

const QDateTime kT0 = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

AprsStation packet(const QString& callsign, double latitude, double longitude, const QDateTime& heard) {
    AprsStation station;
    station.callsign = callsign;
    station.latitude = latitude;
    station.longitude = longitude;
    station.grid = QStringLiteral("JN58tc");
    station.lastHeard = heard;
    return station;
}

AprsLocation location(const QString& name, double latitude, double longitude,
                      std::optional<QDateTime> lastTime, const QDateTime& fetchedAt = kT0) {
    AprsLocation found;
    found.name = name;
    found.latitude = latitude;
    found.longitude = longitude;
    found.fetchedAt = fetchedAt;
    found.lastTime = std::move(lastTime);
    return found;
}

AprsAuxiliary auxiliary(AprsAuxiliaryKind kind, const QString& from, const QString& text,
                        std::optional<QString> addressee = std::nullopt) {
    AprsAuxiliary aux;
    aux.kind = kind;
    aux.from = from;
    aux.text = text;
    aux.addressee = std::move(addressee);
    return aux;
}

QStringList callsignsOf(const QList<const AprsStation*>& stations) {
    QStringList names;
    for (const AprsStation* station : stations) {
        names.append(station->callsign);
    }
    names.sort();
    return names;
}

// Switches the UI language for one test and back to English afterwards.
struct LanguageScope {
    explicit LanguageScope(const QString& code) { GlobalData::languageCode = code; }
    ~LanguageScope() { GlobalData::languageCode = QStringLiteral("en"); }
};

} // namespace

class TstAprsLayerModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ssidFilter_data();
    void ssidFilter();
    void storedFilter_data();
    void storedFilter();
    void filteredStations();

    void knownStationTakesTheNewPacket();
    void heardByCallsignsAreAskedForOnce();

    void seedAddsUnknownStation();
    void seedMovesOnlyOlderStations_data();
    void seedMovesOnlyOlderStations();

    void auxiliaryNeedsAKnownSender();
    void expiry_data();
    void expiry();
    void bulletinsNewestSenderFirst();

    void ageLabel_data();
    void ageLabel();
    void shortAge_data();
    void shortAge();
    void compassPoint_data();
    void compassPoint();
    void distanceAndBearing();
    void movingText_data();
    void movingText();
    void strangerText_data();
    void strangerText();
    void shareFileName_data();
    void shareFileName();
    void textsFollowTheLanguage();
};

void TstAprsLayerModel::ssidFilter_data() {
    QTest::addColumn<AprsSsidFilter>("filter");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("ssid");
    QTest::newRow("-9 with ssid9") << AprsSsidFilter::ssid9 << "N0CALL-9" << true << "9";
    QTest::newRow("-10 with ssid9") << AprsSsidFilter::ssid9 << "N0CALL-10" << false << "10";
    QTest::newRow("-19 with ssid9") << AprsSsidFilter::ssid9 << "N0CALL-19" << false << "19";
    QTest::newRow("-13 with ssid13") << AprsSsidFilter::ssid13 << "N0CALL-13" << true << "13";
    QTest::newRow("-13 with ssid11") << AprsSsidFilter::ssid11 << "N0CALL-13" << false << "13";
    QTest::newRow("-11 with ssid11") << AprsSsidFilter::ssid11 << "N0CALL-11" << true << "11";
    QTest::newRow("none with other") << AprsSsidFilter::other << "N0CALL" << true << "";
    QTest::newRow("-10 with other") << AprsSsidFilter::other << "N0CALL-10" << true << "10";
    QTest::newRow("-9 with other") << AprsSsidFilter::other << "N0CALL-9" << false << "9";
    QTest::newRow("-11 with other") << AprsSsidFilter::other << "N0CALL-11" << false << "11";
    QTest::newRow("trailing dash with other") << AprsSsidFilter::other << "N0CALL-" << true << "";
    QTest::newRow("trailing dash with ssid9") << AprsSsidFilter::ssid9 << "N0CALL-" << false << "";
    QTest::newRow("last dash counts") << AprsSsidFilter::ssid9 << "EA-1ABC-9" << true << "9";
    QTest::newRow("all") << AprsSsidFilter::all << "N0CALL-9" << true << "9";
}

void TstAprsLayerModel::ssidFilter() {
    QFETCH(AprsSsidFilter, filter);
    QFETCH(QString, callsign);
    QTEST(AprsSsidFilterUtil::matches(filter, callsign), "shown");
    QTEST(AprsSsidFilterUtil::ssidOf(callsign), "ssid");
}

void TstAprsLayerModel::storedFilter_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<AprsSsidFilter>("filter");
    QTest::addColumn<bool>("roundTrip");
    QTest::newRow("all") << "all" << AprsSsidFilter::all << true;
    QTest::newRow("9") << "9" << AprsSsidFilter::ssid9 << true;
    QTest::newRow("13") << "13" << AprsSsidFilter::ssid13 << true;
    QTest::newRow("11") << "11" << AprsSsidFilter::ssid11 << true;
    QTest::newRow("other") << "other" << AprsSsidFilter::other << true;
    QTest::newRow("unknown number") << "10" << AprsSsidFilter::all << false;
    QTest::newRow("other case") << "Other" << AprsSsidFilter::all << false;
    QTest::newRow("empty") << "" << AprsSsidFilter::all << false;
}

void TstAprsLayerModel::storedFilter() {
    QFETCH(QString, stored);
    QFETCH(AprsSsidFilter, filter);
    QFETCH(bool, roundTrip);
    QCOMPARE(AprsSsidFilterUtil::fromStored(stored), filter);
    if (roundTrip) {
        QCOMPARE(AprsSsidFilterUtil::toStored(filter), stored);
    }
}

void TstAprsLayerModel::filteredStations() {
    AprsLayerModel model;
    for (const char* callsign : {"N0CALL", "N0CALL-9", "N0CALL-10", "N0CALL-13"}) {
        model.addStation(packet(QString::fromLatin1(callsign), 48.0, 11.0, kT0));
    }
    QCOMPARE(callsignsOf(model.filtered(AprsSsidFilter::ssid9)), QStringList{QStringLiteral("N0CALL-9")});
    QCOMPARE(callsignsOf(model.filtered(AprsSsidFilter::other)),
             (QStringList{QStringLiteral("N0CALL"), QStringLiteral("N0CALL-10")}));
    QCOMPARE(model.filtered(AprsSsidFilter::all).size(), 4);
    QVERIFY(model.filtered(AprsSsidFilter::ssid11).isEmpty());
}

void TstAprsLayerModel::knownStationTakesTheNewPacket() {
    AprsLayerModel model;
    AprsStation first = packet(QStringLiteral("N0CALL-9"), 48.0, 11.0, kT0);
    first.comment = QStringLiteral("first");
    first.courseDeg = 90;
    first.symbol = QStringLiteral(">");
    first.rfHeardBy = {QStringLiteral("DB0ABC")};
    model.addStation(first);
    QVERIFY(
        model.addAuxiliary(auxiliary(AprsAuxiliaryKind::status, first.callsign, QStringLiteral("QRV")), kT0));
    QVERIFY(model.addAuxiliary(auxiliary(AprsAuxiliaryKind::bulletin, first.callsign,
                                         QStringLiteral("Net at 20z"), QStringLiteral("BLN1")),
                               kT0));

    AprsStation second = packet(QStringLiteral("N0CALL-9"), 48.5, 11.5, kT0.addSecs(60));
    second.grid = QStringLiteral("JN58xl");
    second.speedKt = 12;
    second.symbol = QStringLiteral("k");
    second.stationType = QStringLiteral("Truck");
    second.rfHeardBy = {QStringLiteral("DB0XYZ")};
    model.addStation(second);

    QCOMPARE(model.stations().size(), 1);
    const AprsStation& stored = model.stations().value(QStringLiteral("N0CALL-9"));
    QCOMPARE(stored.track.size(), 1);
    QCOMPARE(stored.track.first().latitude, 48.0);
    QCOMPARE(stored.track.first().longitude, 11.0);
    QCOMPARE(stored.track.first().time, kT0);
    QCOMPARE(stored.latitude, 48.5);
    QCOMPARE(stored.longitude, 11.5);
    QCOMPARE(stored.grid, QStringLiteral("JN58xl"));
    QCOMPARE(stored.lastHeard, kT0.addSecs(60));
    QCOMPARE(stored.symbol, std::optional<QString>(QStringLiteral("k")));
    QCOMPARE(stored.stationType, std::optional<QString>(QStringLiteral("Truck")));
    QCOMPARE(stored.speedKt, std::optional<int>(12));
    // What the new packet lacks is gone, not kept from the old one.
    QVERIFY(!stored.comment);
    QVERIFY(!stored.courseDeg);
    // Status and bulletins come from other packets and stay.
    QCOMPARE(stored.statusText, std::optional<QString>(QStringLiteral("QRV")));
    QVERIFY(stored.bulletins);
    QCOMPARE(stored.bulletins->value(QStringLiteral("BLN1")), QStringLiteral("Net at 20z"));
    QCOMPARE(stored.rfHeardBy, (QSet<QString>{QStringLiteral("DB0ABC"), QStringLiteral("DB0XYZ")}));
}

void TstAprsLayerModel::heardByCallsignsAreAskedForOnce() {
    AprsLayerModel model;
    AprsStation first = packet(QStringLiteral("N0CALL-9"), 48.0, 11.0, kT0);
    first.rfHeardBy = {QStringLiteral(" db0abc "), QStringLiteral("OE1XYZ"), QStringLiteral("  ")};
    QCOMPARE(model.addStation(first), (QStringList{QStringLiteral("DB0ABC"), QStringLiteral("OE1XYZ")}));
    // A new station is stored as it came.
    QCOMPARE(model.stations().value(QStringLiteral("N0CALL-9")).rfHeardBy, first.rfHeardBy);
    QVERIFY(model.wasRequested(QStringLiteral("DB0ABC")));

    // Asked once only, whether the lookup found it or not.
    AprsStation again = packet(QStringLiteral("N0CALL-7"), 48.0, 11.0, kT0.addSecs(30));
    again.rfHeardBy = {QStringLiteral("DB0ABC"), QStringLiteral("oe1xyz")};
    QVERIFY(model.addStation(again).isEmpty());

    // One that was found gets the time of every packet that names it.
    model.addHeardBy(QStringLiteral("db0abc"), location(QStringLiteral("DB0ABC"), 48.1, 11.2, kT0), kT0);
    QCOMPARE(model.heardBy().value(QStringLiteral("DB0ABC")).callsign, QStringLiteral("DB0ABC"));
    AprsStation later = packet(QStringLiteral("N0CALL-9"), 48.0, 11.0, kT0.addSecs(90));
    later.rfHeardBy = {QStringLiteral("DB0ABC"), QStringLiteral("DL1NEW")};
    QCOMPARE(model.addStation(later), QStringList{QStringLiteral("DL1NEW")});
    QCOMPARE(model.heardBy().value(QStringLiteral("DB0ABC")).time, kT0.addSecs(90));

    model.clear();
    QVERIFY(model.stations().isEmpty());
    QVERIFY(model.heardBy().isEmpty());
    QVERIFY(!model.wasRequested(QStringLiteral("DB0ABC")));
    QCOMPARE(model.addStation(first), (QStringList{QStringLiteral("DB0ABC"), QStringLiteral("OE1XYZ")}));
}

void TstAprsLayerModel::seedAddsUnknownStation() {
    AprsLayerModel model;
    AprsLocation withTime = location(QStringLiteral("N0CALL-9"), 48.1, 11.6, kT0.addSecs(-600));
    withTime.comment = QStringLiteral("on the road");
    withTime.symbol = QStringLiteral("/>");
    const AprsLocation withoutTime = location(QStringLiteral("N0CALL"), -33.9, 151.2, std::nullopt, kT0);
    QVERIFY(model.seed({withTime, withoutTime}));

    const AprsStation mobile = model.stations().value(QStringLiteral("N0CALL-9"));
    QCOMPARE(mobile.kind, AprsPacketKind::position);
    QCOMPARE(mobile.latitude, 48.1);
    QCOMPARE(mobile.longitude, 11.6);
    QCOMPARE(mobile.grid, QStringLiteral("JN58tc"));
    QCOMPARE(mobile.symbol, std::optional<QString>(QStringLiteral(">")));
    QCOMPARE(mobile.comment, std::optional<QString>(QStringLiteral("on the road")));
    QCOMPARE(mobile.lastHeard, kT0.addSecs(-600));
    QVERIFY(mobile.track.isEmpty());

    const AprsStation home = model.stations().value(QStringLiteral("N0CALL"));
    QCOMPARE(home.grid, QStringLiteral("QF56oc"));
    QCOMPARE(home.lastHeard, kT0); // no position time: the time of the answer
    QVERIFY(!home.symbol);
    QVERIFY(!home.comment);

    QVERIFY(!model.seed({}));
}

void TstAprsLayerModel::seedMovesOnlyOlderStations_data() {
    QTest::addColumn<qint64>("storedOffsetSecs"); // stored lastHeard relative to the lookup's time
    QTest::addColumn<bool>("lookupHasDetails");
    QTest::addColumn<bool>("moved");
    QTest::newRow("stored older") << qint64(-1) << true << true;
    QTest::newRow("stored older, lookup without comment and symbol") << qint64(-300) << false << true;
    QTest::newRow("stored at the same time") << qint64(0) << true << false;
    QTest::newRow("stored newer") << qint64(1) << true << false;
}

void TstAprsLayerModel::seedMovesOnlyOlderStations() {
    QFETCH(qint64, storedOffsetSecs);
    QFETCH(bool, lookupHasDetails);
    QFETCH(bool, moved);
    AprsLayerModel model;
    AprsStation heard = packet(QStringLiteral("N0CALL-9"), 40.0, -3.7, kT0.addSecs(storedOffsetSecs));
    heard.grid = QStringLiteral("IN80do");
    heard.comment = QStringLiteral("stored comment");
    heard.symbol = QStringLiteral("k");
    model.addStation(heard);

    AprsLocation found = location(QStringLiteral("N0CALL-9"), 48.1, 11.6, kT0);
    if (lookupHasDetails) {
        found.comment = QStringLiteral("looked up");
        found.symbol = QStringLiteral("/>");
    }
    QCOMPARE(model.seed({found}), moved);

    const AprsStation& stored = model.stations().value(QStringLiteral("N0CALL-9"));
    if (!moved) {
        QCOMPARE(stored.latitude, 40.0);
        QCOMPARE(stored.grid, QStringLiteral("IN80do"));
        QCOMPARE(stored.lastHeard, heard.lastHeard);
        QVERIFY(stored.track.isEmpty());
        return;
    }
    QCOMPARE(stored.latitude, 48.1);
    QCOMPARE(stored.longitude, 11.6);
    QCOMPARE(stored.grid, QStringLiteral("JN58tc"));
    QCOMPARE(stored.lastHeard, kT0);
    QCOMPARE(stored.track.size(), 1);
    QCOMPARE(stored.track.first().latitude, 40.0);
    QCOMPARE(stored.track.first().time, heard.lastHeard);
    QCOMPARE(stored.comment, std::optional<QString>(lookupHasDetails ? "looked up" : "stored comment"));
    QCOMPARE(stored.symbol, std::optional<QString>(lookupHasDetails ? ">" : "k"));
}

void TstAprsLayerModel::auxiliaryNeedsAKnownSender() {
    AprsLayerModel model;
    QVERIFY(!model.addAuxiliary(
        auxiliary(AprsAuxiliaryKind::status, QStringLiteral("N0CALL"), QStringLiteral("hi")), kT0));
    QVERIFY(!model.addAuxiliary(auxiliary(AprsAuxiliaryKind::bulletin, QStringLiteral("N0CALL"),
                                          QStringLiteral("x"), QStringLiteral("BLN1")),
                                kT0));
    QVERIFY(model.stations().isEmpty());

    model.addStation(packet(QStringLiteral("N0CALL"), 48.0, 11.0, kT0));
    const QString from = QStringLiteral("N0CALL");
    QVERIFY(model.addAuxiliary(
        auxiliary(AprsAuxiliaryKind::bulletin, from, QStringLiteral("old"), QStringLiteral("BLN1")), kT0));
    QVERIFY(model.addAuxiliary(
        auxiliary(AprsAuxiliaryKind::bulletin, from, QStringLiteral("other"), QStringLiteral("BLN2")), kT0));
    QVERIFY(model.addAuxiliary(
        auxiliary(AprsAuxiliaryKind::bulletin, from, QStringLiteral("new"), QStringLiteral("BLN1")), kT0));
    QVERIFY(!model.addAuxiliary(auxiliary(AprsAuxiliaryKind::bulletin, from, QStringLiteral("no addressee")),
                                kT0));
    QVERIFY(model.addAuxiliary(auxiliary(AprsAuxiliaryKind::status, from, QStringLiteral("first")), kT0));
    QVERIFY(model.addAuxiliary(auxiliary(AprsAuxiliaryKind::status, from, QStringLiteral("second")), kT0));

    const AprsStation& stored = model.stations().value(from);
    QVERIFY(stored.bulletins);
    const QMap<QString, QString> expected{{QStringLiteral("BLN1"), QStringLiteral("new")},
                                          {QStringLiteral("BLN2"), QStringLiteral("other")}};
    QCOMPARE(*stored.bulletins, expected);
    QCOMPARE(stored.statusText, std::optional<QString>(QStringLiteral("second")));
}

void TstAprsLayerModel::expiry_data() {
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("kept");
    QTest::newRow("59 min") << qint64(3540 * 1000) << true;
    QTest::newRow("3600 s") << qint64(3600 * 1000) << true;
    QTest::newRow("3600.9 s") << qint64(3600 * 1000 + 900) << true;
    QTest::newRow("3601 s") << qint64(3601 * 1000) << false;
    QTest::newRow("a day") << qint64(86400 * 1000) << false;
}

void TstAprsLayerModel::expiry() {
    QFETCH(qint64, ageMs);
    QFETCH(bool, kept);
    AprsLayerModel model;
    model.addStation(packet(QStringLiteral("N0CALL-9"), 48.0, 11.0, kT0.addMSecs(-ageMs)));
    model.addStation(packet(QStringLiteral("N0CALL-7"), 48.0, 11.0, kT0));
    QCOMPARE(model.expire(kT0), kept ? 0 : 1);
    QCOMPARE(model.stations().contains(QStringLiteral("N0CALL-9")), kept);
    QVERIFY(model.stations().contains(QStringLiteral("N0CALL-7")));
}

void TstAprsLayerModel::bulletinsNewestSenderFirst() {
    AprsLayerModel model;
    model.addStation(packet(QStringLiteral("N0CALL"), 48.0, 11.0, kT0.addSecs(-600)));
    model.addStation(packet(QStringLiteral("N0CALL-9"), 48.0, 11.0, kT0));
    model.addStation(packet(QStringLiteral("N0CALL-13"), 48.0, 11.0, kT0.addSecs(-60)));
    model.addStation(packet(QStringLiteral("N0CALL-7"), 48.0, 11.0, kT0.addSecs(-30)));
    QVERIFY(!AprsLayerModel::anyBulletins(model.filtered(AprsSsidFilter::all)));

    // Each bulletin's time is when it came, not its sender's last position.
    const auto bulletin = [&model](const char* from, const char* addressee, const char* text, qint64 at) {
        QVERIFY(model.addAuxiliary(auxiliary(AprsAuxiliaryKind::bulletin, QString::fromLatin1(from),
                                             QString::fromLatin1(text), QString::fromLatin1(addressee)),
                                   kT0.addSecs(at)));
    };
    bulletin("N0CALL", "BLN1", "oldest", -500);
    bulletin("N0CALL-9", "BLNB", "newest b", 20);
    bulletin("N0CALL-9", "BLNA", "newest a", 20);
    bulletin("N0CALL-13", "BLN3", "middle", -50);

    const QList<AprsBulletinEntry> all = AprsLayerModel::bulletins(model.filtered(AprsSsidFilter::all));
    QStringList order;
    for (const AprsBulletinEntry& entry : all) {
        order.append(entry.from + u' ' + entry.addressee + u' ' + entry.text);
    }
    QCOMPARE(order,
             (QStringList{QStringLiteral("N0CALL-9 BLNA newest a"), QStringLiteral("N0CALL-9 BLNB newest b"),
                          QStringLiteral("N0CALL-13 BLN3 middle"), QStringLiteral("N0CALL BLN1 oldest")}));
    QCOMPARE(all.first().time, kT0.addSecs(20));
    QCOMPARE(all.last().time, kT0.addSecs(-500));

    // Only the stations the filter shows.
    QVERIFY(AprsLayerModel::anyBulletins(model.filtered(AprsSsidFilter::ssid13)));
    QCOMPARE(AprsLayerModel::bulletins(model.filtered(AprsSsidFilter::ssid13)).size(), 1);
    QVERIFY(!AprsLayerModel::anyBulletins(model.filtered(AprsSsidFilter::ssid11)));
    QVERIFY(AprsLayerModel::bulletins(model.filtered(AprsSsidFilter::ssid11)).isEmpty());
}

void TstAprsLayerModel::ageLabel_data() {
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<QString>("label");
    QTest::newRow("0") << qint64(0) << "just now";
    QTest::newRow("0.5 s") << qint64(500) << "just now";
    QTest::newRow("clock skew") << qint64(-5000) << "just now";
    QTest::newRow("1 s") << qint64(1000) << "1 sec ago";
    QTest::newRow("59 s") << qint64(59 * 1000) << "59 sec ago";
    QTest::newRow("60 s") << qint64(60 * 1000) << "1 min ago";
    QTest::newRow("61 s") << qint64(61 * 1000) << "1 min 1s ago";
    QTest::newRow("3599 s") << qint64(3599 * 1000) << "59 min 59s ago";
    QTest::newRow("3600 s") << qint64(3600 * 1000) << "1h 0m ago";
    QTest::newRow("3661 s") << qint64(3661 * 1000) << "1h 1m ago";
    QTest::newRow("7325 s") << qint64(7325 * 1000) << "2h 2m ago";
}

void TstAprsLayerModel::ageLabel() {
    QFETCH(qint64, ageMs);
    // As the card shows it: the whole seconds since the station was heard.
    const AprsStation station = packet(QStringLiteral("N0CALL"), 0.0, 0.0, kT0.addMSecs(-ageMs));
    QTEST(AprsTexts::ageLabel(station.ageSeconds(kT0)), "label");
}

void TstAprsLayerModel::shortAge_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0s";
    QTest::newRow("59") << qint64(59) << "59s";
    QTest::newRow("60") << qint64(60) << "1m";
    QTest::newRow("89 rounds down") << qint64(89) << "1m";
    QTest::newRow("90 rounds up") << qint64(90) << "2m";
    QTest::newRow("3599") << qint64(3599) << "60m";
    QTest::newRow("3600") << qint64(3600) << "1h";
    QTest::newRow("5399") << qint64(5399) << "1h";
    QTest::newRow("5400") << qint64(5400) << "2h";
}

void TstAprsLayerModel::shortAge() {
    QFETCH(qint64, seconds);
    QTEST(AprsTexts::shortAge(seconds), "text");
}

void TstAprsLayerModel::compassPoint_data() {
    QTest::addColumn<double>("bearing");
    QTest::addColumn<QString>("point");
    QTest::newRow("0") << 0.0 << "N";
    QTest::newRow("22.4") << 22.4 << "N";
    QTest::newRow("22.5") << 22.5 << "NE";
    QTest::newRow("90") << 90.0 << "E";
    QTest::newRow("157.5") << 157.5 << "S";
    QTest::newRow("200") << 200.0 << "S";
    QTest::newRow("247.5") << 247.5 << "W";
    QTest::newRow("337.4") << 337.4 << "NW";
    QTest::newRow("337.5") << 337.5 << "N";
    QTest::newRow("359.9") << 359.9 << "N";
    QTest::newRow("-10") << -10.0 << "N";
    QTest::newRow("-30") << -30.0 << "NW";
    QTest::newRow("720") << 720.0 << "N";
    QTest::newRow("405") << 405.0 << "NE";
}

void TstAprsLayerModel::compassPoint() {
    QFETCH(double, bearing);
    QTEST(labels::compassPoint(bearing), "point");
}

void TstAprsLayerModel::distanceAndBearing() {
    QCOMPARE(AprsTexts::distanceText(0.2), QStringLiteral("0 km"));
    QCOMPARE(AprsTexts::distanceText(1234.5), QStringLiteral("1235 km"));
    QCOMPARE(AprsTexts::bearingText(47.6), QStringLiteral("48° NE"));
    QCOMPARE(AprsTexts::bearingText(359.6), QStringLiteral("0° N"));
    QCOMPARE(AprsTexts::bearingText(202.4), QStringLiteral("202° S"));
    // The compass word is the card's language's.
    GlobalData::languageCode = QStringLiteral("de");
    QCOMPARE(AprsTexts::bearingText(47.6), QStringLiteral("48° NO"));
    QCOMPARE(AprsTexts::movingText(90, std::nullopt, std::nullopt), QStringLiteral("90° O"));
    GlobalData::languageCode = QStringLiteral("en");
}

void TstAprsLayerModel::movingText_data() {
    QTest::addColumn<std::optional<int>>("course");
    QTest::addColumn<std::optional<int>>("speed");
    QTest::addColumn<std::optional<int>>("altitude");
    QTest::addColumn<QString>("text");
    const std::optional<int> none;
    QTest::newRow("nothing known") << none << none << none << "";
    QTest::newRow("course") << std::optional<int>(90) << none << none << "90° E";
    QTest::newRow("speed") << none << std::optional<int>(10) << none << "10 kt (12 mph / 19 km/h)";
    QTest::newRow("standing still") << none << std::optional<int>(0) << none << "0 kt (0 mph / 0 km/h)";
    QTest::newRow("altitude") << none << none << std::optional<int>(1000) << "Alt 1000 ft (305 m)";
    QTest::newRow("course and altitude")
        << std::optional<int>(315) << none << std::optional<int>(-50) << "315° NW · Alt -50 ft (-15 m)";
    QTest::newRow("all three") << std::optional<int>(90) << std::optional<int>(10) << std::optional<int>(1000)
                               << "90° E · 10 kt (12 mph / 19 km/h) · Alt 1000 ft (305 m)";
}

void TstAprsLayerModel::movingText() {
    QFETCH(std::optional<int>, course);
    QFETCH(std::optional<int>, speed);
    QFETCH(std::optional<int>, altitude);
    QTEST(AprsTexts::movingText(course, speed, altitude), "text");
}

void TstAprsLayerModel::strangerText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line breaks and tabs become spaces")
        << QStringLiteral("a\r\nb\tc") << 100 << QStringLiteral("a  b c");
    QTest::newRow("other controls dropped")
        << QStringLiteral("a\u0007b\u001Bc\u007Fd\u0085e\u009Bf") << 100 << QStringLiteral("abcdef");
    QTest::newRow("bidi overrides and isolates dropped")
        << QStringLiteral("\u202Eabc\u202C d\u2066e\u2069\u202Af") << 100 << QStringLiteral("abc def");
    QTest::newRow("trimmed") << QStringLiteral(" \n Net at 20z \t") << 100 << QStringLiteral("Net at 20z");
    QTest::newRow("letters of any script kept")
        << QStringLiteral("Café ÄÖ 日本 مرحبا") << 100 << QStringLiteral("Café ÄÖ 日本 مرحبا");
    QTest::newRow("exactly the limit") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
    QTest::newRow("cut") << QStringLiteral("abcdefghij") << 5 << QStringLiteral("abcd…");
    QTest::newRow("cut counts after cleaning")
        << QStringLiteral("\u202Eab\u0007cde") << 5 << QStringLiteral("abcde");
    QTest::newRow("cut before a pair") << QStringLiteral("abc😀def") << 5 << QStringLiteral("abc…");
    QTest::newRow("cut after a pair") << QStringLiteral("ab😀def") << 5 << QStringLiteral("ab😀…");
    QTest::newRow("no room") << QStringLiteral("abc") << 0 << QString();
}

void TstAprsLayerModel::strangerText() {
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QTEST(AprsTexts::strangerText(text, maxChars), "shown");
}

void TstAprsLayerModel::shareFileName_data() {
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("name");
    const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    QTest::newRow("plain") << "N0CALL-9" << utc << "kestrova_aprs_N0CALL-9_2026-03-04T05-06-07-089Z.png";
    QTest::newRow("path and blank") << "N0CALL-9/../x y" << utc
                                    << "kestrova_aprs_N0CALL-9____x_y_2026-03-04T05-06-07-089Z.png";
    QTest::newRow("non-ASCII and separators")
        << "Ö1\\:*" << utc << "kestrova_aprs__1____2026-03-04T05-06-07-089Z.png";
    QTest::newRow("time given with an offset")
        << "N0CALL" << utc.toOffsetFromUtc(7200) << "kestrova_aprs_N0CALL_2026-03-04T05-06-07-089Z.png";
    // A callsign of 360 characters from the network: the name is cut to the 255 bytes a file name
    // may have, the time and the extension kept.
    QTest::newRow("360 characters") << QString(360, u'W') << utc
                                    << "kestrova_aprs_" + QString(255 - 14 - 29, u'W') +
                                           "_2026-03-04T05-06-07-089Z.png";
}

void TstAprsLayerModel::shareFileName() {
    QFETCH(QString, callsign);
    QFETCH(QDateTime, now);
    QTEST(AprsTexts::shareFileName(callsign, now), "name");
}

void TstAprsLayerModel::textsFollowTheLanguage() {
    const LanguageScope german(QStringLiteral("de"));
    QCOMPARE(AprsTexts::ageLabel(125), QStringLiteral("vor 2 min 5 s"));
    QCOMPARE(AprsTexts::shortAge(7200), QStringLiteral("2 h"));
    QCOMPARE(AprsTexts::movingText(180, std::nullopt, 100), QStringLiteral("180° S · Höhe 100 ft (30 m)"));
    // The symbol table's station types; a name outside it stays as it is.
    QCOMPARE(AprsTexts::stationType(*aprsStationTypeFor(u'>')), QStringLiteral("Auto"));
    QCOMPARE(AprsTexts::stationType(QStringLiteral("Unheard-of")), QStringLiteral("Unheard-of"));
    // In Arabic the altitude word is followed by a left-to-right mark, so the figure stays after it.
    const LanguageScope arabic(QStringLiteral("ar"));
    QVERIFY(AprsTexts::movingText(std::nullopt, std::nullopt, 100)
                .contains(QChar(0x200E) + QStringLiteral(" 100 ft")));
}

QTEST_GUILESS_MAIN(TstAprsLayerModel)
#include "tst_aprs_layer_model.moc"
