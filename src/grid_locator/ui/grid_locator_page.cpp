#include "grid_locator/ui/grid_locator_page.h"

#include "aprs/ui/aprs_layer_controller.h"
#include "aprs/ui/aprs_widgets.h"
#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "geo/coordinate_utils.h"
#include "geo/grid_converter.h"
#include "geo/maidenhead_grid_formatter.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/grid_overlay.h"
#include "grid_locator/location_poller.h"
#include "grid_locator/ui/grid_input_dialog.h"
#include "grid_locator/ui/map_markers.h"
#include "grid_locator/ui/satellite_tracker.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "map/tile_fetcher.h"
#include "map/ui/map_view.h"
#include "passes/ui/pass_card.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "qso/qso_storage_manager.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/round_button.h"
#include "shell/theme_colors.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Zoom after the first position arrives.
constexpr double kFirstFixZoom = 6.0;
constexpr int kLocationTickMs = 1000;
} // namespace

GridLocatorPage::GridLocatorPage(GridLocatorServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("GridLocatorPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new QStackedWidget(this);
    layout->addWidget(m_body);

    auto* loading = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    auto* spinner = new QProgressBar(loading);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(200);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    m_loadingText = AppStyle::wrappedLabel(QString(), 15, QFont::Normal, loading);
    m_loadingText->setObjectName(QStringLiteral("mapLoadingText"));
    m_loadingText->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(m_loadingText);
    loadingLayout->addStretch();
    m_body->addWidget(loading);

    m_mapArea = new QWidget(m_body);
    m_map = new MapView(m_services.tiles, m_mapArea);
    m_map->setObjectName(QStringLiteral("mapView"));
    // Meridians and parallels are straight up and across on this projection.
    m_gridLines.setAntialiased(false);
    m_night.setShown(false);
    m_map->addLayer(&m_night);
    m_map->addLayer(&m_workedSquares);
    m_map->addLayer(&m_workedSquareClicks);
    m_map->addLayer(&m_gridLines);
    m_map->addLayer(&m_coverage);
    m_map->addLayer(&m_links);
    m_map->addLayer(&m_distance);
    if (m_services.satellites != nullptr) {
        SatelliteTrackerServices trackerServices;
        trackerServices.fetcher = m_services.satellites;
        trackerServices.settings = m_services.settings;
        trackerServices.counter = m_services.apiHitCounter;
        trackerServices.clock = m_services.clock;
        m_tracker = new SatelliteTracker(trackerServices, this);
        m_map->addLayer(&m_tracker->groundTrackLayer());
        m_map->addLayer(&m_tracker->arrowLayer());
        m_map->addLayer(&m_tracker->footprintLayer());
    }
    m_map->addLayer(&m_workedMarkers);
    m_map->addLayer(&m_labelMarkers);
    if (m_tracker != nullptr) {
        m_map->addLayer(&m_tracker->markerLayer());
    }
    AprsLayerServices aprsServices;
    aprsServices.settings = m_services.settings;
    aprsServices.lookup = m_services.aprsLookup;
    aprsServices.clock = m_services.clock;
    aprsServices.endpoints = m_services.endpoints;
    m_aprs = new AprsLayerController(aprsServices, this);
    m_map->addLayer(&m_aprs->trackLayer());
    m_map->addLayer(&m_aprs->heardByLineLayer());
    m_map->addLayer(&m_aprs->stationLayer());
    m_map->addLayer(&m_aprs->heardByMarkerLayer());
    m_map->addLayer(&m_markers);
    m_body->addWidget(m_mapArea);
    connect(m_map, &MapView::ready, this, &GridLocatorPage::onMapReady);
    connect(m_map, &MapView::moveEnded, this, &GridLocatorPage::onMoveEnded);
    connect(m_map, &MapView::tapped, this, &GridLocatorPage::onMapTap);
    if (m_services.tiles != nullptr) {
        // Said once each time the server goes away, while the map is shown.
        connect(m_services.tiles, &TileFetcher::serverReachableChanged, this, [this](bool reachable) {
            if (!reachable && isVisible()) {
                AppSnackBar::info(this, labels::tr(LabelKey::mapTilesUnreachable));
            }
        });
    }
    connect(m_map, &MapView::cameraChanged, this, [this] {
        // A camera change the user made (not one of ours) means the map is theirs now.
        if (m_map->hasFocus() || m_map->underMouse()) {
            m_userMoved = true;
        }
    });

    buildDetailsPanel();

    // The APRS filter chips and, under them, the station card, along the bottom edge.
    m_aprsChips = new AprsSsidFilterChips(m_mapArea);
    connect(m_aprsChips, &AprsSsidFilterChips::chosen, m_aprs, &AprsLayerController::setFilter);
    m_aprsCard = new AprsTapPopup(AprsCardServices{m_services.shareSheet, m_services.paths, m_services.clock},
                                  m_mapArea);
    connect(m_aprsCard, &AprsTapPopup::closeRequested, m_aprs, &AprsLayerController::clearSelection);
    m_aprsChips->hide();
    m_aprsCard->hide();

    buildButtons();

    // Keyboard paths for what the buttons do; the map itself takes + / - and the arrows.
    auto* gridShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    gridShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(gridShortcut, &QShortcut::activated, this, [this] { toggleGrid(); });
    auto* enterShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    enterShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(enterShortcut, &QShortcut::activated, this, [this] { showGridInputDialog(); });
    // Esc closes the APRS station card.
    auto* closeCard = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeCard->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closeCard, &QShortcut::activated, m_aprs, &AprsLayerController::clearSelection);

    if (m_services.location != nullptr) {
        m_poller = std::make_unique<LocationPoller>(*m_services.location);
        m_poller->onFix = [this](const LocationFix& fix) {
            setCurrentLocation({fix.latitude, fix.longitude}, fix.accuracyM);
        };
    }
    m_nightTimer = new QTimer(this);
    m_nightTimer->setObjectName(QStringLiteral("nightTimer"));
    m_nightTimer->setInterval(60 * 1000);
    connect(m_nightTimer, &QTimer::timeout, this, &GridLocatorPage::refreshNight);
    m_locationTimer = new QTimer(this);
    m_locationTimer->setInterval(kLocationTickMs);
    connect(m_locationTimer, &QTimer::timeout, this, [this] { spawn(locationTick()); });

    connect(&LocationSettingsNotifier::instance(), &ChangeNotifier::changed, this,
            [this] { spawn(loadSettings(false)); });
    connect(&GridHuntersNotifier::instance(), &ChangeNotifier::changed, this,
            [this] { spawn(loadSettings(true)); });
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, &GridLocatorPage::applyTheme);
    connect(&AprsCallsignChangedNotifier::instance(), &ChangeNotifier::changed, this,
            [this] { spawn(m_aprs->callsignChanged()); });
    connect(m_aprs, &AprsLayerController::changed, this, &GridLocatorPage::refreshAprs);
    connect(m_aprs, &AprsLayerController::pulsed, this, &GridLocatorPage::refreshAprsButton);
    spawn(m_aprs->loadFilter());
    if (m_tracker != nullptr) {
        connect(&SatelliteSettingsNotifier::instance(), &ChangeNotifier::changed, this,
                [this] { spawn(m_tracker->settingsChanged()); });
        connect(m_tracker, &SatelliteTracker::changed, this, [this] {
            // Most cycles change only the figures of the details panel, not the buttons.
            const QString buttons = QStringLiteral("%1|%2|%3|")
                                        .arg(m_tracker->trackingOn() ? 1 : 0)
                                        .arg(m_tracker->updating() ? 1 : 0)
                                        .arg(m_tracker->groundTrackShown() ? 1 : 0) +
                                    m_tracker->selected();
            if (buttons != m_trackerButtons) {
                m_trackerButtons = buttons;
                refreshButtons();
            }
            refreshDetails();
        });
        connect(m_tracker, &SatelliteTracker::cameraWanted, this,
                [this](const GeoPoint& centre, double zoom) { moveCamera(centre, zoom); });
    }
    // Back from the background: the log may have changed elsewhere (an import, another copy).
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this, previous = Qt::ApplicationActive](Qt::ApplicationState state) mutable {
                if (state == Qt::ApplicationActive && previous != Qt::ApplicationActive) {
                    spawn(reloadWorkedGrids());
                }
                previous = state;
            });
    if (QsoStorageManager* qsos = m_services.qsoStore; qsos != nullptr) {
        connect(qsos, &QsoStorageManager::qsoAdded, this, &GridLocatorPage::qsoSaved);
        connect(qsos, &QsoStorageManager::qsoUpdated, this,
                [this](int, const QsoRecord&, const QList<QsoRecord>& log) { qsoLogChanged(log); });
        connect(qsos, &QsoStorageManager::qsoDeleted, this,
                [this](int, const QList<QsoRecord>& log) { qsoLogChanged(log); });
        connect(qsos, &QsoStorageManager::cleared, this, [this] { qsoLogChanged({}); });
        connect(qsos, &QsoStorageManager::imported, this,
                [this](int, const QList<QsoRecord>& log) { qsoLogChanged(log); });
    }

    // Over the map, once: raising them at every layout would repaint them and the map beneath
    // each time.
    m_panel->raise();
    m_aprsChips->raise();
    m_aprsCard->raise();
    m_buttons->raise();

    retranslate();
    applyTheme();
    refreshButtons();
    refreshDetails();
    // Once the screen is in its window, so that what loading has to say has somewhere to show.
    QTimer::singleShot(0, this, [this] { spawn(initializeMap()); });
}

