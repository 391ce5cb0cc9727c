// The pass tracker without daemons: the countdown through a pass and on to the next one, what
// the window is told about the satellite, and the tuning knob.

#include "fakes/fake_platform.h"
#include "geo/grid_converter.h"
#include "orbit/element_set.h"
#include "radio/pass_tracker.h"
#include "radio_samples.h"
#include "radio_test_classes.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace radio;

using namespace radio_samples;

class TestPassTracker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countdownThroughAPass() {
        FakeClock clock;
        clock.set(utcAt(kEpoch));
        PassTracker tracker(clock);
        QSignalSpy updates(&tracker, &PassTracker::updated);
        tracker.setSatellite(QStringLiteral("SO-50"), sampleSet(27607));
        tracker.setObserver(kStation);
        tracker.tick();
        QCOMPARE(updates.size(), 1);
        const orbit::SatellitePass first = tracker.state().pass;
        QCOMPARE(tracker.state().phase, PassPhase::beforeAos);
        QCOMPARE(tracker.state().countdownTarget, CountdownTarget::aos);
        QVERIFY(std::fabs(tracker.state().countdownSeconds - (first.aos - kEpoch)) < 1e-3);
        QVERIFY(tracker.state().elevationDeg < 0);

        const double mid = first.maxTime;
        clock.set(utcAt(mid));
        tracker.tick();
        const LiveState& s = tracker.state();
        QCOMPARE(s.phase, PassPhase::inPass);
        QCOMPARE(s.countdownTarget, CountdownTarget::los);
        QVERIFY(std::fabs(s.countdownSeconds - (first.los - mid)) < 1e-3);
        QVERIFY(std::fabs(s.elevationDeg - first.maxElevationDeg) < 0.1);
        QVERIFY(std::fabs(s.rangeRateKmPerS) < 0.05); // at its closest
        QVERIFY(s.altitudeKm > 600 && s.altitudeKm < 1300);
        QCOMPARE(s.subSatelliteLocator, GridConverter::latLonToMaidenhead6(s.latitudeDeg, s.longitudeDeg));
        QVERIFY(s.transponder && s.transponder->kind == TransponderKind::fm);
        QVERIFY(std::fabs(s.radio.downlinkHz - 436.795e6) < 50); // no Doppler to speak of overhead

        clock.set(utcAt(first.los + 1));
        tracker.tick();
        QCOMPARE(tracker.state().phase, PassPhase::beforeAos);
        QVERIFY(tracker.state().pass.aos > first.los);
        QVERIFY(std::fabs(tracker.state().countdownSeconds - (tracker.state().pass.aos - first.los - 1)) <
                1e-3);
    }

    // The knob moves the spot within the passband; on an inverting transponder the uplink goes the
    // other way.
    void tuningKnob() {
        FakeClock clock;
        clock.set(utcAt(kEpoch));
        PassTracker tracker(clock);
        tracker.setSatellite(QStringLiteral("RS-44"), sampleSet(44909));
        tracker.setObserver(kStation);
        tracker.tune(1000); // before the first tick: from the centre
        const Transponder& t = *tracker.state().transponder;
        QCOMPARE(tracker.state().spotHz, t.downlinkCentreHz() + 1000);
        tracker.tick();
        const RadioFrequencies before = tracker.state().radio;
        tracker.tune(2000);
        QCOMPARE(tracker.state().spotHz, t.downlinkCentreHz() + 3000);
        QVERIFY(std::fabs(tracker.state().radio.downlinkHz - before.downlinkHz - 2000) < 1);
        QVERIFY(std::fabs(tracker.state().radio.uplinkHz - before.uplinkHz + 2000) < 1);
        tracker.tune(1e6);
        QCOMPARE(tracker.state().spotHz, t.downlinkHighHz);
        tracker.setSpot(0);
        QCOMPARE(tracker.state().spotHz, t.downlinkLowHz);
    }
};

std::unique_ptr<QObject> makePassTrackerTest() {
    return std::make_unique<TestPassTracker>();
}

#include "tst_pass_tracker.moc"
