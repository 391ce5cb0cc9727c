// The QSO list over a log of 100 000 contacts: opening it (the log read from its file included)
// until the first rows are painted, a keystroke in a filter field with the repaint it causes, one
// page of scrolling, and the year's figures of the New QSO screen. The list's memory is reported
// as what its rows add to the loaded log.

#include "core/global_data.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "platform/clock.h"
#include "qso/qso_log_json.h"
#include "qso/qso_statistics.h"
#include "qso/qso_storage_manager.h"
#include "qso/ui/my_qso_list_page.h"
#include "qso_bench_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {
constexpr int kContacts = 100'000;

// The log file written once; every run reads it as the screen would.
struct LogOnDisk {
    FakePlatform fake;
    QsoStorageManager store{fake.paths, fake.clock};
    LogOnDisk() {
        // Written newest first, as the store always writes it.
        QFile file(store.logFilePath());
        file.open(QIODevice::WriteOnly);
        file.write(qsojson::encodeLog(benchLog(kContacts)));
        file.close();
        const QList<QsoRecord> sorted = runTask(store.loadQsos());
        file.open(QIODevice::WriteOnly);
        file.write(qsojson::encodeLog(sorted));
    }
    QsoScreenServices services() {
        QsoScreenServices s;
        s.store = &store;
        s.platform = &fake.platform;
        return s;
    }
};
LogOnDisk& logOnDisk() {
    static LogOnDisk log;
    return log;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// A list screen at 900 x 1000 with its first rows painted.
MyQsoListPage* openList(LogOnDisk& log) {
    auto* page = new MyQsoListPage(log.services());
    page->resize(900, 1000);
    page->show();
    // The log may be read before the page is back (the store answers at once when it is idle).
    QSignalSpy loaded(page, &MyQsoListPage::loaded);
    if (page->isLoading()) {
        loaded.wait(30'000);
    }
    // The view lays its rows out on the next turn of the event loop, then paints them.
    QCoreApplication::processEvents();
    auto* view = page->findChild<QTreeView*>();
    view->viewport()->repaint();
    return view->indexAt(QPoint(20, 20)).isValid() ? page : nullptr;
}
} // namespace

static void BM_QsoListOpen100k(benchmark::State& state) {
    GlobalData::collapsibleQsoList = state.range(0) != 0;
    LogOnDisk& log = logOnDisk();
    for (auto _ : state) {
        MyQsoListPage* page = openList(log);
        state.PauseTiming();
        if (page == nullptr) {
            state.SkipWithError("no rows painted");
            break;
        }
        delete page;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QsoListOpen100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_QsoListFilterKeystroke100k(benchmark::State& state) {
    GlobalData::collapsibleQsoList = true;
    LogOnDisk& log = logOnDisk();
    MyQsoListPage* page = openList(log);
    if (page == nullptr) {
        state.SkipWithError("no rows painted");
        return;
    }
    auto* filter = page->findChild<QLineEdit*>(QStringLiteral("qsoFilterCallsign"));
    auto* view = page->findChild<QTreeView*>();
    const QStringList typed{QStringLiteral("Q"), QStringLiteral("Q1"), QStringLiteral("Q1X"), QString()};
    int i = 0;
    for (auto _ : state) {
        filter->setText(typed[i++ % typed.size()]);
        view->viewport()->repaint();
    }
    delete page;
}
BENCHMARK(BM_QsoListFilterKeystroke100k)->Unit(benchmark::kMillisecond);

static void BM_QsoListScrollPage100k(benchmark::State& state) {
    GlobalData::collapsibleQsoList = false;
    LogOnDisk& log = logOnDisk();
    MyQsoListPage* page = openList(log);
    if (page == nullptr) {
        state.SkipWithError("no rows painted");
        return;
    }
    auto* view = page->findChild<QTreeView*>();
    QScrollBar* bar = view->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
        view->viewport()->repaint();
    }
    delete page;
}
BENCHMARK(BM_QsoListScrollPage100k)->Unit(benchmark::kMillisecond);

static void BM_QsoListMemory100k(benchmark::State& state) {
    GlobalData::collapsibleQsoList = false;
    LogOnDisk& log = logOnDisk();
    // The log alone, as the store answers it, against the screen holding it with its rows.
    for (auto _ : state) {
        const long before = residentKb();
        const QList<QsoRecord> loaded = runTask(log.store.loadQsos());
        const long withLog = residentKb();
        MyQsoListPage* page = openList(log);
        if (page == nullptr) {
            state.SkipWithError("no rows painted");
            return;
        }
        const long withScreen = residentKb();
        state.counters["log_MB"] = double(withLog - before) / 1024;
        state.counters["screen_total_MB"] = double(withScreen - withLog) / 1024;
        benchmark::DoNotOptimize(loaded.size());
        delete page;
    }
}
BENCHMARK(BM_QsoListMemory100k)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_YearStatistics100k(benchmark::State& state) {
    const QList<QsoRecord> log = benchLog(kContacts);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qsostats::computeYearStatistics(log, 2020));
    }
}
BENCHMARK(BM_YearStatistics100k)->Unit(benchmark::kMillisecond);
