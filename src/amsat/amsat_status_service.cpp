/*
 * Fetches the AMSAT status page, turns it into a snapshot keyed by local satellite name and
 * answers queries from it. Control usually enters through page scopes: the first one starts a
 * timer, and each attach and each tick runs ensureFresh(), which loads the disk cache once and
 * calls refresh() when the data is too old. A refresh fetches, parses, resolves names, swaps the
 * snapshot and writes the cache. The service may be destroyed while a coroutine is suspended, so
 * ensureFresh() and refresh() check a QPointer after their await before touching members.
 */
#include "amsat/amsat_status_service.h"

#include "amsat/amsat_status_parser.h"
#include "core/async.h"
#include "core/http_helpers.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <chrono>

namespace {
AmsatStatusService* g_instance = nullptr;

const QString kCacheFile = QStringLiteral("amsat_status_cache.json");

} // namespace

// Detaches once however often it is called: the destructor calls it again after an explicit
// dispose(), and a second detach would take away another screen's scope. The QPointer turns null
// when the service dies, so a handle may outlive it.
void AmsatStatusService::PageScopeHandle::dispose() {
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    if (m_service) {
        m_service->detachPageScope();
    }
}

AmsatStatusService::AmsatStatusService(Paths& paths, const Clock& clock, Endpoints endpoints,
                                       AmsatResolver resolver, QObject* parent)
    : QObject(parent)
    , m_paths(paths)
    , m_clock(clock)
    , m_endpoints(std::move(endpoints))
    , m_resolver(std::move(resolver))
    , m_network(new QNetworkAccessManager(this)) {}

