#pragma once

#include "amsat/amsat_models.h"
#include "amsat/amsat_resolver.h"
#include "platform/endpoints.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class Clock;
class Paths;
class QNetworkAccessManager;
class QTimer;

// A fetch of the status page that failed: network error, time-out, a status
// other than 200 or an oversized body.
class AmsatFetchError : public std::runtime_error {
public:
    explicit AmsatFetchError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

// AMSAT's live satellite status, kept as one snapshot in memory and in a cache
// file, refreshed at most every 15 minutes while a screen that shows status is
// open. changed() fires when a refresh starts and ends and when the cache was
// loaded; listeners re-read what they need.
class AmsatStatusService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFreshSeconds = 900;
    static constexpr int kRefreshIntervalMs = 900 * 1000;
    static constexpr int kFetchTimeoutMs = 12000;
    // The real page is about 200 kB; anything far beyond is not the status page.
    static constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;

    // Keeps the snapshot fresh while a screen that shows status exists. The
    // scope ends at dispose() or, at the latest, when the handle is destroyed.
    class PageScopeHandle {
    public:
        explicit PageScopeHandle(AmsatStatusService* service)
            : m_service(service) {}
        ~PageScopeHandle() { dispose(); }
        PageScopeHandle(const PageScopeHandle&) = delete;
        PageScopeHandle& operator=(const PageScopeHandle&) = delete;
        void dispose();
        bool isDisposed() const { return m_disposed; }

    private:
        QPointer<AmsatStatusService> m_service;
        bool m_disposed = false;
    };

    AmsatStatusService(Paths& paths, const Clock& clock, Endpoints endpoints, AmsatResolver resolver,
                       QObject* parent = nullptr);
    ~AmsatStatusService() override;

    // The service created at start; null before that (and in tests that make their own).
    static AmsatStatusService* instance();
    static void setInstance(AmsatStatusService* service);

    // Shorter limits than the ones above, for tests that cannot wait minutes.
    void setTimings(std::chrono::milliseconds fetchTimeout, std::chrono::milliseconds refreshInterval);

    std::unique_ptr<PageScopeHandle> attachPageScope();
    // Loads the cache once, then refreshes unless the snapshot is fresh. Never throws.
    QCoro::Task<std::shared_ptr<const AmsatSnapshot>> ensureFresh();
    // Fetch, parse, resolve, replace the snapshot and write the cache. Does
    // nothing while another refresh runs; a failure keeps the old snapshot.
    QCoro::Task<void> refresh();
    // One GET of the status page; throws AmsatFetchError.
    QCoro::Task<QString> fetchStatusPage();

    std::shared_ptr<const AmsatSnapshot> snapshot() const { return m_snapshot; }
    bool isRefreshing() const { return m_refreshing; }
    // Whether the last refresh failed (the snapshot is then the one from before).
    bool lastRefreshFailed() const { return m_lastRefreshFailed; }
    bool isFresh() const;
    QList<AmsatRow> rowsFor(const QString& name) const;
    // The strongest kind of the last 24 hours; none without snapshot or rows.
    std::optional<AmsatStatusKind> dotKindFor(const QString& name) const;
    bool hasConflictIn24h(const QString& name) const;

    int attachedScopes() const { return m_scopes; }
    bool isTimerRunning() const { return m_timer != nullptr; }
    QString cachePath() const;
    const Endpoints& endpoints() const { return m_endpoints; }
    const Clock& clock() const { return m_clock; }

Q_SIGNALS:
    void changed();

private:
    void detachPageScope();
    void ensureDiskLoaded();
    void writeCache(const AmsatSnapshot& snapshot) const;
    std::shared_ptr<AmsatSnapshot> buildSnapshot(const AmsatParseResult& parsed) const;

    Paths& m_paths;
    const Clock& m_clock;
    Endpoints m_endpoints;
    AmsatResolver m_resolver;
    QNetworkAccessManager* m_network = nullptr;
    std::shared_ptr<const AmsatSnapshot> m_snapshot;
    bool m_refreshing = false;
    bool m_lastRefreshFailed = false;
    bool m_diskLoaded = false;
    int m_scopes = 0;
    QTimer* m_timer = nullptr;
    std::chrono::milliseconds m_fetchTimeout{kFetchTimeoutMs};
    std::chrono::milliseconds m_refreshInterval{kRefreshIntervalMs};
};
