// libFuzzer target for the two streaming JSON readers (QSO log file and AMSAT
// cache file): any bytes must give a result or nothing, never a crash or a
// sanitizer report. What the AMSAT reader accepts must also survive being
// written back and read again unchanged, and the log reader must accept its
// own output.

#include "amsat/amsat_models.h"
#include "qso/qso_log_json.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto snapshot = AmsatSnapshot::fromJson(bytes)) {
        const auto again = AmsatSnapshot::fromJson(snapshot->toJson());
        if (!again || again->rowsByLocalKey != snapshot->rowsByLocalKey ||
            again->allDropdownModesByLocalKey != snapshot->allDropdownModesByLocalKey ||
            again->unresolvedAmsatIds != snapshot->unresolvedAmsatIds ||
            again->fetchedAtUtc != snapshot->fetchedAtUtc) {
            std::abort();
        }
    }

    if (const auto records = qsojson::decodeLog(bytes, 1767225600000LL)) {
        if (!qsojson::decodeLog(qsojson::encodeLog(*records), 1767225600000LL)) {
            std::abort();
        }
    }
    return 0;
}
