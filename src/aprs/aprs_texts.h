#pragma once

// Texts of the APRS station card and the bulletins panel, in the chosen language.

#include <QDateTime>
#include <QString>

#include <optional>

namespace AprsTexts {
// "just now", "42 sec ago", "5 min ago", "5 min 3s ago", "2h 7m ago".
QString ageLabel(qint64 seconds);
// Bulletin ages: "42s", "7m", "2h" (hours and minutes rounded).
QString shortAge(qint64 seconds);
// "123 km".
QString distanceText(double km);
// "48° NE".
QString bearingText(double bearingDeg);
// Course, speed and altitude joined by " · "; empty when none is known.
// "90° E · 10 kt (12 mph / 19 km/h) · Alt 1000 ft (305 m)".
QString movingText(std::optional<int> courseDeg, std::optional<int> speedKt, std::optional<int> altitudeFt);
// Text that came over the air (comments, status, bulletins), made safe to show as plain text:
// control characters removed, white space runs kept, cut to `maxChars` characters with "…".
QString strangerText(const QString& text, int maxChars);
// "kestrova_aprs_<callsign>_<UTC time>.png" with every character of the callsign outside
// A–Z a–z 0–9 _ - replaced by "_", and ":" and "." of the ISO time replaced by "-".
QString shareFileName(const QString& callsign, const QDateTime& nowUtc);
// A station type of the symbol table ("Car") in the chosen language; other text as it stands.
QString stationType(const QString& name);
} // namespace AprsTexts
