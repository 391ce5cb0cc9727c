// libFuzzer target for the APRS line parser: any bytes, read as UTF-8 and as
// raw UTF-16 code units (lone surrogates included), must give a result or
// nothing, never a crash, a sanitizer report or an out-of-range station.

#include "aprs/aprs_parser.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(const QString& line) {
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    if (const auto station = AprsParser::parseLine(line, now)) {
        const bool sound = station->latitude >= -90.0 && station->latitude <= 90.0 &&
                           station->longitude >= -180.0 && station->longitude <= 180.0 &&
                           station->grid.size() == 6 && !station->callsign.isEmpty() &&
                           (!station->comment || !station->comment->isEmpty());
        if (!sound) {
            std::abort();
        }
    }
    if (const auto auxiliary = AprsParser::parseAuxiliary(line)) {
        if (auxiliary->text.isEmpty() || auxiliary->from.isEmpty()) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<qsizetype>(size);
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), length));
    QString units(length / 2, Qt::Uninitialized);
    std::memcpy(units.data(), data, static_cast<std::size_t>(length / 2) * sizeof(QChar));
    check(units);
    return 0;
}
