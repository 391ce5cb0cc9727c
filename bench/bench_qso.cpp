#include "fakes/run_task.h"
#include "platform/clock.h"
#include "qso/qso_exchange_formats.h"
#include "qso/qso_import_file.h"
#include "qso/qso_list_rows.h"
#include "qso/qso_log_json.h"
#include "qso/qso_storage_manager.h"
#include "qso/qso_test_support.h"
#include "qso_bench_log.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The QSO log with 100 000 contacts: every change reads, decodes, sorts and
// rewrites the whole file (synced to disk), so these are the figures an
// operator with a long history feels on every save.
namespace {
constexpr int kLogSize = 100'000;

const QByteArray& logText() {
    static const QByteArray text = qsojson::encodeLog(benchLog(kLogSize));
    return text;
}

struct LogFolder {
    QTemporaryDir dir;
    FolderPaths paths{dir.path()};
    SystemClock clock;
    QsoStorageManager store{paths, clock};
    LogFolder() { reset(); }
    void reset() { writeBytes(store.logFilePath(), logText()); }
};
} // namespace

static void BM_loadQsos(benchmark::State& state) {
    LogFolder folder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(runTask(folder.store.loadQsos()));
    }
    state.counters["bytes"] = double(logText().size());
}
BENCHMARK(BM_loadQsos)->Unit(benchmark::kMillisecond);

static void BM_saveQso(benchmark::State& state) {
    LogFolder folder;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(runTask(folder.store.saveQso(benchQso(++i, 7))));
    }
}
BENCHMARK(BM_saveQso)->Unit(benchmark::kMillisecond);

static void BM_importQsos(benchmark::State& state) {
    LogFolder folder;
    // 10 000 records of which 1 000 are already in the log.
    QList<QsoRecord> incoming = benchLog(9'000, 11);
    incoming.append(benchLog(1'000));
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
        const std::optional<int> added = runTask(folder.store.importQsos(incoming));
        if (added != 9'000) {
            state.SkipWithError("unexpected number of contacts added");
        }
    }
}
BENCHMARK(BM_importQsos)->Unit(benchmark::kMillisecond);

// An import file the operator picked: one past the size cap (a 1 GB file, sparse on disk, is refused
// the same way, by its size), and one just under it whose bulk is a field this log does not keep.
static void BM_readImportFile(benchmark::State& state) {
    const qint64 size = state.range(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.adi"));
    if (size > qsoexchange::kMaxImportFileBytes) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.resize(size);
    } else {
        const QByteArray record = "<CALL:5>QX2AA<QSO_DATE:8>20260101<TIME_ON:4>1000<SAT_NAME:5>AO-91<NOTES:";
        const qint64 notes = size - record.size() - 32;
        writeBytes(path, record + QByteArray::number(notes) + '>' + QByteArray(notes, 'n') + "<EOR>");
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        benchmark::DoNotOptimize(qsoexchange::readImportFile(path, false, now));
    }
}
BENCHMARK(BM_readImportFile)
    ->Arg(qsoexchange::kMaxImportFileBytes - 1024)
    ->Arg(qsoexchange::kMaxImportFileBytes + 1)
    ->Arg(1LL << 30)
    ->Unit(benchmark::kMillisecond);

static void BM_generateAdifContent(benchmark::State& state) {
    const QList<QsoRecord> log = benchLog(kLogSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            qsoexchange::generateAdifContent(log, QDateTime(QDate(2026, 3, 4), QTime(0, 0), Qt::UTC)));
    }
}
BENCHMARK(BM_generateAdifContent)->Unit(benchmark::kMillisecond);

// What the list screen does with a freshly read log before it paints: the filter index and the
// grouped rows of everything.
static void BM_QsoListRows100k(benchmark::State& state) {
    const QList<QsoRecord> log = benchLog(100'000);
    for (auto _ : state) {
        qsolist::Index index;
        index.reset(log);
        const QList<int> shown = index.apply(qsolist::Filter{});
        benchmark::DoNotOptimize(qsolist::groupedRows(shown, index, {2025}, {202512}));
    }
}
BENCHMARK(BM_QsoListRows100k)->Unit(benchmark::kMillisecond);
