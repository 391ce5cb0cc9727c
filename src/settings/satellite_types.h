#pragma once

// The six service types a satellite of the catalogue can carry, with the
// colours that identify them in the settings legend, the satellite labels and
// the "Easy view" badges.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

enum class SatelliteType { fm, sstv, ssdv, digital, weather, music };

struct SatelliteTypeInfo {
    SatelliteType type;
    const char* legend; // chip text and filter value
    const char* badge;  // "Easy view" badge text
    QRgb dark;
    QRgb light;
};

namespace SatelliteTypes {
// All six, in the order that decides a satellite's primary type.
const QList<SatelliteTypeInfo>& all();
const SatelliteTypeInfo& info(SatelliteType type);
// The type's name as the user reads it: the service abbreviations as they are,
// "Digital", "Weather" and "Music" in the interface language.
QString displayName(SatelliteType type);
// The type whose legend text is `legend` ("FM", "SSTV", ...), or none.
std::optional<SatelliteType> fromLegend(const QString& legend);
QColor color(SatelliteType type, bool dark);

bool has(const QString& name, SatelliteType type);
// The first type of all() that the satellite has.
std::optional<SatelliteType> primaryType(const QString& name);
// Every type after the primary one that the satellite also has, in table order.
QList<SatelliteType> extraTypes(const QString& name);

// Label colour: the primary type's colour; FM and untyped satellites take the ordinary text colour.
QColor getSatelliteLabelColor(const QString& name, bool dark);
QColor ordinaryTextColor(bool dark);
// The primary badge text; "FM" for a satellite without a type.
QString modeBadge(const QString& name);
// Semi-bold names mark satellites with a service beyond plain voice.
bool hasSpecialService(const QString& name);

bool satellitePassesFilter(const QString& name, std::optional<SatelliteType> filter);

// The satellite grid of the settings screen: the names that pass the filter, in
// the given order, split into a first column of ceil(n / 2) and a second of the
// rest. Without a filter an odd count leaves "Silent-Ghost" out, so the two
// columns stay even.
std::pair<QStringList, QStringList> gridColumns(const QStringList& names,
                                                std::optional<SatelliteType> filter);
} // namespace SatelliteTypes
