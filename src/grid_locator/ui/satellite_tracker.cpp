#include "grid_locator/ui/satellite_tracker.h"

#include "core/async.h"
#include "core/settings_manager.h"
#include "geo/coordinate_utils.h"
#include "grid_locator/satellite_position_fetcher.h"
#include "i18n/globallables.h"
#include "n2yo/api_hit_counter.h"
#include "platform/clock.h"
#include "shell/app_snackbar.h"

#include <QTimer>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {
// Footprints follow the zoom only when it moved this much (their outline width depends on it).
constexpr double kFootprintZoomStep = 0.1;

QString shown(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("---");
}
} // namespace

SatelliteTracker::SatelliteTracker(SatelliteTrackerServices services, QWidget* context)
    : QObject(context)
    , m_services(services)
    , m_context(context) {
    m_poll = new QTimer(this);
    m_poll->setSingleShot(true);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, [this] {
        // The enabled satellites are read again when the settings say they changed, not here.
        spawn([](SatelliteTracker* self) -> QCoro::Task<void> {
            const auto alive = self->m_alive;
            co_await self->updateSatellitePositions();
            if (*alive) {
                self->scheduleNextCycle();
            }
        }(this));
    });
    m_groundTrackTimer = new QTimer(this);
    m_groundTrackTimer->setInterval(kGroundTrackRefreshMs);
    connect(m_groundTrackTimer, &QTimer::timeout, this, [this] {
        if (!m_tracking || !m_groundTrackShown || m_selected.isEmpty()) {
            m_groundTrackTimer->stop();
            return;
        }
        m_groundTrackFetchedAt = QDateTime();
        spawn(updateGroundTrack());
    });
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(kBlinkMs);
    connect(m_blinkTimer, &QTimer::timeout, this, [this] {
        if (!m_alertActive) {
            m_blinkTimer->stop();
            return;
        }
        m_blink = !m_blink;
        Q_EMIT changed();
    });
}

SatelliteTracker::~SatelliteTracker() {
    *m_alive = false;
}

QDateTime SatelliteTracker::nowUtc() const {
    return nowUtcOr(m_services.clock);
}

int SatelliteTracker::groundTrackPoints() const {
    return static_cast<int>(m_groundTrack.size());
}

void SatelliteTracker::setObserver(const std::optional<GeoPoint>& current, const QString& homeText) {
    // Taken in by the next cycle (within a second): recomputing here would also feed the
    // elevation filter an extra value for every position the map hears of.
    m_current = current;
    m_homeText = homeText;
}

void SatelliteTracker::setZoom(double zoom) {
    m_zoom = zoom;
    if (!m_tracking) {
        return;
    }
    rebuildMarkers();
    rebuildFootprints(std::abs(zoom - m_footprintZoom) > kFootprintZoomStep);
    rebuildArrow();
    // Closer in the markers cross pixels sooner than the cycle planned for the old zoom.
    if (m_poll->isActive() && msUntilNextCycle() < m_poll->remainingTime()) {
        m_poll->start(msUntilNextCycle());
    }
}

void SatelliteTracker::setVisibleBounds(const std::optional<GeoBounds>& bounds) {
    m_visible = bounds;
}

QCoro::Task<void> SatelliteTracker::reloadEnabled() {
    if (m_services.settings == nullptr) {
        co_return;
    }
    const auto alive = m_alive;
    const QStringList names = co_await m_services.settings->getEnabledSatellites();
    if (*alive) {
        applyEnabled(names);
    }
}

void SatelliteTracker::applyEnabled(const QStringList& names) {
    if (names == m_enabled) {
        return;
    }
    m_enabled = names;
    if (!m_selected.isEmpty() && (!m_enabled.contains(m_selected) || !m_positions.contains(m_selected))) {
        m_selected.clear();
        selectDefault();
    }
}

QCoro::Task<void> SatelliteTracker::setTracking(bool on) {
    const auto alive = m_alive;
    if (!on) {
        stopTimers();
        m_tracking = false;
        m_positions.clear();
        m_selected.clear();
        m_groundTrack.clear();
        m_groundTrackFetchedAt = QDateTime();
        m_groundTrackShown = false;
        m_slantRangeKm = m_elevationDeg = m_azimuthDeg = 0;
        m_filter.reset();
        m_groundTrackLayer.clear();
        m_arrowLayer.clear();
        m_footprintLayer.clear();
        m_footprints.clear();
        m_markerLayer.clear();
        m_drawnMarkers.clear();
        m_arrowDrawnFor.clear();
        m_groundTrackDrawnFor.clear();
        if (m_viewBeforeTracking) {
            Q_EMIT cameraWanted(m_viewBeforeTracking->first, m_viewBeforeTracking->second);
            m_viewBeforeTracking.reset();
        }
        Q_EMIT changed();
        co_return;
    }
    co_await reloadEnabled();
    if (!*alive) {
        co_return;
    }
    if (m_services.fetcher != nullptr) {
        m_services.fetcher->clearApiKeyCache();
        // Fresh element sets first: positions computed here cost no N2YO requests. The cycles go on
        // meanwhile and ask N2YO for nothing until the sets are in.
        spawn(m_services.fetcher->refreshElements());
    }
    m_tracking = true;
    m_previousPositions.clear();
    m_failures = 0;
    m_noSatellitesWarned = false;
    m_filter.reset();
    m_initialZoomPending = true;
    m_initialZoomDone = false;
    m_paused = false;
    Q_EMIT changed();
    stopTimers();
    m_poll->start(kPollMs);
    m_groundTrackTimer->start();
    co_await updateSatellitePositions();
}

void SatelliteTracker::stopTimers() {
    m_poll->stop();
    m_groundTrackTimer->stop();
    m_blinkTimer->stop();
    m_alertActive = false;
    m_blink = false;
    m_groundTrackFetchedAt = QDateTime();
}

void SatelliteTracker::pause() {
    if (!m_tracking || m_paused) {
        return;
    }
    m_paused = true;
    stopTimers();
    Q_EMIT changed();
}

void SatelliteTracker::resume() {
    if (!m_paused) {
        return;
    }
    m_paused = false;
    if (m_tracking && !m_enabled.isEmpty()) {
        m_previousPositions.clear(); // a speed over the pause says nothing
        m_poll->start(kPollMs);
        m_groundTrackTimer->start();
        spawn(updateSatellitePositions());
    }
}

QCoro::Task<void> SatelliteTracker::settingsChanged() {
    if (!m_tracking) {
        co_return;
    }
    const auto alive = m_alive;
    if (m_services.fetcher != nullptr) {
        m_services.fetcher->clearApiKeyCache();
    }
    m_counterCheckedOn = QDate();
    co_await reloadEnabled();
    if (*alive) {
        co_await updateSatellitePositions();
    }
}

QCoro::Task<void> SatelliteTracker::updateSatellitePositions() {
    if (!m_tracking || m_updating || m_paused || m_services.fetcher == nullptr) {
        co_return;
    }
    const auto alive = m_alive;
    m_updating = true;
    // The button shows the wait for the first positions; later cycles keep the map as it is.
    if (m_positions.isEmpty()) {
        Q_EMIT changed();
    }
    // The day's count starts afresh once a day (or after the key changed), not at every cycle.
    if (m_services.counter != nullptr && m_counterCheckedOn != nowUtc().date()) {
        m_counterCheckedOn = nowUtc().date();
        co_await m_services.counter->checkAndResetIfNeeded();
        if (!*alive) {
            co_return;
        }
    }
    const bool force = m_positions.isEmpty();
    const SatellitePositionFetcher::Cycle cycle =
        co_await m_services.fetcher->fetchCurrentPositions(m_enabled, m_homeText, force, m_context);
    if (!*alive) {
        co_return;
    }
    m_updating = false;
    if (!m_tracking) {
        Q_EMIT changed();
        co_return;
    }
    if (!cycle.positions.isEmpty()) {
        m_failures = 0;
        for (const TrackedPosition& position : cycle.positions) {
            m_predictor.addPosition(position);
        }
        m_previousPositions = std::exchange(m_positions, cycle.positions);
    } else if (!m_services.fetcher->refreshingElements()) {
        ++m_failures;
        if (m_positions.isEmpty() && m_failures > kMaxFailures && !m_noSatellitesWarned) {
            m_noSatellitesWarned = true;
            // Offline, the settings and the key are not what is wrong.
            AppSnackBar::info(m_context, labels::tr(m_services.fetcher->serviceUnreachable()
                                                        ? LabelKey::trackServicesUnreachable
                                                        : LabelKey::trackNoSatellites));
            co_await setTracking(false);
            co_return;
        }
    }
    selectDefault();
    rebuildFeatures();
    runInitialZoom();
    Q_EMIT changed();
}

void SatelliteTracker::selectDefault() {
    if (!m_selected.isEmpty() && m_positions.contains(m_selected)) {
        return;
    }
    if (m_positions.contains(QStringLiteral("ISS"))) {
        m_selected = QStringLiteral("ISS");
        return;
    }
    m_selected.clear();
    for (const QString& name : std::as_const(m_enabled)) {
        if (m_positions.contains(name)) {
            m_selected = name;
            return;
        }
    }
}

