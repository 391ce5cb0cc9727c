#include "catalogue/satellite_defaults.h"

#include "catalogue/name_table.h"

namespace {

struct SelectableRow {
    const char* name;
    int noradId;
};

// Order matters: it is the order of the satellite check boxes.
constexpr SelectableRow kSelectable[] = {
    {"ISS", 25544},
    {"AO-7", 7530},
    {"AO-27", 22825},
    {"FO-29", 24278},
    {"RS-44", 44909},
    {"NO-44", 26931},
    {"SO-50", 27607},
    {"AO-73", 39444},
    {"IO-86", 40931},
    {"AO-91", 43017},
    {"JO-97", 43803},
    {"PO-101", 43678},
    {"AO-123", 61781},
    {"SONATE-2", 59112},
    {"QMR-KWT-2", 67291},
    {"TO-108 (CAS-6)", 44881},
    {"GRBBeta", 60237},
    {"Foresail-1p", 66778},
    {"BALKAN-1", 62611},
    {"Flamingo-1", 67391},
    {"OTP-2", 63235},
    {"T.MicroSat-1", 66766},
    {"TEVEL2-1", 63217},
    {"TEVEL2-2", 63219},
    {"TEVEL2-3", 63218},
    {"TEVEL2-4", 63213},
    {"TEVEL2-5", 63214},
    {"TEVEL2-6", 63215},
    {"TEVEL2-7", 63238},
    {"TEVEL2-8", 63239},
    {"TEVEL2-9", 63237},
    {"LILACSAT-2 (CAS-3H)", 40908},
    {"UmKA-1 (RS40S)", 57172},
    {"PARUS-T2", 64590},
    {"ARCTICSAT-1 (RS74S)", 61762},
    {"VIZARD-METEO (RS38S)", 57189},
    {"GALAPAGOS-UTE-SWSU (HC1PX)", 67279},
    {"MONITOR-3 (RS58S)", 57180},
    {"MONITOR-4 (RS57S)", 57182},
    {"UTMN-2 (RS27S)", 57203},
    {"Sakhacube (RS18S)", 67290},
    {"Lobachevsky (RS83S)", 67282},
    {"Tiangong (CSS)", 48274},
    {"Horizon (RS59S)", 61757},
    {"239Alferov (RS61S)", 64881},
    {"Luca (RS90S)", 67287},
    {"CroCube", 62394},
    {"LASARsat", 62391},
    {"GEOSCAN-1 (RS92S1)", 64880},
    {"GEOSCAN-2 (RS92S2)", 64890},
    {"GEOSCAN-3 (RS92S3)", 64893},
    {"GEOSCAN-4 (RS92S4)", 64892},
    {"GEOSCAN-5 (RS92S5)", 64891},
    {"GEOSCAN-6 (RS92S6)", 64879},
    {"Vizard Ion (RS68S)", 61749},
    {"TUSUR GO (RS78S)", 61782},
    {"INNOSAT16 (RS92S7)", 64878},
    {"INNOSAT3 (RS92S0)", 64894},
    {"KNACKSAT-2 (HS0K)", 67683},
    {"SPIRONE", 66657},
    {"HO-113 (XW-3)", 50466},
    {"SNUGLITE-3 HANA", 66661},
    {"D-STAR ONE iSat", 43879},
    {"D-STAR ONE Sparrow", 43881},
    {"STARS (JR5YBO)", 33498},
    {"Ten-Koh 2 (JS1YKI)", 68261},
    {"HADES-SA (SpinnyONE)", 68446},
    {"PARUS-T3 (BN0TIT)", 68456},
    {"HYPERVIEW-1G (RS66S)", 61772},
    {"MAGNARO-II Piscis (JJ2YXG)", 68798},
    {"ARICA-2 (JS1YSD)", 68796},
    {"FSI-SAT2 (JS1YQU)", 68792},
    {"WASEDA-SAT-ZERO-II (JK1UDE)", 68797},
    {"OrigamiSat-2", 68795},
    {"Meteor-M N2-3", 57166},
    {"Meteor-M N2-4", 59051},
    {"Silent-Ghost", 62690},
};

const NameTable<int>& noradTable() {
    static const NameTable<int> table = [] {
        NameTable<int> t;
        for (const auto& row : kSelectable) {
            t.insert(QString::fromUtf8(row.name), row.noradId);
        }
        return t;
    }();
    return table;
}

const NameTable<double>& sstvTable() {
    static const NameTable<double> table{
        {"ISS", 145.8},
        {"IO-86", 435.88},
        {"SONATE-2", 145.88},
        {"QMR-KWT-2", 436.95},
        {"UmKA-1 (RS40S)", 437.625},
        {"ARCTICSAT-1 (RS74S)", 435.89},
        {"VIZARD-METEO (RS38S)", 437.825},
        {"GALAPAGOS-UTE-SWSU (HC1PX)", 437.05},
        {"MONITOR-3 (RS58S)", 435.29},
        {"MONITOR-4 (RS57S)", 436.08},
        {"UTMN-2 (RS27S)", 436.125},
        {"Sakhacube (RS18S)", 437.35},
        {"Lobachevsky (RS83S)", 436.32},
        {"Tiangong (CSS)", 145.985},
        {"HYPERVIEW-1G (RS66S)", 436.54},
        {"FSI-SAT2 (JS1YQU)", 437.175},
    };
    return table;
}

const NameTable<double>& ssdvTable() {
    static const NameTable<double> table{
        {"IO-86", 145.88},
        {"AO-123", 436.21},
        {"Lobachevsky (RS83S)", 436.32},
        {"Horizon (RS59S)", 435.43},
        {"239Alferov (RS61S)", 436.27},
        {"Luca (RS90S)", 437.18},
        {"CroCube", 436.775},
        {"LASARsat", 436.925},
        {"GEOSCAN-1 (RS92S1)", 435.97},
        {"GEOSCAN-2 (RS92S2)", 436.16},
        {"GEOSCAN-3 (RS92S3)", 435.74},
        {"GEOSCAN-4 (RS92S4)", 435.335},
        {"GEOSCAN-5 (RS92S5)", 436.66},
        {"GEOSCAN-6 (RS92S6)", 436.94},
        {"Vizard Ion (RS68S)", 436.87},
        {"TUSUR GO (RS78S)", 437.73},
        {"INNOSAT16 (RS92S7)", 435.83},
        {"INNOSAT3 (RS92S0)", 436.436},
        {"HADES-SA (SpinnyONE)", 436.875},
    };
    return table;
}

struct DigitalPair {
    std::optional<double> txFreq;
    std::optional<double> rxFreq;
};

const NameTable<DigitalPair>& digitalTable() {
    constexpr std::nullopt_t none = std::nullopt;
    static const NameTable<DigitalPair> table{
        {"ISS", {145.825, 145.825}},
        {"NO-44", {145.825, 145.825}},
        {"IO-86", {145.825, 145.825}},
        {"SONATE-2", {145.825, 145.825}},
        {"GRBBeta", {145.935, 436.785}},
        {"Foresail-1p", {437.125, 437.125}},
        {"PARUS-T2", {145.825, 145.825}},
        {"KNACKSAT-2 (HS0K)", {145.825, 145.825}},
        {"SPIRONE", {none, 436.65}},
        {"HO-113 (XW-3)", {none, 435.725}},
        {"SNUGLITE-3 HANA", {none, 436.46}},
        {"SNUGLITE-3 DURI", {none, 436.788}},
        {"D-STAR ONE iSat", {437.325, 435.525}},
        {"D-STAR ONE Sparrow", {437.325, 435.525}},
        {"STARS (JR5YBO)", {none, 437.275}},
        {"Ten-Koh 2 (JS1YKI)", {none, 435.86}},
        {"HADES-SA (SpinnyONE)", {145.875, 436.875}},
        {"PARUS-T3 (BN0TIT)", {145.825, 145.825}},
        {"MAGNARO-II Piscis (JJ2YXG)", {none, 436.325}},
        {"ARICA-2 (JS1YSD)", {none, 436.83}},
        {"FSI-SAT2 (JS1YQU)", {none, 437.175}},
        {"WASEDA-SAT-ZERO-II (JK1UDE)", {none, 437.2}},
        {"OrigamiSat-2", {none, 437.505}},
    };
    return table;
}

const NameTable<double>& weatherTable() {
    static const NameTable<double> table{
        {"Meteor-M N2-3", 137.9},
        {"Meteor-M N2-4", 137.9},
    };
    return table;
}

const NameTable<double>& musicTable() {
    static const NameTable<double> table{
        {"BALKAN-1", 401.36},
        {"Flamingo-1", 401.05},
        {"OTP-2", 400.5},
        {"T.MicroSat-1", 401.025},
    };
    return table;
}

struct DefaultsRow {
    const char* name;
    const char* mode;
    const char* tone;
    const char* txBand;
    const char* txFreq;
    const char* rxBand;
    const char* rxFreq;
};

// The FM transponders that share "FM", 67.0 Hz, uplink 2M 145.900 and a 70CM downlink.
struct SharedFmRow {
    const char* name;
    const char* rxFreq;
};

constexpr SharedFmRow kSharedFm[] = {
    {"SRMSAT", "437.500"},
    {"LO-74", "437.525"},
    {"Horyu-4", "437.375"},
    {"S-Net D", "435.950"},
    {"S-Net B", "435.930"},
    {"S-Net A", "435.920"},
    {"S-Net C", "435.940"},
    {"Ten-Koh", "437.485"},
    {"MinXSS-2", "437.290"},
    {"RANGE-A", "437.365"},
    {"MOVE-II", "437.050"},
    {"SNUSat 2", "437.305"},
    {"SnugLite", "437.305"},
    {"ITASat 1", "437.325"},
    {"EAGLET 1", "437.100"},
    {"CSIM", "437.502"},
    {"Suomi 100", "437.775"},
    {"ISAT", "437.800"},
    {"UWE-4", "435.325"},
    {"Sparrow", "436.390"},
    {"Prox-1", "437.800"},
    {"SONATE", "435.950"},
    {"Taurus 1", "437.305"},
    {"Duchifat 3", "437.740"},
    {"TO-108", "437.200"},
    {"FloripaSat 1", "437.200"},
    {"UPMSat 2", "437.365"},
    {"SALSAT", "437.600"},
    {"CubeSX-Sirius-HSE", "436.670"},
    {"CubeSX-HSE", "436.675"},
    {"GRBAlpha", "437.025"},
    {"TUBIN", "435.525"},
    {"LEDSAT", "437.120"},
    {"CUTE", "437.505"},
    {"TeikyoSat 4", "437.525"},
    {"Z-Sat", "437.300"},
    {"KOSEN 1", "437.300"},
    {"IRIS-A", "437.240"},
    {"Foresail-1", "437.150"},
    {"SNUGLITE 2", "437.305"},
    {"CubeBel-2 (EU11S)", "435.570"},
    {"VERONIKA", "437.200"},
    {"ENSO", "437.485"},
    {"EIRSAT-1", "437.100"},
    {"SONATE-2", "435.950"},
    {"MO-122", "437.350"},
    {"Curium One", "437.450"},
    {"ROBUSTA-3A", "437.325"},
    {"CatSat", "437.350"},
    {"ZIMSAT 2", "437.300"},
    {"HYDRA-T", "437.350"},
    {"JINJUSat 1", "437.405"},
    {"NUSHSAT 1", "437.405"},
    {"HYDRA-W", "437.355"},
};

constexpr DefaultsRow kDefaults[] = {
    {"ISS", "FM", "67.0", "2M", "145.990", "70CM", "437.800"},
    {"SO-50", "FM", "67.0", "2M", "145.850", "70CM", "436.795"},
    {"IO-86", "FM", "88.5", "2M", "145.880", "70CM", "435.880"},
    {"AO-91", "FM", "67.0", "70CM", "435.250", "2M", "145.960"},
    {"AO-123", "FM", "67.0", "2M", "145.850", "70CM", "435.400"},
    {"HADES-ICM (SO-125)", "FM", "N/A", "2M", "145.875", "70CM", "436.666"},
    {"LILACSAT-2 (CAS-3H)", "FM", "67.0", "2M", "144.350", "70CM", "437.200"},
    {"HADES-R (SO-124)", "FM", "N/A", "2M", "145.925", "70CM", "436.888"},
    {"PO-101", "FM", "141.3", "70cm", "437.500", "2M", "145.900"},
    {"RS-44", "SSB", "N/A", "2M", "145.965", "70CM", "435.640"},
    {"AO-27", "FM", "67.0", "2M", "145.850", "70CM", "436.795"},
    {"FO-29", "SSB", "N/A", "2M", "145.950", "70CM", "435.850"},
    {"TO-108 (CAS-6)", "SSB", "N/A", "70CM", "435.280", "2M", "145.925"},
    {"HO-113 (XW-3)", "SSB", "N/A", "2M", "145.870", "70CM", "435.180"},
    {"NOAA-15", "APT", "N/A", "N/A", "N/A", "137MHZ", "137.620"},
    {"GO-32", "FM", "67.0", "2M", "145.890", "70CM", "435.225"},
    {"NO-44", "FM", "N/A", "2M", "145.825", "2M", "145.825"},
    {"CO-55", "FM", "67.0", "2M", "145.880", "70CM", "436.845"},
    {"CO-57", "FM", "67.0", "2M", "145.880", "70CM", "436.847"},
    {"RS-22", "SSB", "N/A", "2M", "145.910", "10M", "29.410"},
    {"NOAA-18", "APT", "N/A", "N/A", "N/A", "137MHZ", "137.9125"},
    {"CO-58", "FM", "67.0", "2M", "145.880", "70CM", "436.848"},
    {"CO-65", "FM", "67.0", "2M", "145.880", "70CM", "436.855"},
    {"CO-66", "FM", "67.0", "2M", "145.880", "70CM", "436.856"},
    {"RS-30", "SSB", "N/A", "2M", "145.960", "10M", "29.460"},
    {"NOAA-19", "APT", "N/A", "N/A", "N/A", "137MHZ", "137.100"},
    {"ZACUBE-1", "FM", "67.0", "2M", "145.860", "70CM", "437.350"},
    {"Delfi-N3xt", "FM", "67.0", "2M", "145.870", "70CM", "437.490"},
    {"GOMX-1", "FM", "67.0", "2M", "145.930", "70CM", "437.250"},
    {"AO-73", "SSB", "N/A", "70CM", "435.140", "2M", "145.960"},
    {"AO-7", "SSB", "N/A", "70CM", "432.150", "2M", "145.950"},
    {"DTUSAT-2", "FM", "67.0", "2M", "145.825", "70CM", "437.450"},
    {"EO-80", "FM", "67.0", "2M", "145.890", "70CM", "435.180"},
    {"Lapan A3", "FM", "67.0", "2M", "145.880", "70CM", "437.125"},
    {"CAS-2T", "FM", "67.0", "2M", "145.910", "70CM", "435.666"},
    {"CAS-4B", "SSB", "N/A", "70CM", "435.280", "2M", "145.925"},
    {"CAS-4A", "SSB", "N/A", "70CM", "435.220", "2M", "145.870"},
    {"TechnoSat", "FM", "67.0", "2M", "145.960", "70CM", "435.525"},
    {"QO-100", "SSB", "N/A", "13CM", "2400.050", "3CM", "10489.550"},
    {"AO-95", "FM", "67.0", "2M", "145.880", "70CM", "435.250"},
    {"ESEO", "FM", "67.0", "2M", "145.900", "23CM", "1263.000"},
    {"JO-97", "SSB", "N/A", "70CM", "435.110", "2M", "145.865"},
    {"UmKA-1 (RS40S)", "FM", "67.0", "2M", "145.820", "70CM", "435.130"},
    {"GRBBeta", "FM", "N/A", "2M", "145.935", "70CM", "436.785"},
    {"HYPERVIEW-1G (RS66S)", "FM", "67.0", "2M", "145.865", "70CM", "435.575"},
    {"TEVEL2-4", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"TEVEL2-5", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"TEVEL2-6", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"TEVEL2-1", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"TEVEL2-2", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"TEVEL2-3", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"TEVEL2-8", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"TEVEL2-9", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"TEVEL2-7", "FM", "67.0", "2M", "145.970", "70CM", "436.400"},
    {"QMR-KWT-2", "FM", "67.0", "2M", "145.920", "70CM", "436.950"},
    {"PARUS-T2", "FM", "67.0", "2M", "145.980", "70CM", "435.250"},
    {"Tiangong (CSS)", "FM", "N/A", "2M", "145.875", "70CM", "436.510"},
    {"Silent-Ghost", "FM", "N/A", "2M", "145.925", "70CM", "436.888"},
};

const QList<std::pair<QString, SatelliteDefaults>>& defaultsList() {
    static const QList<std::pair<QString, SatelliteDefaults>> list = [] {
        QList<std::pair<QString, SatelliteDefaults>> out;
        for (const auto& row : kSharedFm) {
            out.append({QString::fromUtf8(row.name),
                        SatelliteDefaults{QStringLiteral("FM"), QStringLiteral("67.0"), QStringLiteral("2M"),
                                          QStringLiteral("145.900"), QStringLiteral("70CM"),
                                          QString::fromUtf8(row.rxFreq)}});
        }
        for (const auto& row : kDefaults) {
            out.append({QString::fromUtf8(row.name),
                        SatelliteDefaults{QString::fromUtf8(row.mode), QString::fromUtf8(row.tone),
                                          QString::fromUtf8(row.txBand), QString::fromUtf8(row.txFreq),
                                          QString::fromUtf8(row.rxBand), QString::fromUtf8(row.rxFreq)}});
        }
        return out;
    }();
    return list;
}

const NameTable<SatelliteDefaults>& defaultsTable() {
    static const NameTable<SatelliteDefaults> table = [] {
        NameTable<SatelliteDefaults> t;
        for (const auto& [name, value] : defaultsList()) {
            t.insert(name, value);
        }
        return t;
    }();
    return table;
}

QString mhzText(double mhz, bool withUnit) {
    QString text = QString::number(mhz, 'f', 3);
    if (withUnit) {
        text += QStringLiteral(" MHz");
    }
    return text;
}

} // namespace

