#pragma once

// The names Logbook of the World (LoTW) accepts in SAT_NAME, for the catalogue satellites whose name
// here differs from LoTW's. LoTW only matches a contact when both sides give the same SAT_NAME, so a
// log uploaded with "ISS" instead of "ARISS" never confirms.
//
// Source: the <satellites> list of the configuration file config.xml that ARRL ships with TrustedQSL
// (TQSL), configuration version 11.20, read on 2026-12-15 from a copy of the TQSL sources at
// https://github.com/joecupano/tqsl/blob/756a73ec0f5d5c62bfef10ef3e2e0d0eb2162c28/src/config.xml
// Only satellites found in that list are mapped; every other name is sent as it is. (LoTW's TEVEL1 to
// TEVEL8 are the first Tevel satellites of 2022, not the catalogue's TEVEL2-n.)
//
// Lookups normalise like the rest of the catalogue (upper case, trimmed).

#include <QString>

#include <optional>

namespace LotwNames {
// LoTW's name for a catalogue satellite, or none when LoTW uses the catalogue name (or does not list
// the satellite at all).
std::optional<QString> lotwSatelliteName(const QString& catalogueName);
// The catalogue name for a LoTW SAT_NAME that differs from it, or none.
std::optional<QString> catalogueSatelliteName(const QString& lotwName);
} // namespace LotwNames
