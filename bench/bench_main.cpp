#include "run_benchmarks.h"

#include <QCoreApplication>

// A core application exists for the whole run, so Qt services used by the code
// under measurement (event loop, timers) behave as in the program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
