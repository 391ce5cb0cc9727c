// The Sun, the Earth's shadow and the night side against independent libraries (PyEphem for the
// Sun, Skyfield's own SGP4 and frames for the satellites), and the shadow's rules on their own.

#include "orbit/earth_shadow.h"
#include "orbit/element_set.h"
#include "orbit/pass_finder.h"
#include "orbit/sun.h"
#include "orbit_test_classes.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace orbit;

// QTest::addColumn and QFETCH carry values through QVariant, so Vec3 must be known to Qt's
// metatype system before coneStates_data can use it as a column. The macro has to stand at global
// scope, outside the namespace below.
Q_DECLARE_METATYPE(orbit::Vec3)

namespace {
// Radians per degree: multiply to go from degrees to radians, divide to come back.
constexpr double kDeg = std::numbers::pi / 180.0;

// Seconds since 1970 as a double, the time scale of every instant in these tests; dates before
// 1970 come out negative. The strings must end in Z: without it Qt reads them as local time and
// the instants would shift with the machine's zone. For example, "2024-02-29T12:00:00Z" gives
// 1709208000.0.
double unix(const char* iso) {
    return static_cast<double>(
               QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch()) /
           1000.0;
}

// An unreadable fixture gives an empty list, not a failure; sampleSet then finds nothing and
// initTestCase stops on the empty element lines.
QList<ElementSet> sampleSets() {
    QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_sample.tle"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return parseElementText(QString::fromLatin1(file.readAll())).sets;
}

// Returns a copy of the first set with this catalogue number, since the list it comes from lives
// only as long as the loop. An unknown number gives a default-constructed set, so a caller has to
// check for it.
ElementSet sampleSet(int noradId) {
    for (const ElementSet& set : sampleSets()) {
        if (set.noradId == noradId) {
            return set;
        }
    }
    return {};
}

// One instant and one observing site. The row index in kSunCases is also the index of the matching
// answer in the reference's "sun" array.
struct SunCase {
    double t;
    // Degrees, with the height in metres. The reference gets metres as they stand; Geodetic takes
    // kilometres, so sunMatchesReference divides by 1000.
    double lat, lon, heightM;
};

// Instants over the solar theory's span, the seasons and the hours, seen from sites far apart.
const QList<SunCase> kSunCases{
    {unix("1955-03-01T06:00:00Z"), 51.5, -0.1, 20},   {unix("1969-07-20T20:17:00Z"), 28.5, -80.6, 3},
    {unix("1987-12-22T12:00:00Z"), -33.9, 18.4, 50},  {unix("1999-08-11T11:03:00Z"), 48.1, 11.6, 520},
    {unix("2010-06-21T00:30:00Z"), 64.1, -21.9, 30},  {unix("2024-02-29T12:00:00Z"), 35.7, 139.7, 40},
    {unix("2027-01-05T03:00:00Z"), -77.8, 166.7, 20}, {unix("2031-09-23T18:45:00Z"), 0.0, 0.0, 0},
    {unix("2044-04-10T09:10:00Z"), 40.4, -3.7, 650},  {unix("2049-11-30T23:59:00Z"), -22.9, -43.2, 10},
};

// A satellite and the window, in Unix seconds, over which its stays in the shadow are compared.
// The stays are looked up again by the case's position in m_shadowCases.
struct ShadowCase {
    QString name;
    ElementSet set;
    double from, to;
};

// Asks at which latitude on the meridian lon the Sun stands at the given elevation: 0 for the
// terminator, -6 for the edge of civil twilight.
struct TerminatorCase {
    double t, lon, elevation;
};

// Each row must have a crossing on its meridian: terminatorMatchesReference fails if either side
// reports none, so a meridian in full day or night does not belong here.
const QList<TerminatorCase> kTerminatorCases{
    {unix("2024-06-21T12:00:00Z"), -120, 0},  {unix("2024-06-21T12:00:00Z"), -60, 0},
    {unix("2024-06-21T12:00:00Z"), 100, 0},   {unix("2024-06-21T12:00:00Z"), 150, 0},
    {unix("2027-01-05T03:00:00Z"), -30, 0},   {unix("2027-01-05T03:00:00Z"), 120, 0},
    {unix("2025-11-01T20:00:00Z"), 15, 0},    {unix("2025-11-01T20:00:00Z"), -170, 0},
    {unix("2024-06-21T12:00:00Z"), -120, -6}, {unix("2027-01-05T03:00:00Z"), 120, -6},
};

QString tleLine(const ElementSet& set, int line) {
    return line == 1 ? set.line1 : set.line2;
}
} // namespace

