#include "aprs/aprs_station.h"

#include <array>
#include <cmath>

QString aprsPacketKindName(AprsPacketKind kind) {
    switch (kind) {
    case AprsPacketKind::position:
        return QStringLiteral("AprsPacketKind.position");
    case AprsPacketKind::object:
        return QStringLiteral("AprsPacketKind.object");
    case AprsPacketKind::item:
        return QStringLiteral("AprsPacketKind.item");
    }
    return {};
}

void AprsValues::insert(const QString& key, const QString& value) {
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

std::optional<QString> AprsValues::value(const QString& key) const {
    for (const auto& entry : m_entries) {
        if (entry.first == key) {
            return entry.second;
        }
    }
    return std::nullopt;
}

void AprsStation::recordPositionFix(const AprsPosition& fix) {
    constexpr double kSamePlace = 0.000001;
    constexpr qint64 kKeepMinutes = 59;
    constexpr qsizetype kMaxFixes = 60;
    if (!track.isEmpty()) {
        const AprsPosition& last = track.constLast();
        if (std::abs(last.latitude - fix.latitude) < kSamePlace &&
            std::abs(last.longitude - fix.longitude) < kSamePlace) {
            return;
        }
    }
    track.append(fix);
    track.removeIf(
        [&fix](const AprsPosition& old) { return old.time.msecsTo(fix.time) / 60000 > kKeepMinutes; });
    while (track.size() > kMaxFixes) {
        track.removeFirst();
    }
}

qint64 AprsStation::ageSeconds(const QDateTime& now) const {
    return lastHeard.secsTo(now);
}

double AprsStation::opacityForAge(const QDateTime& now) const {
    const qint64 age = ageSeconds(now);
    if (age < 1) {
        return 1.0;
    }
    if (age < 3600) {
        return 1.0 - static_cast<double>(age) / 3600.0 * 0.7;
    }
    return 0.3;
}

std::optional<QString> aprsStationTypeFor(QChar symbolCode) {
    // Indexed by code - '!' for the printable codes "!" .. "~".
    // clang-format off
    static const std::array<const char*, 94> kNames = {
        "Police",         "",            "Digi",          "Phone",           "DX Cluster",   "HF Gateway",
        "Small Aircraft", "Cloudy",      "Wheelchair",    "Snow",            "Church",       "Girl Scouts",
        "House (HF)",     "X (unknown)", "GPS Dot",       "Numbered Circle", "",             "",
        "",               "",            "",              "",                "",             "",
        "",               "Fire",        "Campground",    "Motorcycle",      "Train",        "Car",
        "Server",         "Hurricane",   "Aid Station",   "BBS",             "Canoe",        "Drizzle",
        "Eyeball",        "Tractor",     "Grid Square",   "Hotel",           "TCP/IP",       "Jogger",
        "School",         "PC User",     "MacAPRS",       "NTS Station",     "Balloon",      "Police",
        "Circle (quake)", "RV",          "Satellite",     "Thunderstorm",    "Bus",          "ATV",
        "Weather Site",   "Helicopter",  "Yacht",         "Marker",          "Runner",       "Ambiguous",
        "Mail",           "Aircraft",    "Weather Station", "Dish Antenna",  "Ambulance",    "Bicycle",
        "Incident Cmd",   "Fire Dept",   "Horse",         "Fire Truck",      "Glider",       "Hospital",
        "iGate",          "Jeep",        "Truck",         "Laptop",          "Mic-E Repeater", "Node",
        "EOC",            "Dog",         "Quake",         "Repeater",        "Boat",         "Truck Stop",
        "Truck (18-wheel)", "Van",       "Water",         "X (Xfer)",        "Yagi",         "Shelter",
        "Custom",         "TNC Stream",  "",              "TNC Stream"};
    // clang-format on
    const char16_t code = symbolCode.unicode();
    if (code < u'!' || code > u'~') {
        return std::nullopt;
    }
    const char* name = kNames[code - u'!'];
    if (name == nullptr || *name == '\0') {
        return std::nullopt;
    }
    return QString::fromLatin1(name);
}
