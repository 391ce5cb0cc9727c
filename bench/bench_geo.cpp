/*
 * Measures the coordinate, grid locator and satellite catalogue helpers one call at a time. Inputs
 * are fixed and built outside the loops, so string construction is not counted, and each result
 * goes through DoNotOptimize to stop the compiler from dropping the call. The benchmarks share no
 * state and can run in any order or alone.
 */
#include "catalogue/satellite_defaults.h"
#include "geo/coordinate_utils.h"
#include "geo/grid_converter.h"
#include "geo/maidenhead_grid_formatter.h"

#include <benchmark/benchmark.h>

// The map labels every visible grid cell on each camera move: hundreds of encodings per frame.
static void BM_latLngToMaidenhead8(benchmark::State& state) {
    // In the Maidenhead scheme this point lies in FN20xr91; the 8 passed below asks for all four
    // pairs.
    const GeoPoint point{40.7128, -74.0060};
    for (auto _ : state) {
        benchmark::DoNotOptimize(GridConverter::latLngToMaidenhead(point, 8));
    }
}
BENCHMARK(BM_latLngToMaidenhead8);

static void BM_gridToLatLon10(benchmark::State& state) {
    // Ten characters, one pair more than in BM_gridToLatLon8, so the two figures show what the
    // extra pair costs.
    const QString grid = QStringLiteral("jo22aa12bc");
    for (auto _ : state) {
        benchmark::DoNotOptimize(GridConverter::gridToLatLon(grid));
    }
}
BENCHMARK(BM_gridToLatLon10);

// The worked-grids overlay decodes every logged grid when the log changes.
static void BM_parseGridOrCoordinates(benchmark::State& state) {
    const QString grid = QStringLiteral("LL93eo33");
    // The blanks at both ends and after the comma are part of the input being parsed.
    const QString pair = QStringLiteral(" 40.7128, -74.0060 ");
    for (auto _ : state) {
        // Both forms are parsed in each iteration, so the reported time is their sum.
        benchmark::DoNotOptimize(CoordinateUtils::parseGridOrCoordinates(grid));
        benchmark::DoNotOptimize(CoordinateUtils::parseGridOrCoordinates(pair));
    }
}
BENCHMARK(BM_parseGridOrCoordinates);

static void BM_distance(benchmark::State& state) {
    // The longitudes are about 151 degrees apart, under 180, so the shorter way does not cross the
    // date line.
    const GeoPoint a{51.5074, -0.1278};
    const GeoPoint b{-33.8688, 151.2093};
    for (auto _ : state) {
        benchmark::DoNotOptimize(CoordinateUtils::calculateDistanceWithDateLine(a, b));
    }
}
BENCHMARK(BM_distance);

static void BM_bearing(benchmark::State& state) {
    const GeoPoint a{51.5074, -0.1278};
    const GeoPoint b{-33.8688, 151.2093};
    for (auto _ : state) {
        benchmark::DoNotOptimize(CoordinateUtils::calculateBearingWithDateLine(a, b));
    }
}
BENCHMARK(BM_bearing);

static void BM_gridToLatLon8(benchmark::State& state) {
    const QString grid = QStringLiteral("LL93eo33");
    for (auto _ : state) {
        benchmark::DoNotOptimize(GridConverter::gridToLatLon(grid));
    }
}
BENCHMARK(BM_gridToLatLon8);

// Every enabled satellite's footprint is rebuilt on each tracking update (every 500 ms, up to 77).
static void BM_satelliteFootprint(benchmark::State& state) {
    // One degree short of the date line, so a footprint reaching further east than that has to
    // cross it.
    const GeoPoint subPoint{40.0, 179.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(CoordinateUtils::generateSatelliteFootprint(subPoint, 420.0));
    }
}
BENCHMARK(BM_satelliteFootprint);

static void BM_greatCircleSegments(benchmark::State& state) {
    // The short way runs east over the date line: 41 degrees to 180, then 58 more to -122, 99 in
    // all against 261 the other way.
    const GeoPoint from{35.0, 139.0};
    const GeoPoint to{37.0, -122.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(CoordinateUtils::greatCircleSegments(from, to));
    }
}
BENCHMARK(BM_greatCircleSegments);

static void BM_formatGrid(benchmark::State& state) {
    const QString grid = QStringLiteral("jo22AA12bc");
    for (auto _ : state) {
        benchmark::DoNotOptimize(MaidenheadGridFormatter::format(grid));
    }
}
BENCHMARK(BM_formatGrid);

// Pass cards look up the NORAD id, radio defaults and service rows of each satellite they draw.
static void BM_catalogueLookups(benchmark::State& state) {
    // Lower case with a blank at each end, so the lookups are timed on a name that is not in tidy
    // form; the figure is the sum of all three.
    const QString name = QStringLiteral(" io-86 ");
    for (auto _ : state) {
        benchmark::DoNotOptimize(SatelliteData::getNoradId(name));
        benchmark::DoNotOptimize(SatelliteDefaultsData::getDefaults(name));
        benchmark::DoNotOptimize(SatelliteServiceFreqs::getEntries(name, true));
    }
}
BENCHMARK(BM_catalogueLookups);
