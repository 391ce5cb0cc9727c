#include "orbit/earth_shadow.h"
#include "orbit/pass_finder.h"
#include "orbit/satellite_model.h"
#include "orbit/sun.h"

#include <QFile>

#include <algorithm>

#include <benchmark/benchmark.h>

using namespace orbit;

namespace {
// 77 element sets in CelesTrak's layout, one per built-in satellite, epoch 2024-02-29 12:00 UTC.
const QList<SatelliteModel>& fleet() {
    static const QList<SatelliteModel> models = [] {
        QList<SatelliteModel> list;
        QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_77.tle"));
        if (file.open(QIODevice::ReadOnly)) {
            for (const ElementSet& set : parseElementText(QString::fromLatin1(file.readAll())).sets) {
                list.append(SatelliteModel(set));
            }
        }
        return list;
    }();
    return models;
}

constexpr double kEpoch = 1709208000.0; // 2024-02-29T12:00:00Z
// One state per iteration, each a little later than the one before.
void propagateSteps(benchmark::State& state, const Sgp4& model) {
    TemeState out;
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.propagate(t, out));
        benchmark::DoNotOptimize(out);
        t += 0.37;
    }
}
} // namespace

// One state of the ISS: the unit of every other figure here.
static void BM_OrbitPropagateNearEarth(benchmark::State& state) {
    propagateSteps(state, fleet().first().model());
}
BENCHMARK(BM_OrbitPropagateNearEarth);

// A geostationary set (QO-100): deep-space terms and the one-day resonance integrator, which
// continues from its last step as time moves on, as it does on the map.
static void BM_OrbitPropagateGeostationary(benchmark::State& state) {
    QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_sample.tle"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the sample sets are missing");
        return;
    }
    const QList<ElementSet> sets = parseElementText(QString::fromLatin1(file.readAll())).sets;
    const auto qo100 =
        std::find_if(sets.begin(), sets.end(), [](const ElementSet& s) { return s.noradId == 43700; });
    if (qo100 == sets.end()) {
        state.SkipWithError("QO-100 is missing from the sample sets");
        return;
    }
    propagateSteps(state, Sgp4(qo100->toSgp4()));
}
BENCHMARK(BM_OrbitPropagateGeostationary);

// The pass lists of every built-in satellite for one observer over ten days; the argument is the
// track step in seconds (0: AOS, peak and LOS only, as a list of passes needs).
static void BM_OrbitPasses77Satellites10Days(benchmark::State& state) {
    const ObserverSite site(Geodetic{52.1, 5.2, 0.01});
    if (fleet().size() != 77) {
        state.SkipWithError("the 77-set fixture is missing");
        return;
    }
    int passes = 0;
    for (auto _ : state) {
        passes = 0;
        for (const SatelliteModel& sat : fleet()) {
            const PassSearch search =
                findPasses(sat, site, kEpoch, kEpoch + 10 * 86400.0, {0.0, double(state.range(0))});
            passes += int(search.passes.size());
        }
        benchmark::DoNotOptimize(passes);
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_OrbitPasses77Satellites10Days)->Arg(20)->Arg(0)->Unit(benchmark::kMillisecond);

// One tick of the live map: where all 77 are, with sub-satellite point and footprint.
static void BM_OrbitMapTick77Satellites(benchmark::State& state) {
    double t = kEpoch + 3600.0;
    for (auto _ : state) {
        for (const SatelliteModel& sat : fleet()) {
            benchmark::DoNotOptimize(sat.positionAt(t));
        }
        t += 1.0;
    }
}
BENCHMARK(BM_OrbitMapTick77Satellites)->Unit(benchmark::kMicrosecond);

// The same pass lists with the Earth's shadow added to every pass: arg 1 its stays (the instants
// of entering and leaving it), arg 2 the whole light of the pass as the records carry it (the
// stays, the light at AOS, peak and LOS, and whether it is visible to the eye). Compare with
// BM_OrbitPasses77Satellites10Days/0, the search alone.
static void BM_OrbitPassShadow77Satellites10Days(benchmark::State& state) {
    const ObserverSite site(Geodetic{52.1, 5.2, 0.01});
    if (fleet().size() != 77) {
        state.SkipWithError("the 77-set fixture is missing");
        return;
    }
    int stays = 0;
    for (auto _ : state) {
        stays = 0;
        for (const SatelliteModel& sat : fleet()) {
            const PassSearch search = findPasses(sat, site, kEpoch, kEpoch + 10 * 86400.0, {0.0, 0.0});
            for (const SatellitePass& pass : search.passes) {
                if (state.range(0) == 1) {
                    stays += int(shadowIntervals(sat, pass.aos, pass.los).size());
                } else {
                    stays += int(passLight(sat, site, pass.aos, pass.maxTime, pass.los).shadow.size());
                }
            }
        }
        benchmark::DoNotOptimize(stays);
    }
    state.counters["stays"] = stays;
}
BENCHMARK(BM_OrbitPassShadow77Satellites10Days)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The Sun's place, as every step of a shadow search asks for it.
static void BM_OrbitSunPosition(benchmark::State& state) {
    double t = kEpoch;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sunPosition(t));
        t += 0.37;
    }
}
BENCHMARK(BM_OrbitSunPosition);
