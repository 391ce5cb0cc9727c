// The live pass window during a pass of a linear satellite: one second's step (the tracker's tick
// and every text it changes) and the repaint that follows, of the whole window and of the sky
// plot alone (target for the repaint: under 2 ms). Runs headless (offscreen).

#include "core/preference_keys.h"
#include "fakes/local_elements.h"
#include "fakes/run_task.h"
#include "live/ui/live_pass_window.h"
#include "live/ui/live_sky_plot.h"
#include "orbit/pass_finder.h"
#include "orbit/satellite_model.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
struct LiveScreen {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    ApiHitCounter counter{settings, fake.clock};
    LocalElements local;
    QPointer<LivePassWindow> window;

    // RS-44 a third of the way through its first pass over JN58td, the window at `size`.
    explicit LiveScreen(QSize size) {
        fake.preferences.store.putRaw(prefkeys::defaultGridLocation, QStringLiteral("JN58td"));
        if (!local.load(fake, settings, counter, QStringLiteral("http://127.0.0.1:9"))) {
            return;
        }
        runTask(settings.initPrefs());
        const auto stored = local.elements->elementsFor(44909);
        const orbit::SatelliteModel model(stored->set);
        const orbit::ObserverSite site(orbit::Geodetic{48.145833, 11.625, 0});
        const double now = static_cast<double>(fake.clock.nowMs()) / 1000.0;
        for (const auto& pass : orbit::findPasses(model, site, now, now + 2 * 86400).passes) {
            if (pass.aos > now) {
                fake.clock.set(QDateTime::fromMSecsSinceEpoch(
                    static_cast<qint64>((pass.aos + (pass.los - pass.aos) / 3) * 1000), Qt::UTC));
                break;
            }
        }
        LiveServices services{local.elements.get(), &fake.platform, &settings};
        window = LivePassWindow::open(services, QStringLiteral("RS-44"), std::nullopt, nullptr);
        if (window != nullptr) {
            window->resize(size);
            QCoreApplication::processEvents();
        }
    }
    ~LiveScreen() { delete window.data(); }
};

// One second: the tracker's step and the texts, then the window drawn whole into an image of its
// size (what the screen repaints when everything changed). Arg: 0 narrow 520 x 900, 1 wide 1100 x 720.
void BM_LiveWindowSecond(benchmark::State& state) {
    LiveScreen screen(state.range(0) == 0 ? QSize(520, 900) : QSize(1100, 720));
    if (screen.window == nullptr) {
        state.SkipWithError("no live window");
        return;
    }
    QImage frame(screen.window->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        screen.fake.clock.advanceSecs(1);
        screen.window->tick();
        screen.window->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_LiveWindowSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The window's repaint alone, its texts unchanged.
void BM_LiveWindowRepaint(benchmark::State& state) {
    LiveScreen screen(QSize(520, 900));
    if (screen.window == nullptr) {
        state.SkipWithError("no live window");
        return;
    }
    QImage frame(screen.window->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        screen.window->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_LiveWindowRepaint)->Unit(benchmark::kMicrosecond);

// The sky plot alone as the satellite moves: what each second repaints at the least.
void BM_LiveSkyPlotRepaint(benchmark::State& state) {
    LiveScreen screen(QSize(520, 900));
    if (screen.window == nullptr) {
        state.SkipWithError("no live window");
        return;
    }
    auto* plot = screen.window->findChild<LiveSkyPlot*>();
    QImage frame(plot->size(), QImage::Format_ARGB32_Premultiplied);
    double azimuth = 0;
    for (auto _ : state) {
        azimuth = azimuth >= 359 ? 0 : azimuth + 1;
        plot->setSatellite(LiveSkyPlot::SkyPoint{azimuth, 30});
        plot->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["side"] = plot->width();
}
BENCHMARK(BM_LiveSkyPlotRepaint)->Unit(benchmark::kMicrosecond);
} // namespace
