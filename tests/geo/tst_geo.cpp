// Maidenhead locators, location texts, distances and bearings, footprints and great-circle lines,
// and the locator case formatter on a line edit.

#include "geo/coordinate_utils.h"
#include "geo/fast_math.h"
#include "geo/grid_converter.h"
#include "geo/maidenhead_grid_formatter.h"

#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>

using OptionalPoint = std::optional<GeoPoint>;
using OptionalDouble = std::optional<double>;
Q_DECLARE_METATYPE(OptionalPoint)
Q_DECLARE_METATYPE(OptionalDouble)
Q_DECLARE_METATYPE(GeoPoint)

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

OptionalPoint at(double latitude, double longitude) {
    return GeoPoint{latitude, longitude};
}

bool near(double a, double b, double tolerance = 1e-9) {
    return std::abs(a - b) <= tolerance;
}

QByteArray describe(const OptionalPoint& p) {
    return p ? QByteArray::number(p->latitude, 'g', 12) + ", " + QByteArray::number(p->longitude, 'g', 12)
             : QByteArray("none");
}

void comparePoint(const OptionalPoint& actual, const OptionalPoint& expected) {
    const QByteArray message = "got " + describe(actual) + ", expected " + describe(expected);
    QVERIFY2(actual.has_value() == expected.has_value(), message.constData());
    if (expected) {
        QVERIFY2(near(actual->latitude, expected->latitude) && near(actual->longitude, expected->longitude),
                 message.constData());
    }
}
} // namespace

