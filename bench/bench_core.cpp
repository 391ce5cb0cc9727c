#include "core/error_sanitizer.h"

#include <benchmark/benchmark.h>

// Every error text the user sees passes through the sanitiser; it must stay cheap.
static void BM_sanitiseError(benchmark::State& state) {
    const QString text =
        QStringLiteral("Request failed: GET "
                       "https://api.n2yo.com/rest/v1/satellite/radiopasses/25544/1/2/0/3/10/&apiKey=SECRET "
                       "from /data/data/app/files?token=abc&p=pass Bearer eyJhbGciOi");
    for (auto _ : state) {
        benchmark::DoNotOptimize(sanitiseError(text));
    }
}
BENCHMARK(BM_sanitiseError);
