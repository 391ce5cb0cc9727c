#pragma once

// Element sets for the built-in satellites, from two outside sources, kept in a
// cache file in the data folder so predictions work offline:
//
//  - CelesTrak's amateur group, no key, one request for all sets, at most every 2 hours:
//      GET {celestrakBase}/NORAD/elements/gp.php?GROUP=amateur&FORMAT=tle
//  - N2YO's TLE service with the operator's key, one satellite per request, each at most
//    once a day and counted against the daily N2YO budget:
//      GET {n2yoApiBase}/rest/v1/satellite/tle/{id}&apiKey={key}
//      {"info":{"satid":25544,"satname":"SPACE STATION",...},"tle":"1 25544U ...\r\n2 25544 ..."}
//
// The limits hold across restarts (the times of the last requests are cached too).
// The cache is written whole and replaced atomically; a damaged one is refused whole.

#include "orbit/element_set.h"
#include "platform/endpoints.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class ApiHitCounter;
class Clock;
class Paths;
class QNetworkAccessManager;
class SettingsManager;

namespace orbit {

enum class ElementSource { celestrak, n2yo };

struct StoredElements {
    ElementSet set;
    ElementSource source = ElementSource::celestrak;
    QDateTime fetchedUtc; // when this program received it

    // Days since the set's epoch, the figure that says how far to trust it.
    double ageDays(const QDateTime& nowUtc) const { return set.ageDays(nowUtc); }
};

// How one refresh ended. Screens map these to label keys; `detail` is for logs.
enum class ElementFetch {
    fetched,        // a new answer was read (see setsStored)
    notDue,         // asked again within the limit: no request was sent
    noKey,          // N2YO without an API key
    network,        // no answer: time-out, no route, TLS
    tooLarge,       // the body passed the size cap
    httpStatus,     // an answer other than 200
    html,           // a web page where element sets were expected (a portal, an error page)
    malformed,      // not the expected JSON, or no readable set in it
    wrongSatellite, // N2YO answered with another satellite
    invalidSet,     // the set itself was refused (checksum, truncated line ...)
};

struct ElementRefresh {
    ElementFetch outcome = ElementFetch::fetched;
    int setsStored = 0;
    QString detail;
};

class ElementStore : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCelestrakIntervalSecs = 2 * 3600;
    static constexpr qint64 kN2yoIntervalSecs = 24 * 3600;
    // Sets whose epoch lies further ahead of the clock are refused (and ignored in the cache).
    static constexpr qint64 kMaxEpochAheadSecs = 24 * 3600;
    static constexpr std::chrono::milliseconds kTimeout{20000};
    // The amateur group is about 100 kB; one N2YO answer a few hundred bytes.
    static constexpr qint64 kMaxCelestrakBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxN2yoBytes = 64 * 1024;

    // `counter` may be null (then N2YO requests go uncounted, as in tools and tests).
    ElementStore(Paths& paths, const Clock& clock, Endpoints endpoints, SettingsManager& settings,
                 ApiHitCounter* counter, QObject* parent = nullptr);
    ~ElementStore() override;

    // The newest set known for a satellite (loads the cache on first use).
    std::optional<StoredElements> elementsFor(int noradId);
    QList<StoredElements> allElements();

    // CelesTrak's amateur group, unless fetched less than 2 hours ago.
    QCoro::Task<ElementRefresh> refreshFromCelestrak();
    // One satellite from N2YO, unless asked less than a day ago. `context` is the asking screen,
    // for the budget warning.
    QCoro::Task<ElementRefresh> refreshFromN2yo(int noradId, QObject* context = nullptr);
    // CelesTrak first; N2YO only for satellites the amateur group does not carry.
    QCoro::Task<QList<ElementRefresh>> refresh(QList<int> noradIds, QObject* context = nullptr);

    QString cachePath() const;
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // The request path after the base, key included (escaped so it cannot reshape the path).
    static QString n2yoTlePath(int noradId, const QString& apiKey);

Q_SIGNALS:
    // New sets were stored.
    void changed();

private:
    void ensureLoaded();
    bool store(const ElementSet& set, ElementSource source);
    bool fromTheFuture(const ElementSet& set) const;
    void writeCache() const;
    bool due(const QDateTime& last, qint64 intervalSecs) const;

    Paths& m_paths;
    const Clock& m_clock;
    Endpoints m_endpoints;
    SettingsManager& m_settings;
    QPointer<ApiHitCounter> m_counter;
    QNetworkAccessManager* m_network = nullptr;
    std::chrono::milliseconds m_timeout = kTimeout;
    bool m_loaded = false;
    QHash<int, StoredElements> m_sets;
    QDateTime m_celestrakRequested;
    QHash<int, QDateTime> m_n2yoRequested;
};

} // namespace orbit
