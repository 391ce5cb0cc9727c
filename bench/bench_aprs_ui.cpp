// The map's APRS layer with 2,000 stations of 60 track fixes each, fed through a local APRS-IS
// server: the one-second redraw (expiry, filter, the layers built again), a frame of the map at
// 1600 x 1000 with all of them, and how long the screen stops answering while a burst of 500
// packets comes in.

#include "aprs/ui/aprs_layer_controller.h"
#include "core/global_data.h"
#include "core/settings_manager.h"
#include "event_watch.h"
#include "fakes/fake_aprs_is_server.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tile_server.h"
#include "fakes/run_task.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/ui/grid_locator_page.h"
#include "map/tile_fetcher.h"
#include "map_bench_frames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr int kStations = 2000;
constexpr int kFixes = 60;
const GeoPoint kCentre{50.0, 10.0};

// "4903.50N/07201.75W" for a point.
QByteArray aprsPosition(double latitude, double longitude) {
    const auto part = [](double value, int degreeDigits, char positive, char negative) {
        const double absolute = std::abs(value);
        const int degrees = static_cast<int>(absolute);
        const double minutes = (absolute - degrees) * 60.0;
        return QStringLiteral("%1%2%3")
            .arg(degrees, degreeDigits, 10, QLatin1Char('0'))
            .arg(minutes, 5, 'f', 2, QLatin1Char('0'))
            .arg(QLatin1Char(value >= 0 ? positive : negative))
            .toLatin1();
    };
    return part(latitude, 2, 'N', 'S') + '/' + part(longitude, 3, 'E', 'W');
}

// Station i of the family somewhere over central Europe, at fix `round` of a drive.
QByteArray packet(int station, int round) {
    const double latitude = kCentre.latitude - 6.0 + (station % 50) * 0.24;
    const double longitude = kCentre.longitude - 10.0 + (station / 50) * 0.5 + round * 0.004;
    static const char symbols[] = ">-_#kvbs[";
    return QStringLiteral("N0CALL-%1>APRS,TCPIP*,qAC,T2TEST:!").arg(station).toLatin1() +
           aprsPosition(latitude, longitude) + symbols[station % 9] + "090/030 bench";
}

// The map screen with the layer on and every station heard kFixes + 1 times, a minute apart.
struct AprsRig {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    GridHuntersManager hunters;
    FakeTileServer tileServer;
    std::unique_ptr<TileFetcher> tiles;
    FakeAprsIsServer server;
    std::unique_ptr<GridLocatorPage> page;
    QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

    bool ready(benchmark::State& state) {
        GlobalData::aprsEnabled = true;
        GlobalData::aprsCallsign = QStringLiteral("N0CALL");
        fake.clock.set(start);
        tiles = std::make_unique<TileFetcher>(tileServer.fetcherOptions());
        GridLocatorServices services;
        services.settings = &settings;
        services.hunters = &hunters;
        services.tiles = tiles.get();
        services.clock = &fake.clock;
        services.endpoints.aprsIsHost = server.host();
        services.endpoints.aprsIsPort = server.port();
        page = std::make_unique<GridLocatorPage>(services);
        page->resize(1600, 1300);
        page->show();
        if (!waitUntil([&] { return !page->isLoading() && page->mapView()->isReady(); })) {
            state.SkipWithError("the map did not load");
            return false;
        }
        AprsLayerController& aprs = *page->aprs();
        runTask(aprs.toggle());
        if (!aprs.layerShown()) {
            state.SkipWithError("the layer did not come on");
            return false;
        }
        for (int round = 0; round <= kFixes; ++round) {
            fake.clock.set(start.addSecs(round * 55));
            if (!sendRound(round)) {
                state.SkipWithError("the stations did not arrive");
                return false;
            }
        }
        return true;
    }
    // Every station once, at the clock's time; true when the last one has arrived.
    bool sendRound(int round) {
        QByteArray bytes;
        for (int i = 0; i < kStations; ++i) {
            bytes += packet(i, round) + "\r\n";
        }
        server.sendRaw(bytes);
        const QString last = QStringLiteral("N0CALL-%1").arg(kStations - 1);
        const QDateTime now = fake.clock.nowUtc();
        return waitUntil([&] { return page->aprs()->model().stations().value(last).lastHeard == now; });
    }
    qsizetype fixes() const {
        qsizetype count = 0;
        for (const AprsStation& station : page->aprs()->model().stations()) {
            count += station.track.size();
        }
        return count;
    }
};
} // namespace

