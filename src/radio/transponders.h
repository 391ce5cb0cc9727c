#pragma once

// The radio side of the catalogue's satellites for Doppler tracking: linear transponders with
// their passband edges and whether they invert, and the single-channel FM transponders (taken
// from the catalogue's radio defaults). User corrections are applied on top by the caller.
//
// Frequencies are in Hz as the satellite receives (uplink) and sends (downlink) them.

#include <QList>
#include <QString>

#include <optional>

namespace radio {

enum class TransponderKind { linear, fm };

struct Transponder {
    QString satellite; // catalogue name
    TransponderKind kind = TransponderKind::fm;
    // The passband; for an FM channel low == high on each side.
    double uplinkLowHz = 0;
    double uplinkHighHz = 0;
    double downlinkLowHz = 0;
    double downlinkHighHz = 0;
    // The bottom of the uplink comes out at the top of the downlink.
    bool inverting = false;
    // Hamlib mode names for each side: "USB", "LSB", "CW", "FM".
    QString downlinkMode;
    QString uplinkMode;
    std::optional<double> ctcssHz;

    double downlinkCentreHz() const { return (downlinkLowHz + downlinkHighHz) / 2; }
    // Where a signal sent at `uplinkHz` comes out, and what to send to come out at `downlinkHz`
    // (both at the satellite, outside the passband extrapolated).
    double downlinkFor(double uplinkHz) const;
    double uplinkFor(double downlinkHz) const;
    // `downlinkHz` kept inside the downlink passband.
    double clampDownlink(double downlinkHz) const;

    bool operator==(const Transponder&) const = default;
};

// The linear transponders tabled here, in table order.
const QList<Transponder>& linearTransponders();

// The transponder a live pass of `satellite` tracks: its first linear transponder, else an FM
// channel from the catalogue's defaults (mode FM with both frequencies), else none.
std::optional<Transponder> transponderFor(const QString& satellite);

} // namespace radio
