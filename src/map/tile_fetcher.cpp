#include "map/tile_fetcher.h"

#include "core/diagnostics_service.h"
#include "core/http_helpers.h"
#include "map/map_camera.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace {
qint64 monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
constexpr int kMaxBackoffDoublings = 4;
constexpr qint64 kLongestPauseSecs = 24 * 3600;
} // namespace

size_t qHash(const TileKey& key, size_t seed) {
    return qHashMulti(seed, key.z, key.x, key.y, key.dark);
}

TileFetcher::TileFetcher(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(std::make_unique<QNetworkAccessManager>()) {
    if (!m_options.cacheDir.isEmpty()) {
        auto* cache = new QNetworkDiskCache(m_network.get());
        cache->setCacheDirectory(m_options.cacheDir);
        cache->setMaximumCacheSize(m_options.diskCacheBytes);
        m_network->setCache(cache);
    }
    // Costs are kilobytes so that 64 MB fits an int comfortably.
    m_memory.setMaxCost(static_cast<int>(std::max<qint64>(m_options.memoryBytes / 1024, 1)));
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] { setWanted(m_wanted); });
}

TileFetcher::~TileFetcher() {
    // Replies still running belong to the manager; they go with it, without calling back.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        reply->disconnect(this);
        reply->abort();
    }
}

QByteArray TileFetcher::userAgent() {
    return QStringLiteral("Kestrova/%1 (com.quellin.kestrova_app)")
        .arg(DiagnosticsService::appVersionNumber())
        .toLatin1();
}

const QImage* TileFetcher::tile(const TileKey& key) const {
    return m_memory.object(key);
}

qint64 TileFetcher::memoryBytesUsed() const {
    return static_cast<qint64>(m_memory.totalCost()) * 1024;
}

QString TileFetcher::urlFor(const TileKey& key) const {
    static const char kSubdomains[] = {'a', 'b', 'c', 'd'};
    QString url = key.dark ? m_options.darkTemplate : m_options.lightTemplate;
    url.replace(QLatin1String("{s}"), QString(QLatin1Char(kSubdomains[(key.x + key.y) % 4])));
    url.replace(QLatin1String("{z}"), QString::number(key.z));
    url.replace(QLatin1String("{x}"), QString::number(key.x));
    url.replace(QLatin1String("{y}"), QString::number(key.y));
    return url;
}

QString TileFetcher::hostOf(const TileKey& key) const {
    return QUrl(urlFor(key)).host();
}

void TileFetcher::setWanted(const QList<TileKey>& keys) {
    m_wanted = keys;
    const QSet<TileKey> wanted(keys.cbegin(), keys.cend());
    // Drop queued requests the view no longer needs.
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (!wanted.contains(*it)) {
            m_pending.remove(*it);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    const qint64 now = monotonicMs();
    for (const TileKey& key : keys) {
        if (m_memory.contains(key) || m_pending.contains(key)) {
            continue;
        }
        if (auto failure = m_failures.constFind(key);
            failure != m_failures.cend() && failure->retryAtMs > now) {
            continue;
        }
        m_queue.append(key);
        m_pending.insert(key);
    }
    pump();
    scheduleRetry();
}

void TileFetcher::pump() {
    const qint64 now = monotonicMs();
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        const QString host = hostOf(*it);
        if (m_perHost.value(host) >= m_options.connectionsPerHost || m_hostPausedUntilMs.value(host) > now) {
            ++it;
            continue;
        }
        const TileKey key = *it;
        it = m_queue.erase(it);
        start(key, false);
    }
}

