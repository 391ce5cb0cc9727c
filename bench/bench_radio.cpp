// One second of live tracking as the pass tracker does it: the satellite's position and look
// angles, the Doppler-corrected frequencies of both sides, the rotator's next direction, and the
// command lines to both daemons. Goal: at most 50 µs a tick.

#include "orbit/element_set.h"
#include "orbit/satellite_model.h"
#include "platform/clock.h"
#include "radio/doppler.h"
#include "radio/pass_tracker.h"
#include "radio/radio_samples.h"
#include "radio/rigctld_client.h"
#include "radio/rotator_plan.h"
#include "radio/rotctld_client.h"
#include "radio/transponders.h"

#include <benchmark/benchmark.h>

using namespace radio;

namespace {

using radio_samples::kEpoch;

std::optional<orbit::ElementSet> rs44() {
    const orbit::ElementSet set = radio_samples::sampleSet(44909);
    return set.noradId == 44909 ? std::optional<orbit::ElementSet>(set) : std::nullopt;
}

class SteppingClock final : public Clock {
public:
    QDateTime nowUtc() const override { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }
    qint64 ms = static_cast<qint64>(kEpoch * 1000);
};

} // namespace

// The arithmetic and text of a tick, on their own.
static void BM_RadioControlTick(benchmark::State& state) {
    const std::optional<orbit::ElementSet> set = rs44();
    if (!set) {
        state.SkipWithError("the sample sets are missing");
        return;
    }
    const orbit::SatelliteModel model(*set);
    const orbit::ObserverSite site(radio_samples::kStation);
    const Transponder transponder = *transponderFor(QStringLiteral("RS-44"));
    const DopplerInput input{transponder, LinearMode::constantOnSatellite, transponder.downlinkCentreHz(), 0,
                             0};
    const RotatorPlan plan({{300, 0}, {0, 50}, {60, 0}}, AzimuthRange::range450, {});
    double t = kEpoch;
    for (auto _ : state) {
        const orbit::SatellitePosition where = model.positionAt(t);
        const orbit::LookAngles look = site.look(where.earthFixed);
        const RadioFrequencies f = radioFrequencies(input, look.rangeRateKmPerS);
        const AntennaPosition antenna = plan.follow(look.azimuthDeg, look.elevationDeg);
        QByteArray down = RigctldClient::setFrequencyCommand(f.downlinkHz);
        QByteArray up = RigctldClient::setSplitFrequencyCommand(f.uplinkHz);
        QByteArray pos = RotctldClient::setPositionCommand(antenna);
        benchmark::DoNotOptimize(where);
        benchmark::DoNotOptimize(down);
        benchmark::DoNotOptimize(up);
        benchmark::DoNotOptimize(pos);
        t += 1;
    }
}
BENCHMARK(BM_RadioControlTick);

// PassTracker::tick() as the live window's timer calls it, daemons off (commands are then not
// written to a socket): the pass lookup is done once before, as in a running window.
static void BM_RadioPassTrackerTick(benchmark::State& state) {
    const std::optional<orbit::ElementSet> set = rs44();
    if (!set) {
        state.SkipWithError("the sample sets are missing");
        return;
    }
    SteppingClock clock;
    PassTracker tracker(clock);
    tracker.setSatellite(QStringLiteral("RS-44"), *set);
    tracker.setObserver(radio_samples::kStation);
    tracker.tick();
    for (auto _ : state) {
        clock.ms += 1000;
        tracker.tick();
        benchmark::DoNotOptimize(tracker.state().radio);
    }
}
BENCHMARK(BM_RadioPassTrackerTick);
