#pragma once

// The radio core tests without daemons are one executable; each group is its own QtTest class.

#include <QObject>

#include <memory>

std::unique_ptr<QObject> makeDopplerTest();
std::unique_ptr<QObject> makeRotatorPlanTest();
std::unique_ptr<QObject> makeRadioSettingsTest();
std::unique_ptr<QObject> makePassTrackerTest();
