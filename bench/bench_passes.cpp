// Merging the answers of 77 satellites over 72 hours (about 1,500 passes) into one list.

#include "passes/multi_passes.h"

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
} // namespace
