#pragma once

// Map tiles from a tile service, as its usage policy asks: an identifying User-Agent, at most two
// connections per host, HTTP caching honoured through a bounded disk cache (a stale tile is still
// shown when the network is down), and only the tiles the view asks for. Decoded tiles are kept in
// a bounded memory cache. A tile that could not be had is asked for again later, never blocking
// anything: until then the view draws what it has. A server that answers 429 or 503 with
// Retry-After is left alone for as long as it asks (at most a day).

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

struct TileKey {
    int z = 0;
    int x = 0; // 0 .. 2^z - 1
    int y = 0; // 0 .. 2^z - 1
    bool dark = false;

    bool operator==(const TileKey&) const = default;
};
size_t qHash(const TileKey& key, size_t seed = 0);

class TileFetcher : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString lightTemplate; // with {z}, {x}, {y}
        QString darkTemplate;  // may also hold {s}, filled with a, b, c or d
        QString cacheDir;      // disk cache folder; none when empty
        qint64 diskCacheBytes = 256LL * 1024 * 1024;
        qint64 memoryBytes = 64LL * 1024 * 1024;
        int retryDelayMs = 15000; // first wait after a failure; doubles up to 16 times as long
        int connectionsPerHost = 2;
        qint64 maxTileBytes = 2LL * 1024 * 1024; // a tile's body past this is refused unread
        int tileDeadlineMs = 30000;              // the whole answer, however slowly it trickles in
    };

    explicit TileFetcher(Options options, QObject* parent = nullptr);
    ~TileFetcher() override;

    // The decoded tile when it is in memory, else null. Never starts a request.
    const QImage* tile(const TileKey& key) const;
    // The tiles the view shows now, most wanted first. Those not in memory are fetched; queued
    // requests for tiles no longer wanted are dropped (requests already sent finish).
    void setWanted(const QList<TileKey>& keys);

    QString urlFor(const TileKey& key) const;
    // The User-Agent every request carries.
    static QByteArray userAgent();

    qint64 memoryBytesUsed() const;
    int inFlight() const { return m_inFlightCount; }
    // False from a request that found no way to the tile server (no connection, no such host, no
    // answer in time) until one that got an answer.
    bool serverReachable() const { return m_reachable; }

Q_SIGNALS:
    void tileReady(const TileKey& key);
    void serverReachableChanged(bool reachable);

private:
    struct Failure {
        qint64 retryAtMs = 0;
        int attempts = 0;
    };
    void pump();
    void start(const TileKey& key, bool fromCacheOnly);
    void finished(QNetworkReply* reply, const QByteArray& body, const TileKey& key, bool fromCacheOnly);
    // Not to be asked for again before the retry delay, doubled for every failure before.
    void noteFailure(const TileKey& key);
    void scheduleRetry();
    void setReachable(bool reachable);
    QString hostOf(const TileKey& key) const;

    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QCache<TileKey, QImage> m_memory;
    QList<TileKey> m_wanted;
    QList<TileKey> m_queue;
    QSet<TileKey> m_pending; // queued or in flight
    QHash<QString, int> m_perHost;
    QHash<QString, qint64> m_hostPausedUntilMs; // a server that asked for a pause (Retry-After)
    int m_inFlightCount = 0;
    QHash<TileKey, Failure> m_failures;
    QTimer* m_retryTimer = nullptr;
    bool m_reachable = true;
};
