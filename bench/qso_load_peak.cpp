// Measures the memory of one log load on its own: "make <folder>" writes a
// 100 000-contact log there, "load <folder>" loads it once (run it under
// /usr/bin/time -v and read "Maximum resident set size").
#include "fakes/run_task.h"
#include "platform/clock.h"
#include "qso/qso_log_json.h"
#include "qso/qso_storage_manager.h"
#include "qso/qso_test_support.h"
#include "qso_bench_log.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s make|load <folder>\n", argv[0]);
        return 2;
    }
    FolderPaths paths(QString::fromLocal8Bit(argv[2]));
    SystemClock clock;
    QsoStorageManager store(paths, clock);
    if (qstrcmp(argv[1], "make") == 0) {
        writeBytes(store.logFilePath(), qsojson::encodeLog(benchLog(100'000)));
        return 0;
    }
    const QList<QsoRecord> loaded = runTask(store.loadQsos());
    std::printf("%lld contacts loaded\n", static_cast<long long>(loaded.size()));
    return 0;
}