void SatelliteTracker::select(const QString& name) {
    if (!m_positions.contains(name)) {
        return;
    }
    m_selected = name;
    m_filter.reset();
    m_groundTrack.clear();
    m_groundTrackFetchedAt = QDateTime();
    m_predictor.clear();
    rebuildFeatures();
    rebuildGroundTrack();
    if (m_groundTrackShown) {
        QTimer::singleShot(300, this, [this] { spawn(updateGroundTrack()); });
    }
    Q_EMIT changed();
}

void SatelliteTracker::toggleGroundTrack() {
    m_groundTrackShown = !m_groundTrackShown;
    if (m_groundTrackShown) {
        m_groundTrackFetchedAt = QDateTime();
        QTimer::singleShot(300, this, [this] { spawn(updateGroundTrack()); });
        m_groundTrackTimer->start();
    } else {
        m_groundTrack.clear();
        rebuildGroundTrack();
    }
    Q_EMIT changed();
}

void SatelliteTracker::calculateLookAngles() {
    const auto it = m_positions.constFind(m_selected);
    if (it == m_positions.cend() || !m_current) {
        m_slantRangeKm = m_elevationDeg = m_azimuthDeg = 0;
        return;
    }
    m_slantRangeKm = lookangles::slantRangeKm(*m_current, 0, it->position, it->altitudeKm);
    m_azimuthDeg = CoordinateUtils::calculateBearingWithDateLine(*m_current, it->position);
    m_elevationDeg = m_filter.apply(
        lookangles::elevationDeg(*m_current, 0, it->position, it->altitudeKm, m_filter.last()));
}

void SatelliteTracker::checkPassAlert() {
    const auto it = m_positions.constFind(m_selected);
    if (it == m_positions.cend() || !m_current) {
        return;
    }
    m_predictor.addPosition(*it);
    ExactPath exact;
    if (it->source == PositionSource::orbitEngine && m_services.fetcher != nullptr) {
        exact = [fetcher = m_services.fetcher, name = it->name, at = it->timestamp](double seconds) {
            return fetcher->engineAt(name, at.addMSecs(qRound64(seconds * 1000)));
        };
    }
    const PassAlertCheck check = checkUpcomingFootprintPass(m_predictor, *it, *m_current, exact);
    if (check.alert && !m_alertActive) {
        m_alertActive = true;
        m_blink = true;
        m_blinkTimer->start();
    } else if (!check.alert && m_alertActive && (check.nowKm > 200 || !check.approaching)) {
        m_alertActive = false;
        m_blink = false;
        m_blinkTimer->stop();
    }
}

void SatelliteTracker::runInitialZoom() {
    if (!m_initialZoomPending || m_initialZoomDone || !m_current) {
        return;
    }
    const auto it = m_positions.constFind(m_selected);
    if (it == m_positions.cend()) {
        return;
    }
    const GeoPoint centre{(m_current->latitude + it->position.latitude) / 2.0,
                          (m_current->longitude + it->position.longitude) / 2.0};
    const double span = 2 * CoordinateUtils::calculateDistanceWithDateLine(*m_current, it->position) +
                        2 * 111 * it->footprintRadiusDeg;
    m_initialZoomDone = true;
    m_initialZoomPending = false;
    Q_EMIT cameraWanted(centre, tracking::initialTrackingZoom(span));
}

QString SatelliteTracker::detailsLine() const {
    const auto it = m_positions.constFind(m_selected);
    if (!m_tracking || it == m_positions.cend()) {
        return {};
    }
    const QString source = labels::tr(it->source == PositionSource::orbitEngine ? LabelKey::trackSourceEngine
                                                                                : LabelKey::trackSourceN2yo);
    if (!m_current) {
        return labels::trArgs(LabelKey::trackRealTime, {{"name", m_selected}, {"source", source}});
    }
    return labels::trArgs(LabelKey::trackDetails, {{"name", m_selected},
                                                   {"distance", shown(m_slantRangeKm, 1)},
                                                   {"elevation", shown(m_elevationDeg, 1)},
                                                   {"bearing", shown(m_azimuthDeg, 0)},
                                                   {"source", source}});
}

QString SatelliteTracker::alertBanner() const {
    if (!m_alertActive || !m_current) {
        return {};
    }
    const QString satellite = QStringLiteral("\U0001F6F0\uFE0F");
    const QString name = m_selected.isEmpty() ? labels::tr(LabelKey::trackSatellite) : m_selected;
    // No-break spaces keep each satellite sign with its word when a narrow panel wraps the line.
    return satellite + QChar(0x00A0) + labels::trArgs(LabelKey::trackBanner, {{"name", name}}) +
           QChar(0x00A0) + satellite;
}
