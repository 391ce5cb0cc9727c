// One frame of the map screen at 1600 x 1000: tiles, the grid overlay with its labels, the
// coverage rings, and 500 worked squares with their markers and links, drawn into an image as the
// screen draws itself. The tiles come from a local tile server before the clock starts.

#include "core/global_data.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_location_provider.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tile_server.h"
#include "fakes/local_elements.h"
#include "fakes/run_task.h"
#include "geo/grid_converter.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/satellite_position_fetcher.h"
#include "grid_locator/ui/grid_locator_page.h"
#include "grid_locator/ui/satellite_tracker.h"
#include "map/tile_fetcher.h"
#include "map/ui/map_view.h"
#include "map_bench_frames.h"
#include "n2yo/api_hit_counter.h"
#include "orbit/element_store.h"
#include "qso/qso_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
// 500 squares in the view around `centre`: every other one of a block of 4-character squares.
QList<QsoRecord> squaresAround(const GeoPoint& centre) {
    QList<QsoRecord> log;
    for (int row = -12; row < 13 && log.size() < 500; ++row) {
        for (int column = -20; column < 20 && log.size() < 500; ++column) {
            const GeoPoint point{centre.latitude + row * 1.0 + 0.5, centre.longitude + column * 2.0 + 1.0};
            QsoFields fields;
            fields.callsign = QStringLiteral("DL%1").arg(log.size());
            fields.grid = GridConverter::latLngToMaidenhead(point, 4);
            log.append(QsoRecord(fields, qint64(log.size())));
        }
    }
    return log;
}

// The map view at 1600 x 1000 over `centre`, with every tile in view come, and an image of its size
// to draw frames into; false (the benchmark skipped) when the tiles do not come.
bool frameWithTiles(benchmark::State& state, MapView* view, TileFetcher& tiles, const GeoPoint& centre,
                    double zoom, QImage& image) {
    view->resize(1600, 1000);
    view->moveCamera(centre, zoom);
    Q_EMIT view->moveEnded();
    image = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
    if (!waitUntil([&] { return tiles.inFlight() == 0 && tiles.memoryBytesUsed() > 0; }, 40000)) {
        state.SkipWithError("no tiles");
        return false;
    }
    return true;
}
} // namespace

