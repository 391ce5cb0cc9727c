#pragma once

// Every network and engine access of the map's satellite layer. A satellite with current orbital
// elements (at most 14 days from their epoch) is computed on this computer: no request, a position
// for any instant and a ground track of a whole 90 minutes. The elements come from CelesTrak (no
// key, one request for all) when tracking is switched on and at start when the stored ones are old;
// while that request runs, N2YO is not asked. Only a satellite without current elements is asked of
// N2YO's positions service, 300 seconds at a time, replayed from a buffer: one request per satellite
// at a time, none again for a satellite before its buffer runs out (or, after a failure, before a
// wait that doubles up to 15 minutes), at most 10 requests in any minute and 600 in any hour,
// skipping (never queueing) what would go over.

#include "grid_locator/satellite_tracking.h"
#include "orbit/satellite_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <optional>

class Clock;
class N2YOService;
namespace orbit {
class ElementStore;
}

class SatellitePositionFetcher {
public:
    struct Options {
        int positionSeconds = 300;      // seconds of positions per request (the service's maximum)
        int hourlyRequestCap = 600;     // positions requests in any 60 minutes
        int minuteRequestCap = 10;      // and in any minute, so the hour's budget is not spent at once
        int retryAfterFailureSecs = 60; // first wait after a failed positions request
        int groundTrackMinutes = 90;    // length of a ground track from the orbit engine
        int timeoutMs = 10000;
    };

    // `elements` may be null: then every satellite goes to N2YO; `n2yo` may be null: then only
    // satellites with current elements have a position.
    SatellitePositionFetcher(N2YOService* n2yo, const Clock& clock, orbit::ElementStore* elements,
                             Options options);
    SatellitePositionFetcher(N2YOService* n2yo, const Clock& clock, orbit::ElementStore* elements);
    ~SatellitePositionFetcher();

    struct Cycle {
        int apiCallCount = 0;                      // requests made in this cycle
        QHash<QString, TrackedPosition> positions; // names that gave a sample
    };
    // The current position of every name. `observerText` is the home location text (locator or
    // "lat,lon"); without a usable one the observer is (0, 0). Forced: the key is read again and no
    // buffer is used. `context` is the asking screen, for the request budget's warning.
    QCoro::Task<Cycle> fetchCurrentPositions(QStringList names, QString observerText, bool forceRefresh,
                                             QObject* context = nullptr);

    // The next stretch of the satellite's path: 90 minutes from the engine, or what N2YO's buffer
    // holds (at most 300 seconds) for a satellite without elements. None when neither has anything.
    QCoro::Task<std::optional<QList<GeoPoint>>> fetchGroundTrack(QString name, double observerLatitude,
                                                                 double observerLongitude);

    // Where the satellite is at an instant by this computer's orbit engine; none without current
    // elements.
    std::optional<GeoPoint> engineAt(const QString& name, const QDateTime& at) const;

    // Element sets from CelesTrak, unless asked within the store's interval.
    QCoro::Task<void> refreshElements();
    // The same at start, only when no stored set is younger than a day.
    QCoro::Task<void> refreshElementsIfOld();
    bool refreshingElements() const { return m_refreshingElements; }

    // Forget the key, re-enable requests after a refusal, empty the N2YO buffers.
    void clearApiKeyCache();
    // Requests N2YO refused with 401 or 403 until the key changes.
    bool apiEnabled() const { return m_apiEnabled; }
    // Positions requests in the last 60 minutes.
    int requestsInLastHour() const;
    // Whether the last positions request that ended found no way to its service (no connection, an
    // unknown name, no answer in time), as against an answer that said no.
    bool serviceUnreachable() const { return m_unreachable; }

private:
    struct Buffer {
        QList<TrackedPosition> samples;
        std::optional<double> lastLongitude;
    };
    QCoro::Task<QString> apiKey(bool forceRefresh);
    std::optional<TrackedPosition> fromEngine(const QString& name, int noradId, const QDateTime& at) const;
    QCoro::Task<std::optional<TrackedPosition>> fromN2yo(QString name, int noradId, GeoPoint observer,
                                                         QString key, bool forceRefresh, QObject* context,
                                                         bool* requested);
    bool underHourlyCap();
    // Whether the satellite may be asked of N2YO now (nothing in flight, no wait running).
    bool mayAsk(const QString& name, qint64 nowMs) const;
    void noteFailure(const QString& name, qint64 nowMs);

    QPointer<N2YOService> m_n2yo;
    const Clock& m_clock;
    orbit::ElementStore* m_elements;
    Options m_options;
    QString m_apiKeyCache;
    QDateTime m_apiKeyReadAt;
    QString m_lastKey;
    bool m_apiEnabled = true;
    QHash<QString, Buffer> m_buffers;
    QSet<QString> m_inFlight; // satellites with a positions request on its way
    struct Wait {
        qint64 untilMs = 0;
        int failures = 0;
    };
    QHash<QString, Wait> m_waits; // satellites not to be asked again before a time
    bool m_refreshingElements = false;
    bool m_unreachable = false;
    std::deque<qint64> m_requestTimesMs; // positions requests of the last hour
    struct CachedModel {
        QString line1;
        QString line2;
        orbit::SatelliteModel model;
    };
    mutable QHash<int, CachedModel> m_models; // by NORAD id
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
