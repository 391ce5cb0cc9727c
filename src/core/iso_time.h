#pragma once

#include <QDateTime>
#include <QString>

// ISO-8601 text of a UTC instant with milliseconds and a trailing "Z" (empty for an invalid time).
inline QString isoUtcMillis(const QDateTime& time) {
    if (!time.isValid()) {
        return {};
    }
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}
