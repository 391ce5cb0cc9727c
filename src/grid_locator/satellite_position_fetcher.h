#pragma once

// Every network and engine access of the map's satellite layer. A satellite with current orbital
// elements (at most 14 days from their epoch) is computed on this computer: no request, a position
// for any instant and a ground track of a whole 90 minutes. Only a satellite without them is asked
// of N2YO's positions service, 300 seconds at a time, replayed from a buffer; the map then spends at
// most 600 requests an hour on positions, skipping (never queueing) what would go over.

#include "grid_locator/satellite_tracking.h"
#include "orbit/satellite_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <optional>

class Clock;
class QNetworkAccessManager;
class SettingsManager;
namespace orbit {
class ElementStore;
}

class SatellitePositionFetcher {
public:
    struct Options {
        QString n2yoApiBase;         // scheme and host of the N2YO REST API
        int positionSeconds = 300;   // seconds of positions per request (the service's maximum)
        int hourlyRequestCap = 600;  // positions requests in any 60 minutes
        int groundTrackMinutes = 90; // length of a ground track from the orbit engine
        int timeoutMs = 10000;
    };

    // `elements` may be null: then every satellite goes to N2YO.
    SatellitePositionFetcher(QNetworkAccessManager& network, SettingsManager& settings, const Clock& clock,
                             orbit::ElementStore* elements, Options options);
    ~SatellitePositionFetcher();

    struct Cycle {
        int apiCallCount = 0;                      // requests made in this cycle
        QHash<QString, TrackedPosition> positions; // names that gave a sample
    };
    // The current position of every name. `observerText` is the home location text (locator or
    // "lat,lon"); without a usable one the observer is (0, 0). Forced: the key is read again and no
    // buffer is used.
    QCoro::Task<Cycle> fetchCurrentPositions(QStringList names, QString observerText, bool forceRefresh);

    // The next stretch of the satellite's path: 90 minutes from the engine, or what N2YO's buffer
    // holds (at most 300 seconds) for a satellite without elements. None when neither has anything.
    QCoro::Task<std::optional<QList<GeoPoint>>> fetchGroundTrack(QString name, double observerLatitude,
                                                                 double observerLongitude);

    // Where the satellite is at an instant by this computer's orbit engine; none without current
    // elements.
    std::optional<GeoPoint> engineAt(const QString& name, const QDateTime& at) const;

    // Forget the key, re-enable requests after a refusal, empty the N2YO buffers.
    void clearApiKeyCache();
    // Requests N2YO refused with 401 or 403 until the key changes.
    bool apiEnabled() const { return m_apiEnabled; }
    // Positions requests in the last 60 minutes.
    int requestsInLastHour() const;

private:
    struct Buffer {
        QList<TrackedPosition> samples;
        std::optional<double> lastLongitude;
    };
    QCoro::Task<QString> apiKey(bool forceRefresh);
    std::optional<TrackedPosition> fromEngine(const QString& name, int noradId, const QDateTime& at) const;
    QCoro::Task<std::optional<TrackedPosition>> fromN2yo(QString name, int noradId, GeoPoint observer,
                                                         QString key, bool forceRefresh, bool* requested);
    bool underHourlyCap();

    QNetworkAccessManager& m_network;
    SettingsManager& m_settings;
    const Clock& m_clock;
    orbit::ElementStore* m_elements;
    Options m_options;
    QString m_apiKeyCache;
    QDateTime m_apiKeyReadAt;
    QString m_lastKey;
    bool m_apiEnabled = true;
    QHash<QString, Buffer> m_buffers;
    std::deque<qint64> m_requestTimesMs; // positions requests of the last hour
    struct CachedModel {
        QString line1;
        QString line2;
        orbit::SatelliteModel model;
    };
    mutable QHash<int, CachedModel> m_models; // by NORAD id
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
