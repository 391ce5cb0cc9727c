#include "passes/pass_record.h"

namespace passrecord {
QString isoLocal(const QDateTime& local) {
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
} // namespace passrecord