class TestGeo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both decoders on the same texts: where they agree and where the lenient one still finds a point.
    void decoders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalPoint>("strict");
        QTest::addColumn<OptionalPoint>("lenient");
        const OptionalPoint none;
        const OptionalPoint ll93 = at(23.0 + 14.0 / 24 + 3.0 / 240 + 1.0 / 480, 58.3625);
        QTest::newRow("field") << "FN" << at(45, -70) << at(45, -70);
        QTest::newRow("square") << "FN20" << at(40.5, -75) << at(40.5, -75);
        QTest::newRow("subsquare, blanks")
            << " fn20xr " << at(40 + 17.0 / 24 + 1.0 / 48, -76 + 23.0 / 12 + 1.0 / 24)
            << at(40 + 17.0 / 24 + 1.0 / 48, -76 + 23.0 / 12 + 1.0 / 24);
        QTest::newRow("extended square") << "LL93eo33" << ll93 << ll93;
        QTest::newRow("extended square, odd case") << "ll93EO33" << ll93 << ll93;
        QTest::newRow("extended subsquare")
            << "JO22aa12BC"
            << at(52 + 2.0 / 240 + 2.0 / 5760 + 1.0 / 11520, 4 + 1.0 / 120 + 1.0 / 2880 + 1.0 / 5760)
            << at(52 + 2.0 / 240, 4 + 1.0 / 120); // lenient: ten characters give the 8-character corner
        QTest::newRow("top corner cell")
            << "RR99xx99XX" << at(90 - 1.0 / 11520, 180 - 1.0 / 5760) << at(90 - 1.0 / 240, 180 - 1.0 / 120);
        QTest::newRow("odd length") << "FN2" << none << at(40, -80);
        QTest::newRow("odd length 7") << "FN20xr1" << none << at(40 + 17.0 / 24, -76 + 23.0 / 12);
        QTest::newRow("digit slot holds a letter") << "FN2A" << none << at(57.5, -75);
        QTest::newRow("field letter past R") << "SN20" << none << none;
        QTest::newRow("subsquare letter past X")
            << "FN20yr" << none << at(40 + 17.0 / 24 + 1.0 / 48, -76 + 2 + 1.0 / 24);
        QTest::newRow("extended subsquare past X")
            << "FN20xr12AY" << none << at(40 + 17.0 / 24 + 2.0 / 240, -76 + 23.0 / 12 + 1.0 / 120);
        QTest::newRow("eleven characters")
            << "FN20xr12ab1" << none << at(40 + 17.0 / 24 + 2.0 / 240, -76 + 23.0 / 12 + 1.0 / 120);
        QTest::newRow("inner blank") << "FN 20" << none << at(42, -112);
        QTest::newRow("one character") << "F" << none << none;
        QTest::newRow("blank") << "   " << none << none;
        QTest::newRow("empty") << "" << none << none;
    }
    void decoders() {
        QFETCH(QString, text);
        QFETCH(OptionalPoint, strict);
        QFETCH(OptionalPoint, lenient);
        comparePoint(GridConverter::gridToLatLon(text), strict);
        comparePoint(CoordinateUtils::maidenheadToLatLng(text), lenient);
    }

    void locationTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalPoint>("strict");
        QTest::addColumn<OptionalPoint>("lenient");
        const OptionalPoint none;
        QTest::newRow("pair") << "40.7128,-74.0060" << at(40.7128, -74.006) << at(40.7128, -74.006);
        QTest::newRow("pair with blanks")
            << "  40.7128 ,\t-74.0060 " << at(40.7128, -74.006) << at(40.7128, -74.006);
        QTest::newRow("signs, bare point, exponent") << "+4.5e1,.5" << at(45, 0.5) << at(45, 0.5);
        QTest::newRow("bounds included") << "90,180" << at(90, 180) << at(90, 180);
        QTest::newRow("lower bounds included") << "-90,-180" << at(-90, -180) << at(-90, -180);
        QTest::newRow("latitude out of range") << "91,0" << none << none;
        QTest::newRow("longitude out of range") << "0,181" << none << none;
        QTest::newRow("three pieces") << "1,2,3" << none << none;
        QTest::newRow("not a number") << "nan,0" << none << none;
        QTest::newRow("infinity") << "inf,0" << none << at(36, 24);
        QTest::newRow("overflowing exponent") << "1e400,0" << none << none;
        QTest::newRow("grid") << "FN20" << at(40.5, -75) << at(40.5, -75);
        // A comma never falls back to a grid in the strict parser; the lenient one decodes anything.
        QTest::newRow("grid with trailing comma") << "FN20," << none << at(40, -76);
        QTest::newRow("words") << "abc,def" << none << at(-84 + 4.0 / 24, -142 + 3.0 / 12);
        QTest::newRow("empty") << "" << none << none;
    }
    void locationTexts() {
        QFETCH(QString, text);
        QFETCH(OptionalPoint, strict);
        QFETCH(OptionalPoint, lenient);
        comparePoint(GridConverter::parseLocation(text), strict);
        comparePoint(CoordinateUtils::parseGridOrCoordinates(text), lenient);
    }

    void encoding_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2") << 40.7128 << -74.006 << 2 << "FN";
        QTest::newRow("4") << 40.7128 << -74.006 << 4 << "FN20";
        QTest::newRow("6") << 40.7128 << -74.006 << 6 << "FN20xr";
        QTest::newRow("8") << 40.7128 << -74.006 << 8 << "FN20xr91";
        QTest::newRow("south-west corner") << -90.0 << -180.0 << 8 << "AA00aa00";
        QTest::newRow("north pole") << 90.0 << 0.0 << 4 << "JR00";
        QTest::newRow("date line") << 0.0 << 180.0 << 4 << "RJ00";
        QTest::newRow("latitude past 90") << 90.0001 << 0.0 << 6 << "INVALID";
        QTest::newRow("longitude past -180") << 0.0 << -180.0001 << 6 << "INVALID";
        QTest::newRow("NaN") << kNaN << 0.0 << 6 << "INVALID";
        QTest::newRow("infinite") << 0.0 << kInf << 6 << "INVALID";
    }
    void encoding() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(int, precision);
        QFETCH(QString, expected);
        QCOMPARE(GridConverter::latLngToMaidenhead({latitude, longitude}, precision), expected);
    }

    void encodingRoundTripsCellCentres_data() {
        QTest::addColumn<QString>("grid");
        for (const char* grid :
             {"LL93eo33", "FN20xr91", "AA00aa00", "RR99xx99", "JO22aa12", "PF95vr47", "GG00ax90"}) {
            QTest::newRow(grid) << QString::fromLatin1(grid);
        }
    }
    void encodingRoundTripsCellCentres() {
        QFETCH(QString, grid);
        const auto centre = GridConverter::gridToLatLon(grid);
        QVERIFY(centre);
        QCOMPARE(GridConverter::latLngToMaidenhead(*centre, 8), grid);
    }

    void sixCharacterEncoding_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("expected");
        QTest::newRow("New York") << 40.7128 << -74.006 << "FN20xr";
        QTest::newRow("N0CALL APRS example") << 49.058333 << -72.029167 << "FN39xb";
        QTest::newRow("southern hemisphere") << -33.8688 << 151.2093 << "QF56od";
        QTest::newRow("south-west corner") << -90.0 << -180.0 << "AA00aa";
        QTest::newRow("north-east corner") << 90.0 << 180.0 << "RR00aa";
        QTest::newRow("out of range is clamped") << 95.0 << 200.0 << "RR05aa";
        QTest::newRow("NaN lands on the first cell") << kNaN << kNaN << "AA00aa";
    }
    void sixCharacterEncoding() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, expected);
        QCOMPARE(GridConverter::latLonToMaidenhead6(latitude, longitude), expected);
    }

    // Positions on a cell edge, written in degrees and decimal minutes as APRS reports them, go to
    // the cell north or east of the edge, to every character.
    void edgePositionsGoNorthAndEast_data() {
        QTest::addColumn<QString>("latitude");  // "ddmm.mmN"
        QTest::addColumn<QString>("longitude"); // "dddmm.mmE"
        QTest::addColumn<QString>("expected");
        const char* const rows[][3] = {
            {"5517.50N", "11035.00W", "DO45rh00"}, {"2542.50N", "05025.00E", "LL55fr00"},
            {"6725.00N", "13450.00W", "CP27ok00"}, {"0812.50N", "01625.00E", "JJ88ff00"},
            {"1220.00N", "02440.00E", "KK22ii00"}, {"1605.00N", "03210.00W", "HK36wc00"},
            {"6225.00S", "12450.00E", "PC27ko00"}, {"0955.00S", "01850.00E", "JI90kc00"},
            {"8635.00S", "17210.00E", "RA63ck00"}, {"3640.00N", "07220.00W", "FM36uq00"},
            {"1447.50N", "13035.66W", "CK44qt80"}, {"0000.25N", "00000.50W", "IJ90xa91"},
        };
        for (const auto& row : rows) {
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
                                  << QString::fromLatin1(row[2]);
        }
    }
    void edgePositionsGoNorthAndEast() {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, expected);
        // As an APRS decoder computes them: degrees plus minutes / 60.
        const auto degrees = [](const QString& text, int degreeDigits) {
            const double value =
                text.left(degreeDigits).toDouble() + text.mid(degreeDigits, 5).toDouble() / 60.0;
            return text.endsWith(QLatin1Char('S')) || text.endsWith(QLatin1Char('W')) ? -value : value;
        };
        const double lat = degrees(latitude, 2);
        const double lon = degrees(longitude, 3);
        QCOMPARE(GridConverter::latLngToMaidenhead({lat, lon}, 8), expected);
        QCOMPARE(GridConverter::latLonToMaidenhead6(lat, lon), expected.left(6));
    }

    void distanceAndBearing_data() {
        QTest::addColumn<GeoPoint>("from");
        QTest::addColumn<GeoPoint>("to");
        QTest::addColumn<double>("km");
        QTest::addColumn<double>("bearing");
        QTest::newRow("across the date line") << GeoPoint{0, 179.5} << GeoPoint{0, -179.5} << 111.195 << 90.0;
        QTest::newRow("back across it") << GeoPoint{0, -179.5} << GeoPoint{0, 179.5} << 111.195 << 270.0;
        QTest::newRow("London to Paris")
            << GeoPoint{51.5074, -0.1278} << GeoPoint{48.8566, 2.3522} << 343.556 << 148.116;
        QTest::newRow("FN20 to JO22") << GeoPoint{40.5, -75} << GeoPoint{52.5, 5} << 5942.572 << 48.275;
        QTest::newRow("due south") << GeoPoint{10, 20} << GeoPoint{-10, 20} << 2223.899 << 180.0;
        QTest::newRow("antipodes") << GeoPoint{0, 0} << GeoPoint{0, 180} << 20015.087 << 90.0;
        QTest::newRow("same point") << GeoPoint{45, 7} << GeoPoint{45, 7} << 0.0 << 0.0;
    }
    void distanceAndBearing() {
        QFETCH(GeoPoint, from);
        QFETCH(GeoPoint, to);
        QFETCH(double, km);
        QFETCH(double, bearing);
        const double distance = CoordinateUtils::calculateDistanceWithDateLine(from, to);
        QVERIFY2(near(distance, km, 0.01), qPrintable(QString::number(distance, 'f', 4)));
        const double heading = CoordinateUtils::calculateBearingWithDateLine(from, to);
        QVERIFY2(near(heading, bearing, 0.001), qPrintable(QString::number(heading, 'f', 4)));
    }

    // The distance, bearing and footprint code runs on its own sin/cos; they must agree with the
    // C library to the last bit or two everywhere, signed zeros and the library's own range included.
    void fastTrigonometryAgreesWithTheLibrary() {
        std::mt19937_64 random(20261215);
        std::uniform_real_distribution<double> angle(-8.0, 8.0);
        double worstSinCos = 0.0;
        for (int i = 0; i < 200000; ++i) {
            const double x = angle(random);
            const geo_math::SinCos sc = geo_math::sincos(x);
            worstSinCos =
                std::max({worstSinCos, std::abs(sc.sin - std::sin(x)), std::abs(sc.cos - std::cos(x))});
        }
        QVERIFY2(worstSinCos <= 2.3e-16, qPrintable(QString::number(worstSinCos)));

        const double inf = std::numeric_limits<double>::infinity();
        QCOMPARE(std::signbit(geo_math::sincos(-0.0).sin), true);
        QCOMPARE(geo_math::sincos(1e6).sin, std::sin(1e6));
        QVERIFY(std::isnan(geo_math::sincos(inf).cos));
    }

    // Points a metre or so apart keep their distance to a millionth, not just to the table's 10 m.
    void shortDistancesKeepTheirPrecision() {
        const double step = 1e-5; // degrees
        const double rad = std::numbers::pi / 180.0;
        const double northward = step * rad * CoordinateUtils::kEarthRadiusKm;
        const double eastward = 2.0 * CoordinateUtils::kEarthRadiusKm *
                                std::asin(std::cos(60.0 * rad) * std::sin(step * rad / 2.0));
        const double north = CoordinateUtils::calculateDistanceWithDateLine({45.0, 7.0}, {45.0 + step, 7.0});
        const double east =
            CoordinateUtils::calculateDistanceWithDateLine({60.0, 179.999995}, {60.0, -179.999995});
        QVERIFY2(std::abs(north / northward - 1.0) < 1e-6, qPrintable(QString::number(north, 'g', 12)));
        QVERIFY2(std::abs(east / eastward - 1.0) < 1e-6, qPrintable(QString::number(east, 'g', 12)));
    }

    void gridSquareDistance_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<GeoPoint>("centreA");
        QTest::addColumn<double>("km");
        QTest::newRow("squares") << "FN20"
                                 << "JO22" << GeoPoint{40.5, -75} << 5942.572;
        QTest::newRow("only four characters count") << "fn20xr"
                                                    << "FN20aa" << GeoPoint{40.5, -75} << 0.0;
        QTest::newRow("short grid is (0, 0)") << "FN2"
                                              << "JJ00" << GeoPoint{0, 0} << 124.318;
    }
    void gridSquareDistance() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(GeoPoint, centreA);
        QFETCH(double, km);
        QCOMPARE(CoordinateUtils::gridSquareCentre(a), centreA);
        QVERIFY(near(CoordinateUtils::calculateGridDistance(a, b), km, 0.01));
    }

    void longitudeHelpers_data() {
        QTest::addColumn<OptionalDouble>("previous");
        QTest::addColumn<double>("next");
        QTest::addColumn<double>("normalised");
        QTest::newRow("small step") << OptionalDouble(10) << 20.0 << 20.0;
        QTest::newRow("jump across the date line is held") << OptionalDouble(179) << -179.0 << 179.0;
        QTest::newRow("305 degrees is held") << OptionalDouble(-170) << 135.0 << -170.0;
        QTest::newRow("clamped, then compared") << OptionalDouble(0) << -200.0 << -180.0;
        QTest::newRow("first sample is clamped") << OptionalDouble() << 190.0 << 180.0;
        QTest::newRow("NaN keeps the previous") << OptionalDouble(5) << kNaN << 5.0;
        QTest::newRow("NaN without previous") << OptionalDouble() << kNaN << 0.0;
        QTest::newRow("NaN previous is ignored") << OptionalDouble(kNaN) << 30.0 << 30.0;
    }
    void longitudeHelpers() {
        QFETCH(OptionalDouble, previous);
        QFETCH(double, next);
        QFETCH(double, normalised);
        QCOMPARE(CoordinateUtils::normalizeLongitude(previous, next), normalised);
    }

    void shortestLongitudeDifference() {
        QCOMPARE(CoordinateUtils::calculateShortestLongitudeDifference(170, -170), 20.0);
        QCOMPARE(CoordinateUtils::calculateShortestLongitudeDifference(-170, 170), -20.0);
        QCOMPARE(CoordinateUtils::calculateShortestLongitudeDifference(0, 180), 180.0);
        QCOMPARE(CoordinateUtils::calculateShortestLongitudeDifference(0, -180), -180.0);
        QCOMPARE(CoordinateUtils::calculateShortestLongitudeDifference(10, -20), -30.0);
    }

    void footprintIsClosedCircleAtHorizonDistance_data() {
        QTest::addColumn<GeoPoint>("centre");
        QTest::addColumn<double>("altitudeKm");
        QTest::addColumn<double>("radiusKm");
        QTest::newRow("ISS height") << GeoPoint{40, -75} << 420.0 << 2253.72;
        QTest::newRow("high latitude, higher orbit") << GeoPoint{60, 30} << 800.0 << 3039.95;
        QTest::newRow("over the date line") << GeoPoint{-10, 179} << 420.0 << 2253.72;
        QTest::newRow("negative altitude") << GeoPoint{0, 0} << -5.0 << 0.0;
    }
    void footprintIsClosedCircleAtHorizonDistance() {
        QFETCH(GeoPoint, centre);
        QFETCH(double, altitudeKm);
        QFETCH(double, radiusKm);
        const QList<GeoPoint> ring = CoordinateUtils::generateSatelliteFootprint(centre, altitudeKm);
        QCOMPARE(ring.size(), CoordinateUtils::kCirclePoints);
        QVERIFY(near(ring.first().latitude, ring.last().latitude) &&
                near(ring.first().longitude, ring.last().longitude));
        double maxLongitude = -1000;
        for (const GeoPoint& p : ring) {
            // Distances use the 6371 km sphere; the circle is laid out on the equatorial radius.
            const double km = CoordinateUtils::calculateDistanceWithDateLine(centre, p) * 6378.137 / 6371.0;
            QVERIFY2(near(km, radiusKm, 0.05), qPrintable(QString::number(km, 'f', 3)));
            maxLongitude = std::max(maxLongitude, p.longitude);
        }
        // Longitudes are left unwrapped, so a ring over the date line stays one polygon.
        QCOMPARE(maxLongitude > 180.0, centre.longitude == 179.0);
        // A ring for drawing keeps every fourth (or seventh) bearing and still closes on the first.
        for (const int stride : {4, 7}) {
            const QList<GeoPoint> sparse =
                CoordinateUtils::generateSatelliteFootprint(centre, altitudeKm, stride);
            QCOMPARE(sparse.size(), (CoordinateUtils::kCirclePoints - 2) / stride + 2);
            for (qsizetype i = 0; i + 1 < sparse.size(); ++i) {
                QCOMPARE(sparse.at(i), ring.at(i * stride));
            }
            QCOMPARE(sparse.last(), ring.last());
        }
        // The same ring for a map: sines of the latitudes and the same longitudes.
        const QList<CoordinateUtils::BoundarySine> sines =
            CoordinateUtils::satelliteFootprintSines(centre, altitudeKm, 4);
        QCOMPARE(sines.size(), (CoordinateUtils::kCirclePoints - 2) / 4 + 2);
        for (qsizetype i = 0; i < sines.size(); ++i) {
            const GeoPoint& p = ring.at(std::min(i * 4, ring.size() - 1));
            QVERIFY(near(sines.at(i).sinLatitude, std::sin(p.latitude * M_PI / 180.0), 1e-12));
            QVERIFY(near(sines.at(i).longitude, p.longitude, 1e-9));
        }
    }

    void greatCircleLines_data() {
        QTest::addColumn<GeoPoint>("from");
        QTest::addColumn<GeoPoint>("to");
        QTest::addColumn<bool>("aprs");
        QTest::addColumn<QList<int>>("segmentSizes");
        QTest::newRow("map, no crossing") << GeoPoint{0, 0} << GeoPoint{30, 40} << false << QList<int>{51};
        QTest::newRow("map, across the date line")
            << GeoPoint{0, 171} << GeoPoint{0, -169} << false << QList<int>{23, 28};
        QTest::newRow("APRS steps") << GeoPoint{50, 10} << GeoPoint{40, -70} << true << QList<int>{37};
        QTest::newRow("map, degenerate pair still split")
            << GeoPoint{0, 180} << GeoPoint{0, -180} << false << QList<int>{1, 1};
        QTest::newRow("APRS, degenerate pair kept whole")
            << GeoPoint{0, 180} << GeoPoint{0, -180} << true << QList<int>{2};
    }
    void greatCircleLines() {
        QFETCH(GeoPoint, from);
        QFETCH(GeoPoint, to);
        QFETCH(bool, aprs);
        QFETCH(QList<int>, segmentSizes);
        const auto segments = CoordinateUtils::greatCircleSegments(
            from, to, aprs ? CoordinateUtils::kAprsGreatCircle : CoordinateUtils::kMapGreatCircle);
        QList<int> sizes;
        for (const auto& segment : segments) {
            sizes.append(static_cast<int>(segment.size()));
            // A sampled line never jumps across the map inside one polyline.
            for (qsizetype i = 1; segment.size() > 2 && i < segment.size(); ++i) {
                QVERIFY(std::abs(segment.at(i).longitude - segment.at(i - 1).longitude) <= 180.0);
            }
        }
        QCOMPARE(sizes, segmentSizes);
        // The ends are the given points (longitude 180 and -180 are the same meridian).
        const GeoPoint first = segments.first().first();
        const GeoPoint last = segments.last().last();
        QVERIFY(CoordinateUtils::calculateDistanceWithDateLine(first, from) < 1e-6);
        QVERIFY(CoordinateUtils::calculateDistanceWithDateLine(last, to) < 1e-6);
        if (segments.size() == 1 && sizes.first() > 2) {
            // Points in between lie on the great circle: the legs add up to the whole distance.
            const GeoPoint mid = segments.first().at(sizes.first() / 2);
            const double whole = CoordinateUtils::calculateDistanceWithDateLine(from, to);
            QVERIFY(near(CoordinateUtils::calculateDistanceWithDateLine(from, mid) +
                             CoordinateUtils::calculateDistanceWithDateLine(mid, to),
                         whole, 1e-6));
        }
    }

    void formatCase_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("subsquare lowered") << "fn20XR"
                                           << "FN20xr";
        QTest::newRow("ten characters") << "jo22aa12bc"
                                        << "JO22aa12BC";
        QTest::newRow("stored grid") << "ll93EO"
                                     << "LL93eo";
        QTest::newRow("past ten left alone") << "jo22aa12bcde"
                                             << "JO22aa12BCde";
        QTest::newRow("nothing filtered") << "f?20 x"
                                          << "F?20 x";
        QTest::newRow("single character") << "a"
                                          << "A";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formatCase() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(MaidenheadGridFormatter::format(typed), shown);
    }

    void formatterOnLineEdit_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("finalCursor");
        QTest::newRow("typed in lower case") << "" << 0 << "fn20XR"
                                             << "FN20xr" << 6;
        QTest::newRow("conventional edit keeps the cursor") << "FN20" << 2 << "5"
                                                            << "FN520" << 3;
        QTest::newRow("rewritten edit moves the cursor to the end") << "FN20xr" << 0 << "a"
                                                                    << "AFN20xr" << 7;
    }
    void formatterOnLineEdit() {
        QFETCH(QString, initial);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, finalCursor);
        QLineEdit edit;
        edit.setValidator(new MaidenheadGridFormatter(&edit));
        edit.setText(initial);
        edit.setCursorPosition(cursor);
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.cursorPosition(), finalCursor);
    }

    void formatterShowsStoredGridConventionally() {
        QLineEdit edit;
        edit.setValidator(new MaidenheadGridFormatter(&edit));
        edit.setText(QStringLiteral("ll93EO"));
        QCOMPARE(edit.text(), QStringLiteral("LL93eo"));
    }
};

QTEST_MAIN(TestGeo)
#include "tst_geo.moc"
