#include "radio/transponders.h"

#include "catalogue/satellite_defaults.h"

#include <algorithm>

namespace radio {

namespace {

struct LinearRow {
    const char* satellite;
    // MHz, as the lists give them: uplink from-to, downlink from-to, the first of each pair
    // coming out at the first of the other.
    double uplinkFrom, uplinkTo;
    double downlinkFrom, downlinkTo;
};

// Linear transponders of the catalogue's satellites. Passbands from AMSAT's "FM and Linear
// Satellite Frequency Summary" (amsat.org) as of 2024, checked against the transponder lists that
// satellite trackers ship. A pair given from high to low on one side and low to high on the other
// is an inverting transponder. AO-7 switches between its two transponders every day; mode B is
// the one listed first. HO-113's passband is CAMSAT's announcement at its launch (30 kHz, inverting,
// centred on 145.870 and 435.180 MHz; Funkamateur, January 2022), as KLog's satellite list (2024)
// has it too. Uplink sideband LSB and downlink USB on inverting transponders, USB on both on the
// others, as satellite operators do. CAS-4A and CAS-4B are left out: their passbands are known,
// but no list shows their transponders in use.
constexpr LinearRow kLinear[] = {
    {"AO-7", 432.125, 432.175, 145.975, 145.925},           // mode B (U/V)
    {"AO-7", 145.850, 145.950, 29.400, 29.500},             // mode A (V/A)
    {"FO-29", 145.900, 146.000, 435.900, 435.800},          // V/U
    {"RS-44", 145.935, 145.995, 435.670, 435.610},          // V/U
    {"AO-73", 435.130, 435.150, 145.970, 145.950},          // U/V (FUNcube-1)
    {"JO-97", 435.100, 435.120, 145.875, 145.855},          // U/V (JY1Sat)
    {"TO-108 (CAS-6)", 435.270, 435.290, 145.935, 145.915}, // U/V
    {"QO-100", 2400.050, 2400.300, 10489.550, 10489.800},   // narrow band, S/X, geostationary
    {"HO-113 (XW-3)", 145.855, 145.885, 435.195, 435.165},  // V/U (CAS-9)
};

constexpr double kHzPerMhz = 1e6;

Transponder fromRow(const LinearRow& row) {
    Transponder t;
    t.satellite = QString::fromUtf8(row.satellite);
    t.kind = TransponderKind::linear;
    t.uplinkLowHz = std::min(row.uplinkFrom, row.uplinkTo) * kHzPerMhz;
    t.uplinkHighHz = std::max(row.uplinkFrom, row.uplinkTo) * kHzPerMhz;
    t.downlinkLowHz = std::min(row.downlinkFrom, row.downlinkTo) * kHzPerMhz;
    t.downlinkHighHz = std::max(row.downlinkFrom, row.downlinkTo) * kHzPerMhz;
    t.inverting = (row.uplinkTo - row.uplinkFrom) * (row.downlinkTo - row.downlinkFrom) < 0;
    t.uplinkMode = t.inverting ? QStringLiteral("LSB") : QStringLiteral("USB");
    t.downlinkMode = QStringLiteral("USB");
    return t;
}

std::optional<double> mhzText(const QString& text) {
    bool ok = false;
    const double mhz = text.toDouble(&ok);
    return ok && mhz > 0 ? std::optional<double>(mhz * kHzPerMhz) : std::nullopt;
}

} // namespace

double Transponder::downlinkFor(double uplinkHz) const {
    const double offset = uplinkHz - uplinkLowHz;
    return inverting ? downlinkHighHz - offset : downlinkLowHz + offset;
}

double Transponder::uplinkFor(double downlinkHz) const {
    const double offset = inverting ? downlinkHighHz - downlinkHz : downlinkHz - downlinkLowHz;
    return uplinkLowHz + offset;
}

double Transponder::clampDownlink(double downlinkHz) const {
    return std::clamp(downlinkHz, downlinkLowHz, downlinkHighHz);
}

const QList<Transponder>& linearTransponders() {
    static const QList<Transponder> list = [] {
        QList<Transponder> out;
        for (const LinearRow& row : kLinear) {
            out.append(fromRow(row));
        }
        return out;
    }();
    return list;
}

std::optional<Transponder> transponderFor(const QString& satellite) {
    const QString key = SatelliteData::normaliseName(satellite);
    for (const Transponder& t : linearTransponders()) {
        if (SatelliteData::normaliseName(t.satellite) == key) {
            return t;
        }
    }
    const std::optional<SatelliteDefaults> defaults = SatelliteDefaultsData::getDefaults(satellite);
    if (!defaults || defaults->mode.compare(QLatin1String("FM"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    const std::optional<double> up = mhzText(defaults->txFreq);
    const std::optional<double> down = mhzText(defaults->rxFreq);
    if (!up || !down) {
        return std::nullopt;
    }
    Transponder t;
    t.satellite = satellite.trimmed();
    t.kind = TransponderKind::fm;
    t.uplinkLowHz = t.uplinkHighHz = *up;
    t.downlinkLowHz = t.downlinkHighHz = *down;
    t.uplinkMode = t.downlinkMode = QStringLiteral("FM");
    bool ok = false;
    const double tone = defaults->tone.toDouble(&ok);
    if (ok && tone > 0) {
        t.ctcssHz = tone;
    }
    return t;
}

} // namespace radio
