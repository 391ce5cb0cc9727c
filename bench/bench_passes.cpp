// Merging the answers of 77 satellites over 72 hours (about 1,500 passes) into one list, and a
// scan of all 77 satellites in Automatic over a link to N2YO that accepts and never answers.

#include "catalogue/satellite_defaults.h"
#include "core/preference_keys.h"
#include "fakes/local_elements.h"
#include "fakes/n2yo_answers.h"
#include "passes/multi_passes.h"
#include "passes/pass_query.h"

#include <benchmark/benchmark.h>

namespace {
void BM_MergeAndSort1500Passes(benchmark::State& state) {
    const QDateTime start(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    const QDateTime end = start.addSecs(72 * 3600);
    QList<QList<PassRecord>> answers;
    for (int satellite = 0; satellite < 77; ++satellite) {
        QList<PassRecord> answer;
        for (int i = 0; i < 20; ++i) {
            const QDateTime aos = start.addSecs(600LL + satellite * 37 + i * 12800LL);
            answer.append(PassRecord{{QStringLiteral("satellite"), QStringLiteral("SAT-%1").arg(satellite)},
                                     {QStringLiteral("start"), aos.toString(Qt::ISODateWithMs)},
                                     {QStringLiteral("end"), aos.addSecs(600).toString(Qt::ISODateWithMs)},
                                     {QStringLiteral("max_elevation"), 10.0 + i}});
        }
        answers.append(answer);
    }
    for (auto _ : state) {
        QList<PassRecord> merged;
        for (int satellite = 0; satellite < answers.size(); ++satellite) {
            merged += passes::keepForSatellite(answers.at(satellite), QStringLiteral("SAT-%1").arg(satellite),
                                               start, end, 15);
        }
        passes::sortByAos(merged);
        benchmark::DoNotOptimize(merged);
        state.counters["passes"] = static_cast<double>(merged.size());
    }
}
BENCHMARK(BM_MergeAndSort1500Passes)->Unit(benchmark::kMillisecond);

// The time to the full list of a Many Sats scan (every catalogue satellite, 6 hours) with current
// element sets while N2YO never answers: the goal is at most 12 s, N2YO's share at most its 10 s
// budget.
void BM_ScanOverADeadLinkWithCurrentSets(benchmark::State& state) {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    ApiHitCounter counter{settings, fake.clock};
    FakeHttpServer n2yo;
    LocalElements sets;
    if (!sets.load(fake, settings, counter, n2yo.baseUrl())) {
        state.SkipWithError("the element sets of the fixture could not be read");
        return;
    }
    fake.preferences.store.setString(prefkeys::n2yoApiKey, QStringLiteral("TESTKEY-123"));
    FakeHttpResponse never = FakeHttpResponse::json(answer({}));
    never.delay = std::chrono::milliseconds(3'600'000);
    n2yo.setDefaultResponse(never);
    Endpoints endpoints = Endpoints::defaults();
    endpoints.n2yoApiBase = n2yo.baseUrl();
    passes::PassQuery query({&settings, &counter, sets.elements.get(), endpoints});
    const QStringList satellites = SatelliteData::selectableSatellites();
    for (auto _ : state) {
        const QDateTime now = fake.clock.nowLocal();
        const passes::PassRequest request = passes::PassQuery::request(GeoPoint{51.5, 7.0}, now, 6, now,
                                                                       orbit::PredictionSource::automatic, 0);
        QObject asker;
        int listed = 0;
        for (const QString& satellite : satellites) {
            listed += static_cast<int>(runTask(query.passesOf(satellite, request, &asker)).passes.size());
        }
        state.counters["satellites"] = static_cast<double>(satellites.size());
        state.counters["passes"] = listed;
    }
}
BENCHMARK(BM_ScanOverADeadLinkWithCurrentSets)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace
