#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/grid_overlay.h"
#include "qso/qso_record.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

void switchHuntingOn(GridHuntersManager& manager) {
    FakePreferencesStore store;
    store.setBool(prefkeys::gridHuntingEnabled, true);
    store.setBool(prefkeys::placeWorkedGrids, true);
    store.setString(prefkeys::defaultGridLocation, QStringLiteral("JO22"));
    manager.loadSettings(store);
}

// A busy operator's log, newest first: most contacts in a few hundred popular squares, the rest
// anywhere on the globe; most locators with a subsquare; about one station in five worked again.
QList<QsoRecord> gridHunterLog(int count) {
    std::mt19937 rng(20240611);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    QList<QsoRecord> log;
    log.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int square = pick(10) < 7 ? pick(400) * 81 : pick(32400);
        QString grid = QString(QChar(u'A' + square / 1800 % 18)) + QChar(u'A' + square / 100 % 18) +
                       QChar(u'0' + square / 10 % 10) + QChar(u'0' + square % 10);
        if (pick(5) != 0) {
            grid += QChar(u'a' + pick(24));
            grid += QChar(u'a' + pick(24));
        }
        QsoFields fields;
        fields.callsign = QStringLiteral("W%1").arg(pick(count / 5 + 1), 0, 36).toUpper();
        fields.grid = grid;
        log.append(QsoRecord(fields, qint64(i)));
    }
    return log;
}

// A 1600 x 1000 pixel view centred on Central Europe.
GeoBounds europeView(double zoom) {
    const double halfLon = 800.0 / 256.0 * 360.0 / std::exp2(zoom) / 2.0;
    const double halfLat = 500.0 / 256.0 * 180.0 / std::exp2(zoom) / 2.0;
    return GeoBounds{50.1 + halfLat, 50.1 - halfLat, 10.3 + halfLon, 10.3 - halfLon};
}

} // namespace

// The grid is regenerated at the end of every pan and zoom; the densest views are just above a
// level's minimum zoom.
static void BM_generateGridLines(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 10.0;
    const GeoBounds view = europeView(zoom);
    for (auto _ : state) {
        benchmark::DoNotOptimize(generateGridLines(view, zoom));
    }
}
BENCHMARK(BM_generateGridLines)->Arg(30)->Arg(50)->Arg(80)->Arg(105)->Arg(110)->Unit(benchmark::kMicrosecond);

// On start and whenever the application comes back to the foreground.
static void BM_loadWorkedGrids100k(benchmark::State& state) {
    const QList<QsoRecord> log = gridHunterLog(100'000);
    GridHuntersManager manager;
    switchHuntingOn(manager);
    for (auto _ : state) {
        manager.loadWorkedGrids(log);
        benchmark::DoNotOptimize(manager.workedGrids().size());
    }
}
BENCHMARK(BM_loadWorkedGrids100k)->Unit(benchmark::kMillisecond);

// After each saved contact. The records re-saved are the log's oldest, so their squares, callsigns
// and locators mostly sit far back in their lists and have to move to the front.
static void BM_addSavedQsoTo100k(benchmark::State& state) {
    const QList<QsoRecord> log = gridHunterLog(100'000);
    GridHuntersManager manager;
    switchHuntingOn(manager);
    manager.loadWorkedGrids(log);
    qsizetype next = log.size() - 1;
    for (auto _ : state) {
        manager.addSavedQso(log.at(next));
        next = next == 0 ? log.size() - 1 : next - 1;
    }
}
BENCHMARK(BM_addSavedQsoTo100k)->Unit(benchmark::kMicrosecond);
