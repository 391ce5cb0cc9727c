#pragma once

// The orbit tests are one executable; each group is its own QtTest class.

#include <QObject>

#include <memory>
#include <vector>

std::vector<std::unique_ptr<QObject>> makeOrbitTests();
std::unique_ptr<QObject> makeSgp4Test();
std::unique_ptr<QObject> makeElementSetTest();
std::unique_ptr<QObject> makeCoordinatesTest();
std::unique_ptr<QObject> makePassFinderTest();
std::unique_ptr<QObject> makeElementStoreTest();
std::unique_ptr<QObject> makeSunTest();