static void BM_AprsRedraw2000(benchmark::State& state) {
    AprsRig rig;
    if (!rig.ready(state)) {
        return;
    }
    AprsLayerController& aprs = *rig.page->aprs();
    for (auto _ : state) {
        aprs.redrawTick();
    }
    state.counters["stations"] = static_cast<double>(aprs.model().stations().size());
    state.counters["fixes"] = static_cast<double>(rig.fixes());
    state.counters["segments"] = static_cast<double>(aprs.trackLayer().segmentCount());
}
BENCHMARK(BM_AprsRedraw2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Arg: zoom. At 5 all 2,000 stations are in the view; at 8 a few hundred are, with longer tracks.
static void BM_AprsMapFrame2000(benchmark::State& state) {
    AprsRig rig;
    if (!rig.ready(state)) {
        return;
    }
    MapView* view = rig.page->mapView();
    view->resize(1600, 1000);
    const double zoom = static_cast<double>(state.range(0));
    view->moveCamera(kCentre, zoom);
    Q_EMIT view->moveEnded();
    if (!waitUntil([&] { return rig.tiles->inFlight() == 0 && rig.tiles->memoryBytesUsed() > 0; }, 40000)) {
        state.SkipWithError("no tiles");
        return;
    }
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    paintFrames(state, view, image, false, kCentre, zoom);
    state.counters["stations"] = static_cast<double>(rig.page->aprs()->stationLayer().items().size());
}
BENCHMARK(BM_AprsMapFrame2000)
    ->Arg(5)
    ->Arg(8)
    ->ArgName("zoom")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// 500 packets written at once: the longest single event (reading, parsing and merging them, the
// layers built again, the map drawn as the screen draws itself) while they are taken in. Input
// waits for at most the event in hand, so this is the longest the screen stops answering.
static void BM_AprsBurst500(benchmark::State& state) {
    AprsRig rig;
    if (!rig.ready(state)) {
        return;
    }
    MapView* view = rig.page->mapView();
    view->moveCamera(kCentre, 5);
    Q_EMIT view->moveEnded();
    // The tiles of the view are in and drawn before the first burst, so only the packets' work counts.
    if (!waitUntil([&] { return rig.tiles->inFlight() == 0 && rig.tiles->memoryBytesUsed() > 0; }, 40000)) {
        state.SkipWithError("no tiles");
        return;
    }
    waitUntil([] { return false; }, 300);
    double worstMs = 0;
    int round = kFixes;
    for (auto _ : state) {
        ++round;
        rig.fake.clock.set(rig.start.addSecs(round * 55));
        QByteArray bytes;
        for (int i = 0; i < 500; ++i) {
            bytes += packet(i * 4, round) + "\r\n";
        }
        EventWatch::start();
        rig.server.sendRaw(bytes);
        const QString last = QStringLiteral("N0CALL-%1").arg(499 * 4);
        const QDateTime now = rig.fake.clock.nowUtc();
        waitUntil([&] { return rig.page->aprs()->model().stations().value(last).lastHeard == now; });
        // The drawing after the batch wait, and the repaint.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < AprsLayerController::kBatchMs + 100) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        worstMs = std::max(worstMs, EventWatch::stop());
    }
    state.counters["longestEventMs"] = worstMs;
}
BENCHMARK(BM_AprsBurst500)->Unit(benchmark::kMillisecond)->Iterations(20);
