// The live map's satellite arithmetic: usable altitudes and footprints, labels and colours, the
// initial zoom, ground-track thinning and splitting, the circular-orbit extrapolation, look angles,
// the elevation smoothing, the direction arrow and the footprint-pass warning.

#include "geo/coordinate_utils.h"
#include "grid_locator/iss_trajectory_predictor.h"
#include "grid_locator/satellite_tracking.h"
#include "orbit/sun.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

Q_DECLARE_METATYPE(GeoPoint)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;
const QDateTime kEpoch = QDateTime::fromSecsSinceEpoch(1521354418, Qt::UTC);

const QList<quint32> kPalette{0xFFF44336, 0xFF2196F3, 0xFF4CAF50, 0xFF9C27B0, 0xFFFF9800,
                              0xFF009688, 0xFFE91E63, 0xFF3F51B5, 0xFFFFC107, 0xFF00BCD4,
                              0xFFCDDC39, 0xFFFF5722, 0xFF03A9F4, 0xFF795548, 0xFF9E9E9E};

TrackedPosition sample(const QString& name, double lat, double lon, qint64 msAfterEpoch = 0,
                       double velocityKmS = 7.66) {
    TrackedPosition p;
    p.name = name;
    p.position = {lat, lon};
    p.altitudeKm = 417.84;
    p.footprintRadiusDeg = tracking::footprintRadiusDeg(p.altitudeKm);
    p.timestamp = kEpoch.addMSecs(msAfterEpoch);
    p.velocityKmS = velocityKmS;
    return p;
}

// The predictor fed with fixes taken `msOffsets` after the epoch, the i-th with speed 7 + i/10.
void feed(ISSTrajectoryPredictor& predictor, const QList<GeoPoint>& points, const QList<qint64>& msOffsets) {
    for (qsizetype i = 0; i < points.size(); ++i) {
        predictor.addPosition(sample(QStringLiteral("ISS"), points.at(i).latitude, points.at(i).longitude,
                                     msOffsets.at(i), 7.0 + 0.1 * i));
    }
}

// Three ISS fixes one second apart, climbing north-east over the Tasman Sea.
const QList<GeoPoint> kIssClimbing{
    {-39.90318514, 158.28897924}, {-39.86493451, 158.35261287}, {-39.82668388, 158.41624650}};

double eastOf(double from, double to) {
    return CoordinateUtils::calculateShortestLongitudeDifference(from, to);
}

} // namespace

class TestSatelliteCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void altitude_data() {
        QTest::addColumn<double>("reported");
        QTest::addColumn<double>("usable");
        QTest::addColumn<double>("footprintDeg");
        QTest::addColumn<double>("speedKmS");
        QTest::newRow("ISS") << 408.0 << 408.0 << 20.830898 << 7.668070;
        QTest::newRow("500 km") << 500.0 << 500.0 << 23.140718 << 7.616561;
        QTest::newRow("2000 km is the last kept") << 2000.0 << 2000.0 << 48.832418 << 6.900495;
        // N2YO's figure past 2000 km is not used, but the orbit engine's is, with the horizon angle.
        QTest::newRow("2500 km") << 2500.0 << 408.0 << 44.095344 << 6.703206;
        QTest::newRow("geostationary") << 35786.0 << 408.0 << 81.307840 << 3.074922;
        QTest::newRow("zero") << 0.0 << 408.0 << 20.830898 << 7.668070;
        QTest::newRow("negative") << -12.0 << 408.0 << 20.830898 << 7.668070;
        QTest::newRow("not a number") << kNaN << 408.0 << 20.830898 << 7.668070;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 408.0 << 20.830898
                                  << 7.668070;
    }
    void altitude() {
        QFETCH(double, reported);
        QFETCH(double, usable);
        QFETCH(double, footprintDeg);
        QFETCH(double, speedKmS);
        QCOMPARE(tracking::usableAltitudeKm(reported), usable);
        QVERIFY(std::abs(tracking::footprintRadiusDeg(reported) - footprintDeg) < 1e-5);
        QVERIFY(std::abs(tracking::circularSpeedKmS(reported) - speedKmS) < 1e-5);
    }

    void shortName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("designator in parentheses") << "LILACSAT-2 (CAS-3H)"
                                                   << "CAS-3H";
        QTest::newRow("plain") << "ISS"
                               << "ISS";
        QTest::newRow("first of two") << "XW-2A (CAS-3A) (HO-113)"
                                      << "CAS-3A";
        QTest::newRow("empty parentheses") << "FOO ()"
                                           << "FOO ()";
        QTest::newRow("unclosed") << "FOO (BAR"
                                  << "FOO (BAR";
    }
    void shortName() {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(tracking::shortName(name), label);
    }

    void colourIsStableAndFromThePalette() {
        const QStringList names{"ISS",    "AO-7",    "AO-27",    "FO-29",          "RS-44",
                                "SO-50",  "AO-73",   "IO-86",    "AO-91",          "PO-101",
                                "AO-123", "GRBBeta", "TEVEL2-1", "Tiangong (CSS)", "LILACSAT-2 (CAS-3H)"};
        QSet<quint32> used;
        for (const QString& name : names) {
            const quint32 colour = tracking::satelliteColour(name);
            QVERIFY2(kPalette.contains(colour), qPrintable(name));
            QCOMPARE(tracking::satelliteColour(QString(name)), colour);
            used.insert(colour);
        }
        QVERIFY(used.size() > 5);
        // FNV-1a of "ISS" is 0xCBE3D4B2, 10 mod 15: lime, in this run and the next.
        QCOMPARE(tracking::satelliteColour(QStringLiteral("ISS")), 0xFFCDDC39u);
    }

    // A satellite's shadow from its map sample: over the point opposite the Sun it is in the
    // Earth's shadow, under the Sun and high over the terminator it is not; a sample without its
    // instant is taken as lit.
    void shadowOfASample_data() {
        QTest::addColumn<double>("fromSubSolarDeg"); // longitude east of the sub-solar point
        QTest::addColumn<double>("altitudeKm");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<bool>("shadowed");
        QTest::newRow("under the Sun") << 0.0 << 420.0 << true << false;
        QTest::newRow("opposite the Sun") << 180.0 << 420.0 << true << true;
        QTest::newRow("opposite, geostationary") << 180.0 << 35786.0 << true << true;
        QTest::newRow("over the terminator, high enough to see the Sun") << 92.0 << 1500.0 << true << false;
        QTest::newRow("no instant") << 180.0 << 420.0 << false << false;
    }
    void shadowOfASample() {
        QFETCH(double, fromSubSolarDeg);
        QFETCH(double, altitudeKm);
        QFETCH(bool, timed);
        QFETCH(bool, shadowed);
        // Near an equinox the sub-solar point is close to the equator.
        const QDateTime at(QDate(2025, 3, 20), QTime(9, 0), Qt::UTC);
        const orbit::Geodetic sun = orbit::subSolarPoint(static_cast<double>(at.toSecsSinceEpoch()));
        TrackedPosition sample;
        sample.position = {-sun.latitudeDeg * (fromSubSolarDeg > 90 ? 1 : -1),
                           std::remainder(sun.longitudeDeg + fromSubSolarDeg, 360.0)};
        sample.altitudeKm = altitudeKm;
        if (timed) {
            sample.timestamp = at;
        }
        QCOMPARE(tracking::inEarthShadow(sample), shadowed);
        // Its colour in the shadow keeps the hue and is darker.
        const QColor own = QColor::fromRgba(tracking::satelliteColour(QStringLiteral("ISS")));
        const QColor dark = QColor::fromRgba(tracking::shadowedColour(own.rgba()));
        QVERIFY(std::abs(dark.hsvHue() - own.hsvHue()) <= 2);
        QVERIFY(dark.value() < own.value());
    }

    void initialZoom_data() {
        QTest::addColumn<double>("spanKm");
        QTest::addColumn<double>("zoom");
        QTest::newRow("half the world") << 20000.0 << 1.5;
        QTest::newRow("just over 15000") << 15000.5 << 1.5;
        QTest::newRow("15000") << 15000.0 << 2.0;
        QTest::newRow("12000") << 12000.0 << 2.5;
        QTest::newRow("6000.1") << 6000.1 << 3.0;
        QTest::newRow("1000") << 1000.0 << 6.0;
        QTest::newRow("just over 200") << 200.1 << 7.5;
        QTest::newRow("200") << 200.0 << 8.0;
        QTest::newRow("overhead") << 0.0 << 8.0;
    }
    void initialZoom() {
        QFETCH(double, spanKm);
        QFETCH(double, zoom);
        QCOMPARE(tracking::initialTrackingZoom(spanKm), zoom);
    }

    void longGroundTrack() {
        // 90 minutes of ISS fixes a second apart: about 343 degrees of longitude, over the date line once.
        QList<GeoPoint> track;
        for (int s = 0; s < 5400; ++s) {
            const double lon = std::remainder(-100.0 + 0.0636 * s, 360.0);
            track.append({51.6 * std::sin(2 * kPi * s / 5560.8), lon});
        }
        const QList<GeoPoint> thinned = tracking::thinGroundTrack(track);
        QCOMPARE(thinned.size(), 540);
        QCOMPARE(thinned.at(0), track.at(0));
        QCOMPARE(thinned.at(1), track.at(10));
        QCOMPARE(thinned.last(), track.at(5390));

        const QList<QList<GeoPoint>> pieces = tracking::splitGroundTrack(thinned);
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(pieces.at(0).size() + pieces.at(1).size(), 540);
        QVERIFY(pieces.at(0).last().longitude > 179.0);
        QVERIFY(pieces.at(1).first().longitude < -179.0);
    }

    void thinning_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("kept");
        QTest::newRow("100 kept whole") << 100 << 100;
        QTest::newRow("101 thinned") << 101 << 11;
        QTest::newRow("empty") << 0 << 0;
    }
    void thinning() {
        QFETCH(int, points);
        QFETCH(int, kept);
        QList<GeoPoint> track;
        for (int i = 0; i < points; ++i) {
            track.append({0.0, i * 0.1});
        }
        QCOMPARE(tracking::thinGroundTrack(track).size(), kept);
    }

    void splitting_data() {
        QTest::addColumn<QList<double>>("longitudes");
        QTest::addColumn<QList<int>>("pieceSizes");
        QTest::newRow("no crossing") << QList<double>{0, 10, 20} << QList<int>{3};
        QTest::newRow("crossing eastwards") << QList<double>{170, 179, -179, -170} << QList<int>{2, 2};
        QTest::newRow("crossing westwards") << QList<double>{-170, -179, 179} << QList<int>{2};
        QTest::newRow("180 apart is not a crossing") << QList<double>{-90, 90} << QList<int>{2};
        QTest::newRow("lone point between crossings")
            << QList<double>{178, 179, -179, 179, 178} << QList<int>{2, 2};
        QTest::newRow("single point") << QList<double>{5} << QList<int>{};
    }
    void splitting() {
        QFETCH(QList<double>, longitudes);
        QFETCH(QList<int>, pieceSizes);
        QList<GeoPoint> track;
        for (const double lon : longitudes) {
            track.append({10.0, lon});
        }
        QList<int> sizes;
        for (const auto& piece : tracking::splitGroundTrack(track)) {
            sizes.append(static_cast<int>(piece.size()));
        }
        QCOMPARE(sizes, pieceSizes);
    }

    void velocityVector_data() {
        QTest::addColumn<QList<GeoPoint>>("points");
        QTest::addColumn<QList<qint64>>("msOffsets");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("latChange");
        QTest::addColumn<double>("lngChange");
        QTest::newRow("one fix") << QList<GeoPoint>{{10, 20}} << QList<qint64>{0} << 7.67 << 0.0 << 0.1;
        QTest::newRow("two fixes") << QList<GeoPoint>{{10, 20}, {10.05, 20.04}} << QList<qint64>{0, 1000}
                                   << 7.67 << 0.0 << 0.1;
        QTest::newRow("same fix handed in twice") << QList<GeoPoint>{{10, 20}, {10.05, 20.04}, {10.05, 20.04}}
                                                  << QList<qint64>{0, 1000, 1000} << 7.67 << 0.0 << 0.1;
        QTest::newRow("under a second apart") << QList<GeoPoint>{{10, 20}, {10.05, 20.04}, {10.1, 20.08}}
                                              << QList<qint64>{0, 900, 1900} << 7.67 << 0.0 << 0.1;
        QTest::newRow("one second apart") << QList<GeoPoint>{{10, 20}, {10.05, 20.04}, {10.11, 20.10}}
                                          << QList<qint64>{0, 1000, 2000} << 7.2 << 0.055 << 0.05;
        QTest::newRow("fractions of a second dropped") << QList<GeoPoint>{{0, 0}, {0.1, 0.1}, {0.2, 0.2}}
                                                       << QList<qint64>{0, 1500, 3000} << 7.2 << 0.1 << 0.1;
        QTest::newRow("uneven gaps") << QList<GeoPoint>{{0, 0}, {0.2, 0.1}, {0.3, 0.2}}
                                     << QList<qint64>{0, 2000, 3000} << 7.2 << 0.1 << 0.075;
        QTest::newRow("across the antimeridian")
            << QList<GeoPoint>{{0, 179.95}, {-0.05, -179.99}, {-0.1, -179.93}} << QList<qint64>{0, 1000, 2000}
            << 7.2 << -0.05 << 0.06;
        QTest::newRow("only the last three count")
            << QList<GeoPoint>{{50, 50}, {10, 20}, {10.05, 20.04}, {10.11, 20.10}}
            << QList<qint64>{-60000, 0, 1000, 2000} << 7.3 << 0.055 << 0.05;
    }
    void velocityVector() {
        QFETCH(QList<GeoPoint>, points);
        QFETCH(QList<qint64>, msOffsets);
        QFETCH(double, speed);
        QFETCH(double, latChange);
        QFETCH(double, lngChange);
        ISSTrajectoryPredictor predictor;
        feed(predictor, points, msOffsets);
        const VelocityVector v = predictor.calculateVelocityVector();
        QVERIFY2(std::abs(v.speedKmS - speed) < 1e-9, qPrintable(QString::number(v.speedKmS)));
        QVERIFY2(std::abs(v.latChange - latChange) < 1e-9, qPrintable(QString::number(v.latChange)));
        QVERIFY2(std::abs(v.lngChange - lngChange) < 1e-9, qPrintable(QString::number(v.lngChange)));
    }

    void predictionWithoutHistory_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("peakLatitude");
        QTest::addColumn<double>("periodMinutes");
        QTest::newRow("ISS") << "ISS" << 51.6 << 92.68;
        QTest::newRow("IO-86, near-equatorial") << "IO-86" << 6.0 << 101.7;
        QTest::newRow("name in other case") << " so-50 " << 64.6 << 100.4;
        QTest::newRow("not in the table") << "NO-SUCH-SAT" << 51.6 << 92.68;
        // Retrograde: an inclination of 101.7 degrees reaches 78.3 degrees of latitude.
        QTest::newRow("AO-7, retrograde") << "AO-7" << 78.3 << 115.0;
    }
    void predictionWithoutHistory() {
        QFETCH(QString, name);
        QFETCH(double, peakLatitude);
        QFETCH(double, periodMinutes);
        const ISSTrajectoryPredictor predictor;
        const TrackedPosition start = sample(name, 0.0, 170.0);
        const double periodS = periodMinutes * 60.0;

        for (const double t : {15.0, 60.0, 300.0, periodS / 4, periodS / 2, periodS * 0.75}) {
            const GeoPoint p = predictor.predictPosition(start, t);
            const QByteArray where = QByteArray::number(t) + " s";
            QVERIFY2(std::abs(p.latitude - peakLatitude * std::sin(2 * kPi * t / periodS)) < 1e-9,
                     where.constData());
            QVERIFY2(std::abs(std::remainder(eastOf(170.0, p.longitude) - 360.0 * t / periodS, 360.0)) < 1e-9,
                     where.constData());
            QVERIFY2(p.longitude >= -180.0 && p.longitude <= 180.0, where.constData());
        }
        QVERIFY(predictor.predictPosition(start, 15.0).latitude > 0.0);
    }

    void predictionFollowsTheDirectionOfTravel_data() {
        QTest::addColumn<double>("latStep");
        QTest::addColumn<double>("fiveMinutesLater");
        // Five minutes are 300 / 5560.8 of an ISS orbit; 30 degrees sits asin(30 / 51.6) round it
        // from the ascending node, or that much short of the descending one.
        const double phase = std::asin(30 / 51.6);
        const double step = 2 * kPi * 300 / (92.68 * 60);
        QTest::newRow("climbing") << 0.05 << 51.6 * std::sin(phase + step);
        QTest::newRow("descending") << -0.05 << 51.6 * std::sin(kPi - phase + step);
    }
    void predictionFollowsTheDirectionOfTravel() {
        QFETCH(double, latStep);
        QFETCH(double, fiveMinutesLater);
        ISSTrajectoryPredictor predictor;
        feed(predictor, {{30 - 2 * latStep, 10}, {30 - latStep, 10.05}, {30, 10.1}}, {0, 1000, 2000});
        const GeoPoint p = predictor.predictPosition(predictor.recentPositions().last(), 300.0);
        QVERIFY2(std::abs(p.latitude - fiveMinutesLater) < 1e-9, qPrintable(QString::number(p.latitude)));
    }

    void predictorKeepsTheLastTen() {
        ISSTrajectoryPredictor predictor;
        for (int i = 0; i < 13; ++i) {
            predictor.addPosition(sample(QStringLiteral("ISS"), i, 0.0, i * 1000));
        }
        QCOMPARE(predictor.recentPositions().size(), ISSTrajectoryPredictor::kMaxSamples);
        QCOMPARE(predictor.recentPositions().first().position.latitude, 3.0);
        QCOMPARE(predictor.recentPositions().last().position.latitude, 12.0);
        predictor.clear();
        QVERIFY(predictor.recentPositions().isEmpty());
    }

    void lookAngles_data() {
        QTest::addColumn<GeoPoint>("observer");
        QTest::addColumn<double>("observerAltitudeM");
        QTest::addColumn<GeoPoint>("satellite");
        QTest::addColumn<double>("altitudeKm");
        QTest::addColumn<double>("rangeKm");
        QTest::addColumn<double>("elevation");

        const double r = 6371.0;
        const double orbit = r + 408.0;
        const double horizonDeg = std::acos(r / orbit) * 180.0 / kPi;
        const double oneDegreeChord =
            std::sqrt(orbit * orbit + r * r - 2 * orbit * r * std::cos(kPi / 180.0));

        QTest::newRow("overhead") << GeoPoint{40, -105} << 0.0 << GeoPoint{40, -105} << 408.0 << 408.0
                                  << 90.0;
        QTest::newRow("observer on a hill")
            << GeoPoint{0, 0} << 500.0 << GeoPoint{0, 0} << 408.0 << 407.5 << 90.0;
        QTest::newRow("implausible observer altitude")
            << GeoPoint{0, 0} << 20000.0 << GeoPoint{0, 0} << 408.0 << 408.0 << 90.0;
        // The orbit engine's altitudes are real at any height.
        QTest::newRow("2500 km as it is")
            << GeoPoint{0, 0} << 0.0 << GeoPoint{0, 0} << 2500.0 << 2500.0 << 90.0;
        QTest::newRow("50 m apart") << GeoPoint{51.5, -0.1} << 0.0 << GeoPoint{51.5, -0.1} << 0.05 << 0.05
                                    << 89.0;
        QTest::newRow("on the horizon") << GeoPoint{0, 0} << 0.0 << GeoPoint{horizonDeg, 0} << 408.0
                                        << std::sqrt(orbit * orbit - r * r) << 0.0;
        QTest::newRow("across the antimeridian")
            << GeoPoint{0, 179.5} << 0.0 << GeoPoint{0, -179.5} << 408.0 << oneDegreeChord
            << std::asin((orbit * std::cos(kPi / 180.0) - r) / oneDegreeChord) * 180.0 / kPi;
        QTest::newRow("far side of the Earth")
            << GeoPoint{0, 0} << 0.0 << GeoPoint{0, 180} << 408.0 << 2 * r + 408.0 << -90.0;
    }
    void lookAngles() {
        QFETCH(GeoPoint, observer);
        QFETCH(double, observerAltitudeM);
        QFETCH(GeoPoint, satellite);
        QFETCH(double, altitudeKm);
        QFETCH(double, rangeKm);
        QFETCH(double, elevation);
        const double range = lookangles::slantRangeKm(observer, observerAltitudeM, satellite, altitudeKm);
        const double el = lookangles::elevationDeg(observer, observerAltitudeM, satellite, altitudeKm, -1.0);
        QVERIFY2(std::abs(range - rangeKm) < 1e-6, qPrintable(QString::number(range, 'f', 9)));
        QVERIFY2(std::abs(el - elevation) < 1e-6, qPrintable(QString::number(el, 'f', 9)));
    }

    void lookAnglesWithoutAPosition() {
        const GeoPoint lost{kNaN, 10};
        QCOMPARE(lookangles::slantRangeKm({0, 0}, 0, lost, 408), 0.0);
        QCOMPARE(lookangles::elevationDeg({0, 0}, 0, lost, 408, 12.5), 12.5);
    }

    void elevationFilter_data() {
        QTest::addColumn<QList<double>>("elevations");
        QTest::addColumn<double>("shown");
        QTest::newRow("first value as it is") << QList<double>{37} << 37.0;
        QTest::newRow("small change, two values") << QList<double>{10, 20} << 20.0;
        QTest::newRow("jump of 70 counts for a fifth") << QList<double>{10, 80} << 24.0;
        QTest::newRow("jump then blended")
            << QList<double>{10, 10, 80} << 0.9 * 24 + 0.1 * (10 + 10 + 24) / 3;
        QTest::newRow("smooth climb blended") << QList<double>{10, 20, 30} << 0.9 * 30 + 0.1 * 20;
        QTest::newRow("jump downwards") << QList<double>{70, 70, 5} << 0.9 * 57 + 0.1 * (70 + 70 + 57) / 3;
        QTest::newRow("mean of the last five only")
            << QList<double>{0, 10, 10, 10, 10, 40} << 0.9 * 40 + 0.1 * (10 + 10 + 10 + 10 + 40) / 5;
        QTest::newRow("not a number keeps the last")
            << QList<double>{10, 20, 30, kNaN} << 0.9 * 30 + 0.1 * 20;
        QTest::newRow("nothing yet") << QList<double>{kNaN} << 0.0;
    }
    void elevationFilter() {
        QFETCH(QList<double>, elevations);
        QFETCH(double, shown);
        ElevationFilter filter;
        double result = kNaN;
        for (const double e : elevations) {
            result = filter.apply(e);
        }
        QVERIFY2(std::abs(result - shown) < 1e-9, qPrintable(QString::number(result, 'f', 9)));
        QCOMPARE(filter.last(), result);
    }

    void elevationFilterReset() {
        ElevationFilter filter;
        filter.apply(10);
        filter.apply(12);
        filter.reset();
        QCOMPARE(filter.last(), 0.0);
        QCOMPARE(filter.apply(80), 80.0);
    }

    void arrow_data() {
        QTest::addColumn<GeoPoint>("observer");
        QTest::addColumn<GeoPoint>("satellite");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<GeoPoint>("tip");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("1 degree east across the antimeridian")
            << GeoPoint{10, 179.9} << GeoPoint{10, -179.1} << 30.0 << GeoPoint{10, -179.85} << 0xFF43A047u;
        QTest::newRow("north, low") << GeoPoint{0, 0} << GeoPoint{4, 0} << 5.0 << GeoPoint{1, 0}
                                    << 0xFFFB8C00u;
        QTest::newRow("10 degrees is not above 10")
            << GeoPoint{0, 0} << GeoPoint{-4, -8} << 10.0 << GeoPoint{-1, -2} << 0xFFFB8C00u;
        QTest::newRow("on the horizon")
            << GeoPoint{0, 0} << GeoPoint{0, 40} << 0.0 << GeoPoint{0, 10} << 0xFFE53935u;
        QTest::newRow("below") << GeoPoint{-30, 150} << GeoPoint{-50, -150} << -20.0 << GeoPoint{-35, 165}
                               << 0xFFE53935u;
    }
    void arrow() {
        QFETCH(GeoPoint, observer);
        QFETCH(GeoPoint, satellite);
        QFETCH(double, elevation);
        QFETCH(GeoPoint, tip);
        QFETCH(quint32, colour);
        const DirectionArrow arrow = buildDirectionalArrow(observer, satellite, elevation);
        QCOMPARE(arrow.colour, colour);
        QCOMPARE(arrow.lines.size(), 3);
        for (const auto& line : arrow.lines) {
            QCOMPARE(line.size(), 2);
        }
        QCOMPARE(arrow.lines.at(0).at(0), observer);
        const GeoPoint drawnTip = arrow.lines.at(0).at(1);
        QVERIFY(std::abs(drawnTip.latitude - tip.latitude) < 1e-9);
        QVERIFY(std::abs(eastOf(tip.longitude, drawnTip.longitude)) < 1e-9);
        QVERIFY(drawnTip.longitude >= -180.0 && drawnTip.longitude <= 180.0);

        // The head: two strokes from the tip, each 15 % of the shaft back along it and a further
        // 7.5 % out to either side.
        const double dLat = drawnTip.latitude - observer.latitude;
        const double dLon = eastOf(observer.longitude, drawnTip.longitude);
        const double shaft = std::hypot(dLat, dLon);
        QVERIFY(std::abs(shaft - std::hypot(satellite.latitude - observer.latitude,
                                            eastOf(observer.longitude, satellite.longitude)) /
                                     4) < 1e-9);
        double side = 0.0;
        for (int stroke = 1; stroke <= 2; ++stroke) {
            QCOMPARE(arrow.lines.at(stroke).at(0), drawnTip);
            const GeoPoint end = arrow.lines.at(stroke).at(1);
            const double backLat = drawnTip.latitude - end.latitude;
            const double backLon = eastOf(end.longitude, drawnTip.longitude);
            const double along = (backLat * dLat + backLon * dLon) / shaft;
            const double across = (backLat * dLon - backLon * dLat) / shaft;
            QVERIFY(std::abs(along - 0.15 * shaft) < 1e-9);
            QVERIFY(std::abs(std::abs(across) - 0.075 * shaft) < 1e-9);
            side += across;
        }
        QVERIFY(std::abs(side) < 1e-9);
    }

    void antimeridianArrowPointsEast() {
        const DirectionArrow arrow = buildDirectionalArrow({10, 179.9}, {10, -179.1}, 30.0);
        QCOMPARE(arrow.lines.size(), 3);
        const GeoPoint tip = arrow.lines.at(0).at(1);
        QVERIFY(std::abs(eastOf(179.9, tip.longitude) - 0.25) < 1e-9);
        QCOMPARE(tip.latitude, 10.0);
    }

    void noArrow_data() {
        QTest::addColumn<GeoPoint>("observer");
        QTest::addColumn<GeoPoint>("satellite");
        QTest::newRow("same place") << GeoPoint{45, 7} << GeoPoint{45, 7};
        QTest::newRow("unknown satellite position") << GeoPoint{45, 7} << GeoPoint{kNaN, 7};
        QTest::newRow("unknown observer") << GeoPoint{45, kNaN} << GeoPoint{46, 7};
        QTest::newRow("latitude off the globe") << GeoPoint{95, 7} << GeoPoint{46, 7};
    }
    void noArrow() {
        QFETCH(GeoPoint, observer);
        QFETCH(GeoPoint, satellite);
        QVERIFY(buildDirectionalArrow(observer, satellite, 30.0).lines.isEmpty());
    }

    void passAlert_data() {
        QTest::addColumn<GeoPoint>("observer");
        QTest::addColumn<bool>("outsideNow");
        QTest::addColumn<bool>("approaching");
        QTest::addColumn<bool>("alert");
        QTest::newRow("ahead, the footprint arrives within minutes")
            << GeoPoint{-20, 180} << true << true << true;
        QTest::newRow("ahead, the footprint passes 50 km away")
            << GeoPoint{-52, -175} << true << true << true;
        QTest::newRow("ahead, too far for five minutes") << GeoPoint{-10, -150} << true << true << false;
        QTest::newRow("behind, just left the footprint") << GeoPoint{-61, 160} << true << false << false;
        QTest::newRow("behind, still inside the footprint") << GeoPoint{-40, 140} << false << false << true;
    }
    void passAlert() {
        QFETCH(GeoPoint, observer);
        QFETCH(bool, outsideNow);
        QFETCH(bool, approaching);
        QFETCH(bool, alert);
        ISSTrajectoryPredictor predictor;
        feed(predictor, kIssClimbing, {0, 1000, 2000});
        const TrackedPosition now = predictor.recentPositions().last();

        const PassAlertCheck check = checkUpcomingFootprintPass(predictor, now, observer);
        const QByteArray values = "now " + QByteArray::number(check.nowKm) + " km, least " +
                                  QByteArray::number(check.minimumKm) + " km";
        QVERIFY2((check.nowKm > 0) == outsideNow, values.constData());
        QVERIFY2(check.approaching == approaching, values.constData());
        QVERIFY2(check.alert == alert, values.constData());
        QVERIFY2((check.minimumKm < check.nowKm) == approaching, values.constData());
    }
};

QTEST_GUILESS_MAIN(TestSatelliteCore)
#include "tst_satellite_core.moc"
