// Frames and geometry: sidereal time, the ellipsoid, look angles, footprint.

#include "orbit/coordinates.h"
#include "orbit/satellite_model.h"
#include "orbit_test_classes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cmath>

using namespace orbit;

namespace {
constexpr double kEpoch = 1709208000.0; // 2024-02-29T12:00:00Z, epoch of the sample sets

SatelliteModel sample(int noradId) {
    QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_sample.tle"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const ElementSet& set : parseElementText(QString::fromLatin1(file.readAll())).sets) {
            if (set.noradId == noradId) {
                return SatelliteModel(set);
            }
        }
    }
    return SatelliteModel();
}

double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}
} // namespace

class TestCoordinates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Vallado's worked example (1992-08-20 12:14 UT1) and the J2000 epoch.
    void siderealTime_data() {
        QTest::addColumn<double>("jd");
        QTest::addColumn<double>("degrees");
        QTest::newRow("1992-08-20 12:14") << 2448855.009722222 << 152.578787886;
        QTest::newRow("J2000") << 2451545.0 << 280.46061837504;
    }
    void siderealTime() {
        QFETCH(double, jd);
        QFETCH(double, degrees);
        QVERIFY2(std::fabs(gmstIau82(jd) * 180.0 / M_PI - degrees) < 1e-6,
                 qPrintable(QString::number(gmstIau82(jd) * 180.0 / M_PI, 'f', 9)));
    }

    void geodeticRoundTrip_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("alt");
        QTest::addColumn<bool>("wgs72");
        QTest::newRow("equator") << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("60 N, hill") << 60.0 << 25.0 << 0.5 << false;
        QTest::newRow("78 S, station height") << -78.0 << 166.0 << 0.2 << false;
        QTest::newRow("near the pole, ISS height") << 89.9 << -120.0 << 420.0 << false;
        QTest::newRow("geostationary height, WGS-72") << 0.01 << 25.9 << 35786.0 << true;
        QTest::newRow("date line") << -33.0 << 180.0 << 1200.0 << false;
    }
    void geodeticRoundTrip() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, alt);
        QFETCH(bool, wgs72);
        const Ellipsoid e = wgs72 ? Ellipsoid::wgs72 : Ellipsoid::wgs84;
        const Geodetic back = earthFixedToGeodetic(geodeticToEarthFixed({lat, lon, alt}, e), e);
        QVERIFY(std::fabs(back.latitudeDeg - lat) < 1e-9);
        QVERIFY(std::fabs(std::remainder(back.longitudeDeg - lon, 360.0)) < 1e-9);
        QVERIFY(std::fabs(back.altitudeKm - alt) < 1e-6);
    }

    // Longitudes lie in (-180, 180]: a point on the date line reads 180 whichever side of zero its
    // y component lies.
    void dateLineIsPlusOneEighty() {
        for (const double y : {0.0, -0.0}) {
            const Geodetic point = earthFixedToGeodetic(Vec3{-6378.137, y, 0});
            QCOMPARE(point.longitudeDeg, 180.0);
        }
        QVERIFY(earthFixedToGeodetic(Vec3{-6378.137, -1e-9, 0}).longitudeDeg > -180.0);
    }

    // Range rate is the change of range over time; a receding satellite has a positive one.
    void rangeRateIsTheSlopeOfRange() {
        const SatelliteModel iss = sample(25544);
        const ObserverSite site(Geodetic{0.0, 30.0, 0});
        for (double t = kEpoch; t < kEpoch + 6000; t += 500) {
            const auto now = iss.lookFrom(site, t);
            const auto before = iss.lookFrom(site, t - 0.5);
            const auto after = iss.lookFrom(site, t + 0.5);
            QVERIFY(now && before && after);
            QVERIFY2(std::fabs(now->rangeRateKmPerS - (after->rangeKm - before->rangeKm)) < 1e-3,
                     qPrintable(QString::number(now->rangeRateKmPerS)));
        }
    }

    // Against Skyfield, an independent implementation of the same model and frames: the range
    // rate that Doppler correction rests on agrees to 0.02 mm/s (0.03 mHz at 435 MHz) over a day
    // of the ISS and of RS-44, from two stations, at whole and fractional seconds, and most
    // closely sampled during the passes, where the range rate changes fastest.
    void rangeRateAgreesWithSkyfield() {
        const QString python = QStringLiteral(KESTROVA_SYSTEM_PYTHON);
        const QString script = QStringLiteral(KESTROVA_TEST_SOURCES "/orbit/range_rate_skyfield.py");
        double worst = 0;
        for (const int norad : {25544, 44909}) {
            const SatelliteModel sat = sample(norad);
            for (const Geodetic& station : {Geodetic{60.2, 24.9, 0.05}, Geodetic{-33.9, 151.2, 0}}) {
                const ObserverSite site(station);
                QJsonArray times;
                for (double t = kEpoch; t < kEpoch + 86400; t += 997.25) {
                    times.append(t);
                }
                for (double t = kEpoch; t < kEpoch + 86400; t += 7.125) {
                    const auto look = sat.lookFrom(site, t);
                    if (look && look->elevationDeg > 0) {
                        times.append(t);
                    }
                }
                QProcess reference;
                reference.start(python, {script});
                if (!reference.waitForStarted(5000)) {
                    QSKIP("python3 is not available for the Skyfield reference");
                }
                const QJsonObject job{{QStringLiteral("line1"), sat.elements().line1},
                                      {QStringLiteral("line2"), sat.elements().line2},
                                      {QStringLiteral("lat"), station.latitudeDeg},
                                      {QStringLiteral("lon"), station.longitudeDeg},
                                      {QStringLiteral("alt_m"), station.altitudeKm * 1000},
                                      {QStringLiteral("times"), times}};
                reference.write(QJsonDocument(job).toJson());
                reference.closeWriteChannel();
                QVERIFY(reference.waitForFinished(60000));
                if (reference.exitCode() == 77) {
                    QSKIP("Skyfield is not installed (Debian package python3-skyfield)");
                }
                QCOMPARE(reference.exitCode(), 0);
                const QList<QByteArray> lines = reference.readAllStandardOutput().trimmed().split('\n');
                QCOMPARE(lines.size(), times.size());
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    const auto look = sat.lookFrom(site, times[i].toDouble());
                    QVERIFY(look.has_value());
                    worst = std::max(worst, std::fabs(look->rangeRateKmPerS - lines[i].toDouble()) * 1000);
                }
            }
        }
        qInfo("largest range-rate difference from Skyfield: %.3g m/s", worst);
        QVERIFY2(worst < 2e-5, qPrintable(QString::number(worst) + QStringLiteral(" m/s")));
    }

    // From the edge of the footprint the satellite stands on the horizon (within the spherical
    // Earth the footprint is measured on).
    void footprintEdgeSeesTheSatelliteOnTheHorizon() {
        const SatelliteModel iss = sample(25544);
        const SatellitePosition where = iss.positionAt(kEpoch + 1234);
        QCOMPARE(where.error, Sgp4Error::none);
        QVERIFY(where.subPoint.altitudeKm > 380 && where.subPoint.altitudeKm < 440);
        const double arc = where.footprintKm / 6371.0 * 180.0 / M_PI;
        const double lat = where.subPoint.latitudeDeg + arc;
        const ObserverSite edge(Geodetic{lat > 90 ? 180 - lat : lat, where.subPoint.longitudeDeg, 0});
        const auto look = iss.lookFrom(edge, kEpoch + 1234);
        QVERIFY(look.has_value());
        QVERIFY2(std::fabs(look->elevationDeg) < 0.5, qPrintable(QString::number(look->elevationDeg)));
        // ... and the sub-satellite point sees it overhead, at its altitude.
        const ObserverSite below(Geodetic{where.subPoint.latitudeDeg, where.subPoint.longitudeDeg, 0});
        const auto up = iss.lookFrom(below, kEpoch + 1234);
        QVERIFY(up->elevationDeg > 89.99);
        QVERIFY(std::fabs(up->rangeKm - where.subPoint.altitudeKm) < 1e-3);
        QVERIFY(distance(where.earthFixed.position, geodeticToEarthFixed(where.subPoint)) < 1e-6);
    }

    // QO-100's set puts it over 25.95° E at geostationary height.
    void geostationarySubPoint() {
        const SatellitePosition qo100 = sample(43700).positionAt(kEpoch + 86400);
        QCOMPARE(qo100.error, Sgp4Error::none);
        QVERIFY(std::fabs(qo100.subPoint.latitudeDeg) < 0.1);
        QVERIFY2(std::fabs(qo100.subPoint.longitudeDeg - 25.95) < 0.3,
                 qPrintable(QString::number(qo100.subPoint.longitudeDeg)));
        QVERIFY(std::fabs(qo100.subPoint.altitudeKm - 35786) < 30);
        QVERIFY(qo100.footprintKm > 8000 && qo100.footprintKm < 9100);
    }
};

std::unique_ptr<QObject> makeCoordinatesTest() {
    return std::make_unique<TestCoordinates>();
}

#include "tst_coordinates.moc"
