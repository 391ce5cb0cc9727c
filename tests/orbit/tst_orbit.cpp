// Runs every group of the orbit tests; the first failing group sets the exit code.

#include "orbit_test_classes.h"

#include <QCoreApplication>
#include <QTest>

std::vector<std::unique_ptr<QObject>> makeOrbitTests() {
    std::vector<std::unique_ptr<QObject>> tests;
    tests.push_back(makeSgp4Test());
    tests.push_back(makeElementSetTest());
    tests.push_back(makeCoordinatesTest());
    tests.push_back(makePassFinderTest());
    tests.push_back(makeElementStoreTest());
    tests.push_back(makeSunTest());
    return tests;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    for (const auto& test : makeOrbitTests()) {
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
