// The pass finder against a plain scan of the same model, second by second.

#include "core/settings_manager.h"
#include "fakes/fake_platform.h"
#include "n2yo/n2yo_service.h"
#include "orbit/local_predictions.h"
#include "orbit/pass_finder.h"
#include "orbit_test_classes.h"
#include "passes/pass_reader.h"

#include <QFile>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace orbit;

// Checks findPasses against an independent brute-force scan, and then on the cases a scan covers
// poorly: grazing passes, a window opening in mid-pass, and a geostationary satellite. Element
// sets come from fixture files, become a SatelliteModel, and go with an ObserverSite to both the
// finder and scan(), so a difference points to the search and not to the orbit model. Times are
// Unix seconds as doubles, counted from kEpoch. The last test compares the record made from a
// local pass with one made by the N2YO service.
Q_DECLARE_METATYPE(orbit::Visibility)

namespace {
// Five amateur satellites with one epoch, 2024-02-29 12:00 UTC (day 60.5).
QList<ElementSet> sampleSets(const QString& name = QStringLiteral("amateur_sample.tle")) {
    QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        // A fixture that cannot be opened gives an empty list, which sampleSatellite turns into a
        // default model.
        return {};
    }
    return parseElementText(QString::fromLatin1(file.readAll())).sets;
}

// Reads the file again on each call and takes the first set with this number. When there is none
// it returns a default model rather than failing, so a caller that needs certainty compares
// elements().noradId.
SatelliteModel sampleSatellite(int noradId, const QString& file = QStringLiteral("amateur_sample.tle")) {
    for (const ElementSet& set : sampleSets(file)) {
        if (set.noradId == noradId) {
            return SatelliteModel(set);
        }
    }
    return SatelliteModel();
}

// Has to match the epoch of the sample sets, as the element age check measures from here.
constexpr double kEpoch = 1709208000.0; // 2024-02-29T12:00:00Z

struct Interval {
    double rise = 0; // first whole second at or above the minimum
    double set = 0;  // last whole second at or above it
    double peak = 0; // highest elevation, refined to a hundredth of a second
};

// Every second of [start - reach, end + reach], skipping only minutes in which the satellite
// is so far round the Earth that it cannot come into view (a bound of 10° of arc per minute).
QList<Interval> scan(const SatelliteModel& sat, const ObserverSite& site, double start, double end,
                     double minEl) {
    // Starting early lets a pass already under way at the window's start be seen from its real
    // rise, and running on late lets one open at the end reach its set. A pass is recorded only
    // once it has set.
    const double reach = 3 * 3600.0;
    QList<Interval> found;
    bool up = false;
    Interval current;
    double bestTime = 0, best = -90;
    for (double t = start - reach; t <= end + reach; t += 1.0) {
        Vec3 p;
        if (!sat.earthFixedPosition(t, p)) {
            break;
        }
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // The largest angle round the Earth at which the satellite still stands on the horizon.
        // For r = 6778 it is about 20.3°.
        const double horizon = std::acos(6356.0 / r);
        // The 12° leaves 2° to spare over the 10° the satellite may cover in a skipped minute. The
        // shortcut assumes a minimum elevation not below the horizon, and the rows use 0 to 20.
        // While a pass is open nothing is skipped, so its set is found to the second.
        if (!up && site.centralAngle(p) > horizon + 12.0 * M_PI / 180.0) {
            // With the loop's own step this makes 60 seconds.
            t += 59.0;
            continue;
        }
        const double el = site.elevationDeg(p);
        if (el >= minEl && !up) {
            up = true;
            current.rise = t;
            // Reset for each pass, or a lower pass would keep the peak time of a higher one before
            // it.
            best = -90;
        }
        if (up && el > best) {
            best = el;
            bestTime = t;
        }
        if (up && el < minEl) {
            up = false;
            // The sample one second earlier was still at or above the minimum, since no second is
            // skipped during a pass.
            current.set = t - 1.0;
            double peak = -90;
            // The true peak lies within a second of the best whole second, so a fine search over
            // these two seconds is enough.
            for (double u = bestTime - 1.0; u <= bestTime + 1.0; u += 0.01) {
                Vec3 q;
                sat.earthFixedPosition(u, q);
                peak = std::max(peak, site.elevationDeg(q));
            }
            current.peak = peak;
            // Keeps a pass that overlaps the window at all, with its full length, because the
            // finder also reports passes whole.
            if (current.set >= start && current.rise <= end) {
                found.append(current);
            }
        }
    }
    return found;
}

