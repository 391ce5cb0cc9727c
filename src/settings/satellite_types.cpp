#include "settings/satellite_types.h"

#include "catalogue/satellite_defaults.h"
#include "i18n/globallables.h"

namespace SatelliteTypes {

const QList<SatelliteTypeInfo>& all() {
    static const QList<SatelliteTypeInfo> types = {
        {SatelliteType::fm, "FM", "FM", 0xFFB4C8DC, 0xFF235A78},
        {SatelliteType::sstv, "SSTV", "SSTV", 0xFF64B4FF, 0xFF003296},
        {SatelliteType::ssdv, "SSDV", "SSDV", 0xFF64DC64, 0xFF007800},
        {SatelliteType::digital, "Digital", "DIGI", 0xFFFFA03C, 0xFFC86400},
        {SatelliteType::weather, "Weather", "WX", 0xFFC88CF0, 0xFF7828AA},
        {SatelliteType::music, "Music", "Music", 0xFFC69C6D, 0xFF795548},
    };
    return types;
}

const SatelliteTypeInfo& info(SatelliteType type) {
    return all()[static_cast<int>(type)];
}

std::optional<SatelliteType> fromLegend(const QString& legend) {
    for (const SatelliteTypeInfo& entry : all()) {
        if (legend == QLatin1String(entry.legend)) {
            return entry.type;
        }
    }
    return std::nullopt;
}

QColor color(SatelliteType type, bool dark) {
    return QColor::fromRgba(dark ? info(type).dark : info(type).light);
}

bool has(const QString& name, SatelliteType type) {
    switch (type) {
    case SatelliteType::fm:
        return SatelliteDefaultsData::hasDefaults(name);
    case SatelliteType::sstv:
        return SstvSatelliteData::hasSstv(name);
    case SatelliteType::ssdv:
        return SstvSatelliteData::hasSsdv(name);
    case SatelliteType::digital:
        return DigitalSatelliteData::hasDigital(name);
    case SatelliteType::weather:
        return WeatherSatelliteData::hasWeather(name);
    case SatelliteType::music:
        return MusicSatelliteData::hasMusic(name);
    }
    return false;
}

std::optional<SatelliteType> primaryType(const QString& name) {
    for (const SatelliteTypeInfo& entry : all()) {
        if (has(name, entry.type)) {
            return entry.type;
        }
    }
    return std::nullopt;
}

QList<SatelliteType> extraTypes(const QString& name) {
    QList<SatelliteType> extras;
    const std::optional<SatelliteType> primary = primaryType(name);
    if (!primary) {
        return extras;
    }
    for (const SatelliteTypeInfo& entry : all()) {
        if (entry.type > *primary && has(name, entry.type)) {
            extras.append(entry.type);
        }
    }
    return extras;
}

QColor ordinaryTextColor(bool dark) {
    return dark ? QColor::fromRgba(0xFFC8DCF0) : QColor(Qt::black);
}

QColor getSatelliteLabelColor(const QString& name, bool dark) {
    const std::optional<SatelliteType> primary = primaryType(name);
    if (!primary || *primary == SatelliteType::fm) {
        return ordinaryTextColor(dark);
    }
    return color(*primary, dark);
}

QString displayName(SatelliteType type) {
    switch (type) {
    case SatelliteType::digital:
        return labels::tr(LabelKey::typeDigital);
    case SatelliteType::weather:
        return labels::tr(LabelKey::typeWeather);
    case SatelliteType::music:
        return labels::tr(LabelKey::typeMusic);
    default:
        return QLatin1String(info(type).legend);
    }
}

QString modeBadge(const QString& name) {
    const SatelliteType type = primaryType(name).value_or(SatelliteType::fm);
    return type == SatelliteType::music ? displayName(type) : QLatin1String(info(type).badge);
}

bool hasSpecialService(const QString& name) {
    return has(name, SatelliteType::sstv) || has(name, SatelliteType::ssdv) ||
           has(name, SatelliteType::digital) || has(name, SatelliteType::weather) ||
           has(name, SatelliteType::music);
}

bool satellitePassesFilter(const QString& name, std::optional<SatelliteType> filter) {
    if (filter == SatelliteType::fm) {
        // The FM chip lists the satellites whose radio default is FM, not the linear
        // transponders (SSB) that also have radio defaults.
        const std::optional<SatelliteDefaults> defaults = SatelliteDefaultsData::getDefaults(name);
        return defaults && defaults->mode.compare(QLatin1String("FM"), Qt::CaseInsensitive) == 0;
    }
    return !filter || has(name, *filter);
}

std::pair<QStringList, QStringList> gridColumns(const QStringList& names,
                                                std::optional<SatelliteType> filter) {
    QStringList shown;
    for (const QString& name : names) {
        if (satellitePassesFilter(name, filter)) {
            shown.append(name);
        }
    }
    if (!filter && shown.size() % 2 == 1) {
        shown.removeOne(QStringLiteral("Silent-Ghost"));
    }
    const qsizetype first = (shown.size() + 1) / 2;
    return {shown.mid(0, first), shown.mid(first)};
}

} // namespace SatelliteTypes
