// Peak memory of the tile fetcher against a tile server whose answers never end: every tile is
// asked for, refused at the cap and asked for again, for a few seconds. "uncapped" lifts the cap
// (to show what the cap saves; stops at 2 GB streamed). Prints the peak resident size.
#include "fakes/fake_http_server.h"
#include "map/tile_fetcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool uncapped = argc > 1 && qstrcmp(argv[1], "uncapped") == 0;
    FakeHttpServer server;
    server.setHandler([](const FakeHttpRequest&) {
        FakeHttpResponse response;
        response.headers = {{"Content-Type", "image/png"}};
        response.endless = true;
        return response;
    });
    TileFetcher::Options options;
    options.lightTemplate = server.baseUrl() + QStringLiteral("/{z}/{x}/{y}.png");
    options.retryDelayMs = 10;
    if (uncapped) {
        options.maxTileBytes = 1LL << 40;
    }
    TileFetcher fetcher(options);
    const QList<TileKey> keys{{3, 1, 1, false}, {3, 2, 1, false}};
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        fetcher.setWanted(keys);
        if (elapsed.elapsed() > 8000 || server.streamedBytes() > (2LL << 30)) {
            app.quit();
        }
    });
    tick.start(20);
    QCoreApplication::exec();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %lld requests, %.1f MiB streamed in %.1f s, peak resident %.1f MiB\n",
                uncapped ? "uncapped" : "capped at 2 MiB", static_cast<long long>(server.requests().size()),
                server.streamedBytes() / 1048576.0, elapsed.elapsed() / 1000.0, usage.ru_maxrss / 1024.0);
    return 0;
}
