// The one-satellite screen with 100 passes: building the list, the countdown's tick and the
// summary image. Runs headless (offscreen) with its own application object.

#include "core/global_data.h"
#include "core/settings_manager.h"
#include "fakes/fake_platform.h"
#include "passes/ui/home_page.h"
#include "passes/ui/pass_summary_sheet.h"
#include "shell/app_style.h"
#include "shell/image_export_helper.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>

#include <benchmark/benchmark.h>

namespace {
QList<PassRecord> hundredPasses(const QDateTime& from) {
    QList<PassRecord> list;
    for (int i = 0; i < 100; ++i) {
        const QDateTime aos = from.addSecs(3600LL * (i + 1));
        PassRecord pass;
        pass.insert(QStringLiteral("satellite"), QStringLiteral("IO-86"));
        pass.insert(QStringLiteral("start"), aos.toUTC().toString(Qt::ISODateWithMs));
        pass.insert(QStringLiteral("end"), aos.addSecs(600).toUTC().toString(Qt::ISODateWithMs));
        pass.insert(QStringLiteral("pass"),
                    QVariantMap{{QStringLiteral("az_el_time"),
                                 QVariantList{QVariantList{10.0 + i, 0.0}, QVariantList{100.0, 5.0 + i % 80},
                                              QVariantList{190.0 + i, 0.0}}}});
        list.append(pass);
    }
    return list;
}

struct Screen {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    HomePage page;
    Screen()
        : page(services()) {
        page.resize(1100, 900);
        page.show();
        QCoreApplication::processEvents();
    }
    PassScreenServices services() {
        PassScreenServices s;
        s.settings = &settings;
        s.platform = &fake.platform;
        return s;
    }
};

// Cards created and laid out for 100 passes (the previous list is taken down untimed).
void BM_HomePageList100(benchmark::State& state) {
    Screen screen;
    const QList<PassRecord> passes = hundredPasses(screen.fake.clock.nowUtc());
    for (auto _ : state) {
        screen.page.showPasses(passes);
        screen.page.layout()->activate();
        QCoreApplication::processEvents(); // the posted layout and show requests
        // Taking the previous list down is not part of building the new one.
        state.PauseTiming();
        screen.page.showPasses({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HomePageList100)->Unit(benchmark::kMillisecond);

// One countdown tick over 100 shown passes (no pass ends: texts change in place).
void BM_HomePageTick100(benchmark::State& state) {
    Screen screen;
    screen.page.showPasses(hundredPasses(screen.fake.clock.nowUtc()));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        screen.fake.clock.advanceSecs(60);
        screen.page.tick();
    }
}
BENCHMARK(BM_HomePageTick100)->Unit(benchmark::kMicrosecond);

// The summary sheet of 100 passes rendered to PNG at pixel ratio 3.
void BM_SummarySheet100Png(benchmark::State& state) {
    FakeClock clock;
    PassSummarySheet::Data data;
    data.satellite = QStringLiteral("IO-86");
    data.passes = hundredPasses(clock.nowUtc());
    data.windowStart = clock.nowLocal();
    data.durationHours = 72;
    data.localNow = clock.nowLocal();
    for (auto _ : state) {
        PassSummarySheet sheet(data);
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.show();
        const auto png = captureBoundaryToPng(QPointer<QWidget>(&sheet), 3.0);
        benchmark::DoNotOptimize(png);
        state.counters["heightPx"] = sheet.height() * 3;
        state.counters["pngMB"] = png ? static_cast<double>(png->size()) / 1e6 : 0;
    }
}
BENCHMARK(BM_SummarySheet100Png)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppStyle::registerFonts();
    AppStyle::applyTheme();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
