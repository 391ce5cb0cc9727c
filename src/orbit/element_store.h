#pragma once

// Element sets for the built-in satellites, from two outside sources, kept in a
// cache file in the data folder so predictions work offline:
//
//  - CelesTrak's amateur group, no key, one request for all sets, at most every 2 hours:
//      GET {celestrakBase}/NORAD/elements/gp.php?GROUP=amateur&FORMAT=tle
//  - N2YO's element-set service (an ElementSetService) with the operator's key, one satellite per
//    request, each at most once a day.
//
// The limits hold across restarts (the times of the last requests are cached too).
// The cache is written whole and replaced atomically; a damaged one is refused whole.

#include "orbit/element_set.h"
#include "orbit/element_set_service.h"
#include "platform/endpoints.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class Clock;
class Paths;
class QNetworkAccessManager;

namespace orbit {

enum class ElementSource { celestrak, n2yo };

struct StoredElements {
    ElementSet set;
    ElementSource source = ElementSource::celestrak;
    QDateTime fetchedUtc; // when this program received it

    // Days since the set's epoch, the figure that says how far to trust it.
    double ageDays(const QDateTime& nowUtc) const { return set.ageDays(nowUtc); }
};

// How one refresh ended (ElementFetch says how each request ended).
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
    // The amateur group is about 100 kB.
    static constexpr qint64 kMaxCelestrakBytes = 4 * 1024 * 1024;

    // `n2yo` answers single sets; null: none are asked for (as in tools and tests).
    ElementStore(Paths& paths, const Clock& clock, Endpoints endpoints, ElementSetService* n2yo,
                 QObject* parent = nullptr);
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
    ElementSetService* m_n2yo;
    QNetworkAccessManager* m_network = nullptr;
    std::chrono::milliseconds m_timeout = kTimeout;
    bool m_loaded = false;
    QHash<int, StoredElements> m_sets;
    QDateTime m_celestrakRequested;
    QHash<int, QDateTime> m_n2yoRequested;
};

} // namespace orbit
