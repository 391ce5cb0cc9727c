#include "qso/adif_bands.h"

namespace adifbands {
namespace {

struct Band {
    const char* name;
    double lowMhz;
    double highMhz;
};

// The band table of ADIF 3.1.4, in MHz.
constexpr Band kBands[] = {
    {"2190M", 0.1357, 0.1378},   {"630M", 0.472, 0.479},      {"560M", 0.501, 0.504},
    {"160M", 1.8, 2.0},          {"80M", 3.5, 4.0},           {"60M", 5.06, 5.45},
    {"40M", 7.0, 7.3},           {"30M", 10.1, 10.15},        {"20M", 14.0, 14.35},
    {"17M", 18.068, 18.168},     {"15M", 21.0, 21.45},        {"12M", 24.89, 24.99},
    {"10M", 28.0, 29.7},         {"8M", 40.0, 45.0},          {"6M", 50.0, 54.0},
    {"5M", 54.000001, 69.9},     {"4M", 70.0, 71.0},          {"2M", 144.0, 148.0},
    {"1.25M", 222.0, 225.0},     {"70CM", 420.0, 450.0},      {"33CM", 902.0, 928.0},
    {"23CM", 1240.0, 1300.0},    {"13CM", 2300.0, 2450.0},    {"9CM", 3300.0, 3500.0},
    {"6CM", 5650.0, 5925.0},     {"3CM", 10000.0, 10500.0},   {"1.25CM", 24000.0, 24250.0},
    {"6MM", 47000.0, 47200.0},   {"4MM", 75500.0, 81000.0},   {"2.5MM", 119980.0, 123000.0},
    {"2MM", 134000.0, 149000.0}, {"1MM", 241000.0, 250000.0}, {"SUBMM", 300000.0, 7500000.0},
};

// The letters satellite operators give the bands of a transponder's two sides.
struct ModeLetter {
    const char* band;
    char letter;
};
constexpr ModeLetter kModeLetters[] = {
    {"15M", 'H'},  {"10M", 'A'}, {"2M", 'V'},  {"70CM", 'U'},   {"23CM", 'L'},
    {"13CM", 'S'}, {"6CM", 'C'}, {"3CM", 'X'}, {"1.25CM", 'K'},
};

char modeLetter(QStringView band) {
    for (const ModeLetter& m : kModeLetters) {
        if (band.compare(QLatin1String(m.band), Qt::CaseInsensitive) == 0) {
            return m.letter;
        }
    }
    return 0;
}

} // namespace

std::optional<QString> bandOfMhz(double mhz) {
    for (const Band& band : kBands) {
        if (mhz >= band.lowMhz && mhz <= band.highMhz) {
            return QString::fromLatin1(band.name);
        }
    }
    return std::nullopt;
}

std::optional<QString> bandOfFrequency(QStringView mhzText) {
    bool ok = false;
    const double mhz = mhzText.trimmed().toDouble(&ok);
    if (!ok || !(mhz > 0)) {
        return std::nullopt;
    }
    return bandOfMhz(mhz);
}

QString exportBand(const QString& storedBand, const QString& frequencyText) {
    return bandOfFrequency(frequencyText).value_or(storedBand);
}

bool disagrees(QStringView typedBand, QStringView frequencyText) {
    const QStringView typed = typedBand.trimmed();
    if (typed.isEmpty()) {
        return false;
    }
    const std::optional<QString> band = bandOfFrequency(frequencyText);
    return band && band->compare(typed, Qt::CaseInsensitive) != 0;
}

QString satelliteMode(QStringView uplinkBand, QStringView downlinkBand) {
    const char up = modeLetter(uplinkBand.trimmed());
    const char down = modeLetter(downlinkBand.trimmed());
    if (up == 0 || down == 0) {
        return QString();
    }
    return QString(QLatin1Char(up)) + QLatin1Char('/') + QLatin1Char(down);
}

} // namespace adifbands
