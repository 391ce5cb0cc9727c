#pragma once

#include "core/process_wide.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class QNetworkAccessManager;

// One last known position from the Beaconweb API.
struct AprsLocation {
    QString name;                      // upper-case callsign
    double latitude = 0.0;             // degrees, north positive
    double longitude = 0.0;            // degrees, east positive
    QDateTime fetchedAt;               // UTC time of the answer
    std::optional<QDateTime> lastTime; // UTC time of the position
    std::optional<QString> comment;
    std::optional<QString> symbol; // table and code as sent ("/>")

    // One element of the answer's "entries"; numbers may arrive as strings.
    // `requested` names the entry when it has no "name" of its own.
    static std::optional<AprsLocation> fromEntry(const QJsonObject& entry, const QString& requested,
                                                 const QDateTime& fetchedAt);
};

// Last known APRS positions over the Beaconweb JSON API, with the user's own
// key. Keeps what it found and what does not exist until clear(), shares a
// lookup already under way, and never calls the API more than 25 times in any
// 60 seconds. Failures answer "nothing", never an exception.
class AprsLocationLookup : public QObject, public ProcessWide<AprsLocationLookup> {
    Q_OBJECT
public:
    struct Options {
        QString apiBase; // scheme + host; the path is "/api/get"
        std::chrono::milliseconds requestLimit{8000};
        qint64 maxBodyBytes = 1024 * 1024;
    };

    AprsLocationLookup(QNetworkAccessManager& network, const Clock& clock, Options options,
                       QObject* parent = nullptr);

    // The process-wide lookup made at start-up.

    QCoro::Task<std::optional<AprsLocation>> lookup(QString callsign, QString apiKey);
    // The callsign and its SSIDs -1 .. -15 in one request, at most every 15 s per callsign.
    QCoro::Task<QList<AprsLocation>> lookupHistoricalForCallsign(QString callsign, QString apiKey);
    // What a test of an API key found out.
    enum class KeyCheck {
        accepted,    // the service answered "ok": the key works, whether or not it knew the station
        refused,     // the service answered "fail": a wrong key
        unreachable, // no answer (no connection, a timeout, an HTTP error, a body that is no JSON
                     // object, or the request limit reached): the key was not tested
    };
    // Asks the service for `callsign` with `apiKey`, whatever is known of it already.
    QCoro::Task<KeyCheck> checkKey(QString callsign, QString apiKey);
    void clear();
    // Drops what is known of one callsign, found or not, so the next lookup asks the service.
    void forget(const QString& callsign);

private:
    struct Pending;
    bool takeRequestSlot();
    QCoro::Task<std::optional<QJsonObject>> fetch(QString names, QString apiKey);
    QCoro::Task<std::optional<AprsLocation>> fetchOne(QString callsign, QString apiKey);

    QNetworkAccessManager& m_network;
    const Clock& m_clock;
    Options m_options;
    QHash<QString, AprsLocation> m_found;
    QSet<QString> m_notFound;
    QList<qint64> m_requestTimesMs;
    QHash<QString, std::shared_ptr<Pending>> m_inFlight;
    QHash<QString, qint64> m_historicalAtMs;
};