// The external reference is asked once, in initTestCase, for all sun, shadow and terminator cases
// together, and the three MatchesReference tests pick their answers by index. The other tests
// compare the orbit code with itself or with fixed values and need no Python.
class SunTest : public QObject {
    Q_OBJECT

private:
    // The parsed answer, with the arrays "sun", "shadow" and "terminator" in the order of the
    // request. It stays empty if no interpreter could deliver one.
    QJsonObject m_reference;
    // Built at run time, because the windows of the passes come from findPasses. The order must
    // not change after the request is sent.
    QList<ShadowCase> m_shadowCases;
    // Empty as long as there is a reference to compare with; otherwise the text shown for the
    // skipped tests.
    QString m_skipReason;

    void requireReference() {
        if (!m_skipReason.isEmpty()) {
            QSKIP(qPrintable(m_skipReason));
        }
    }

private Q_SLOTS:
    // QTest calls this slot by name before all others, so the members are filled before any test
    // or data function runs. It ends in one of three ways: reference stored, test run failed, or a
    // skip reason set when no usable Python was found.
    void initTestCase() {
        // Passes of low and high satellites over two sites, some crossing the shadow's edge, and a
        // geostationary satellite's eclipse at the start of its season.
        const ElementSet iss = sampleSet(25544);
        const ElementSet rs44 = sampleSet(44909);
        const ElementSet ao7 = sampleSet(7530);
        const ElementSet qo100 = sampleSet(43700);
        const ElementSet so50 = sampleSet(27607);
        QVERIFY(!iss.line1.isEmpty() && !rs44.line1.isEmpty() && !ao7.line1.isEmpty() &&
                !qo100.line1.isEmpty());
        const double from = unix("2024-02-29T12:00:00Z");
        // The braced list needs one common element type, here a tuple of ElementSet, double and
        // double. A coordinate written as 40 instead of 40.0 would deduce a different tuple and
        // not compile.
        for (const auto& [set, lat, lon] : {std::tuple{iss, 48.1, 11.6}, std::tuple{iss, -33.9, 18.4},
                                            std::tuple{rs44, 48.1, 11.6}, std::tuple{ao7, 40.0, -105.0}}) {
            const SatelliteModel model(set);
            const PassSearch search =
                findPasses(model, ObserverSite(Geodetic{lat, lon, 0}), from, from + 86400.0, {0.0, 0.0});
            for (const SatellitePass& pass : search.passes) {
                // The window is cut at AOS and LOS, so a satellite that rises or sets in the dark
                // also puts enteredBefore and leftAfter to the test.
                m_shadowCases.append({set.name, set, pass.aos, pass.los});
            }
        }
        m_shadowCases.append({qo100.name, qo100, unix("2024-03-01T21:00:00Z"), unix("2024-03-01T23:30:00Z")});
        // Windows of whole orbits, so every kind of edge shows.
        m_shadowCases.append({iss.name, iss, from, from + 4 * 5600.0});
        m_shadowCases.append({rs44.name, rs44, from, from + 3 * 6800.0});
        m_shadowCases.append({ao7.name, ao7, from, from + 3 * 6900.0});
        m_shadowCases.append({so50.name, so50, from, from + 3 * 6000.0});

        // JSON arrays keep their order, which is all that ties an answer to its case: no
        // identifier is sent along.
        QJsonArray sun;
        for (const SunCase& c : kSunCases) {
            sun.append(QJsonObject{{"t", c.t}, {"lat", c.lat}, {"lon", c.lon}, {"h", c.heightM}});
        }
        QJsonArray shadow;
        for (const ShadowCase& c : m_shadowCases) {
            shadow.append(QJsonObject{
                {"tle1", tleLine(c.set, 1)}, {"tle2", tleLine(c.set, 2)}, {"from", c.from}, {"to", c.to}});
        }
        QJsonArray terminator;
        for (const TerminatorCase& c : kTerminatorCases) {
            terminator.append(QJsonObject{{"t", c.t}, {"lon", c.lon}, {"elevation", c.elevation}});
        }
        const QByteArray request =
            QJsonDocument(QJsonObject{{"sun", sun}, {"shadow", shadow}, {"terminator", terminator}}).toJson();
        // The system's Python carries the distribution's Skyfield; another on the path may not.
        for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess process;
            process.start(python, {QStringLiteral(KESTROVA_ORBIT_TEST_DIR "/sun_reference.py")});
            // An interpreter that is missing or does not start within 10 s is passed over for the
            // next candidate.
            if (!process.waitForStarted(10000)) {
                continue;
            }
            process.write(request);
            // Closing the channel gives the script its end of input once the pending request is
            // written; a script that reads to the end would otherwise wait until the timeout
            // below.
            process.closeWriteChannel();
            // Up to four minutes for all cases together. Running over is a failure, not a reason
            // to try the next interpreter.
            QVERIFY(process.waitForFinished(240000));
            if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
                m_reference = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
                // Output that is not valid JSON also ends up here, since fromJson then gives a
                // null document and its object is empty.
                QVERIFY2(!m_reference.isEmpty(), "the reference gave no answer");
                return;
            }
            // Exit code 3 is the one failure that counts as "libraries not installed": the loop
            // goes on to the next interpreter. Any other code means the reference itself broke,
            // and its error output is shown rather than the tests quietly skipped.
            if (process.exitCode() != 3) {
                QFAIL(qPrintable(QStringLiteral("the reference failed: ") +
                                 QString::fromUtf8(process.readAllStandardError())));
            }
        }
        // Reached only if each candidate either did not start or ended with code 3.
        m_skipReason = QStringLiteral("python3 with PyEphem and Skyfield is not installed: no reference");
    }

    void sunMatchesReference_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kSunCases.size(); ++i) {
            // The rows are named by their UTC time to the whole second, so two cases at the same
            // instant would share a name.
            QTest::newRow(qPrintable(
                QDateTime::fromSecsSinceEpoch(qint64(kSunCases[i].t), Qt::UTC).toString(Qt::ISODate)))
                << i;
        }
    }
    void sunMatchesReference() {
        requireReference();
        QFETCH(int, index);
        const SunCase& c = kSunCases[index];
        const QJsonObject ref = m_reference.value("sun").toArray().at(index).toObject();
        const QJsonArray fixed = ref.value("fixed").toArray();
        // Only the direction is compared. Our vector is divided by its length r; the reference's
        // is used as it is, so it has to be a unit vector.
        const Vec3 ours = sunEarthFixed(c.t);
        const double r = std::sqrt(ours[0] * ours[0] + ours[1] * ours[1] + ours[2] * ours[2]);
        const double cosApart =
            (ours[0] * fixed[0].toDouble() + ours[1] * fixed[1].toDouble() + ours[2] * fixed[2].toDouble()) /
            r;
        // Rounding can push the cosine of two nearly equal directions just above 1, where acos
        // gives NaN and the comparison below would fail; hence the cap.
        const double apartDeg = std::acos(std::min(1.0, cosApart)) / kDeg;
        QVERIFY2(apartDeg < 0.01, qPrintable(QStringLiteral("direction off by %1°").arg(apartDeg)));

        const LookAngles look = sunLookAngles(ObserverSite(Geodetic{c.lat, c.lon, c.heightM / 1000.0}), c.t);
        const double el = ref.value("el").toDouble();
        const double az = ref.value("az").toDouble();
        QVERIFY2(std::fabs(look.elevationDeg - el) < 0.01,
                 qPrintable(QStringLiteral("elevation %1 against %2").arg(look.elevationDeg).arg(el)));
        // Azimuth as an angle on the sky: it spreads out near the zenith.
        const double dAz = std::remainder(look.azimuthDeg - az, 360.0) * std::cos(el * kDeg);
        // The remainder brings the difference into -180..180, so 359.999 against 0.001 counts as
        // -0.002 and not as nearly a full turn. With the cosine, 0.018° of azimuth at 60°
        // elevation is 0.009° on the sky and still passes.
        QVERIFY2(std::fabs(dAz) < 0.01,
                 qPrintable(QStringLiteral("azimuth %1 against %2").arg(look.azimuthDeg).arg(az)));
    }

    void shadowMatchesReference() {
        requireReference();
        const QJsonArray all = m_reference.value("shadow").toArray();
        QCOMPARE(all.size(), m_shadowCases.size());
        // Two empty lists of stays agree trivially. These counters record how much was really
        // compared, and the checks after the loop demand a minimum.
        int edges = 0;
        int umbraEdges = 0;
        int casesWithShadow = 0;
        QSet<QString> names;
        for (int i = 0; i < m_shadowCases.size(); ++i) {
            const ShadowCase& c = m_shadowCases[i];
            const SatelliteModel model(c.set);
            const QList<ShadowInterval> ours = shadowIntervals(model, c.from, c.to);
            const QJsonArray ref = all.at(i).toArray();
            const QString where =
                QStringLiteral("%1 from %2")
                    .arg(c.name)
                    .arg(QDateTime::fromSecsSinceEpoch(qint64(c.from), Qt::UTC).toString(Qt::ISODate));
            // Must come before the loop over the stays, which indexes ours by the reference's
            // count.
            QVERIFY2(
                ours.size() == ref.size(),
                qPrintable(where +
                           QStringLiteral(": %1 stays, the reference %2").arg(ours.size()).arg(ref.size())));
            if (!ref.isEmpty()) {
                ++casesWithShadow;
                names.insert(c.name);
            }
            for (int k = 0; k < ref.size(); ++k) {
                const QJsonObject r = ref.at(k).toObject();
                const ShadowInterval& o = ours[k];
                // A stay that began before the window or outlasts it is cut there, and both sides
                // must agree on which ends are cut.
                QCOMPARE(o.enteredBefore, r.value("entered_before").toBool());
                QCOMPARE(o.leftAfter, r.value("left_after").toBool());
                // Times may differ by up to 2 s. The key serves both to fetch the reference's
                // value and to name the edge in the message.
                const auto near = [&](double mine, const char* key) {
                    const double theirs = r.value(QLatin1String(key)).toDouble();
                    QVERIFY2(std::fabs(mine - theirs) <= 2.0,
                             qPrintable(where + QStringLiteral(": %1 %2 s off").arg(key).arg(mine - theirs)));
                };
                near(o.enter, "enter");
                near(o.leave, "leave");
                // Counts only real crossings of the shadow's edge: a stay already under way at the
                // start of the window but ending inside it adds 1, one that covers the whole
                // window adds 0.
                edges += (o.enteredBefore ? 0 : 1) + (o.leftAfter ? 0 : 1);
                // The reference leaves out the umbra keys for a stay that only touches the
                // penumbra, so the presence of the key is itself the expected value.
                QCOMPARE(o.hasUmbra, r.contains("umbra_enter"));
                if (o.hasUmbra) {
                    near(o.umbraEnter, "umbra_enter");
                    near(o.umbraLeave, "umbra_leave");
                    umbraEdges += 2;
                }
            }
        }
        // The table must really hold shadow edges of low and high satellites.
        QVERIFY2(edges >= 10, qPrintable(QStringLiteral("only %1 edges compared").arg(edges)));
        // Two are counted per stay with an umbra, so this asks for at least five such stays.
        QVERIFY(umbraEdges >= 10);
        QVERIFY(casesWithShadow >= 4);
        // A set of names, so several passes of one satellite count once: QO-100 and at least two
        // others must have met the shadow.
        QVERIFY2(names.contains(QStringLiteral("QO-100")) && names.size() >= 3,
                 qPrintable(QStringList(names.values()).join(QLatin1Char(','))));
    }

    void terminatorMatchesReference_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kTerminatorCases.size(); ++i) {
            const TerminatorCase& c = kTerminatorCases[i];
            QTest::newRow(
                qPrintable(QStringLiteral("%1 lon %2 el %3")
                               .arg(QDateTime::fromSecsSinceEpoch(qint64(c.t), Qt::UTC).toString(Qt::ISODate))
                               .arg(c.lon)
                               .arg(c.elevation)))
                << i;
        }
    }
    void terminatorMatchesReference() {
        requireReference();
        QFETCH(int, index);
        const TerminatorCase& c = kTerminatorCases[index];
        const QJsonValue ref = m_reference.value("terminator").toArray().at(index);
        const std::optional<double> ours = SunlitEarth(c.t).crossingLatitude(c.lon, c.elevation);
        // A null answer means the reference found no crossing on this meridian.
        QVERIFY(!ref.isNull());
        QVERIFY(ours.has_value());
        QVERIFY2(std::fabs(*ours - ref.toDouble()) < 0.1,
                 qPrintable(QStringLiteral("%1 against %2").arg(*ours).arg(ref.toDouble())));
        // The map's night outline has its edge there too.
        const SunlitEarth::Stretch night = SunlitEarth(c.t).below(c.lon, c.elevation);
        // The crossing can be the southern or the northern end of the night, depending on the
        // season and the meridian, so the nearer end counts. With a reference of 40 and a night of
        // -90..40.05, the distance is 0.05 and passes.
        const double edge =
            std::min(std::fabs(night.southDeg - ref.toDouble()), std::fabs(night.northDeg - ref.toDouble()));
        QVERIFY2(edge < 0.1,
                 qPrintable(QStringLiteral("night %1..%2").arg(night.southDeg).arg(night.northDeg)));
    }

    // The stretch of each meridian below an elevation agrees with the elevation itself, including
    // meridians that have none and polar days and nights.
    void nightStretchAgreesWithElevation_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("elevation");
        // Whether at least one of the sampled meridians is expected to have no point below the
        // elevation.
        QTest::addColumn<bool>("someMeridianLit");
        QTest::newRow("June solstice, terminator") << unix("2024-06-21T12:00:00Z") << 0.0 << false;
        QTest::newRow("June solstice, civil twilight") << unix("2024-06-21T12:00:00Z") << -6.0 << false;
        QTest::newRow("equinox, civil twilight") << unix("2024-03-20T03:06:00Z") << -6.0 << true;
        QTest::newRow("December, terminator") << unix("2027-01-05T03:00:00Z") << 0.0 << false;
    }
    void nightStretchAgreesWithElevation() {
        QFETCH(double, t);
        QFETCH(double, elevation);
        QFETCH(bool, someMeridianLit);
        const SunlitEarth earth(t);
        int empty = 0;
        // 7.5 is exact in binary, so the loop reaches 180 itself: 49 meridians, with -180 and 180
        // the same one seen from both ends.
        for (double lon = -180; lon <= 180; lon += 7.5) {
            const SunlitEarth::Stretch night = earth.below(lon, elevation);
            empty += night.empty() ? 1 : 0;
            // Starting at -89.75 keeps the samples a quarter of a degree away from the poles, 360
            // latitudes per meridian.
            for (double lat = -89.75; lat <= 89.75; lat += 0.5) {
                const double el = earth.elevationDeg(lat, lon);
                if (std::fabs(el - elevation) < 0.3) {
                    continue; // at the edge itself
                }
                // For an empty stretch no latitude is inside, so the check then demands that the
                // Sun stands above the elevation along the whole meridian.
                const bool inside = lat > night.southDeg && lat < night.northDeg;
                QVERIFY2(inside == (el < elevation),
                         qPrintable(QStringLiteral("lon %1 lat %2: elevation %3, stretch %4..%5")
                                        .arg(lon)
                                        .arg(lat)
                                        .arg(el)
                                        .arg(night.southDeg)
                                        .arg(night.northDeg)));
            }
        }
        // Near the equinox the twilight reaches over both poles on the day side: meridians with no
        // night at all, drawn as a stretch of no length.
        QCOMPARE(empty > 0, someMeridianLit);
    }

    // The cone: straight behind the Earth is umbra, a little off its rim is penumbra, and towards
    // the Sun, or well above the rim, sunlight; from far out the Earth hides less than the Sun.
    void coneStates_data() {
        QTest::addColumn<Vec3>("satellite");
        // The expected state travels as an int, so the enum needs no metatype declaration of its
        // own.
        QTest::addColumn<int>("expected");
        const double low = 6378.137 + 400;
        // The Sun along +x; the umbra's radius at 400 km behind the terminator plane is about
        // 6378 - 400 * tan(0.27°) km.
        QTest::newRow("between Earth and Sun") << Vec3{low, 0, 0} << int(Illumination::sunlit);
        QTest::newRow("behind the Earth") << Vec3{-low, 0, 0} << int(Illumination::umbra);
        QTest::newRow("in the terminator plane, above the pole")
            << Vec3{0, 0, low} << int(Illumination::sunlit);
        // 3000 km behind the plane the umbra's radius is about 6378 - 3000 * tan(0.27°) = 6364 km,
        // while the penumbra widens by about as much, to 6392 km. So 6360 is inside the umbra,
        // 6385 between the two and 6420 outside both.
        QTest::newRow("behind, just inside the umbra") << Vec3{-3000, 6360, 0} << int(Illumination::umbra);
        QTest::newRow("behind, in the penumbra") << Vec3{-3000, 6385, 0} << int(Illumination::penumbra);
        QTest::newRow("behind, outside the penumbra") << Vec3{-3000, 6420, 0} << int(Illumination::sunlit);
        // The Earth is flatter at the poles: at the same distance the shadow is narrower there.
        QTest::newRow("behind, polar side, sunlit") << Vec3{-3000, 0, 6380} << int(Illumination::sunlit);
        // The umbra narrows to a point about 6378 / tan(0.27°) = 1.35 million km behind the Earth.
        // At 2 million km the Earth covers only the middle of the Sun, which counts as penumbra
        // even on the axis.
        QTest::newRow("far beyond the umbra's tip") << Vec3{-2.0e6, 0, 0} << int(Illumination::penumbra);
    }
    void coneStates() {
        QFETCH(Vec3, satellite);
        QFETCH(int, expected);
        // One astronomical unit in kilometres, along +x; the rows of coneStates_data rely on this
        // direction.
        const Vec3 sun{1.496e8, 0, 0};
        QCOMPARE(int(illumination(satellite, sun)), expected);
    }

    // The light of a pass: the states at AOS, peak and LOS follow the stays, and a satellite seen
    // with the eye is seen at a time when all three conditions hold.
    void passLightIsConsistent() {
        const ElementSet iss = sampleSet(25544);
        const SatelliteModel model(iss);
        const ObserverSite site(Geodetic{48.1, 11.6, 0.5});
        const double from = unix("2024-02-29T12:00:00Z");
        const PassSearch search = findPasses(model, site, from, from + 3 * 86400.0, {0.0, 0.0});
        int visible = 0;
        int shadowed = 0;
        for (const SatellitePass& pass : search.passes) {
            const PassLight light = passLight(model, site, pass.aos, pass.maxTime, pass.los);
            // Both ends belong to the stay, and penumbra counts as much as umbra.
            const auto inStay = [&light](double t) {
                for (const ShadowInterval& s : light.shadow) {
                    if (t >= s.enter && t <= s.leave) {
                        return true;
                    }
                }
                return false;
            };
            QCOMPARE(light.atMax != Illumination::sunlit, inStay(pass.maxTime));
            // At AOS and LOS the flags of the first and last stay are compared instead of the
            // times: a satellite dark at AOS must have entered before it, and one dark at LOS must
            // leave after it.
            QCOMPARE(light.atAos != Illumination::sunlit,
                     !light.shadow.isEmpty() && light.shadow.first().enteredBefore);
            QCOMPARE(light.atLos != Illumination::sunlit,
                     !light.shadow.isEmpty() && light.shadow.last().leftAfter);
            shadowed += light.shadow.isEmpty() ? 0 : 1;
            if (light.visible) {
                ++visible;
                QVERIFY(light.visibleFrom >= pass.aos && light.visibleTo <= pass.los);
                QVERIFY(light.visibleTo > light.visibleFrom);
                // The visible stretch is a single interval, so its middle lies well away from the
                // edges, where small timing differences could tip a condition.
                const double middle = 0.5 * (light.visibleFrom + light.visibleTo);
                QVERIFY(illuminationAt(model, middle) == Illumination::sunlit);
                QVERIFY(sunLookAngles(site, middle).elevationDeg <= kVisibleSunElevationDeg);
                QVERIFY(model.lookFrom(site, middle)->elevationDeg >= kVisibleMinElevationDeg);
                // A few seconds outside the stretch one of them fails.
                const double before = light.visibleFrom - 3.0;
                // A stretch that starts at AOS, or within 3 s of it, has no earlier moment inside
                // the pass to test.
                if (before > pass.aos) {
                    QVERIFY(illuminationAt(model, before) != Illumination::sunlit ||
                            sunLookAngles(site, before).elevationDeg > kVisibleSunElevationDeg ||
                            model.lookFrom(site, before)->elevationDeg < kVisibleMinElevationDeg);
                }
            } else {
                // Not seen: at the peak at least one condition fails.
                QVERIFY(light.atMax != Illumination::sunlit ||
                        sunLookAngles(site, pass.maxTime).elevationDeg > kVisibleSunElevationDeg ||
                        pass.maxElevationDeg < kVisibleMinElevationDeg);
            }
        }
        // Late February evenings over Munich have both.
        QVERIFY(visible > 0);
        // Together with the check above, this keeps the test from passing on an empty search or on
        // passes that never reach the branches of the loop.
        QVERIFY(shadowed > 0);
    }

    // The record carries the light for the screens and exports.
    void recordCarriesLight() {
        PassLight light;
        light.atAos = Illumination::sunlit;
        light.atMax = Illumination::penumbra;
        light.atLos = Illumination::umbra;
        // Filled by position: the stay's enter and leave come first, the umbra's times after the
        // flag. A change in the order of ShadowInterval's fields has to be followed here.
        light.shadow.append(
            ShadowInterval{1709210712.4, 1709212000.0, true, 1709210720.9, 1709212000.0, false, true});
        light.visible = true;
        light.visibleFrom = 1709210600.0;
        light.visibleTo = 1709210712.0;
        PassRecord record;
        addPassLight(record, light);
        QCOMPARE(record.value("light_aos").toString(), QStringLiteral("sunlit"));
        QCOMPARE(record.value("light_max").toString(), QStringLiteral("penumbra"));
        QCOMPARE(record.value("light_los").toString(), QStringLiteral("umbra"));
        // With an empty list value(0) gives an invalid variant and an empty map, so a missing stay
        // shows as a failed comparison below and not as a crash.
        const QVariantMap stay = record.value("shadow").toList().value(0).toMap();
        // 1709210712.4 is 2712.4 s, or 45 min 12.4 s, after 12:00:00Z. The fraction checks that
        // milliseconds survive into the text, and the whole second of visible_end that they are
        // written even when zero.
        QCOMPARE(stay.value("enter").toString(), QStringLiteral("2024-02-29T12:45:12.400Z"));
        QCOMPARE(stay.value("umbra_enter").toString(), QStringLiteral("2024-02-29T12:45:20.900Z"));
        QCOMPARE(record.value("visible_end").toString(), QStringLiteral("2024-02-29T12:45:12.000Z"));
    }
};

// The class exists only in this source file, so the test runner gets it through this function and
// owns the object it returns.
std::unique_ptr<QObject> makeSunTest() {
    return std::make_unique<SunTest>();
}

#include "tst_sun.moc"
