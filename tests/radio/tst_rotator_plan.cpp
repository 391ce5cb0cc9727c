// The rotator plan: pre-position, follow, park, and passes that cross north in each azimuth range.

#include "orbit/element_set.h"
#include "orbit/pass_finder.h"
#include "radio/rotator_plan.h"
#include "radio_samples.h"
#include "radio_test_classes.h"

#include <QTest>

#include <cmath>

using namespace radio;

Q_DECLARE_METATYPE(radio::AzimuthRange)
Q_DECLARE_METATYPE(radio::AntennaPosition)
Q_DECLARE_METATYPE(QList<radio::TrackPoint>)

namespace {

QList<TrackPoint> track(std::initializer_list<double> azimuths) {
    QList<TrackPoint> out;
    const int n = static_cast<int>(azimuths.size());
    int i = 0;
    for (const double az : azimuths) {
        // Up and down again, peaking in the middle.
        out.append(TrackPoint{az, 60.0 * std::sin(M_PI * i / (n - 1))});
        ++i;
    }
    return out;
}

} // namespace

class TestRotatorPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: a pass, the range, then what is told for an azimuth seen during it.
    void follow_data() {
        QTest::addColumn<QList<TrackPoint>>("pass");
        QTest::addColumn<AzimuthRange>("range");
        QTest::addColumn<double>("seenAz");
        QTest::addColumn<double>("seenEl");
        QTest::addColumn<AntennaPosition>("told");
        QTest::addColumn<AntennaPosition>("preposition");
        QTest::addColumn<bool>("crossesNorth");

        const QList<TrackPoint> south = track({120, 150, 180, 210, 240});
        const QList<TrackPoint> eastward = track({300, 330, 0, 30, 60});
        const QList<TrackPoint> westward = track({50, 20, 350, 320, 290});
        QTest::newRow("south, 360") << south << AzimuthRange::range360 << 200.0 << 40.0
                                    << AntennaPosition{200, 40} << AntennaPosition{120, 0} << false;
        QTest::newRow("south, 450: no change")
            << south << AzimuthRange::range450 << 200.0 << 40.0 << AntennaPosition{200, 40}
            << AntennaPosition{120, 0} << false;
        QTest::newRow("south, flip: not flipped")
            << south << AzimuthRange::flip << 200.0 << 40.0 << AntennaPosition{200, 40}
            << AntennaPosition{120, 0} << false;
        QTest::newRow("north eastward, 360 swings round")
            << eastward << AzimuthRange::range360 << 20.0 << 50.0 << AntennaPosition{20, 50}
            << AntennaPosition{300, 0} << true;
        QTest::newRow("north eastward, 450 runs on")
            << eastward << AzimuthRange::range450 << 20.0 << 50.0 << AntennaPosition{380, 50}
            << AntennaPosition{300, 0} << true;
        QTest::newRow("north eastward, 450 before north")
            << eastward << AzimuthRange::range450 << 310.0 << 30.0 << AntennaPosition{310, 30}
            << AntennaPosition{300, 0} << true;
        QTest::newRow("north westward, 450 starts past 360")
            << westward << AzimuthRange::range450 << 20.0 << 50.0 << AntennaPosition{380, 50}
            << AntennaPosition{410, 0} << true;
        QTest::newRow("north westward, 450 after north")
            << westward << AzimuthRange::range450 << 300.0 << 20.0 << AntennaPosition{300, 20}
            << AntennaPosition{410, 0} << true;
        QTest::newRow("north eastward, flip")
            << eastward << AzimuthRange::flip << 20.0 << 50.0 << AntennaPosition{200, 130}
            << AntennaPosition{120, 180} << true;
        // 337 -> 121 through north fits 0-450 nowhere: the antenna waits at 0 while the satellite
        // rises west of north (23° cut off) rather than at 450 when it sets (31°).
        const QList<TrackPoint> tooLong = track({337, 20, 60, 100, 121});
        QTest::newRow("north, too long for 450, rising")
            << tooLong << AzimuthRange::range450 << 340.0 << 2.0 << AntennaPosition{0, 2}
            << AntennaPosition{0, 0} << true;
        QTest::newRow("north, too long for 450, setting")
            << tooLong << AzimuthRange::range450 << 121.0 << 1.0 << AntennaPosition{121, 1}
            << AntennaPosition{0, 0} << true;
        QTest::newRow("below the horizon reads 0")
            << south << AzimuthRange::range360 << 118.0 << -0.4 << AntennaPosition{118, 0}
            << AntennaPosition{120, 0} << false;
    }
    void follow() {
        QFETCH(QList<TrackPoint>, pass);
        QFETCH(AzimuthRange, range);
        QFETCH(double, seenAz);
        QFETCH(double, seenEl);
        QFETCH(AntennaPosition, told);
        QFETCH(AntennaPosition, preposition);
        QFETCH(bool, crossesNorth);
        const RotatorPlan plan(pass, range, AntennaPosition{180, 10});
        QCOMPARE(plan.crossesNorth(), crossesNorth);
        const AntennaPosition got = plan.follow(seenAz, seenEl);
        QVERIFY2(std::fabs(got.azimuthDeg - told.azimuthDeg) < 1e-9 &&
                     std::fabs(got.elevationDeg - told.elevationDeg) < 1e-9,
                 qPrintable(QStringLiteral("%1 %2").arg(got.azimuthDeg).arg(got.elevationDeg)));
        QCOMPARE(plan.preposition(), preposition);
        QCOMPARE(plan.park(), (AntennaPosition{180, 10}));
    }

    // Every pass of two polar satellites over two days from 60° N: with 0-450 or flip the antenna
    // never travels more than the satellite moved in one track step (no swing round through south)
    // and stays inside the rotator's travel; with 0-360 a pass crossing north does swing.
    void realPassesNeverSwing() {
        QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_sample.tle"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<orbit::ElementSet> sets =
            orbit::parseElementText(QString::fromLatin1(file.readAll())).sets;
        const orbit::ObserverSite site(orbit::Geodetic{60.2, 24.9, 0});
        int northern = 0;
        for (const orbit::ElementSet& set : sets) {
            if (set.noradId != 44909 && set.noradId != 7530) {
                continue; // RS-44, AO-7
            }
            const orbit::SatelliteModel model(set);
            const double start = radio_samples::kEpoch;
            const orbit::PassSearch search =
                orbit::findPasses(model, site, start, start + 2 * 86400, {0, 10});
            for (const orbit::SatellitePass& pass : search.passes) {
                QList<TrackPoint> points;
                for (const orbit::PassPoint& p : pass.track) {
                    points.append(TrackPoint{p.azimuthDeg, p.elevationDeg});
                }
                for (const AzimuthRange range :
                     {AzimuthRange::range360, AzimuthRange::range450, AzimuthRange::flip}) {
                    const RotatorPlan plan(points, range, AntennaPosition{});
                    // The largest excess of the antenna's travel over the satellite's own move
                    // between two track points.
                    double worstExcess = 0;
                    AntennaPosition last = plan.preposition();
                    TrackPoint previous = points.first();
                    for (const TrackPoint& p : points) {
                        const AntennaPosition told = plan.follow(p.azimuthDeg, p.elevationDeg);
                        QVERIFY(told.azimuthDeg >= 0 &&
                                told.azimuthDeg <= (range == AzimuthRange::range450 ? 450 : 360));
                        QVERIFY(told.elevationDeg >= 0 &&
                                told.elevationDeg <= (range == AzimuthRange::flip ? 180 : 90));
                        const double own =
                            std::max(std::fabs(std::remainder(p.azimuthDeg - previous.azimuthDeg, 360.0)),
                                     std::fabs(p.elevationDeg - previous.elevationDeg));
                        worstExcess = std::max(worstExcess, travelDeg(last, told) - own);
                        last = told;
                        previous = p;
                    }
                    if (range == AzimuthRange::range360) {
                        QCOMPARE(worstExcess > 180, plan.crossesNorth());
                    } else {
                        QVERIFY2(worstExcess < 1e-3, qPrintable(QString::number(worstExcess)));
                    }
                }
                northern += RotatorPlan(points, AzimuthRange::range450, {}).crossesNorth() ? 1 : 0;
            }
        }
        QVERIFY2(northern >= 2, "the sample should hold passes crossing north");
    }
};

std::unique_ptr<QObject> makeRotatorPlanTest() {
    return std::make_unique<TestRotatorPlan>();
}

#include "tst_rotator_plan.moc"
