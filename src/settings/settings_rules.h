#pragma once

// Field rules of the settings form. Each validator answers the message shown
// under its field, or none when the text is acceptable.

#include <QString>
#include <QValidator>

#include <optional>

namespace SettingsRules {
// Empty (after trimming) is fine; otherwise a plain address with a top-level
// domain of at least two letters.
std::optional<QString> validateEmail(const QString& text);
// Empty is fine; otherwise at least 10 characters and the dashes N2YO keys have.
std::optional<QString> validateApiKey(const QString& text);
// Empty is fine; otherwise a 4-, 6- or 8-character Maidenhead locator or "latitude,longitude" in
// decimal degrees within range.
std::optional<QString> validateGrid(const QString& text);
// The station's height in metres above sea level: empty (sea level) or a number within range.
inline constexpr double kStationHeightMin = -500;
inline constexpr double kStationHeightMax = 8900;
std::optional<QString> validateStationHeight(const QString& text);
// The height a valid text stands for (0 for empty).
double stationHeightOf(const QString& text);

inline constexpr int kAprsCallsignMaxLength = 10;
// The range of the minimum pass angle, in degrees of elevation.
// Above 85° a pass is a rare near-overhead one: a minimum there leaves almost no pass to show.
inline constexpr int kMinPassAngleMax = 85;
// A stored angle as the screen may show it: out of range or not a number comes back in range.
double clampMinPassAngle(double degrees);
// A station whose position Beaconweb always knows; the key test looks it up.
inline constexpr const char* kKeyTestReferenceCallsign = "DB0LJ-10";
} // namespace SettingsRules

// The APRS callsign field as it is typed: upper case, only A-Z, 0-9 and "-",
// at most 10 characters. Anything else typed or pasted is dropped.
class AprsCallsignFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    static QString format(const QString& text);
    State validate(QString& input, int& position) const override;
};
