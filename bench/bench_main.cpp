#include <QCoreApplication>

#include <benchmark/benchmark.h>

// A core application exists for the whole run, so Qt services used by the code
// under measurement (event loop, timers) behave as in the program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