AmsatStatusService::~AmsatStatusService() {
    // A service that was never registered, or was replaced since, leaves the registered one in
    // place.
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

AmsatStatusService* AmsatStatusService::instance() {
    return g_instance;
}

// Stores the pointer without taking ownership; the caller keeps the service alive.
void AmsatStatusService::setInstance(AmsatStatusService* service) {
    g_instance = service;
}

void AmsatStatusService::setTimings(std::chrono::milliseconds fetchTimeout,
                                    std::chrono::milliseconds refreshInterval) {
    m_fetchTimeout = fetchTimeout;
    m_refreshInterval = refreshInterval;
    if (m_timer != nullptr) {
        // An active QTimer starts its countdown again with the new interval.
        m_timer->setInterval(m_refreshInterval);
    }
}

// The returned handle stands for one count in m_scopes. Dropping it detaches at once, and the
// timer stops if no other scope is left.
std::unique_ptr<AmsatStatusService::PageScopeHandle> AmsatStatusService::attachPageScope() {
    ++m_scopes;
    if (m_timer == nullptr) {
        m_timer = new QTimer(this);
        m_timer->setInterval(m_refreshInterval);
        connect(m_timer, &QTimer::timeout, this, [this]() {
            // The service goes in as a parameter, not a capture: a coroutine copies its parameters
            // into its own frame, while captures would die with the temporary lambda before a
            // suspended task resumes.
            spawn([](AmsatStatusService* self) -> QCoro::Task<void> { co_await self->ensureFresh(); }(this));
        });
        m_timer->start();
    }
    spawn([](AmsatStatusService* self) -> QCoro::Task<void> { co_await self->ensureFresh(); }(this));
    return std::make_unique<PageScopeHandle>(this);
}

void AmsatStatusService::detachPageScope() {
    m_scopes = std::max(0, m_scopes - 1);
    // The last scope ends the timer but does not cancel a refresh in progress. The pointer must
    // become null, because isTimerRunning() and the next attach test it.
    if (m_scopes == 0 && m_timer != nullptr) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

// Without a snapshot nothing is fresh. The limit itself is already stale: data 899 s old is fresh,
// 900 s old is not.
bool AmsatStatusService::isFresh() const {
    return m_snapshot && m_snapshot->fetchedAtUtc.secsTo(m_clock.nowUtc()) < kFreshSeconds;
}

QList<AmsatRow> AmsatStatusService::rowsFor(const QString& name) const {
    return m_snapshot ? m_snapshot->rowsFor(name) : QList<AmsatRow>();
}

std::optional<AmsatStatusKind> AmsatStatusService::dotKindFor(const QString& name) const {
    const QList<AmsatRow> rows = rowsFor(name);
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const QDateTime now = m_clock.nowUtc();
    // Starting from `empty` separates two answers: a satellite with rows but nothing stronger in
    // the last 24 hours gives `empty`, while one without rows has already returned none.
    AmsatStatusKind kind = AmsatStatusKind::empty;
    for (const AmsatRow& row : rows) {
        for (const AmsatDayCell& cell : row.cellsInLast24h(now)) {
            // Strictly higher only: between active and crew voice the first one met stays.
            if (amsatkind::precedence(cell.kind) > amsatkind::precedence(kind)) {
                kind = cell.kind;
            }
        }
    }
    return kind;
}

bool AmsatStatusService::hasConflictIn24h(const QString& name) const {
    const QDateTime now = m_clock.nowUtc();
    for (const AmsatRow& row : rowsFor(name)) {
        for (const AmsatDayCell& cell : row.cellsInLast24h(now)) {
            if (cell.kind == AmsatStatusKind::conflict) {
                return true;
            }
        }
    }
    return false;
}

QString AmsatStatusService::cachePath() const {
    return m_paths.documents() + QLatin1Char('/') + kCacheFile;
}

// While another refresh runs, refresh() returns at once, so the result can be the old snapshot, or
// null if there has been none yet.
QCoro::Task<std::shared_ptr<const AmsatSnapshot>> AmsatStatusService::ensureFresh() {
    ensureDiskLoaded();
    if (!isFresh()) {
        QPointer<AmsatStatusService> self(this);
        co_await refresh();
        if (!self) {
            co_return std::shared_ptr<const AmsatSnapshot>();
        }
    }
    // A copy: QCoro's co_return of a non-const lvalue moves from it.
    co_return std::shared_ptr<const AmsatSnapshot>(m_snapshot);
}

QCoro::Task<QString> AmsatStatusService::fetchStatusPage() {
    QNetworkRequest request(QUrl(m_endpoints.amsatBase + QStringLiteral("/status/")));
    request.setRawHeader("User-Agent", appUserAgent());
    request.setRawHeader("Accept", "text/html,application/xhtml+xml");
    // The limit covers the whole request, not only silences between packets.
    const HttpResult result = co_await httpGet(*m_network, request, m_fetchTimeout, kMaxBodyBytes);
    switch (result.failure) {
    case HttpFailure::none:
        break;
    // Dividing by 1000.0 keeps fractions: 12000 ms reads "12 s", 1500 ms reads "1.5 s".
    case HttpFailure::timeout:
        throw AmsatFetchError(
            QStringLiteral("AMSAT page timed out after %1 s").arg(double(m_fetchTimeout.count()) / 1000.0));
    case HttpFailure::tooLarge:
        throw AmsatFetchError(QStringLiteral("AMSAT page larger than %1 bytes").arg(kMaxBodyBytes));
    default:
        throw AmsatFetchError(QStringLiteral("AMSAT page: ") +
                              (result.detail.isEmpty() ? QStringLiteral("no HTTP status") : result.detail));
    }
    if (result.status != 200) {
        throw AmsatFetchError(QStringLiteral("AMSAT page HTTP %1").arg(result.status));
    }
    co_return QString::fromUtf8(result.body);
}

// Several AMSAT ids may resolve to one local name, so rows are appended under it in page order. A
// row that cannot be resolved leaves its id in unresolvedAmsatIds; an unresolved dropdown id is
// skipped without a trace.
std::shared_ptr<AmsatSnapshot> AmsatStatusService::buildSnapshot(const AmsatParseResult& parsed) const {
    auto snapshot = std::make_shared<AmsatSnapshot>();
    for (const AmsatRow& row : parsed.rows) {
        const auto resolved = m_resolver.resolve(row.amsatId);
        if (!resolved) {
            snapshot->unresolvedAmsatIds.append(row.amsatId);
            continue;
        }
        snapshot->rowsByLocalKey[resolved->name].append(row);
    }
    for (const QString& id : parsed.dropdownIds) {
        const auto resolved = m_resolver.resolve(id);
        if (!resolved) {
            continue;
        }
        QStringList& modes = snapshot->allDropdownModesByLocalKey[resolved->name];
        // Ids that share a local name and a mode tag list that mode once.
        if (!modes.contains(resolved->modeTag)) {
            modes.append(resolved->modeTag);
        }
    }
    snapshot->fetchedAtUtc = m_clock.nowUtc();
    return snapshot;
}

QCoro::Task<void> AmsatStatusService::refresh() {
    if (m_refreshing) {
        co_return;
    }
    // Set before the first suspension, so a call arriving during the fetch sees it and leaves.
    m_refreshing = true;
    Q_EMIT changed();
    QPointer<AmsatStatusService> self(this);
    try {
        const QString page = co_await fetchStatusPage();
        if (!self) {
            co_return;
        }
        const AmsatParseResult parsed = AmsatStatusParser::parse(page, m_clock.nowUtc());
        // Either list is enough: a page with dropdown ids but no rows is accepted and replaces the
        // snapshot.
        if (parsed.rows.isEmpty() && parsed.dropdownIds.isEmpty()) {
            // An answer without the status table (a hotel or hotspot login page, say) is not an
            // empty status: it must not replace what is known.
            throw AmsatFetchError(QStringLiteral("AMSAT page could not be read: no status table in it"));
        }
        auto snapshot = buildSnapshot(parsed);
        // Swaps the pointer and leaves the old object alone, so callers still holding the previous
        // snapshot keep reading consistent data.
        m_snapshot = snapshot;
        writeCache(*snapshot);
        m_lastRefreshFailed = false;
    } catch (const std::exception&) {
        // The old snapshot stays, and screens say so; the next refresh tries again.
        if (self) {
            m_lastRefreshFailed = true;
        }
    }
    if (!self) {
        co_return;
    }
    // Success and failure both end here. The flag falls before the signal, so listeners that ask
    // isRefreshing() see the refresh as over.
    m_refreshing = false;
    Q_EMIT changed();
}

// The new text is written in full to the .tmp file before the old cache is touched, so a failed
// write leaves that cache as it was. If the final rename does not happen, ensureDiskLoaded() finds
// no main file and turns to .bak1.
void AmsatStatusService::writeCache(const AmsatSnapshot& snapshot) const {
    const QString path = cachePath();
    const QString temporary = path + QStringLiteral(".tmp");
    const QString backup = path + QStringLiteral(".bak1");
    if (!durable::writeFile(temporary, snapshot.toJson())) {
        return;
    }
    durable::rotate(path, backup);
    QFile::remove(path); // the backup could not be made; the new text still replaces the old
    QFile::rename(temporary, path);
    durable::syncFolder(QFileInfo(path).absolutePath());
}

void AmsatStatusService::ensureDiskLoaded() {
    if (m_diskLoaded) {
        return;
    }
    // Marked before reading, so a missing or unreadable cache is not tried again by this object.
    m_diskLoaded = true;
    const QString path = cachePath();
    QFile file(QFile::exists(path) ? path : path + QStringLiteral(".bak1"));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    auto loaded = AmsatSnapshot::fromJson(file.readAll());
    if (!loaded || m_snapshot) {
        return; // a refresh that ended first has the newer data
    }
    m_snapshot = std::make_shared<const AmsatSnapshot>(std::move(*loaded));
    // Listeners that drew before the load would otherwise show "loading" until the next refresh.
    Q_EMIT changed();
}
