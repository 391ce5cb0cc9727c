#include "aprs/ui/aprs_layer_controller.h"

#include "aprs/aprs_is_source.h"
#include "aprs/aprs_location_lookup.h"
#include "core/async.h"
#include "core/global_data.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "geo/grid_converter.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "shell/app_snackbar.h"

#include <QTimer>
#include <QWidget>

#include <utility>

AprsLayerController::AprsLayerController(AprsLayerServices services, QWidget* context)
    : QObject(context)
    , m_services(std::move(services))
    , m_context(context) {
    const auto makeTimer = [this](int ms, auto slot) {
        auto* timer = new QTimer(this);
        timer->setInterval(ms);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    m_redraw = makeTimer(kRedrawMs, &AprsLayerController::redrawTick);
    m_pulseTimer = makeTimer(kPulseMs, [this] {
        // Four steps each way: the same slow breath as finer steps, at a quarter of the repaints.
        m_pulse += m_pulseDown ? -kPulseStep : kPulseStep;
        if (m_pulse <= 0.3) {
            m_pulse = 0.3;
            m_pulseDown = false;
        } else if (m_pulse >= 1.0) {
            m_pulse = 1.0;
            m_pulseDown = true;
        }
        Q_EMIT pulsed();
    });
    m_family = makeTimer(kFamilyRefreshMs, [this] { spawn(seedFamily()); });
    m_batch = makeTimer(kBatchMs, &AprsLayerController::rebuild);
    m_batch->setSingleShot(true);
    m_batch->setObjectName(QStringLiteral("aprsBatch"));
    m_stationMarkers.onClick = [this](const QString& callsign) { selectStation(callsign); };
}

AprsLayerController::~AprsLayerController() {
    *m_alive = false;
    dropSource();
}

bool AprsLayerController::connected() const {
    return m_source != nullptr && m_source->isConnected();
}

QDateTime AprsLayerController::nowUtc() const {
    return m_services.clock != nullptr ? m_services.clock->nowUtc() : QDateTime::currentDateTimeUtc();
}

void AprsLayerController::warn(const QString& text) {
    if (m_context) {
        AppSnackBar::warn(m_context, text);
    }
}

QColor AprsLayerController::buttonColour() const {
    // The deep purple all but vanishes on the dark theme's buttons: a light one there.
    QColor colour = GlobalData::isDarkMode ? AprsColours::kLightPurple : AprsColours::kPurple;
    if (!m_layerShown) {
        colour.setAlphaF(GlobalData::isDarkMode ? 0.75 : 0.4);
        return colour;
    }
    // The pulse runs 0.3 .. 1.0; the colour's alpha follows it between 0.3 and 0.85.
    colour.setAlphaF(0.3 + (m_pulse - 0.3) / 0.7 * (0.85 - 0.3));
    return colour;
}

bool AprsLayerController::bulletinsAvailable() const {
    return m_layerShown && AprsLayerModel::anyBulletins(filteredStations());
}

std::optional<AprsCardContent> AprsLayerController::cardContent() const {
    if (!m_selectedStation.isEmpty()) {
        const auto it = m_model.stations().constFind(m_selectedStation);
        if (it != m_model.stations().cend()) {
            return AprsCardContent{*it, QString(), std::nullopt};
        }
        return std::nullopt;
    }
    if (!m_selectedHeardBy.isEmpty()) {
        const auto it = m_model.heardBy().constFind(m_selectedHeardBy);
        if (it == m_model.heardBy().cend()) {
            return std::nullopt;
        }
        AprsStation station;
        station.callsign = it->callsign;
        station.latitude = it->location.latitude;
        station.longitude = it->location.longitude;
        station.grid = GridConverter::latLngToMaidenhead({it->location.latitude, it->location.longitude}, 6);
        station.lastHeard = it->time;
        return AprsCardContent{station, labels::tr(LabelKey::aprsCardIgateSource), AprsColours::kHeardBy};
    }
    return std::nullopt;
}

void AprsLayerController::setHome(const std::optional<GeoPoint>& home) {
    if (m_home == home) {
        return;
    }
    m_home = home;
    if (m_layerShown) {
        rebuild();
    }
}

void AprsLayerController::setZoom(double zoom) {
    const bool sizesChange =
        AprsMarkerBuilder::baseSize(zoom) != AprsMarkerBuilder::baseSize(m_zoom) ||
        AprsHeardByMarkerBuilder::size(zoom, false) != AprsHeardByMarkerBuilder::size(m_zoom, false);
    m_zoom = zoom;
    if (sizesChange && m_layerShown) {
        rebuild();
    }
}

QCoro::Task<bool> AprsLayerController::connectSource(QString callsign) {
    AprsIsSource::Options options;
    options.host = m_services.endpoints.aprsIsHost;
    options.port = m_services.endpoints.aprsIsPort;
    options.clock = m_services.clock;
    QPointer<AprsIsSource> source = new AprsIsSource(options, this);
    connect(source, &AprsIsSource::stationReceived, this, &AprsLayerController::onStation);
    connect(source, &AprsIsSource::errorOccurred, this, &AprsLayerController::onError);
    connect(source, &AprsIsSource::auxiliaryReceived, this, &AprsLayerController::onAuxiliary);
    // The stations stay on the map while the connection is made again.
    connect(source, &AprsIsSource::reconnecting, this, [this](const QString& text, qint64 waitMs) {
        m_reconnecting = true;
        warn(text + QLatin1Char(' ') +
             labels::trArgs(LabelKey::aprsIsReconnecting,
                            {{"seconds", QString::number((waitMs + 999) / 1000)}}));
        Q_EMIT changed();
    });
    connect(source, &AprsIsSource::reconnected, this, [this] {
        if (std::exchange(m_reconnecting, false) && m_context) {
            AppSnackBar::info(m_context, labels::tr(LabelKey::aprsIsReconnected));
        }
        Q_EMIT changed();
    });
    m_source = source;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> failure;
    try {
        co_await source->open(callsign);
    } catch (const AprsIsError& error) {
        failure = error.text();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!*alive) {
        co_return false;
    }
    if (source == nullptr || m_source != source) {
        // Closed or replaced while it connected.
        if (source != nullptr) {
            source->dispose();
            source->deleteLater();
        }
        co_return false;
    }
    if (failure) {
        dropSource();
        warn(*failure);
        co_return false;
    }
    co_return true;
}

void AprsLayerController::dropSource() {
    m_reconnecting = false;
    if (m_source != nullptr) {
        m_source->dispose();
        m_source->deleteLater();
    }
    m_source = nullptr;
}

void AprsLayerController::startTimers() {
    m_redraw->start();
    m_family->start();
}

QCoro::Task<void> AprsLayerController::toggle() {
    if (m_busy) {
        co_return;
    }
    if (m_layerShown) {
        shutdown();
        co_return;
    }
    const QString callsign = AprsIsSource::normalize(GlobalData::aprsCallsign);
    if (callsign.isEmpty()) {
        warn(labels::tr(LabelKey::aprsWarnNoCallsign));
        co_return;
    }
    const bool on = co_await connectWhileBusy(callsign, true);
    if (!on) {
        co_return;
    }
    m_pulse = 1.0;
    m_pulseDown = true;
    m_pulseTimer->start();
    co_await seedFamily();
}

QCoro::Task<bool> AprsLayerController::connectWhileBusy(QString callsign, bool switchingOn) {
    m_busy = true;
    Q_EMIT changed();
    const std::shared_ptr<bool> alive = m_alive;
    const bool ok = co_await connectSource(callsign);
    if (!*alive) {
        co_return false;
    }
    m_busy = false;
    // Switched off meanwhile (an error, the settings): it stays off.
    if (!ok || (!switchingOn && !m_layerShown)) {
        shutdown();
        co_return false;
    }
    m_layerShown = true;
    m_paused = false;
    m_activeCallsign = callsign;
    startTimers();
    rebuild();
    co_return true;
}

void AprsLayerController::shutdown() {
    m_paused = false;
    m_pulseTimer->stop();
    m_pulse = 1.0;
    m_redraw->stop();
    m_family->stop();
    m_batch->stop();
    dropSource();
    m_model.clear();
    m_selectedStation.clear();
    m_selectedHeardBy.clear();
    m_activeCallsign.clear();
    m_layerShown = false;
    rebuild();
}

void AprsLayerController::pause() {
    if (!m_layerShown || m_paused) {
        return;
    }
    m_paused = true;
    m_redraw->stop();
    m_family->stop();
    dropSource();
}

QCoro::Task<void> AprsLayerController::resume() {
    if (!m_layerShown || !m_paused || m_busy) {
        co_return;
    }
    m_paused = false;
    const QString callsign = AprsIsSource::normalize(GlobalData::aprsCallsign);
    if (!GlobalData::aprsEnabled || callsign.isEmpty()) {
        shutdown();
        co_return;
    }
    co_await connectWhileBusy(callsign, false);
}

QCoro::Task<void> AprsLayerController::callsignChanged() {
    if (!m_layerShown) {
        co_return;
    }
    const QString callsign = AprsIsSource::normalize(GlobalData::aprsCallsign);
    if (callsign.isEmpty()) {
        shutdown();
        warn(labels::tr(LabelKey::aprsWarnCallsignCleared));
        co_return;
    }
    if (callsign == m_activeCallsign || m_busy) {
        co_return;
    }
    m_family->stop();
    dropSource();
    m_model.clear();
    if (m_services.lookup != nullptr) {
        m_services.lookup->clear();
    }
    m_selectedStation.clear();
    m_selectedHeardBy.clear();
    rebuild();
    const bool on = co_await connectWhileBusy(callsign, false);
    if (on) {
        co_await seedFamily();
    }
}

QCoro::Task<void> AprsLayerController::loadFilter() {
    if (m_services.settings == nullptr) {
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    PreferencesStore* store = co_await m_services.settings->initPrefs();
    if (!*alive || store == nullptr) {
        co_return;
    }
    m_filter = AprsSsidFilterUtil::fromStored(store->stringOr(prefkeys::aprsSsidFilter, QString()));
    rebuild();
}

void AprsLayerController::setFilter(AprsSsidFilter filter) {
    m_filter = filter;
    rebuild();
    if (m_services.settings == nullptr) {
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    spawn([](SettingsManager* settings, AprsSsidFilter chosen) -> QCoro::Task<void> {
        PreferencesStore* store = co_await settings->initPrefs();
        if (store == nullptr) {
            co_return;
        }
        try {
            store->setString(prefkeys::aprsSsidFilter, AprsSsidFilterUtil::toStored(chosen));
        } catch (const std::exception&) {
            // The filter still applies for this session; it is only not remembered.
        }
    }(m_services.settings, filter));
}

void AprsLayerController::selectStation(const QString& callsign) {
    m_selectedStation = callsign;
    m_selectedHeardBy.clear();
    rebuild();
}

void AprsLayerController::selectHeardBy(const QString& callsign) {
    m_selectedHeardBy = callsign;
    m_selectedStation.clear();
    rebuild();
}

void AprsLayerController::clearSelection() {
    if (m_selectedStation.isEmpty() && m_selectedHeardBy.isEmpty()) {
        return;
    }
    m_selectedStation.clear();
    m_selectedHeardBy.clear();
    rebuild();
}

QCoro::Task<void> AprsLayerController::seedFamily() {
    const QString key = GlobalData::aprsFiApiKey.trimmed();
    if (m_services.lookup == nullptr || key.isEmpty() || m_activeCallsign.isEmpty()) {
        co_return;
    }
    const QString callsign = m_activeCallsign;
    const std::shared_ptr<bool> alive = m_alive;
    const QList<AprsLocation> locations =
        co_await m_services.lookup->lookupHistoricalForCallsign(callsign, key);
    if (!*alive || !m_layerShown || m_activeCallsign != callsign) {
        co_return;
    }
    if (m_model.seed(locations)) {
        rebuild();
    }
}

QCoro::Task<void> AprsLayerController::lookupHeardBy(QString callsign, QDateTime time) {
    const QString key = GlobalData::aprsFiApiKey.trimmed();
    if (m_services.lookup == nullptr || key.isEmpty()) {
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const QString active = m_activeCallsign;
    const std::optional<AprsLocation> location = co_await m_services.lookup->lookup(callsign, key);
    if (!*alive || !location || !m_layerShown || m_activeCallsign != active) {
        co_return;
    }
    m_model.addHeardBy(callsign, *location, time);
    rebuildSoon();
}

void AprsLayerController::onStation(const AprsStation& station) {
    if (!m_layerShown || m_paused) {
        return;
    }
    const QStringList lookups = m_model.addStation(station);
    for (const QString& callsign : lookups) {
        spawn(lookupHeardBy(callsign, station.lastHeard));
    }
    rebuildSoon();
}

void AprsLayerController::onAuxiliary(const AprsAuxiliary& auxiliary) {
    if (m_model.addAuxiliary(auxiliary, nowUtc())) {
        rebuildSoon();
    }
}

void AprsLayerController::onError(const QString& text) {
    warn(text);
    shutdown();
}

void AprsLayerController::redrawTick() {
    if (!GlobalData::aprsEnabled) {
        shutdown();
        return;
    }
    const QDateTime now = nowUtc();
    if (m_model.expire(now) > 0) {
        if (!m_selectedStation.isEmpty() && !m_model.stations().contains(m_selectedStation)) {
            m_selectedStation.clear();
        }
        rebuild();
        return;
    }
    // No station left: only the markers that faded a step are drawn again, and nothing is rebuilt
    // (thousands of stations, each with its track and its heard-by lines).
    const QHash<QString, AprsStation>& stations = m_model.stations();
    m_stationMarkers.setOpacities([&stations, &now](const AprsStationLayer::Item& item) {
        const auto it = stations.constFind(item.callsign);
        return it == stations.cend() ? item.opacity : AprsMarkerBuilder::opacity(*it, item.selected, now);
    });
    Q_EMIT changed(); // the card's age of the chosen station
}

void AprsLayerController::rebuildSoon() {
    if (!m_batch->isActive()) {
        m_batch->start();
    }
}

void AprsLayerController::rebuild() {
    m_batch->stop();
    const QList<const AprsStation*> stations = filteredStations();
    m_tracks.build(stations, m_selectedStation);
    m_stationMarkers.setItems(AprsMarkerBuilder::build(stations, m_selectedStation, m_zoom, nowUtc()));
    AprsHeardByMarkerBuilder::buildLines(m_heardByLines, m_model.heardBy(), stations, m_selectedStation);
    AprsHeardByMarkerBuilder::build(m_heardByMarkers, m_model.heardBy(), stations, m_selectedHeardBy, m_zoom,
                                    [this](const QString& callsign) { selectHeardBy(callsign); });
    Q_EMIT changed();
}
