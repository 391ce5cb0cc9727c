#pragma once

// What the operator chose for radio and rotator control: where Hamlib's network daemons listen,
// how the radio takes its two frequencies, how fine the updates are, the rotator's azimuth range
// and park position, the Doppler mode of linear passes, and per-satellite frequency corrections
// and calibration offsets. A plain value: load it, change it, save it.
//
// Frequencies are in Hz, angles in degrees.

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PreferencesProvider;
class PreferencesStore;

namespace radio {

// How the radio holds the uplink beside the downlink.
enum class VfoMode {
    split,     // one receiver with a split transmit frequency (rigctld set_split_freq)
    secondVfo, // downlink on VFO A (main), uplink on VFO B (sub), selected in turn
};

// Rotator azimuth travel. With 0-360 a pass crossing north swings the antenna round through
// south; 0-450 lets it run on past north; flip turns the azimuth by 180 and tilts the
// elevation over the top (an elevation rotator reaching 180) for such a pass.
enum class AzimuthRange { range360, range450, flip };

// Doppler on linear transponders.
enum class LinearMode {
    constantOnSatellite, // both sides corrected: one's own signal stays on one spot of the passband
    downlinkFixed,       // the receiver stays put, only the uplink follows
};

struct DaemonAddress {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
    bool enabled = false;

    bool operator==(const DaemonAddress&) const = default;
};

// One satellite's corrections. A frequency given here replaces the catalogue's (for a linear
// transponder it is the tuning spot chosen at AOS); the offsets are added to what the radio is
// told and taken off what its dial reads, for a radio or a transponder that is off frequency.
struct SatelliteCorrection {
    std::optional<double> downlinkHz;
    std::optional<double> uplinkHz;
    double downlinkOffsetHz = 0;
    double uplinkOffsetHz = 0;

    bool isEmpty() const { return !downlinkHz && !uplinkHz && downlinkOffsetHz == 0 && uplinkOffsetHz == 0; }
    bool operator==(const SatelliteCorrection&) const = default;
};

struct RadioSettings {
    static constexpr int kDefaultRigPort = 4532;
    static constexpr int kDefaultRotatorPort = 4533;

    DaemonAddress rig{QStringLiteral("127.0.0.1"), kDefaultRigPort, false};
    VfoMode vfoMode = VfoMode::split;
    // Smallest change of a frequency that is sent to the radio.
    double stepSsbHz = 10; // SSB and CW
    double stepFmHz = 100;
    LinearMode linearMode = LinearMode::constantOnSatellite;

    DaemonAddress rotator{QStringLiteral("127.0.0.1"), kDefaultRotatorPort, false};
    AzimuthRange azimuthRange = AzimuthRange::range360;
    double parkAzimuthDeg = 0;
    double parkElevationDeg = 0;
    // Smallest change of the antenna's direction that is sent to the rotator.
    double rotatorStepDeg = 2;

    // By catalogue name as normalised (SatelliteData::normaliseName); empty corrections are not kept.
    QMap<QString, SatelliteCorrection> corrections;

    SatelliteCorrection correctionFor(const QString& satellite) const;
    void setCorrection(const QString& satellite, const SatelliteCorrection& correction);

    bool operator==(const RadioSettings&) const = default;
};

// Reads what is stored; an absent or unreadable value reads as its default, a value outside its
// range as the nearest allowed one.
RadioSettings loadRadioSettings(const PreferencesStore& store);
// Writes every value; a write that fails throws StoreError.
void saveRadioSettings(PreferencesStore& store, const RadioSettings& settings);

QCoro::Task<RadioSettings> loadRadioSettings(PreferencesProvider& provider);
QCoro::Task<void> saveRadioSettings(PreferencesProvider& provider, RadioSettings settings);

} // namespace radio