void TileFetcher::start(const TileKey& key, bool fromCacheOnly) {
    QNetworkRequest request{QUrl(urlFor(key))};
    request.setRawHeader("User-Agent", userAgent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         fromCacheOnly ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(20000);
    const QString host = hostOf(key);
    ++m_perHost[host];
    ++m_inFlightCount;
    QNetworkReply* reply = m_network->get(request);
    const std::shared_ptr<BoundedReplyBody> body = BoundedReplyBody::attach(reply, m_options.maxTileBytes);
    // The transfer time-out only fires when nothing arrives: a server sending a byte now and then
    // would hold a connection, and the view's tiles behind it, for ever.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(m_options.tileDeadlineMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, key, fromCacheOnly, host] {
        --m_perHost[host];
        --m_inFlightCount;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 429 || status == 503) {
            if (const auto wait =
                    retryAfter(reply->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc())) {
                const qint64 waitMs = std::min<qint64>(wait->count(), kLongestPauseSecs) * 1000;
                m_hostPausedUntilMs[host] = std::max(m_hostPausedUntilMs.value(host), monotonicMs() + waitMs);
            }
        }
        finished(reply, body->take(reply), key, fromCacheOnly);
        reply->deleteLater();
        pump();
    });
}

void TileFetcher::finished(QNetworkReply* reply, const QByteArray& body, const TileKey& key,
                           bool fromCacheOnly) {
    QImage image;
    if (!fromCacheOnly) {
        // Codes below 100 are the connection's own failures (refused, no host, timed out, cut);
        // any answer of the server, even an error, shows it can be reached.
        const QNetworkReply::NetworkError error = reply->error();
        setReachable(error == QNetworkReply::NoError || error >= QNetworkReply::ProxyConnectionRefusedError);
    }
    if (reply->error() == QNetworkReply::NoError) {
        image.loadFromData(body);
    } else if (!fromCacheOnly && reply->error() != QNetworkReply::ContentNotFoundError) {
        // Offline or the server is away: a copy on disk, however old, beats a hole.
        start(key, true);
        return;
    }
    m_pending.remove(key);
    if (image.isNull()) {
        noteFailure(key);
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    }
    const auto costKb = [](const QImage& picture) {
        return std::max(1, static_cast<int>(picture.sizeInBytes() / 1024));
    };
    if (costKb(image) > m_memory.maxCost()) {
        // A picture larger than the whole memory cache would be refused by it, and fetched and
        // decoded again at every change of the view: it is brought to a tile's size once, here.
        const int side = static_cast<int>(MapCamera::kTileSize);
        image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const int cost = costKb(image);
    if (cost > m_memory.maxCost()) {
        noteFailure(key); // a memory cache smaller than one tile: asked for again only later
        return;
    }
    m_failures.remove(key);
    m_memory.insert(key, new QImage(std::move(image)), cost);
    Q_EMIT tileReady(key);
}

void TileFetcher::setReachable(bool reachable) {
    if (m_reachable != reachable) {
        m_reachable = reachable;
        Q_EMIT serverReachableChanged(reachable);
    }
}

void TileFetcher::noteFailure(const TileKey& key) {
    Failure& failure = m_failures[key];
    const int doublings = std::min(failure.attempts, kMaxBackoffDoublings);
    failure.retryAtMs = monotonicMs() + (static_cast<qint64>(m_options.retryDelayMs) << doublings);
    ++failure.attempts;
    scheduleRetry();
}

void TileFetcher::scheduleRetry() {
    // Wake when the earliest wanted failed tile may be asked for again.
    const QSet<TileKey> wanted(m_wanted.cbegin(), m_wanted.cend());
    qint64 earliest = -1;
    for (auto it = m_failures.cbegin(); it != m_failures.cend(); ++it) {
        if (wanted.contains(it.key()) && !m_pending.contains(it.key()) &&
            (earliest < 0 || it->retryAtMs < earliest)) {
            earliest = it->retryAtMs;
        }
    }
    // And when a paused server may be asked again for a tile still waiting for it.
    for (const TileKey& key : std::as_const(m_queue)) {
        const qint64 resume = m_hostPausedUntilMs.value(hostOf(key));
        if (resume > 0 && (earliest < 0 || resume < earliest)) {
            earliest = resume;
        }
    }
    if (earliest < 0) {
        m_retryTimer->stop();
        return;
    }
    m_retryTimer->start(static_cast<int>(std::clamp<qint64>(earliest - monotonicMs() + 1, 0, 3600000)));
}