GridLocatorPage::~GridLocatorPage() = default;

QCoro::Task<void> GridLocatorPage::initializeMap() {
    QPointer self(this);
    m_loading = true;
    m_body->setCurrentIndex(0);
    try {
        co_await loadSettings(false);
        if (!self) {
            co_return;
        }
        co_await reloadWorkedGrids();
    } catch (const std::exception& error) {
        if (self) {
            AppSnackBar::info(this, labels::tr(LabelKey::lblError) + QStringLiteral(": ") +
                                        sanitiseError(QString::fromStdString(error.what())));
        }
    }
    if (!self) {
        co_return;
    }
    // The map shows at once; the first position may take several seconds and comes when it comes.
    m_loading = false;
    m_body->setCurrentIndex(1);
    placeOverlays();
    Q_EMIT loaded();
    co_await firstLocationFix();
    if (self) {
        m_locationTimer->start();
    }
}

QCoro::Task<void> GridLocatorPage::firstLocationFix() {
    if (!m_poller) {
        co_return;
    }
    QPointer self(this);
    const LocationPoller::FirstFix result = co_await m_poller->firstFix();
    if (!self) {
        co_return;
    }
    switch (result) {
    case LocationPoller::FirstFix::found: {
        const LocationFix fix = *m_poller->lastFix();
        setCurrentLocation({fix.latitude, fix.longitude}, fix.accuracyM);
        if (!m_userMoved) {
            m_centre = *m_currentLocation;
            m_zoom = kFirstFixZoom;
            if (m_mapReady) {
                moveCamera(m_centre, m_zoom);
            }
        }
        break;
    }
    case LocationPoller::FirstFix::serviceOff:
        AppSnackBar::info(this, labels::tr(LabelKey::locationServicesDisabled));
        break;
    case LocationPoller::FirstFix::refused:
        AppSnackBar::info(this, labels::tr(LabelKey::locationEnhancesTracking));
        break;
    case LocationPoller::FirstFix::refusedForGood:
        AppSnackBar::info(this, labels::tr(LabelKey::locationEnableInstructions));
        break;
    case LocationPoller::FirstFix::failed:
        break;
    }
}

