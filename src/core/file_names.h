#pragma once

#include <QString>

// File systems take at most 255 bytes for one file name (UTF-8 on Linux and macOS; Windows counts
// UTF-16 units, which is never more). Names made from data (a callsign, a satellite's name) are cut
// in their data part, so the program's prefix, the time and the extension always stay.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// `prefix` + `data` + `suffix`, with `data` cut at a character boundary where the whole would pass
// `maxBytes` in UTF-8.
QString fileNameWithin(const QString& prefix, const QString& data, const QString& suffix,
                       qsizetype maxBytes = kMaxFileNameBytes);
