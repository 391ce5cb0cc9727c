#include "core/file_names.h"

namespace {
qsizetype utf8Bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}
} // namespace

QString fileNameWithin(const QString& prefix, const QString& data, const QString& suffix,
                       qsizetype maxBytes) {
    qsizetype budget = maxBytes - prefix.toUtf8().size() - suffix.toUtf8().size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < data.size();) {
        const bool pair =
            data.at(i).isHighSurrogate() && i + 1 < data.size() && data.at(i + 1).isLowSurrogate();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(data.at(i), data.at(i + 1)) : data.at(i).unicode();
        budget -= utf8Bytes(code);
        if (budget < 0) {
            break;
        }
        i += pair ? 2 : 1;
        kept = i;
    }
    return prefix + data.left(kept) + suffix;
}