QCoro::Task<void> GridLocatorPage::locationTick() {
    if (m_poller) {
        co_await m_poller->tick();
    }
}

QCoro::Task<void> GridLocatorPage::loadSettings(bool refit) {
    QPointer self(this);
    PreferencesStore* store =
        m_services.settings != nullptr ? co_await m_services.settings->initPrefs() : nullptr;
    if (!self || store == nullptr) {
        co_return;
    }
    m_night.setShown(store->boolOr(prefkeys::mapNightShown, false));
    refreshNight();
    const QString qthText = store->stringOr(prefkeys::defaultGridLocation, QString()).trimmed();
    m_qthText = qthText;
    m_qthLocation = qthText.isEmpty() ? std::nullopt : CoordinateUtils::parseGridOrCoordinates(qthText);
    m_aprs->setHome(m_qthLocation);
    if (m_tracker != nullptr) {
        m_tracker->setObserver(observer(), m_qthText);
    }
    const bool huntingWasOn = m_services.hunters != nullptr && m_services.hunters->huntingEnabled();
    if (m_services.hunters != nullptr) {
        m_services.hunters->loadSettings(*store);
        if (refit || m_services.hunters->huntingEnabled() != huntingWasOn) {
            co_await reloadWorkedGrids();
            if (!self) {
                co_return;
            }
        }
    }
    if (refit && m_services.hunters != nullptr && m_services.hunters->showWorkedGrids() &&
        !m_services.hunters->workedGrids().isEmpty()) {
        fitToWorkedGrids();
    }
    rebuildWorkedGrids(); // at the zoom fitted to: how they are drawn depends on it
    generateGridLines();
    updateDistanceLine();
    rebuildMarkers();
    refreshButtons();
    refreshDetails();
}

