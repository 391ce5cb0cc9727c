// Doppler correction and the transponder table: what the radio is told makes one's own signal
// come out where it should, for FM channels and both linear modes.

#include "catalogue/satellite_defaults.h"
#include "radio/doppler.h"
#include "radio/transponders.h"
#include "radio_test_classes.h"

#include <QTest>

#include <cmath>

using namespace radio;

namespace {

Transponder linear(const char* name) {
    for (const Transponder& t : linearTransponders()) {
        if (t.satellite == QLatin1String(name)) {
            return t;
        }
    }
    return Transponder{};
}

// Where the station hears its own signal sent at `uplinkHz` through the transponder, worked out
// the other way round from the code under test: the satellite receives the uplink shifted, sends
// it on through its passband, and the station hears that shifted again.
double ownSignalHeard(const Transponder& t, double uplinkHz, double rangeRate) {
    const double received = uplinkHz * dopplerFactor(rangeRate);
    return t.downlinkFor(received) * dopplerFactor(rangeRate);
}

} // namespace

class TestDoppler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Against the textbook first-order shift f·(1 − v/c): the two differ by f·(v/c)², under
    // 0.3 Hz at 435 MHz and 7 km/s.
    void firstOrderAgreement_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("rangeRate");
        QTest::newRow("70 cm, approaching fast") << 435.8e6 << -7.0;
        QTest::newRow("70 cm, receding") << 436.795e6 << 5.5;
        QTest::newRow("2 m, overhead") << 145.9e6 << 0.0;
        QTest::newRow("10 GHz, geostationary drift") << 10489.55e6 << 0.003;
    }
    void firstOrderAgreement() {
        QFETCH(double, hz);
        QFETCH(double, rangeRate);
        const double beta = rangeRate / kSpeedOfLightKmPerS;
        QVERIFY(std::fabs(downlinkAtStation(hz, rangeRate) - hz * (1 - beta)) < 0.3);
        QVERIFY(std::fabs(uplinkAtStation(hz, rangeRate) - hz * (1 + beta)) < 0.3);
        QVERIFY(std::fabs(downlinkAtSatellite(downlinkAtStation(hz, rangeRate), rangeRate) - hz) < 1e-6);
    }

    // An FM channel: both sides corrected, the calibration offsets added on top.
    void fmChannel() {
        const std::optional<Transponder> so50 = transponderFor(QStringLiteral("so-50"));
        QVERIFY(so50.has_value());
        QCOMPARE(so50->kind, TransponderKind::fm);
        DopplerInput input{*so50, LinearMode::constantOnSatellite, 0, 150, -80};
        const double rangeRate = -6.2;
        const RadioFrequencies f = radioFrequencies(input, rangeRate);
        // Approaching: heard higher, sent lower, by about 9 kHz and 3 kHz.
        QVERIFY(std::fabs(f.downlinkHz - 150 - 436.795e6 * (1 + 6.2 / kSpeedOfLightKmPerS)) < 0.3);
        QVERIFY(std::fabs(f.uplinkHz + 80 - 145.85e6 * (1 - 6.2 / kSpeedOfLightKmPerS)) < 0.3);
        QVERIFY(std::fabs((f.uplinkHz + 80) * dopplerFactor(rangeRate) - 145.85e6) < 1e-3);
        // A dial on an FM channel moves nothing.
        QCOMPARE(spotFromDial(input, f.downlinkHz + 5000, rangeRate), input.spotHz);
    }

    // Constant on the satellite: whatever the range rate, one's own signal comes out on the spot,
    // and the receiver listens exactly there.
    void constantOnSatellite_data() {
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<double>("spotKhzFromLow");
        QTest::addColumn<double>("rangeRate");
        QTest::newRow("RS-44 inverting, approaching") << "RS-44" << 20.0 << -6.5;
        QTest::newRow("FO-29 inverting, receding") << "FO-29" << 77.0 << 5.9;
        QTest::newRow("AO-7 mode B, at closest") << "AO-7" << 25.0 << 0.0;
        QTest::newRow("QO-100 non-inverting") << "QO-100" << 150.0 << 0.0021;
        QTest::newRow("JO-97 inverting, spot past the edge is clamped") << "JO-97" << 45.0 << 3.0;
    }
    void constantOnSatellite() {
        QFETCH(QString, satellite);
        QFETCH(double, spotKhzFromLow);
        QFETCH(double, rangeRate);
        const Transponder t = linear(satellite.toLatin1().constData());
        QCOMPARE(t.kind, TransponderKind::linear);
        const double spot =
            initialSpot(t, LinearMode::constantOnSatellite, t.downlinkLowHz + spotKhzFromLow * 1e3);
        QVERIFY(spot >= t.downlinkLowHz && spot <= t.downlinkHighHz);
        const DopplerInput input{t, LinearMode::constantOnSatellite, spot, 0, 0};
        const RadioFrequencies f = radioFrequencies(input, rangeRate);
        QVERIFY2(std::fabs(ownSignalHeard(t, f.uplinkHz, rangeRate) - f.downlinkHz) < 1e-3,
                 qPrintable(QString::number(ownSignalHeard(t, f.uplinkHz, rangeRate) - f.downlinkHz)));
        QVERIFY(std::fabs(downlinkAtSatellite(f.downlinkHz, rangeRate) - spot) < 1e-3);
        // The dial read back gives the same spot.
        QVERIFY(std::fabs(spotFromDial(input, f.downlinkHz, rangeRate) - spot) < 1e-3);
    }

    // Downlink fixed: the receiver is told the same frequency all pass long, and the uplink is
    // moved so that one's own signal is heard right there.
    void downlinkFixed() {
        const Transponder t = linear("RS-44");
        const double dial = 435.640e6;
        const DopplerInput input{t, LinearMode::downlinkFixed, dial, 120, 0};
        for (const double rangeRate : {-6.8, -2.0, 0.0, 3.3, 6.8}) {
            const RadioFrequencies f = radioFrequencies(input, rangeRate);
            QCOMPARE(f.downlinkHz, dial + 120);
            QVERIFY(std::fabs(ownSignalHeard(t, f.uplinkHz, rangeRate) - dial) < 1e-3);
        }
        // The uplink moves by about the whole Doppler of both bands over a pass (~13 kHz on RS-44).
        const double spread = radioFrequencies(input, -6.8).uplinkHz - radioFrequencies(input, 6.8).uplinkHz;
        QVERIFY2(std::fabs(spread) > 12e3 && std::fabs(spread) < 14e3, qPrintable(QString::number(spread)));
    }

    // Turning the spot up on an inverting transponder turns the uplink down by as much (on the
    // satellite's side), and the other way round on a non-inverting one.
    void tuningAcrossThePassband_data() {
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<double>("uplinkPerDownlink");
        QTest::newRow("FO-29") << "FO-29" << -1.0;
        QTest::newRow("QO-100") << "QO-100" << 1.0;
    }
    void tuningAcrossThePassband() {
        QFETCH(QString, satellite);
        QFETCH(double, uplinkPerDownlink);
        const Transponder t = linear(satellite.toLatin1().constData());
        DopplerInput input{t, LinearMode::constantOnSatellite, t.downlinkCentreHz(), 0, 0};
        const double rangeRate = 1.5;
        const RadioFrequencies before = radioFrequencies(input, rangeRate);
        input.spotHz += 5000;
        const RadioFrequencies after = radioFrequencies(input, rangeRate);
        const double k = dopplerFactor(rangeRate);
        QVERIFY(std::fabs((after.downlinkHz - before.downlinkHz) - 5000 * k) < 1e-3);
        QVERIFY(std::fabs((after.uplinkHz - before.uplinkHz) - uplinkPerDownlink * 5000 / k) < 1e-3);
    }

    void transponderTable() {
        // The passbands hold the catalogue's own frequencies of the same satellites, and those are
        // a pair that the transponder joins: what is sent on the default uplink comes out on the
        // default downlink (the two tables are kept apart; an edge or a default typed wrong shows
        // here).
        for (const Transponder& t : linearTransponders()) {
            QVERIFY2(t.uplinkLowHz < t.uplinkHighHz && t.downlinkLowHz < t.downlinkHighHz,
                     qPrintable(t.satellite));
            const std::optional<SatelliteDefaults> d = SatelliteDefaultsData::getDefaults(t.satellite);
            QVERIFY2(d.has_value(), qPrintable(t.satellite));
            if (t.satellite == QLatin1String("AO-7") && t.downlinkHighHz < 100e6) {
                continue; // mode A: the catalogue lists mode B
            }
            const double up = d->txFreq.toDouble() * 1e6;
            const double down = d->rxFreq.toDouble() * 1e6;
            QVERIFY2(up >= t.uplinkLowHz && up <= t.uplinkHighHz, qPrintable(t.satellite));
            QVERIFY2(down >= t.downlinkLowHz && down <= t.downlinkHighHz, qPrintable(t.satellite));
            QVERIFY2(std::fabs(t.downlinkFor(up) - down) < 1, qPrintable(t.satellite));
        }
        const Transponder fo29 = linear("FO-29");
        QVERIFY(fo29.inverting);
        QCOMPARE(fo29.downlinkFor(145.900e6), 435.900e6);
        QCOMPARE(fo29.uplinkMode, QStringLiteral("LSB"));
        QVERIFY(!linear("QO-100").inverting);
        const std::optional<Transponder> ho113 = transponderFor(QStringLiteral("HO-113 (XW-3)"));
        QVERIFY(ho113.has_value());
        QCOMPARE(ho113->kind, TransponderKind::linear);
        QCOMPARE(ho113->downlinkFor(145.855e6), 435.195e6);
        // A linear satellite without a tabled passband is not taken for an FM channel with a tone.
        QVERIFY(!transponderFor(QStringLiteral("CAS-4A")).has_value());

        // FM from the catalogue's defaults, with its tone where it has one.
        const std::optional<Transponder> po101 = transponderFor(QStringLiteral("PO-101"));
        QVERIFY(po101.has_value());
        QCOMPARE(po101->downlinkLowHz, 145.9e6);
        QCOMPARE(po101->uplinkLowHz, 437.5e6);
        QCOMPARE(po101->ctcssHz, std::optional<double>(141.3));
        QCOMPARE(transponderFor(QStringLiteral("Tiangong (CSS)"))->ctcssHz, std::nullopt);
        // Weather pictures and unknown names give nothing to tune.
        QVERIFY(!transponderFor(QStringLiteral("NOAA-19")).has_value());
        QVERIFY(!transponderFor(QStringLiteral("NO SUCH SAT")).has_value());
        QCOMPARE(transponderFor(QStringLiteral(" rs-44 "))->satellite, QStringLiteral("RS-44"));
    }

    // The user's corrections: FM channel frequencies replaced; on a linear transponder the uplink
    // heard at a downlink moves the uplink passband, the translation keeping its sense.
    void corrections() {
        SatelliteCorrection c;
        c.downlinkHz = 436.800e6;
        c.uplinkHz = 145.851e6;
        const Transponder so50 = corrected(*transponderFor(QStringLiteral("SO-50")), c);
        QCOMPARE(so50.downlinkLowHz, 436.800e6);
        QCOMPARE(so50.uplinkHighHz, 145.851e6);

        const Transponder fo29 = linear("FO-29");
        c.downlinkHz = 435.850e6;
        c.uplinkHz = 145.953e6; // 3 kHz above the table's 145.950
        const Transponder moved = corrected(fo29, c);
        QCOMPARE(moved.uplinkFor(435.850e6), 145.953e6);
        QCOMPARE(moved.uplinkFor(435.860e6), 145.943e6);
        QCOMPARE(moved.downlinkLowHz, fo29.downlinkLowHz);
        QCOMPARE(corrected(fo29, SatelliteCorrection{}), fo29);
    }
};

std::unique_ptr<QObject> makeDopplerTest() {
    return std::make_unique<TestDoppler>();
}

#include "tst_doppler.moc"
