#include "aprs/aprs_layer_model.h"

#include "geo/grid_converter.h"

#include <algorithm>

namespace AprsSsidFilterUtil {

QString ssidOf(const QString& callsign) {
    const qsizetype dash = callsign.lastIndexOf(u'-');
    if (dash < 0) {
        return QString();
    }
    return callsign.mid(dash + 1);
}

bool matches(AprsSsidFilter filter, const QString& callsign) {
    if (filter == AprsSsidFilter::all) {
        return true; // asked for thousands of stations at every redraw
    }
    const QString ssid = ssidOf(callsign);
    switch (filter) {
    case AprsSsidFilter::all:
        return true;
    case AprsSsidFilter::ssid9:
        return ssid == u"9";
    case AprsSsidFilter::ssid13:
        return ssid == u"13";
    case AprsSsidFilter::ssid11:
        return ssid == u"11";
    case AprsSsidFilter::other:
        return ssid != u"9" && ssid != u"13" && ssid != u"11";
    }
    return true;
}

AprsSsidFilter fromStored(const QString& text) {
    if (text == u"9") {
        return AprsSsidFilter::ssid9;
    }
    if (text == u"13") {
        return AprsSsidFilter::ssid13;
    }
    if (text == u"11") {
        return AprsSsidFilter::ssid11;
    }
    if (text == u"other") {
        return AprsSsidFilter::other;
    }
    return AprsSsidFilter::all;
}

QString toStored(AprsSsidFilter filter) {
    switch (filter) {
    case AprsSsidFilter::all:
        return QStringLiteral("all");
    case AprsSsidFilter::ssid9:
        return QStringLiteral("9");
    case AprsSsidFilter::ssid13:
        return QStringLiteral("13");
    case AprsSsidFilter::ssid11:
        return QStringLiteral("11");
    case AprsSsidFilter::other:
        return QStringLiteral("other");
    }
    return QStringLiteral("all");
}

} // namespace AprsSsidFilterUtil

namespace {

QString sixCharacterGrid(double latitude, double longitude) {
    return GridConverter::latLngToMaidenhead(GeoPoint{latitude, longitude}, 6);
}

// The lookup sends table and code ("/>"); a station keeps the code.
std::optional<QString> symbolCodeOf(const std::optional<QString>& tableAndCode) {
    if (!tableAndCode || tableAndCode->isEmpty()) {
        return std::nullopt;
    }
    return tableAndCode->right(1);
}

} // namespace

QStringList AprsLayerModel::addStation(const AprsStation& station) {
    const auto known = m_stations.find(station.callsign);
    if (known == m_stations.end()) {
        m_stations.insert(station.callsign, station);
    } else {
        AprsStation& stored = *known;
        stored.recordPositionFix(AprsPosition{stored.latitude, stored.longitude, stored.lastHeard});
        stored.latitude = station.latitude;
        stored.longitude = station.longitude;
        stored.grid = station.grid;
        stored.comment = station.comment;
        stored.symbol = station.symbol;
        stored.weather = station.weather;
        stored.courseDeg = station.courseDeg;
        stored.speedKt = station.speedKt;
        stored.altitudeFt = station.altitudeFt;
        stored.phg = station.phg;
        stored.stationType = station.stationType;
        stored.lastHeard = station.lastHeard;
        stored.viaIss = station.viaIss;
        stored.rfHeardBy.unite(station.rfHeardBy);
    }

    QStringList toLookUp;
    for (const QString& raw : station.rfHeardBy) {
        const QString callsign = raw.trimmed().toUpper();
        if (callsign.isEmpty()) {
            continue;
        }
        if (const auto entry = m_heardBy.find(callsign); entry != m_heardBy.end()) {
            entry->time = station.lastHeard;
            continue;
        }
        if (!m_requested.contains(callsign)) {
            m_requested.insert(callsign);
            toLookUp.append(callsign);
        }
    }
    toLookUp.sort();
    return toLookUp;
}

