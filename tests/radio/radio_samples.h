#pragma once

// The recorded passes the radio tests and benchmarks drive: the sample element sets of
// 2024-02-29 12:00 UTC, seen from 60.2° N 24.9° E (polar satellites cross north there often).

#include "orbit/coordinates.h"
#include "orbit/element_set.h"

#include <QDateTime>
#include <QFile>

#include <cmath>

namespace radio_samples {

inline constexpr double kEpoch = 1709208000.0; // 2024-02-29T12:00:00Z
inline const orbit::Geodetic kStation{60.2, 24.9, 0};

inline QList<orbit::ElementSet> sampleSets() {
    QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_sample.tle"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return orbit::parseElementText(QString::fromLatin1(file.readAll())).sets;
}

// The set of `noradId`, or an empty one (which no model accepts) when it is missing.
inline orbit::ElementSet sampleSet(int noradId) {
    for (const orbit::ElementSet& set : sampleSets()) {
        if (set.noradId == noradId) {
            return set;
        }
    }
    return {};
}

inline QDateTime utcAt(double unixSeconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixSeconds * 1000)), Qt::UTC);
}

} // namespace radio_samples