// --- SatelliteData -----------------------------------------------------------------------------

QString SatelliteData::normaliseName(const QString& name) {
    return name.toUpper().trimmed();
}

const QStringList& SatelliteData::selectableSatellites() {
    static const QStringList names = [] {
        QStringList out;
        for (const auto& row : kSelectable) {
            out.append(QString::fromUtf8(row.name));
        }
        return out;
    }();
    return names;
}

std::optional<int> SatelliteData::getNoradId(const QString& name) {
    return noradTable().value(name);
}

// --- SatelliteDefaultsData ---------------------------------------------------------------------

const QList<std::pair<QString, SatelliteDefaults>>& SatelliteDefaultsData::defaults() {
    return defaultsList();
}

std::optional<SatelliteDefaults> SatelliteDefaultsData::getDefaults(const QString& name) {
    return defaultsTable().value(name);
}

bool SatelliteDefaultsData::hasDefaults(const QString& name) {
    return defaultsTable().contains(name);
}

// --- Service frequencies -----------------------------------------------------------------------

std::optional<double> SstvSatelliteData::getSstvFrequency(const QString& name) {
    return sstvTable().value(name);
}

std::optional<double> SstvSatelliteData::getSsdvFrequency(const QString& name) {
    return ssdvTable().value(name);
}