bool AprsLayerModel::seed(const QList<AprsLocation>& locations) {
    bool changed = false;
    for (const AprsLocation& location : locations) {
        const QDateTime time = location.lastTime.value_or(location.fetchedAt);
        const auto known = m_stations.find(location.name);
        if (known == m_stations.end()) {
            AprsStation station;
            station.callsign = location.name;
            station.latitude = location.latitude;
            station.longitude = location.longitude;
            station.grid = sixCharacterGrid(location.latitude, location.longitude);
            station.comment = location.comment;
            station.symbol = symbolCodeOf(location.symbol);
            station.kind = AprsPacketKind::position;
            station.lastHeard = time;
            m_stations.insert(station.callsign, station);
            changed = true;
            continue;
        }
        AprsStation& stored = *known;
        if (!(stored.lastHeard < time)) {
            continue;
        }
        stored.recordPositionFix(AprsPosition{stored.latitude, stored.longitude, stored.lastHeard});
        stored.latitude = location.latitude;
        stored.longitude = location.longitude;
        stored.grid = sixCharacterGrid(location.latitude, location.longitude);
        if (location.comment) {
            stored.comment = location.comment;
        }
        if (const auto code = symbolCodeOf(location.symbol)) {
            stored.symbol = code;
        }
        stored.lastHeard = time;
        changed = true;
    }
    return changed;
}

bool AprsLayerModel::addAuxiliary(const AprsAuxiliary& auxiliary, const QDateTime& receivedUtc) {
    const auto known = m_stations.find(auxiliary.from);
    if (known == m_stations.end()) {
        return false;
    }
    switch (auxiliary.kind) {
    case AprsAuxiliaryKind::status:
        known->statusText = auxiliary.text;
        return true;
    case AprsAuxiliaryKind::bulletin:
        if (!auxiliary.addressee || auxiliary.addressee->isEmpty()) {
            return false;
        }
        if (!known->bulletins) {
            known->bulletins.emplace();
        }
        known->bulletins->insert(*auxiliary.addressee, auxiliary.text);
        known->bulletinsReceived.insert(*auxiliary.addressee, receivedUtc);
        return true;
    }
    return false;
}

void AprsLayerModel::addHeardBy(const QString& callsign, const AprsLocation& location,
                                const QDateTime& time) {
    const QString name = callsign.trimmed().toUpper();
    if (name.isEmpty()) {
        return;
    }
    m_heardBy.insert(name, HeardByEntry{name, location, time});
}

int AprsLayerModel::expire(const QDateTime& now) {
    return static_cast<int>(m_stations.removeIf(
        [&now](const auto& entry) { return entry.value().ageSeconds(now) > kExpirySeconds; }));
}

void AprsLayerModel::clear() {
    m_stations.clear();
    m_heardBy.clear();
    m_requested.clear();
}

QList<const AprsStation*> AprsLayerModel::filtered(AprsSsidFilter filter) const {
    QList<const AprsStation*> shown;
    for (const AprsStation& station : m_stations) {
        if (AprsSsidFilterUtil::matches(filter, station.callsign)) {
            shown.append(&station);
        }
    }
    return shown;
}

QList<AprsBulletinEntry> AprsLayerModel::bulletins(const QList<const AprsStation*>& stations) {
    QList<AprsBulletinEntry> entries;
    for (const AprsStation* station : stations) {
        if (station == nullptr || !station->bulletins) {
            continue;
        }
        for (auto it = station->bulletins->constBegin(); it != station->bulletins->constEnd(); ++it) {
            // A bulletin's age is its own, not that of its sender's last position.
            const QDateTime received = station->bulletinsReceived.value(it.key());
            entries.append(AprsBulletinEntry{station->callsign, it.key(), it.value(),
                                             received.isValid() ? received : station->lastHeard});
        }
    }
    // Newest sender first; senders heard at the same moment by callsign, then addressee, so the panel
    // does not reorder itself between redraws.
    std::sort(entries.begin(), entries.end(), [](const AprsBulletinEntry& a, const AprsBulletinEntry& b) {
        if (a.time != b.time) {
            return a.time > b.time;
        }
        if (a.from != b.from) {
            return a.from < b.from;
        }
        return a.addressee < b.addressee;
    });
    return entries;
}

bool AprsLayerModel::anyBulletins(const QList<const AprsStation*>& stations) {
    return std::any_of(stations.cbegin(), stations.cend(), [](const AprsStation* station) {
        return station != nullptr && station->bulletins && !station->bulletins->isEmpty();
    });
}