QCoro::Task<void> GridLocatorPage::reloadWorkedGrids() {
    if (m_services.hunters == nullptr || m_services.qsoStore == nullptr) {
        co_return;
    }
    QPointer self(this);
    QList<QsoRecord> log;
    if (m_services.hunters->huntingEnabled()) {
        log = co_await m_services.qsoStore->loadQsos();
    }
    if (!self) {
        co_return;
    }
    m_services.hunters->loadWorkedGrids(log);
    rebuildWorkedGrids();
    refreshDetails();
}

void GridLocatorPage::qsoSaved(const QsoRecord& record) {
    if (m_services.hunters == nullptr || !m_services.hunters->huntingEnabled()) {
        return;
    }
    m_services.hunters->addSavedQso(record);
    workedGridsChanged();
}

void GridLocatorPage::qsoLogChanged(const QList<QsoRecord>& log) {
    if (m_services.hunters == nullptr || !m_services.hunters->huntingEnabled()) {
        return;
    }
    m_services.hunters->loadWorkedGrids(log);
    workedGridsChanged();
}

void GridLocatorPage::retranslate() {
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    // The map itself does not mirror: east stays on the right.
    m_map->setLayoutDirection(Qt::LeftToRight);
    m_loadingText->setText(labels::tr(LabelKey::mapLoading));
    m_aprsChips->retranslate();
    m_panelTitle->setText(labels::tr(LabelKey::lblDetailsPanel));
    m_map->setAccessibleName(labels::tr(LabelKey::mapAccessibleName));
    m_night.setSunToolTip(labels::tr(LabelKey::mapSubSolarPoint));
    refreshButtons();
    rebuildMarkers();
    refreshDetails();
}

void GridLocatorPage::applyTheme() {
    const bool dark = GlobalData::isDarkMode;
    m_map->setDarkTiles(dark);
    m_map->setBackground(dark ? QColor(0xFF0A192Fu) : QColor(0x4D, 0x8F, 0xD1));
    m_map->setAttribution(dark ? QStringLiteral("© OpenStreetMap contributors © CARTO")
                               : QStringLiteral("© OpenStreetMap contributors"));
    // The panel is opaque: markers and lines of the map under it would show through as ghosts.
    const QColor panelBg = dark ? QColor(0x0A, 0x19, 0x2F) : QColor(255, 255, 255);
    const QColor buttonBg = dark ? QColor(0x0A, 0x19, 0x2F, 225) : QColor(255, 255, 255, 225);
    const QColor text = dark ? QColor(0xE6, 0xEC, 0xF5) : QColor(0x1A, 0x1A, 0x1A);
    const QColor border = dark ? QColor(0x3A, 0x4A, 0x66) : QColor(0xC8, 0xD0, 0xDC);
    m_panel->setStyleSheet(
        QStringLiteral("QFrame#mapDetailsPanel { background: %1; border: 1px solid %2; "
                       "border-radius: 8px; } QLabel { color: %3; background: transparent; }"
                       "QFrame#mapClickedGridBox { background: %4; border: 1px solid %2; "
                       "border-radius: 6px; }")
            .arg(AppStyle::css(panelBg), AppStyle::css(border), AppStyle::css(text),
                 AppStyle::css(dark ? QColor(0x16, 0x2A, 0x48) : QColor(0xF3, 0xF6, 0xFA))));
    const RoundButton::Look look{buttonBg, dark ? QColor(0x1E, 0x34, 0x55) : QColor(0xE3, 0xEC, 0xF7), border,
                                 QColor(0x36, 0x65, 0xF4)};
    for (RoundButton* button : m_buttons->findChildren<RoundButton*>()) {
        button->setLook(look);
    }
    m_aprsChips->applyTheme();
    m_aprsCard->applyTheme();
    refreshButtons();
    rebuildMarkers(); // the grid labels' cards take the theme's colours
}

void GridLocatorPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
    QTimer::singleShot(0, this, [this] {
        placeOverlays();
        if (m_mapReady) {
            forceUpdateBoundsFromController();
            generateGridLines();
            refreshDetails();
        }
    });
}

void GridLocatorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_tracker != nullptr) {
        m_tracker->resume();
    }
    spawn(m_aprs->resume());
    refreshNight();
    // APRS may have been switched on or off in the settings meanwhile.
    refreshButtons();
}

void GridLocatorPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden by the shell or covered by a pushed screen: live tracking rests until the map shows.
    if (m_tracker != nullptr) {
        m_tracker->pause();
    }
    m_aprs->pause();
    m_nightTimer->stop();
}

void GridLocatorPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_map != nullptr) {
        retranslate();
    }
}
