#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The amateur bands as ADIF names them, and what follows from a frequency. Logbook of the World
// and other loggers check a contact's BAND against its FREQ, so the exports write the band that
// holds the frequency rather than trusting a band typed beside it.
namespace adifbands {

// The band (upper case, as this log stores bands: "2M", "70CM", "1.25M") whose ADIF range holds
// `mhz`, edges included; none outside every amateur band.
std::optional<QString> bandOfMhz(double mhz);
// The same for frequency text in MHz as typed ("145.990", " 437.8 "); none when the text is no
// positive number or lies outside every band.
std::optional<QString> bandOfFrequency(QStringView mhzText);

// The band an export writes: the band of the frequency where it lies in one, otherwise the band as
// stored.
QString exportBand(const QString& storedBand, const QString& frequencyText);

// Whether a typed band contradicts the frequency beside it: both given, the frequency inside a
// band, and the typed name another one (letter case is ignored).
bool disagrees(QStringView typedBand, QStringView frequencyText);

// The satellite mode in the usual uplink/downlink letters ("V/U" for a 2 m uplink and a 70 cm
// downlink); empty when either band has no letter.
QString satelliteMode(QStringView uplinkBand, QStringView downlinkBand);

} // namespace adifbands
