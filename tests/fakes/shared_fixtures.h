#pragma once

#include <QString>
#include <QtGlobal>

// A file among the real-world samples beside the clone; KESTROVA_SHARED_FIXTURES in the environment
// points elsewhere.
inline QString sharedFixture(const QString& name) {
    return qEnvironmentVariable("KESTROVA_SHARED_FIXTURES", QStringLiteral(KESTROVA_SHARED_FIXTURES)) + u'/' +
           name;
}
