#pragma once

// What the map's APRS layer knows: the stations of the operator's callsign family heard in the last
// hour, the stations that heard the operator's beacons on RF (heard-by), the SSID filter and the
// bulletins. No drawing and no connection here; the map screen feeds it and draws from it.

#include "aprs/aprs_location_lookup.h"
#include "aprs/aprs_station.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

enum class AprsSsidFilter { all, ssid9, ssid13, ssid11, other };

namespace AprsSsidFilterUtil {
// The text after the last "-" ("N0CALL-9" → "9"); empty when there is none or it ends the callsign.
QString ssidOf(const QString& callsign);
bool matches(AprsSsidFilter filter, const QString& callsign);
// Stored as "all", "9", "13", "11", "other"; any other text means all.
AprsSsidFilter fromStored(const QString& text);
QString toStored(AprsSsidFilter filter);
} // namespace AprsSsidFilterUtil

// A station that heard one of the operator's packets on RF.
struct HeardByEntry {
    QString callsign; // upper case
    AprsLocation location;
    QDateTime time; // lastHeard of the packet that named it
};

struct AprsBulletinEntry {
    QString from;
    QString addressee;
    QString text;
    QDateTime time; // when it was received (UTC)
};

class AprsLayerModel {
public:
    static constexpr qint64 kExpirySeconds = 3600;

    // A packet from APRS-IS. A new callsign is added as it is; for a known one the stored position
    // and time first become a track fix, then position, grid, comment, symbol, weather, course,
    // speed, altitude, PHG, station type and lastHeard come from the packet (status text and
    // bulletins stay) and its rfHeardBy callsigns join the stored set.
    // Answers the heard-by callsigns (trimmed, upper case) that were never asked for and are now
    // marked as asked; a callsign already in heardBy gets the packet's time instead.
    QStringList addStation(const AprsStation& station);

    // Last known positions of the family from the web lookup. A location's time is its lastTime, or
    // its fetchedAt when missing. An unknown callsign becomes a new position station; a known one is
    // moved only when it was last heard before that time (the old position goes to the track;
    // comment and symbol only when the lookup has them). Answers whether a station was added or
    // moved, which is when the map needs drawing again.
    bool seed(const QList<AprsLocation>& locations);

    // A status or bulletin received at `receivedUtc`; only for a station already known under its
    // sender. Answers whether it was stored.
    bool addAuxiliary(const AprsAuxiliary& auxiliary, const QDateTime& receivedUtc);

    // A heard-by callsign the web lookup found.
    void addHeardBy(const QString& callsign, const AprsLocation& location, const QDateTime& time);

    // Drops every station heard more than an hour before `now`; answers how many went.
    int expire(const QDateTime& now);

    // Stations, heard-by entries and the record of what was asked for.
    void clear();

    const QHash<QString, AprsStation>& stations() const { return m_stations; }
    const QHash<QString, HeardByEntry>& heardBy() const { return m_heardBy; }
    bool wasRequested(const QString& callsign) const { return m_requested.contains(callsign); }

    // The stations the filter lets through, in no particular order.
    QList<const AprsStation*> filtered(AprsSsidFilter filter) const;

    // Every bulletin of the stations, newest sender first.
    static QList<AprsBulletinEntry> bulletins(const QList<const AprsStation*>& stations);
    static bool anyBulletins(const QList<const AprsStation*>& stations);

private:
    QHash<QString, AprsStation> m_stations;
    QHash<QString, HeardByEntry> m_heardBy;
    QSet<QString> m_requested;
};
