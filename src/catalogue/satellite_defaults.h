#pragma once

// Built-in satellite catalogue: constant tables compiled into the program.
//
// A satellite's name is its identity everywhere. Every lookup here normalises the name it is given
// (upper case, surrounding white space removed), so "iss", " ISS " and "ISS" find the same entry.
// All frequencies are in MHz.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Radio settings usually used to log a contact through one satellite. Values are texts exactly as
// tabled ("145.900", "70cm", "N/A") because they go straight into the QSO form and exports.
struct SatelliteDefaults {
    QString mode;   // "FM", "SSB", "APT"
    QString tone;   // CTCSS tone in Hz, or "N/A"
    QString txBand; // operator's transmit side (satellite uplink): band name
    QString txFreq; // ... and frequency in MHz
    QString rxBand; // operator's receive side (satellite downlink): band name
    QString rxFreq; // ... and frequency in MHz

    bool operator==(const SatelliteDefaults&) const = default;
};

namespace SatelliteData {
// The key every catalogue lookup uses: upper case, then trimmed.
QString normaliseName(const QString& name);

// The 77 satellites the user can select, in the order of the settings check boxes.
const QStringList& selectableSatellites();

// NORAD catalogue number of a selectable satellite.
std::optional<int> getNoradId(const QString& name);
} // namespace SatelliteData

namespace SatelliteDefaultsData {
// Every entry with its name as tabled, in table order.
const QList<std::pair<QString, SatelliteDefaults>>& defaults();
std::optional<SatelliteDefaults> getDefaults(const QString& name);
bool hasDefaults(const QString& name);
} // namespace SatelliteDefaultsData

namespace SstvSatelliteData {
std::optional<double> getSstvFrequency(const QString& name);
std::optional<double> getSsdvFrequency(const QString& name);
bool hasSstv(const QString& name);
bool hasSsdv(const QString& name);
} // namespace SstvSatelliteData

namespace DigitalSatelliteData {
// Either side may be unknown for a listed satellite; such a side answers none.
std::optional<double> getDigitalTxFreq(const QString& name);
std::optional<double> getDigitalRxFreq(const QString& name);
bool hasDigital(const QString& name);
} // namespace DigitalSatelliteData

namespace WeatherSatelliteData {
std::optional<double> getWeatherFrequency(const QString& name);
bool hasWeather(const QString& name);
} // namespace WeatherSatelliteData

namespace MusicSatelliteData {
std::optional<double> getMusicFrequency(const QString& name);
bool hasMusic(const QString& name);
} // namespace MusicSatelliteData

namespace SatelliteServiceFreqs {
// The extra services of a satellite as (label, frequency text) rows in a fixed order:
// "SSTV:", "SSDV:", "Digital:" (downlink, else uplink), "Weather:", "Music:". Frequencies carry
// three decimals, and " MHz" when withUnit is true.
QList<QPair<QString, QString>> getEntries(const QString& name, bool withUnit = false);
bool hasAnyService(const QString& name);
} // namespace SatelliteServiceFreqs
