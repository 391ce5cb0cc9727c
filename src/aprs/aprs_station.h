#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// Where a station came from. APRS-IS is the only live source.
enum class AprsSource { aprsIs };

enum class AprsPacketKind { position, object, item };

// "AprsPacketKind.position" and so on.
QString aprsPacketKindName(AprsPacketKind kind);

// Named values in the order they were found (weather, PHG); the station card
// lists them in that order.
class AprsValues {
public:
    void insert(const QString& key, const QString& value);
    std::optional<QString> value(const QString& key) const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    const QList<std::pair<QString, QString>>& entries() const { return m_entries; }
    bool operator==(const AprsValues&) const = default;

private:
    QList<std::pair<QString, QString>> m_entries;
};

// One earlier fix of a station: decimal degrees, time in UTC.
struct AprsPosition {
    double latitude = 0.0;
    double longitude = 0.0;
    QDateTime time;
};

// One APRS station as last heard.
struct AprsStation {
    QString callsign;       // with SSID as received; the name for objects and items
    double latitude = 0.0;  // degrees, north positive
    double longitude = 0.0; // degrees, east positive
    QString grid;           // six-character locator of the position
    std::optional<QString> comment;
    std::optional<QString> symbol; // the symbol code only, not the table
    AprsSource source = AprsSource::aprsIs;
    AprsPacketKind kind = AprsPacketKind::position;
    QDateTime lastHeard; // UTC
    std::optional<AprsValues> weather;
    std::optional<int> courseDeg;
    std::optional<int> speedKt;
    std::optional<int> altitudeFt;
    std::optional<AprsValues> phg; // "Power", "Height", "Gain", "Directivity"
    std::optional<QString> stationType;
    std::optional<QString> statusText;
    std::optional<QMap<QString, QString>> bulletins; // addressee -> text
    QMap<QString, QDateTime> bulletinsReceived;      // addressee -> when its text came (UTC)
    bool viaIss = false;       // the last packet was digipeated by the ISS (ARISS or RS0ISS in its path)
    QSet<QString> rfHeardBy;   // upper-case callsigns
    QList<AprsPosition> track; // earlier fixes, oldest first

    // Appends a fix unless it repeats the last one, then keeps at most 60 fixes
    // from the last hour before it.
    void recordPositionFix(const AprsPosition& fix);
    // Whole seconds since lastHeard.
    qint64 ageSeconds(const QDateTime& now) const;
    // Marker opacity: 1.0 when fresh, fading to 0.3 at one hour.
    double opacityForAge(const QDateTime& now) const;
};

enum class AprsAuxiliaryKind { status, bulletin };

// A status report or a bulletin.
struct AprsAuxiliary {
    AprsAuxiliaryKind kind = AprsAuxiliaryKind::status;
    QString from;
    std::optional<QString> addressee; // bulletins only ("BLN1")
    QString text;
};

// Display name of a symbol code ("-" → "House (HF)"), none for an unknown code.
std::optional<QString> aprsStationTypeFor(QChar symbolCode);