bool SstvSatelliteData::hasSstv(const QString& name) {
    return sstvTable().contains(name);
}

bool SstvSatelliteData::hasSsdv(const QString& name) {
    return ssdvTable().contains(name);
}

std::optional<double> DigitalSatelliteData::getDigitalTxFreq(const QString& name) {
    const auto pair = digitalTable().value(name);
    return pair ? pair->txFreq : std::nullopt;
}

std::optional<double> DigitalSatelliteData::getDigitalRxFreq(const QString& name) {
    const auto pair = digitalTable().value(name);
    return pair ? pair->rxFreq : std::nullopt;
}

bool DigitalSatelliteData::hasDigital(const QString& name) {
    return digitalTable().contains(name);
}

std::optional<double> WeatherSatelliteData::getWeatherFrequency(const QString& name) {
    return weatherTable().value(name);
}

bool WeatherSatelliteData::hasWeather(const QString& name) {
    return weatherTable().contains(name);
}

std::optional<double> MusicSatelliteData::getMusicFrequency(const QString& name) {
    return musicTable().value(name);
}

bool MusicSatelliteData::hasMusic(const QString& name) {
    return musicTable().contains(name);
}

QList<QPair<QString, QString>> SatelliteServiceFreqs::getEntries(const QString& name, bool withUnit) {
    QList<QPair<QString, QString>> entries;
    const auto add = [&](const char* label, std::optional<double> mhz) {
        if (mhz) {
            entries.append({QString::fromLatin1(label), mhzText(*mhz, withUnit)});
        }
    };
    add("SSTV:", SstvSatelliteData::getSstvFrequency(name));
    add("SSDV:", SstvSatelliteData::getSsdvFrequency(name));
    if (const auto digital = digitalTable().value(name)) {
        add("Digital:", digital->rxFreq ? digital->rxFreq : digital->txFreq);
    }
    add("Weather:", WeatherSatelliteData::getWeatherFrequency(name));
    add("Music:", MusicSatelliteData::getMusicFrequency(name));
    return entries;
}

bool SatelliteServiceFreqs::hasAnyService(const QString& name) {
    return !getEntries(name).isEmpty();
}