// Arg: zoom x 10. At 5.0 the 500 squares fill the view (16 labels after thinning); at 6.9 the grid
// is at its densest, 64 labels, and most squares lie outside the view with their links crossing it.
static void BM_MapFrame1600x1000(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 10.0;
    const GeoPoint centre{50.0, 10.0};
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    fake.preferences.store.setBool(prefkeys::gridHuntingEnabled, true);
    fake.preferences.store.setBool(prefkeys::placeWorkedGrids, true);
    fake.preferences.store.setBool(prefkeys::placeCoverageCircles, true);
    fake.preferences.store.setBool(prefkeys::placeGridLines, true);
    fake.preferences.store.setString(prefkeys::defaultGridLocation, QStringLiteral("JO40"));
    GridHuntersManager hunters;
    FakeLocationProvider location;
    location.fix = LocationFix{48.1, 11.6, 10};
    FakeTileServer server;
    TileFetcher tiles(server.fetcherOptions());
    GridLocatorServices services;
    services.settings = &settings;
    services.hunters = &hunters;
    services.location = &location;
    services.tiles = &tiles;
    GridLocatorPage page(services);
    page.resize(1600, 1000 + 300);
    page.show();
    if (!waitUntil(
            [&] { return !page.isLoading() && page.mapView()->isReady() && page.currentLocation(); })) {
        state.SkipWithError("the map did not load");
        return;
    }
    hunters.loadWorkedGrids(squaresAround(centre));
    page.toggleGrid();
    MapView* view = page.mapView();
    QImage image;
    if (!frameWithTiles(state, view, tiles, centre, zoom, image)) {
        return;
    }
    // Arg 1: frames of a mouse drag, which shift the layers' picture; arg 0: frames after a change,
    // which draw every layer.
    paintFrames(state, view, image, state.range(1) == 1, centre, zoom);
    state.counters["labels"] = static_cast<double>(page.gridLabels().size());
    state.counters["worked"] = static_cast<double>(hunters.workedGrids().size());
    state.counters["layerDraws"] = static_cast<double>(view->overlayRenders());
}
BENCHMARK(BM_MapFrame1600x1000)
    ->ArgsProduct({{50, 69}, {0, 1}})
    ->ArgNames({"zoom10", "drag"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// What the night side adds to a frame of the map at 1600 x 1000: the tiles and the night layer
// alone (arg night 0: hidden), with the camera moved before each frame so the outlines are worked
// out anew every time. At zoom 2 the night and the grey line cover a large part of the view.
static void BM_MapFrameNightSide1600x1000(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 10.0;
    const GeoPoint centre{20.0, 10.0};
    FakePlatform fake;
    // Dusk over Europe in December: the terminator crosses the view.
    fake.clock.set(QDateTime(QDate(2026, 12, 15), QTime(15, 40), Qt::UTC));
    SettingsManager settings{fake.preferences, fake.clock};
    fake.preferences.store.setBool(prefkeys::mapNightShown, state.range(1) == 1);
    FakeTileServer server;
    TileFetcher tiles(server.fetcherOptions());
    GridLocatorServices services;
    services.settings = &settings;
    services.tiles = &tiles;
    services.clock = &fake.clock;
    GridLocatorPage page(services);
    page.resize(1600, 1000 + 300);
    page.show();
    if (!waitUntil([&] { return !page.isLoading() && page.mapView()->isReady(); })) {
        state.SkipWithError("the map did not load");
        return;
    }
    MapView* view = page.mapView();
    QImage image;
    if (!frameWithTiles(state, view, tiles, centre, zoom, image)) {
        return;
    }
    if (page.nightShown() != (state.range(1) == 1)) {
        state.SkipWithError("the night side is not as asked");
        return;
    }
    paintFrames(state, view, image, false, centre, zoom);
}
BENCHMARK(BM_MapFrameNightSide1600x1000)
    ->ArgsProduct({{20, 50}, {0, 1}})
    ->ArgNames({"zoom10", "night"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// One half-second tick of live tracking with the 77 satellites enabled by default, all computed on
// this computer: positions, 77 footprints of 4,321 points, the markers, the selected satellite's
// look angles, arrow and pass warning. No network.
namespace {
// A position fetcher over the fixture's element sets.
struct LocalFleet : LocalElements {
    std::unique_ptr<SatellitePositionFetcher> fetcher;

    bool load(FakePlatform& fake, SettingsManager& settings, ApiHitCounter& counter) {
        if (!LocalElements::load(fake, settings, counter, celestrak.baseUrl())) {
            return false;
        }
        fetcher = std::make_unique<SatellitePositionFetcher>(n2yo.get(), fake.clock, elements.get());
        return true;
    }
};

// What the satellite benchmarks share: the fakes, the settings and the fleet.
struct FleetRig {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    ApiHitCounter counter{settings, fake.clock};
    LocalFleet local;

    bool ready(benchmark::State& state) {
        if (!local.load(fake, settings, counter)) {
            state.SkipWithError("no element sets");
            return false;
        }
        return true;
    }
};
} // namespace

static void BM_TrackingTick77(benchmark::State& state) {
    FleetRig rig;
    if (!rig.ready(state)) {
        return;
    }
    QWidget context;
    SatelliteTracker tracker({rig.local.fetcher.get(), &rig.settings, &rig.counter, &rig.fake.clock},
                             &context);
    tracker.setObserver(GeoPoint{48.1, 11.6}, QStringLiteral("JN58"));
    // Zoomed out (3) a footprint moves a pixel in seconds and is mostly reused; zoomed in (8) every
    // footprint is made anew on every tick.
    tracker.setZoom(static_cast<double>(state.range(0)));
    runTask(tracker.setTracking(true));
    const int requestsBefore = static_cast<int>(rig.local.celestrak.requests().size());
    for (auto _ : state) {
        rig.fake.clock.advanceMs(500);
        runTask(tracker.updateSatellitePositions());
    }
    state.counters["satellites"] = static_cast<double>(tracker.positions().size());
    state.counters["requests"] = static_cast<double>(rig.local.celestrak.requests().size() - requestsBefore);
    runTask(tracker.setTracking(false));
}
BENCHMARK(BM_TrackingTick77)->Arg(3)->Arg(8)->ArgName("zoom")->Unit(benchmark::kMillisecond);

namespace {
// The map screen over the fleet, shown at a size, with the operator at `at`, tiles from a local
// server; `ready` is false (and the benchmark skipped) when it did not load.
struct TrackingScreen {
    FleetRig rig;
    FakeLocationProvider location;
    FakeTileServer server;
    TileFetcher tiles{server.fetcherOptions()};
    GridHuntersManager hunters;
    std::unique_ptr<GridLocatorPage> page;

    bool open(benchmark::State& state, const QSize& size, const GeoPoint& at) {
        if (!rig.ready(state)) {
            return false;
        }
        location.fix = LocationFix{at.latitude, at.longitude, 10};
        GridLocatorServices services;
        services.settings = &rig.settings;
        services.hunters = &hunters;
        services.location = &location;
        services.tiles = &tiles;
        services.satellites = rig.local.fetcher.get();
        services.apiHitCounter = &rig.counter;
        services.clock = &rig.fake.clock;
        page = std::make_unique<GridLocatorPage>(services);
        page->resize(size);
        page->show();
        if (!waitUntil([&] {
                return !page->isLoading() && page->mapView()->isReady() && page->currentLocation();
            })) {
            state.SkipWithError("the map did not load");
            return false;
        }
        return true;
    }
    // The camera there, once every tile in view is in.
    bool look(benchmark::State& state, const GeoPoint& centre, double zoom) {
        page->mapView()->moveCamera(centre, zoom);
        Q_EMIT page->mapView()->moveEnded();
        if (!waitUntil([&] { return tiles.inFlight() == 0 && tiles.memoryBytesUsed() > 0; }, 40000)) {
            state.SkipWithError("no tiles");
            return false;
        }
        return true;
    }
};
} // namespace

// One frame of the map at 1600 x 1000 while the 77 satellites are tracked: markers, footprints and
// the selected satellite's ground track and arrow over the tiles (arg 1: frames of a drag).
static void BM_MapFrameTracking77(benchmark::State& state) {
    TrackingScreen screen;
    if (!screen.open(state, {1600, 1300}, {48.1, 11.6})) {
        return;
    }
    SatelliteTracker* tracker = screen.page->tracker();
    runTask(tracker->setTracking(true));
    tracker->toggleGroundTrack();
    if (!waitUntil([&] { return tracker->groundTrackPoints() > 0; })) {
        state.SkipWithError("no ground track");
        return;
    }
    MapView* view = screen.page->mapView();
    view->resize(1600, 1000);
    if (!screen.look(state, {30, 10}, 2.0)) {
        return;
    }
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    paintFrames(state, view, image, state.range(0) == 1, {30, 10}, 2.0);
    state.counters["satellites"] = static_cast<double>(tracker->positions().size());
    runTask(tracker->setTracking(false));
}
BENCHMARK(BM_MapFrameTracking77)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("drag")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// One cycle of live tracking on the shown map at zoom 3 (1180 x 728, the map's part of a 1280 x 800
// desktop) with the repaint it causes: the satellites' motion of a cycle (arg, ms), the positions,
// the layers and the parts of the view drawn again. The whole program's processor time per cycle,
// times the cycles in a minute, is what a minute of tracking costs.
static void BM_TrackingCycleRepaint77(benchmark::State& state) {
    TrackingScreen screen;
    const GeoPoint home{48.8, 11.6};
    if (!screen.open(state, {1180, 728}, home)) {
        return;
    }
    SatelliteTracker* tracker = screen.page->tracker();
    runTask(tracker->setTracking(true));
    // Switching on zooms to the selected satellite; the view of the measurement comes after.
    if (!screen.look(state, home, 3.0)) {
        return;
    }
    waitUntil([] { return false; }, 300); // the first frames
    const qint64 stepMs = state.range(0);
    for (auto _ : state) {
        screen.rig.fake.clock.advanceMs(stepMs);
        runTask(tracker->updateSatellitePositions());
        QCoreApplication::sendPostedEvents(); // the repaint
    }
    state.counters["satellites"] = static_cast<double>(tracker->positions().size());
    runTask(tracker->setTracking(false));
}
BENCHMARK(BM_TrackingCycleRepaint77)
    ->Arg(800)
    ->ArgName("stepMs")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Positions of the 77 satellites for one tick through the map's fetcher (elements looked up, the
// orbit engine run), without drawing anything.
static void BM_FetcherPositions77(benchmark::State& state) {
    FleetRig rig;
    if (!rig.ready(state)) {
        return;
    }
    const QStringList names = runTask(rig.settings.getEnabledSatellites());
    int found = 0;
    for (auto _ : state) {
        rig.fake.clock.advanceMs(500);
        found = static_cast<int>(
            runTask(rig.local.fetcher->fetchCurrentPositions(names, QString(), false)).positions.size());
    }
    state.counters["satellites"] = found;
}
BENCHMARK(BM_FetcherPositions77)->Unit(benchmark::kMicrosecond);