PassRecord n2yoShapedRecord() {
    FakePlatform fake;
    SettingsManager settings(fake.preferences, fake.clock);
    const N2YOService service(settings, nullptr, Endpoints::defaults());
    return *service.toPassRecord(QJsonObject{{QStringLiteral("startUTC"), 1709300000},
                                             {QStringLiteral("endUTC"), 1709300600},
                                             {QStringLiteral("maxUTC"), 1709300300},
                                             {QStringLiteral("startAz"), 10.0},
                                             {QStringLiteral("maxAz"), 100.0},
                                             {QStringLiteral("endAz"), 190.0},
                                             {QStringLiteral("maxEl"), 45.0}},
                                 QStringLiteral("ISS"));
}
} // namespace

class TestPassFinder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agreesWithASecondBySecondScan_data() {
        QTest::addColumn<int>("noradId");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("days");
        QTest::addColumn<double>("minElevation");
        QTest::newRow("ISS, equator") << 25544 << 0.0 << 30.0 << 1.0 << 0.0;
        QTest::newRow("ISS, 60 N, 10 degrees") << 25544 << 60.0 << 25.0 << 1.0 << 10.0;
        // The ISS never goes beyond about 51.6° south, which leaves some 26° to this site, while
        // its horizon lies only about 20° away. This row covers neverVisible.
        QTest::newRow("ISS, 78 S: too far south") << 25544 << -78.0 << 166.0 << 1.0 << 0.0;
        QTest::newRow("RS-44, 60 N") << 44909 << 60.0 << 25.0 << 1.0 << 0.0;
        QTest::newRow("RS-44, 78 S") << 44909 << -78.0 << 166.0 << 1.5 << 5.0;
        QTest::newRow("SO-50, equator") << 27607 << 0.0 << -78.5 << 1.0 << 0.0;
        QTest::newRow("AO-7, 78 S") << 7530 << -78.0 << 166.0 << 1.0 << 0.0;
        QTest::newRow("AO-7, 60 N, 20 degrees") << 7530 << 60.0 << 25.0 << 2.0 << 20.0;
        // Every seventh set of the 77 built-in satellites (CelesTrak-like, mostly low and polar).
        const QList<ElementSet> fleet = sampleSets(QStringLiteral("amateur_77.tle"));
        const double sites[3][2] = {{0.0, 30.0}, {60.0, 25.0}, {-78.0, 166.0}};
        for (int i = 0; i < fleet.size(); i += 7) {
            // Here i / 7 is the row count, which picks one of three sites and, by its parity, a
            // minimum of 0 or 3 degrees. For i = 21 it is 3, giving site 0 and 3 degrees. As 3 and
            // 2 share no factor, six rows in a row cover every pairing.
            const double* site = sites[(i / 7) % 3];
            QTest::newRow(qPrintable(QStringLiteral("fleet %1 at %2").arg(fleet[i].name).arg(site[0])))
                << fleet[i].noradId << site[0] << site[1] << 1.0 << double((i / 7) % 2) * 3.0;
        }
    }
    void agreesWithASecondBySecondScan() {
        QFETCH(int, noradId);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, days);
        QFETCH(double, minElevation);
        SatelliteModel sat = sampleSatellite(noradId);
        // Satellites outside the small sample file are looked up in the fleet file. The check
        // after it stops the test if neither has the number.
        if (sat.elements().noradId != noradId) {
            sat = sampleSatellite(noradId, QStringLiteral("amateur_77.tle"));
        }
        QCOMPARE(sat.elements().noradId, noradId);
        const ObserverSite site(Geodetic{latitude, longitude, 0.1});
        // Start an odd time after the epoch so passes do not line up with any step.
        const double start = kEpoch + 4321.7;
        const double end = start + days * 86400.0;
        const PassSearch search = findPasses(sat, site, start, end, {minElevation, 20});
        const QList<Interval> expected = scan(sat, site, start, end, minElevation);
        QCOMPARE(search.error, Sgp4Error::none);
        QCOMPARE(search.visibility, expected.isEmpty() ? Visibility::neverVisible : Visibility::passes);

        // Every pass of the scan is found; the finder may also find passes shorter than a second.
        int matched = 0;
        for (const SatellitePass& pass : search.passes) {
            // Looks for an overlap, widened by a second on both sides because the scan knows only
            // whole seconds. With rise 100 and set 400 the real crossings lie after 99 and before
            // 401.
            const auto it = std::find_if(expected.begin(), expected.end(), [&](const Interval& i) {
                return pass.aos < i.set + 1.0 && pass.los > i.rise - 1.0;
            });
            if (it == expected.end()) {
                // A pass that falls between two samples is invisible to the scan. Such a pass
                // lasts less than a second, and anything of two seconds or more is a real
                // disagreement.
                QVERIFY2(pass.los - pass.aos < 2.0,
                         qPrintable(QStringLiteral("extra pass at %1").arg(pass.aos)));
                continue;
            }
            ++matched;
            // The scan knows each crossing to the whole second before (rise) or after (set) it.
            QVERIFY2(std::fabs(pass.aos - it->rise) < 1.0, qPrintable(QString::number(pass.aos - it->rise)));
            QVERIFY2(std::fabs(pass.los - it->set) < 1.0, qPrintable(QString::number(pass.los - it->set)));
            QVERIFY2(std::fabs(pass.maxElevationDeg - it->peak) < 0.05,
                     qPrintable(QStringLiteral("%1 vs %2").arg(pass.maxElevationDeg).arg(it->peak)));
            QVERIFY(pass.maxTime >= pass.aos && pass.maxTime <= pass.los);
            QVERIFY(pass.track.size() >= 2);
            // The track has to begin and end exactly on the crossings, not on the nearest regular
            // step.
            QCOMPARE(pass.track.first().time, pass.aos);
            QCOMPARE(pass.track.last().time, pass.los);
            QCOMPARE(pass.track.first().azimuthDeg, pass.aosAzimuthDeg);
        }
        // Catches a missed pass, and also one that the finder split in two, since both halves
        // would match the same interval.
        QCOMPARE(matched, int(expected.size()));
    }

    // Far from its epoch a set with heavy drag describes an orbit much faster than at its epoch:
    // the long steps between passes can land past a rise. Every pass still peaks between its rise
    // and its set.
    void highestPointLiesWithinThePassFarFromTheEpoch() {
        const ElementParse parsed =
            parseElementSet("1 25544U 98067A   24060.50000000  .00018640  00000+0  99999+0 0  9990",
                            "2 25544  51.6416 247.4627 3000000 130.5360 325.0288  9.00000000437920",
                            QStringLiteral("DRAG"), Checksums::ignored);
        QVERIFY(parsed.set.has_value());
        const SatelliteModel sat(*parsed.set);
        const ObserverSite site(Geodetic{0.0, 30.0, 0.1});
        const double start = kEpoch + 100 * 86400.0 + 1234.5;
        const PassSearch search = findPasses(sat, site, start, start + 86400.0, {0.0, 0});
        QVERIFY(search.passes.size() > 5);
        for (const SatellitePass& pass : search.passes) {
            QVERIFY2(pass.maxTime >= pass.aos && pass.maxTime <= pass.los,
                     qPrintable(QStringLiteral("peak %1 s after the rise, set %2 s after it")
                                    .arg(pass.maxTime - pass.aos)
                                    .arg(pass.los - pass.aos)));
        }
    }

    // A pass whose highest point is only hundredths of a degree above the minimum is still found.
    void passThatBarelyRises_data() {
        QTest::addColumn<int>("noradId");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("margin");
        QTest::newRow("ISS, 0.02 degrees") << 25544 << 60.0 << 0.02;
        QTest::newRow("SO-50, 0.005 degrees") << 27607 << 0.0 << 0.005;
        QTest::newRow("AO-7, 0.01 degrees") << 7530 << -78.0 << 0.01;
    }
    void passThatBarelyRises() {
        QFETCH(int, noradId);
        QFETCH(double, latitude);
        QFETCH(double, margin);
        const SatelliteModel sat = sampleSatellite(noradId);
        const ObserverSite site(Geodetic{latitude, 25.0, 0});
        const double start = kEpoch;
        const double end = start + 86400.0;
        const PassSearch all = findPasses(sat, site, start, end);
        QVERIFY(!all.passes.isEmpty());
        for (const SatellitePass& pass : all.passes) {
            // Each ordinary pass is turned into a grazing one by raising the minimum to just below
            // its own peak. A peak of 35.00° with a margin of 0.02 gives a minimum of 34.98°.
            const double minEl = pass.maxElevationDeg - margin;
            // Ten minutes on either side keep the window to this one pass, so exactly one result
            // is expected.
            const PassSearch grazing = findPasses(sat, site, pass.aos - 600, pass.los + 600, {minEl, 0});
            QCOMPARE(grazing.passes.size(), 1);
            QVERIFY(std::fabs(grazing.passes[0].maxTime - pass.maxTime) < 1.0);
            QVERIFY(grazing.passes[0].los - grazing.passes[0].aos < pass.los - pass.aos);
        }
    }

    // A window opening in the middle of a pass reports it whole, marked as in progress.
    void passInProgressAtTheStart() {
        const SatelliteModel sat = sampleSatellite(25544);
        const ObserverSite site(Geodetic{0.0, 30.0, 0});
        const PassSearch all = findPasses(sat, site, kEpoch, kEpoch + 86400.0);
        QVERIFY(all.passes.size() >= 2);
        // The second pass is used because the first may itself be cut by the start of the window.
        const SatellitePass& whole = all.passes[1];
        const double middle = 0.5 * (whole.aos + whole.los);
        const PassSearch late = findPasses(sat, site, middle, middle + 3600.0);
        QVERIFY(!late.passes.isEmpty());
        QVERIFY(late.passes[0].inProgressAtStart);
        // The rise lies before the window that was asked for, and must still be the real one and
        // not the window's start.
        QVERIFY(std::fabs(late.passes[0].aos - whole.aos) < 0.5);
        QVERIFY(std::fabs(late.passes[0].los - whole.los) < 0.5);
        // If the first pass is marked as in progress, its rise has to lie before the start.
        QVERIFY(!all.passes[0].inProgressAtStart || all.passes[0].aos < kEpoch);
    }

    // The passes computed here for a window are those whose AOS lies in it: one already under way
    // at the start is left out, as the contract of localPasses says.
    void localPassesStartInTheWindow() {
        const SatelliteModel sat = sampleSatellite(25544);
        const StoredElements elements{sat.elements(), ElementSource::celestrak, QDateTime()};
        const ObserverSite site(Geodetic{0.0, 30.0, 0});
        const PassSearch all = findPasses(sat, site, kEpoch, kEpoch + 86400.0);
        QVERIFY(all.passes.size() >= 2);
        const SatellitePass& whole = all.passes[1];
        const QDateTime middle =
            QDateTime::fromMSecsSinceEpoch(qint64(500.0 * (whole.aos + whole.los)), Qt::UTC);
        const QList<PassRecord> local =
            localPasses(elements, QStringLiteral("ISS"), 0.0, 30.0, middle, middle.addSecs(6 * 3600), 0);
        QVERIFY(!local.isEmpty());
        for (const PassRecord& pass : local) {
            QVERIFY(*passes::aos(pass) >= middle);
        }
    }

    // A decaying satellite: the time its passes end at is the first instant the model fails, the
    // same for every observer (not the sample of a scan whose steps depend on where one stands).
    void decayTimeIsTheModelsOwn() {
        const ElementParse parsed = parseElementSet(
            QStringLiteral("1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534"),
            QStringLiteral("2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708"),
            QString(), Checksums::ignored);
        QVERIFY(parsed.set.has_value());
        const SatelliteModel sat(*parsed.set);
        const double epoch = parsed.set->epochUnixSeconds();
        QList<double> times;
        for (const Geodetic& place :
             {Geodetic{0.0, 30.0, 0}, Geodetic{51.5, 7.0, 0}, Geodetic{-33.9, 151.2, 0}}) {
            const PassSearch search = findPasses(sat, ObserverSite(place), epoch, epoch + 86400.0);
            QCOMPARE(search.error, Sgp4Error::decayed);
            times.append(search.errorTime);
        }
        Vec3 p;
        QVERIFY(sat.earthFixedPosition(times[0] - 1.0, p));
        QVERIFY(!sat.earthFixedPosition(times[0], p));
        for (const double t : times) {
            QVERIFY2(std::fabs(t - times[0]) < 1.0, qPrintable(QString::number(t - times[0])));
        }
    }

    // QO-100 stands still over 26° E: it is either in view the whole time or never.
    void geostationaryNeitherRisesNorSets_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("minElevation");
        QTest::addColumn<Visibility>("visibility");
        QTest::newRow("equator, below") << 0.0 << 30.0 << 0.0 << Visibility::alwaysVisible;
        QTest::newRow("60 N") << 60.0 << 25.0 << 10.0 << Visibility::alwaysVisible;
        // Seen from 60° north the satellite stands about 22° high, so a minimum of 10 keeps it in
        // view and 35 shuts it out.
        QTest::newRow("60 N, minimum above it") << 60.0 << 25.0 << 35.0 << Visibility::neverVisible;
        QTest::newRow("78 S, far side") << -78.0 << 166.0 << 0.0 << Visibility::neverVisible;
        QTest::newRow("Americas") << 40.0 << -100.0 << 0.0 << Visibility::neverVisible;
    }
    void geostationaryNeitherRisesNorSets() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, minElevation);
        QFETCH(Visibility, visibility);
        const SatelliteModel sat = sampleSatellite(43700);
        const ObserverSite site(Geodetic{latitude, longitude, 0});
        const PassSearch search = findPasses(sat, site, kEpoch, kEpoch + 3 * 86400.0, {minElevation, 20});
        QCOMPARE(search.visibility, visibility);
        // Permanent visibility is reported through the visibility value alone, as there is no rise
        // or set to build a pass from.
        QVERIFY(search.passes.isEmpty());
        // What it says holds at every hour of the window.
        for (double t = kEpoch; t <= kEpoch + 3 * 86400.0; t += 3600.0) {
            const auto look = sat.lookFrom(site, t);
            QVERIFY(look.has_value());
            // Compares two truth values, so it fails both when the satellite drops below the
            // minimum under alwaysVisible and when it climbs to it under neverVisible.
            QCOMPARE(look->elevationDeg >= minElevation, visibility == Visibility::alwaysVisible);
        }
    }

    // Readers of N2YO passes read local ones unchanged: every key, with the same kind of value.
    // A minimum pass angle only leaves out passes whose peak stays below it: AOS and LOS stay the
    // horizon crossings, as N2YO gives them.
    void minimumAngleFiltersByPeakOnly() {
        const SatelliteModel sat = sampleSatellite(25544);
        QVERIFY(sat.initError() == Sgp4Error::none);
        const StoredElements elements{sat.elements(), ElementSource::celestrak, QDateTime()};
        const QDateTime start = QDateTime::fromSecsSinceEpoch(qint64(kEpoch), Qt::UTC);
        const QDateTime end = start.addDays(2);
        const QList<PassRecord> all = localPasses(elements, QStringLiteral("ISS"), 51.5, 7.0, start, end, 0);
        const QList<PassRecord> high =
            localPasses(elements, QStringLiteral("ISS"), 51.5, 7.0, start, end, 10);
        QList<PassRecord> expected;
        for (const PassRecord& pass : all) {
            if (passes::maxElevation(pass).value_or(0) >= 10) {
                expected.append(pass);
            }
        }
        QVERIFY(!expected.isEmpty());
        QVERIFY(expected.size() < all.size()); // some passes stay low
        QCOMPARE(high.size(), expected.size());
        for (qsizetype i = 0; i < high.size(); ++i) {
            QCOMPARE(passes::aos(high[i]), passes::aos(expected[i]));
            QCOMPARE(passes::los(high[i]), passes::los(expected[i]));
        }
    }

    // The height of the station counts: 4.2 km up, the horizontal plane lies above the one at sea
    // level, so a satellite crosses it a few seconds later at AOS and earlier at LOS.
    void stationHeightWidensEveryPass() {
        const SatelliteModel sat = sampleSatellite(25544);
        const StoredElements elements{sat.elements(), ElementSource::celestrak, QDateTime()};
        const QDateTime start = QDateTime::fromSecsSinceEpoch(qint64(kEpoch), Qt::UTC);
        const QDateTime end = start.addDays(1);
        const QList<PassRecord> low = localPasses(elements, QStringLiteral("ISS"), 51.5, 7.0, start, end, 0);
        const QList<PassRecord> high =
            localPasses(elements, QStringLiteral("ISS"), 51.5, 7.0, start, end, 0, 4200);
        QVERIFY(!low.isEmpty());
        QCOMPARE(high.size(), low.size());
        for (qsizetype i = 0; i < low.size(); ++i) {
            QVERIFY(*passes::aos(high[i]) > *passes::aos(low[i]));
            QVERIFY(*passes::los(high[i]) < *passes::los(low[i]));
            QVERIFY(passes::aos(low[i])->secsTo(*passes::aos(high[i])) < 60);
        }
    }

    // Readers of N2YO passes read local ones unchanged: every key, with the same kind of value.
    void recordHasTheKeysOfAnN2yoPass() {
        const SatelliteModel sat = sampleSatellite(25544);
        const ObserverSite site(Geodetic{0.0, 30.0, 0});
        const PassSearch search = findPasses(sat, site, kEpoch, kEpoch + 86400.0);
        QVERIFY(!search.passes.isEmpty());
        const SatellitePass& pass = search.passes.first();
        const PassRecord local = toPassRecord(pass, QStringLiteral("ISS"), sat.elements());
        const PassRecord n2yo = n2yoShapedRecord();
        // Runs over the N2YO keys, so the local record may have more of them, such as the source,
        // the element age and the track.
        for (auto it = n2yo.begin(); it != n2yo.end(); ++it) {
            QVERIFY2(local.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(local.value(it.key()).metaType(), it.value().metaType());
        }
        QCOMPARE(local.value(QStringLiteral("source")).toString(), QStringLiteral("local"));
        // The age is taken at the rise of the pass, not at the time of the search. For a rise 12
        // hours after the epoch it is 0.5.
        QVERIFY(std::fabs(local.value(QStringLiteral("element_age_days")).toDouble() -
                          (pass.aos - kEpoch) / 86400.0) < 1e-9);
        const QDateTime aos =
            QDateTime::fromString(local.value(QStringLiteral("aos")).toString(), Qt::ISODateWithMs);
        // The text carries milliseconds, so reading it back can be off by just under one.
        QVERIFY(std::fabs(aos.toMSecsSinceEpoch() / 1000.0 - pass.aos) < 0.001);
        // Whole seconds with the fraction dropped, so a pass of 372.9 seconds gives 372.
        QCOMPARE(
            local.value(QStringLiteral("duration")).toMap().value(QStringLiteral("seconds")).toLongLong(),
            qint64(pass.los - pass.aos));
        const QVariantList azEl =
            local.value(QStringLiteral("pass")).toMap().value(QStringLiteral("az_el_time")).toList();
        // Three points are expected, and the middle one is the highest, with its elevation at
        // index 1.
        QCOMPARE(azEl.size(), 3);
        QCOMPARE(azEl[1].toList().value(1).toDouble(), pass.maxElevationDeg);
        QCOMPARE(local.value(QStringLiteral("track")).toList().size(), pass.track.size());
    }
};

std::unique_ptr<QObject> makePassFinderTest() {
    return std::make_unique<TestPassFinder>();
}

#include "tst_pass_finder.moc"
