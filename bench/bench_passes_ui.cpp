// The one-satellite screen with 100 passes: building the list, the countdown's tick and the
// summary image; the pass timeline of 77 satellites over 72 hours: its geometry, one frame of
// its view and its export. Runs headless (offscreen) with its own application object.

#include "core/global_data.h"
#include "core/image_size.h"
#include "core/settings_manager.h"
#include "fakes/fake_platform.h"
#include "passes/timeline_painter.h"
#include "passes/ui/home_page.h"
#include "passes/ui/pass_summary_sheet.h"
#include "passes/ui/prepare_field_trip_page.h"
#include "shell/image_export_helper.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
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

template <typename Page = HomePage>
struct Screen {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    Page page;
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
    Screen<> screen;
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
    Screen<> screen;
    screen.page.showPasses(hundredPasses(screen.fake.clock.nowUtc()));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        screen.fake.clock.advanceSecs(60);
        screen.page.tick();
    }
}
BENCHMARK(BM_HomePageTick100)->Unit(benchmark::kMicrosecond);

// The summary sheet of 100 passes rendered to PNG at pixel ratio 3 (wall time; the processor time
// counts every thread, the packing runs beside the drawing).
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
BENCHMARK(BM_SummarySheet100Png)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

constexpr int kTimelineSatellites = 77;
constexpr int kTimelinePassesEach = 20;
constexpr int kTimelineHours = 72;

// 77 satellites with 20 ten-minute passes each spread over 72 hours (1,540 passes), as the
// many-satellite screen can ask for at most.
QList<PassRecord> timelinePasses(const QDateTime& from) {
    QList<PassRecord> list;
    for (int s = 0; s < kTimelineSatellites; ++s) {
        for (int p = 0; p < kTimelinePassesEach; ++p) {
            const QDateTime aos =
                from.addSecs(3600LL * kTimelineHours * p / kTimelinePassesEach + 53LL * s * (p % 7 + 1));
            PassRecord pass;
            pass.insert(QStringLiteral("satellite_name"), QStringLiteral("SAT-%1").arg(s + 1));
            pass.insert(QStringLiteral("start"), aos.toUTC().toString(Qt::ISODateWithMs));
            pass.insert(QStringLiteral("end"), aos.addSecs(600).toUTC().toString(Qt::ISODateWithMs));
            pass.insert(QStringLiteral("pass"),
                        QVariantMap{{QStringLiteral("az_el_time"),
                                     QVariantList{QVariantList{10.0, 0.0},
                                                  QVariantList{100.0, 5.0 + (s * 7 + p * 13) % 80},
                                                  QVariantList{190.0, 0.0}}}});
            list.append(pass);
        }
    }
    return list;
}

struct TimelineInput {
    QDateTime start = FakeClock().nowLocal();
    QList<PassRecord> passes = timelinePasses(start);
    QDateTime end = start.addSecs(3600LL * kTimelineHours);
};

// The chart's geometry from 1,540 pass records (read, grouped, every bar placed).
void BM_TimelineBuild(benchmark::State& state) {
    const TimelineInput input;
    for (auto _ : state) {
        const passes::TimelinePainter chart(input.passes, input.start, input.end);
        benchmark::DoNotOptimize(chart.size());
    }
}
BENCHMARK(BM_TimelineBuild)->Unit(benchmark::kMillisecond);

// One frame of the timeline's view: 1200 x 800 px at zoom 1 in the middle of the chart
// (target: under 8 ms).
void BM_TimelineViewFrame(benchmark::State& state) {
    const TimelineInput input;
    const passes::TimelinePainter chart(input.passes, input.start, input.end);
    const QSize view(1200, 800);
    QImage frame(view, QImage::Format_ARGB32_Premultiplied);
    const QPointF origin((chart.size().width() - view.width()) / 2.0,
                         (chart.size().height() - view.height()) / 2.0);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.translate(-origin);
        chart.paint(painter, QRectF(origin, QSizeF(view)), state.range(0) != 0);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["chartWidth"] = chart.size().width();
    state.counters["chartHeight"] = chart.size().height();
}
// Light (0) and dark (1) theme.
BENCHMARK(BM_TimelineViewFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole export: the bounded pixel ratio and the chart drawn and encoded as PNG
// (target: under 3 s).
void BM_TimelineExportPng(benchmark::State& state) {
    const TimelineInput input;
    const passes::TimelinePainter chart(input.passes, input.start, input.end);
    for (auto _ : state) {
        const qreal ratio = cappedPixelRatio(QSizeF(chart.size()), 5.0);
        const auto png = chart.renderPng(ratio, false);
        benchmark::DoNotOptimize(png);
        const QSize pixels = imagePixelSize(QSizeF(chart.size()), ratio);
        state.counters["ratio"] = ratio;
        state.counters["megapixels"] = static_cast<double>(pixels.width()) * pixels.height() / 1e6;
        state.counters["pngMB"] = png ? static_cast<double>(png->size()) / 1e6 : 0;
    }
}
BENCHMARK(BM_TimelineExportPng)->Unit(benchmark::kMillisecond)->Iterations(2);

// The many-satellite list of 1,540 passes shown: the summary and the first cards created and
// laid out (target: under 200 ms); more cards are made as the list is scrolled.
void BM_FieldTripFirstScreen1540(benchmark::State& state) {
    Screen<PrepareFieldTripPage> screen;
    const QList<PassRecord> passes = timelinePasses(screen.fake.clock.nowLocal().addSecs(60));
    for (auto _ : state) {
        screen.page.showPasses(passes);
        screen.page.layout()->activate();
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["cards"] = static_cast<double>(screen.page.cards().size());
        screen.page.showPasses({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FieldTripFirstScreen1540)->Unit(benchmark::kMillisecond);

// One more batch of cards as the list is scrolled towards its end.
void BM_FieldTripNextBatch(benchmark::State& state) {
    Screen<PrepareFieldTripPage> screen;
    const QList<PassRecord> passes = timelinePasses(screen.fake.clock.nowLocal().addSecs(60));
    screen.page.showPasses(passes);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (screen.page.cards().size() >= passes.size()) {
            state.PauseTiming();
            screen.page.showPasses(passes);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        screen.page.createMoreCards();
        screen.page.layout()->activate();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FieldTripNextBatch)->Unit(benchmark::kMillisecond);

// The one-second tick over 1,540 passes with every card created (target: under 5 ms).
void BM_FieldTripTick1540(benchmark::State& state) {
    Screen<PrepareFieldTripPage> screen;
    screen.page.showPasses(timelinePasses(screen.fake.clock.nowLocal().addSecs(3600)));
    while (screen.page.cards().size() < screen.page.state().passes.size()) {
        screen.page.createMoreCards();
    }
    QCoreApplication::processEvents();
    for (auto _ : state) {
        screen.fake.clock.advanceSecs(1);
        screen.page.tick();
    }
    state.counters["cards"] = static_cast<double>(screen.page.cards().size());
}
BENCHMARK(BM_FieldTripTick1540)->Unit(benchmark::kMicrosecond);
} // namespace
