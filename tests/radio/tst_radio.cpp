// Runs every group of the radio core tests; a failing group sets the exit code.

#include "radio_test_classes.h"

#include <QCoreApplication>
#include <QTest>

#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QObject>> tests;
    tests.push_back(makeDopplerTest());
    tests.push_back(makeRotatorPlanTest());
    tests.push_back(makeRadioSettingsTest());
    tests.push_back(makePassTrackerTest());
    int status = 0;
    for (const auto& test : tests) {
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
