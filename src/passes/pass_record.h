#pragma once

#include <QDateTime>
#include <QVariantMap>

// One pass as every screen, export and the notification scheduler see it: a
// string-keyed map in which several keys carry the same value, so readers may
// use any of them (see N2YOService::toPassRecord for the keys).
using PassRecord = QVariantMap;

namespace passrecord {
// ISO-8601 text of a local time without a zone suffix: YYYY-MM-DDTHH:MM:SS.mmm.
QString isoLocal(const QDateTime& local);
} // namespace passrecord
