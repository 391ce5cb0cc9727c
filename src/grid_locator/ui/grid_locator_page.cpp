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
constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 15.0;
// Zoom of a jump to the home location or the operator's position.
constexpr double kGoToZoom = 10.0;
// Zoom after the first position arrives.
constexpr double kFirstFixZoom = 6.0;
// Padding around the worked grids when the view is fitted to them.
constexpr double kFitPadding = 60.0;
// The grid-input jump keeps both points in view with this margin on their distance.
constexpr double kJumpMargin = 1.4;
constexpr int kLocationTickMs = 1000;
constexpr int kPanelMargin = 8;
constexpr int kButtonSize = 40;

const QColor kDistanceLineColour = QColor::fromRgbF(0.0, 140 / 255.0, 1.0, 0.8);

// One line of the details panel, added to `into` when given.
QLabel* panelLabel(QWidget* parent, const char* name, QBoxLayout* into = nullptr,
                   int weight = QFont::Normal) {
    auto* label = AppStyle::wrappedLabel(QString(), 13, weight, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    if (into != nullptr) {
        into->addWidget(label);
    }
    return label;
}

// A button's icon is set only when it changes: a new icon repaints the button and the map under it,
// and the buttons are refreshed at every tracking cycle.
void setButtonIcon(QToolButton* button, const QString& icon, const QColor& colour) {
    const QString key = icon + QLatin1Char('|') + colour.name(QColor::HexArgb);
    if (button->property("iconKey").toString() != key) {
        button->setIcon(IconFont::icon(icon, colour, 22));
        button->setProperty("iconKey", key);
    }
}

QString locator8(const GeoPoint& point) {
    return GridConverter::latLngToMaidenhead(point, 8);
}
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

    // Details panel along the top edge.
    m_panel = new QFrame(m_mapArea);
    m_panel->setObjectName(QStringLiteral("mapDetailsPanel"));
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(10, 6, 10, 8);
    panel->setSpacing(2);
    m_panelTitle = panelLabel(m_panel, "mapPanelTitle", panel, QFont::Bold);
    auto* currentRow = new QHBoxLayout();
    m_currentLine = panelLabel(m_panel, "mapCurrentLine");
    m_zoomLine = panelLabel(m_panel, "mapZoomLine");
    m_zoomLine->setWordWrap(false);
    currentRow->addWidget(m_currentLine, 1);
    currentRow->addWidget(m_zoomLine, 0, Qt::AlignTop);
    panel->addLayout(currentRow);
    m_youLine = panelLabel(m_panel, "mapYouLine", panel);
    m_qthLine = panelLabel(m_panel, "mapQthLine", panel);
    m_workedLine = panelLabel(m_panel, "mapWorkedLine", panel);

    m_clickedBox = new QFrame(m_panel);
    m_clickedBox->setObjectName(QStringLiteral("mapClickedGridBox"));
    auto* clicked = new QVBoxLayout(m_clickedBox);
    clicked->setContentsMargins(8, 4, 4, 6);
    clicked->setSpacing(2);
    auto* clickedHead = new QHBoxLayout();
    m_clickedTitle = panelLabel(m_clickedBox, "mapClickedGridTitle", nullptr, QFont::Bold);
    m_clickedClose = AppStyle::iconButton(QStringLiteral("close"), QString(),
                                          QStringLiteral("clickedGridClose"), m_clickedBox);
    connect(m_clickedClose, &QToolButton::clicked, this, [this] { clickWorkedGrid(QString()); });
    clickedHead->addWidget(m_clickedTitle, 1);
    clickedHead->addWidget(m_clickedClose, 0, Qt::AlignTop);
    clicked->addLayout(clickedHead);
    m_clickedCalls = panelLabel(m_clickedBox, "mapClickedGridCalls", clicked);
    m_clickedFacts = panelLabel(m_clickedBox, "mapClickedGridFacts", clicked);
    panel->addWidget(m_clickedBox);

    // The APRS filter chips and, under them, the station card, along the bottom edge.
    m_aprsChips = new AprsSsidFilterChips(m_mapArea);
    connect(m_aprsChips, &AprsSsidFilterChips::chosen, m_aprs, &AprsLayerController::setFilter);
    m_aprsCard = new AprsTapPopup(AprsCardServices{m_services.shareSheet, m_services.paths, m_services.clock},
                                  m_mapArea);
    connect(m_aprsCard, &AprsTapPopup::closeRequested, m_aprs, &AprsLayerController::clearSelection);
    m_aprsChips->hide();
    m_aprsCard->hide();

    m_pinLine = panelLabel(m_panel, "mapPinLine", panel);
    m_distanceLine = panelLabel(m_panel, "mapDistanceLine", panel);
    m_satelliteLine = panelLabel(m_panel, "mapSatelliteLine", panel);
    m_observerLine = panelLabel(m_panel, "mapObserverLine", panel);
    m_alertBanner = panelLabel(m_panel, "mapPassAlert", panel, QFont::Bold);
    m_alertBanner->setAlignment(Qt::AlignCenter);

    // Buttons at the bottom right, top to bottom.
    m_buttons = new QWidget(m_mapArea);
    m_buttons->setObjectName(QStringLiteral("mapButtons"));
    auto* buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    const auto addButton = [this, buttons](const char* id, auto action) {
        auto* button = new RoundButton(m_buttons);
        button->setObjectName(QString::fromLatin1(id));
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIconSize(QSize(22, 22));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, action);
        buttons->addWidget(button);
        return button;
    };
    m_toggleTracking = addButton("toggle_iss", [this] {
        if (m_tracker != nullptr && !m_tracker->updating()) {
            if (!m_tracker->trackingOn()) {
                m_tracker->setObserver(observer(), m_qthText);
                m_tracker->setVisibleBounds(m_bounds);
                m_tracker->setZoom(m_zoom);
            }
            spawn(m_tracker->setTracking(!m_tracker->trackingOn()));
        }
    });
    m_toggleGroundTrack = addButton("toggle_ground_track", [this] {
        if (m_tracker != nullptr) {
            m_tracker->toggleGroundTrack();
        }
    });
    m_openLive = addButton("open_live_view", [this] {
        if (m_tracker != nullptr && !m_tracker->selected().isEmpty()) {
            LivePassWindow::open(m_services.live, m_tracker->selected(), observer(), this);
        }
    });
    m_toggleGrid = addButton("toggle_grid", [this] { toggleGrid(); });
    m_toggleNight = addButton("toggle_night", [this] { toggleNight(); });
    m_enterGrid = addButton("enter_grid", [this] { showGridInputDialog(); });
    m_zoomIn = addButton("zoom_in", [this] { zoomBy(1); });
    m_zoomOut = addButton("zoom_out", [this] { zoomBy(-1); });
    m_aprsToggle = addButton("aprs_toggle", [this] {
        m_aprs->setHome(m_qthLocation);
        m_aprs->setZoom(m_zoom);
        spawn(m_aprs->toggle());
    });
    m_aprsBulletins = addButton("aprs_bulletins", [this] {
        AprsBulletinsPanel::show(this, m_aprs->filteredStations(),
                                 m_services.clock != nullptr ? m_services.clock->nowUtc()
                                                             : QDateTime::currentDateTimeUtc());
    });
    m_centerNorth = addButton("center_north", [this] { centerNorth(); });
    m_goToQth = addButton("go_to_qth", [this] {
        if (m_mapReady && m_qthLocation) {
            moveCamera(*m_qthLocation, kGoToZoom);
        }
    });
    m_goToCurrent = addButton("go_to_current", [this] {
        if (m_mapReady && m_currentLocation) {
            moveCamera(*m_currentLocation, kGoToZoom);
        }
    });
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

// The view keeps every worked square in sight, as at start.
void GridLocatorPage::workedGridsChanged() {
    rebuildWorkedGrids();
    if (m_services.hunters->showWorkedGrids() && !m_services.hunters->workedGrids().isEmpty()) {
        fitToWorkedGrids();
    }
    refreshDetails();
}

void GridLocatorPage::onMapReady() {
    m_mapReady = true;
    m_map->moveCamera(m_centre, m_zoom);
    forceUpdateBoundsFromController();
    if (m_currentLocation && !m_userMoved) {
        m_map->moveCamera(*m_currentLocation, m_zoom);
        forceUpdateBoundsFromController();
    }
    generateGridLines();
    refreshDetails();
}

void GridLocatorPage::onMoveEnded() {
    const MapCamera& camera = m_map->camera();
    if (!std::isfinite(camera.zoom()) || !std::isfinite(camera.centre().latitude) ||
        !std::isfinite(camera.centre().longitude)) {
        QTimer::singleShot(0, this, [this] { m_map->moveCamera(m_centre, m_zoom); });
        return;
    }
    m_userMoved = true;
    afterProgrammaticMove();
}

void GridLocatorPage::forceUpdateBoundsFromController() {
    if (!m_mapReady) {
        return;
    }
    const MapCamera& camera = m_map->camera();
    m_bounds = camera.visibleBounds();
    m_zoom = camera.zoom();
    m_centre = camera.centre();
    m_centreGrid = GridConverter::latLngToMaidenhead(m_centre, centreLocatorPrecision(m_zoom));
}

// Takes in where the camera now is: a move the user ended, or one of ours (which sends no end).
void GridLocatorPage::afterProgrammaticMove() {
    forceUpdateBoundsFromController();
    if (m_tracker != nullptr) {
        m_tracker->setVisibleBounds(m_bounds);
        m_tracker->setZoom(m_zoom);
    }
    m_aprs->setZoom(m_zoom);
    generateGridLines();
    rebuildWorkedGrids();
    refreshDetails();
}

void GridLocatorPage::moveCamera(const GeoPoint& centre, double zoom) {
    if (!m_mapReady) {
        return;
    }
    m_map->moveCamera(centre, zoom);
    afterProgrammaticMove();
}

void GridLocatorPage::zoomBy(double step) {
    const double newZoom = m_map->camera().zoom() + step;
    if (!m_mapReady || newZoom > kMaxZoom || newZoom < kMinZoom) {
        return;
    }
    moveCamera(m_map->camera().centre(), newZoom);
}

void GridLocatorPage::toggleGrid() {
    m_gridShown = !m_gridShown;
    GridHuntersManager* hunters = m_services.hunters;
    if (m_gridShown) {
        forceUpdateBoundsFromController();
        if (hunters != nullptr && hunters->showWorkedGrids() && !hunters->workedGrids().isEmpty()) {
            m_gridViewZoom = m_zoom;
            m_gridViewCentre = m_centre;
            fitToWorkedGrids();
        }
        generateGridLines();
    } else {
        if (m_gridViewZoom && m_gridViewCentre && m_mapReady) {
            m_map->moveCamera(*m_gridViewCentre, *m_gridViewZoom);
            forceUpdateBoundsFromController();
        }
        m_clickedGrid.clear();
        m_clickedPoint.reset();
        m_clickedCallsigns.clear();
        m_gridViewZoom.reset();
        m_gridViewCentre.reset();
        generateGridLines(); // with the grid off: empties it
    }
    rebuildWorkedGrids();
    refreshButtons();
    refreshDetails();
}

void GridLocatorPage::toggleNight() {
    m_night.setShown(!m_night.isShown());
    refreshNight();
    refreshButtons();
    if (m_services.settings == nullptr) {
        return;
    }
    spawn([](SettingsManager* settings, bool on) -> QCoro::Task<void> {
        PreferencesStore* store = co_await settings->initPrefs();
        if (store == nullptr) {
            co_return;
        }
        try {
            store->setBool(prefkeys::mapNightShown, on);
        } catch (const std::exception&) {
            // Shown or hidden for this session; only not remembered.
        }
    }(m_services.settings, m_night.isShown()));
}

// The night side as of now, and its minute timer running only while it is shown on a shown map.
void GridLocatorPage::refreshNight() {
    const bool running = m_night.isShown() && isVisible();
    if (m_night.isShown()) {
        const QDateTime now =
            m_services.clock != nullptr ? m_services.clock->nowUtc() : QDateTime::currentDateTimeUtc();
        m_night.setTime(static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0);
    }
    if (running && !m_nightTimer->isActive()) {
        m_nightTimer->start();
    } else if (!running) {
        m_nightTimer->stop();
    }
}

void GridLocatorPage::fitToWorkedGrids() {
    GridHuntersManager* hunters = m_services.hunters;
    if (!m_mapReady || hunters == nullptr || hunters->workedGrids().isEmpty()) {
        return;
    }
    QList<GeoPoint> centres;
    for (const QString& square : hunters->workedGrids()) {
        if (const auto centre = GridHuntersManager::getGridCenter(square)) {
            centres.append(*centre);
        }
    }
    if (centres.isEmpty()) {
        return;
    }
    if (centres.size() == 1) {
        m_map->moveCamera(centres.first(), 8);
    } else {
        GeoBounds box{centres.first().latitude, centres.first().latitude, centres.first().longitude,
                      centres.first().longitude};
        for (const GeoPoint& c : centres) {
            box.north = std::max(box.north, c.latitude);
            box.south = std::min(box.south, c.latitude);
            box.east = std::max(box.east, c.longitude);
            box.west = std::min(box.west, c.longitude);
        }
        // The details panel covers the top of the map: the grids go below it.
        const double top = m_panel->isVisible() ? m_panel->geometry().bottom() : 0.0;
        m_map->fitCamera(box, QMarginsF(kFitPadding, top + kFitPadding, kFitPadding, kFitPadding));
    }
    forceUpdateBoundsFromController();
}

void GridLocatorPage::centerNorth() {
    if (m_savedViewZoom && m_savedViewCentre) {
        if (m_mapReady) {
            m_map->moveCamera(*m_savedViewCentre, *m_savedViewZoom);
            m_pin.reset();
            m_savedViewZoom.reset();
            m_savedViewCentre.reset();
            afterProgrammaticMove();
        }
    } else {
        m_pin.reset();
    }
    updateDistanceLine();
    rebuildMarkers();
    refreshButtons();
    refreshDetails();
}

void GridLocatorPage::onMapTap(const GeoPoint& point) {
    // A click beside an open station card only closes the card.
    if (m_aprs->cardContent()) {
        m_aprs->clearSelection();
        return;
    }
    m_pin = point;
    updateDistanceLine();
    rebuildMarkers();
    refreshButtons();
    refreshDetails();
}

bool GridLocatorPage::takeWorkedSquareClick(const GeoPoint& point) {
    // A click beside an open station card is the card's (it closes it).
    if (m_services.hunters == nullptr || m_aprs->cardContent()) {
        return false;
    }
    const QString square = m_services.hunters->workedSquareAt(m_gridShown, point);
    if (square.isEmpty() || square == m_clickedGrid) {
        return false;
    }
    clickWorkedGrid(square);
    return true;
}

void GridLocatorPage::updateDistanceLine() {
    m_distance.clear();
    m_pinDistanceKm = 0;
    const std::optional<GeoPoint> from = observer();
    if (!from || !m_pin) {
        m_map->update();
        return;
    }
    m_pinDistanceKm = CoordinateUtils::calculateDistanceWithDateLine(*from, *m_pin);
    if (!std::isfinite(m_pinDistanceKm)) {
        m_pinDistanceKm = 0;
        return;
    }
    for (const QList<GeoPoint>& piece : CoordinateUtils::greatCircleSegments(*from, *m_pin)) {
        m_distance.add(piece, {kDistanceLineColour, 1.0});
    }
    m_map->update();
}

void GridLocatorPage::setCurrentLocation(const GeoPoint& point, double accuracyM) {
    m_currentAccuracy = accuracyM;
    // The position is asked for every second; while it stays put, nothing drawn from it changes.
    if (m_currentLocation == point) {
        return;
    }
    const bool first = !m_currentLocation;
    m_currentLocation = point;
    if (m_tracker != nullptr) {
        m_tracker->setObserver(observer(), m_qthText);
    }
    updateDistanceLine();
    rebuildWorkedGrids();
    rebuildMarkers();
    if (first) {
        refreshButtons();
    }
    refreshDetails();
}

std::optional<GeoPoint> GridLocatorPage::observer() const {
    return m_currentLocation ? m_currentLocation : m_qthLocation;
}

void GridLocatorPage::handleGridInput(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    const std::optional<GeoPoint> point = CoordinateUtils::parseGridOrCoordinates(trimmed);
    if (!point) {
        AppSnackBar::info(this, labels::tr(LabelKey::mapInvalidGridInput));
        return;
    }
    m_savedViewZoom = m_map->camera().zoom();
    m_savedViewCentre = m_map->camera().centre();
    m_pin = point;
    updateDistanceLine();
    rebuildMarkers();
    refreshButtons();
    refreshDetails();
    if (!m_mapReady) {
        return;
    }
    const std::optional<GeoPoint> from = observer();
    if (!from) {
        moveCamera(*point, std::max(m_map->camera().zoom(), 8.0));
        return;
    }
    const GeoPoint middle{(from->latitude + point->latitude) / 2.0,
                          (from->longitude + point->longitude) / 2.0};
    const double distance = CoordinateUtils::calculateDistanceWithDateLine(*from, *point);
    moveCamera(middle, zoomForJumpDistance(kJumpMargin * distance));
}

void GridLocatorPage::showGridInputDialog() {
    auto* dialog = new GridInputDialog(this);
    connect(dialog, &GridInputDialog::submitted, this, &GridLocatorPage::handleGridInput);
    dialog->open();
}

void GridLocatorPage::clickWorkedGrid(const QString& square) {
    m_clickedGrid = square.toUpper();
    if (m_clickedGrid.isEmpty() || m_services.hunters == nullptr) {
        m_clickedGrid.clear();
        m_clickedPoint.reset();
        m_clickedCallsigns.clear();
    } else {
        m_clickedPoint = GridHuntersManager::getGridCenter(m_clickedGrid);
        m_clickedCallsigns = m_services.hunters->getCallsignsForGrid(m_clickedGrid);
    }
    rebuildWorkedGrids();
    refreshDetails();
}

void GridLocatorPage::generateGridLines() {
    m_gridLines.clear();
    m_gridLabels.clear();
    m_gridLevel.reset();
    const bool linesWanted = m_services.hunters == nullptr || m_services.hunters->showGridLines();
    if (m_mapReady && m_bounds && m_gridShown && linesWanted) {
        const GridOverlay overlay = ::generateGridLines(*m_bounds, m_zoom);
        if (overlay.level != nullptr) {
            m_gridLevel = *overlay.level;
            const MapLineStyle style{QColor::fromRgba(overlay.level->lineColour), overlay.level->lineWidth};
            for (const GridLine& line : overlay.lines) {
                m_gridLines.add({line.from, line.to}, style);
            }
            for (const GridEdges& edges : overlay.coarser) {
                const MapLineStyle heavier{QColor::fromRgba(edges.level->lineColour), edges.lineWidth};
                for (const GridLine& line : edges.lines) {
                    m_gridLines.add({line.from, line.to}, heavier);
                }
            }
            m_gridLabels = overlay.labels;
        }
    }
    rebuildMarkers();
}

void GridLocatorPage::rebuildWorkedGrids() {
    m_coverage.clear();
    m_links.clear();
    m_workedSquares.clear();
    m_workedMarkers.clear();
    GridHuntersManager* hunters = m_services.hunters;
    if (hunters == nullptr) {
        return;
    }
    for (const WorkedSquareShade& shade : hunters->buildWorkedSquareShades(m_gridShown, m_clickedGrid)) {
        m_workedSquares.add(shade.outline, QColor::fromRgba(shade.fill),
                            {QColor::fromRgba(shade.border), shade.borderWidth});
    }
    for (const MapCircle& circle : hunters->buildCoverageCircles(m_gridShown, m_zoom)) {
        m_coverage.add(circle.outline, QColor::fromRgba(circle.fill),
                       {QColor::fromRgba(circle.border), circle.borderWidth});
    }
    if (m_gridShown) {
        for (const MapPolyline& line : hunters->buildWorkedGridPolylines(observer(), m_clickedGrid)) {
            m_links.add(line.points, {QColor::fromRgba(line.colour), line.width});
        }
    }
    // While the grid shows fields, a shaded square is a few pixels across: a disc marks it too. From
    // the squares' level on, the shading is the mark (a disc would sit under the square's label).
    const bool discs = gridLevelForZoom(m_zoom).precision < 4;
    for (const WorkedGridMarker& marker :
         discs ? hunters->buildWorkedGridMarkers(m_gridShown, m_clickedGrid, m_zoom)
               : QList<WorkedGridMarker>()) {
        MapMarker item;
        item.point = marker.centre;
        item.size = QSizeF(marker.diameter + 4, marker.diameter + 4);
        item.paint = [marker](QPainter& painter, const QRectF& box) {
            MapMarkers::paintWorkedGrid(painter, box, marker);
        };
        item.look = QStringLiteral("worked|%1|%2|%3")
                        .arg(marker.diameter)
                        .arg(marker.colour)
                        .arg(marker.clicked ? 1 : 0);
        item.onClick = [this, square = marker.square] { clickWorkedGrid(square); };
        m_workedMarkers.add(std::move(item));
    }
    m_map->update();
}

void GridLocatorPage::rebuildMarkers() {
    m_markers.clear();
    m_labelMarkers.clear();
    if (m_gridLevel) {
        const GridLevel level = *m_gridLevel;
        const bool dark = GlobalData::isDarkMode;
        for (const GridLabel& label : std::as_const(m_gridLabels)) {
            m_labelMarkers.add({label.centre,
                                MapMarkers::kGridLabelSize,
                                [level, dark, text = label.text](QPainter& painter, const QRectF& box) {
                                    MapMarkers::paintGridLabel(painter, box, text, level, dark);
                                },
                                {},
                                {},
                                QStringLiteral("label|%1|%2|%3|%4")
                                    .arg(label.text)
                                    .arg(level.labelColour)
                                    .arg(level.labelSize)
                                    .arg(dark ? 1 : 0)});
        }
    }
    if (m_qthLocation) {
        m_markers.add({*m_qthLocation,
                       MapMarkers::kPlaceMarkerSize,
                       [text = labels::tr(LabelKey::mapMarkerQth)](QPainter& painter, const QRectF& box) {
                           MapMarkers::paintPlace(painter, box, text, MapMarkers::kQthColour);
                       },
                       {},
                       {},
                       QStringLiteral("qth|") + labels::tr(LabelKey::mapMarkerQth)});
    }
    if (m_pin) {
        m_markers.add({*m_pin,
                       MapMarkers::kPinSize,
                       [](QPainter& painter, const QRectF& box) { MapMarkers::paintPin(painter, box); },
                       {},
                       {},
                       QStringLiteral("pin")});
    }
    if (m_currentLocation) {
        m_markers.add({*m_currentLocation,
                       MapMarkers::kPlaceMarkerSize,
                       [text = labels::tr(LabelKey::mapMarkerYou)](QPainter& painter, const QRectF& box) {
                           MapMarkers::paintPlace(painter, box, text, MapMarkers::kYouColour);
                       },
                       {},
                       {},
                       QStringLiteral("you|") + labels::tr(LabelKey::mapMarkerYou)});
    }
    m_map->update();
}

void GridLocatorPage::refreshDetails() {
    m_currentLine->setText(labels::trArgs(LabelKey::mapCurrent, {{"grid", m_centreGrid}}));
    m_zoomLine->setText(labels::trArgs(LabelKey::mapZoom, {{"zoom", QString::number(m_zoom, 'f', 1)}}));
    m_youLine->setVisible(m_currentLocation.has_value());
    if (m_currentLocation) {
        m_youLine->setText(labels::trArgs(LabelKey::mapYouAreHere, {{"grid", locator8(*m_currentLocation)}}));
    }
    m_qthLine->setVisible(m_qthLocation.has_value());
    if (m_qthLocation) {
        m_qthLine->setText(labels::trArgs(LabelKey::mapSavedQth, {{"grid", locator8(*m_qthLocation)}}));
    }
    GridHuntersManager* hunters = m_services.hunters;
    const bool workedShown = m_gridShown && hunters != nullptr && hunters->huntingEnabled() &&
                             hunters->showWorkedGrids() && !hunters->workedGrids().isEmpty();
    m_workedLine->setVisible(workedShown);
    if (workedShown) {
        m_workedLine->setText(labels::trArgs(LabelKey::mapWorkedGrids,
                                             {{"count", QString::number(hunters->workedGrids().size())}}));
    }
    const bool clickedShown = workedShown && !m_clickedGrid.isEmpty();
    m_clickedBox->setVisible(clickedShown);
    if (clickedShown) {
        m_clickedTitle->setText(labels::trArgs(LabelKey::mapClickedGrid,
                                               {{"grid", MaidenheadGridFormatter::format(m_clickedGrid)}}));
        m_clickedCalls->setVisible(!m_clickedCallsigns.isEmpty());
        m_clickedCalls->setText(m_clickedCallsigns.join(QStringLiteral(", ")));
        std::optional<GridHuntersManager::ClickedDetails> details;
        if (const std::optional<GeoPoint> from = observer()) {
            details = hunters->clickedDetails(m_clickedGrid, *from);
        }
        m_clickedFacts->setVisible(details.has_value());
        if (details) {
            m_clickedFacts->setText(
                labels::trArgs(LabelKey::mapBearing,
                               {{"degrees", QString::number(details->bearingDeg, 'f', 0)},
                                {"point", labels::compassPoint(details->bearingDeg)}}) +
                QStringLiteral("   ") +
                labels::trArgs(LabelKey::mapFurthest,
                               {{"km", QString::number(details->furthestKm, 'f', 0)}}) +
                QStringLiteral("   ") +
                labels::trArgs(LabelKey::mapQsoCount, {{"count", QString::number(details->qsoCount)}}));
        }
    }
    m_pinLine->setVisible(m_pin.has_value());
    if (m_pin) {
        m_pinLine->setText(labels::trArgs(LabelKey::mapPinpoint, {{"grid", locator8(*m_pin)}}));
    }
    const bool distanceShown = m_pin && observer() && m_pinDistanceKm > 0;
    const QString satelliteLine = m_tracker != nullptr ? m_tracker->detailsLine() : QString();
    m_satelliteLine->setVisible(!satelliteLine.isEmpty());
    m_satelliteLine->setText(satelliteLine);
    // Which place the distances and look angles are from, whenever some are shown.
    const bool observerShown = observer() && (distanceShown || !satelliteLine.isEmpty());
    m_observerLine->setVisible(observerShown);
    if (observerShown) {
        m_observerLine->setText(
            labels::tr(m_currentLocation ? LabelKey::mapObserverYou : LabelKey::mapObserverQth));
    }
    const QString banner = m_tracker != nullptr ? m_tracker->alertBanner() : QString();
    m_alertBanner->setVisible(!banner.isEmpty());
    m_alertBanner->setText(banner);
    if (!banner.isEmpty()) {
        // The green fades between full and a third as the warning blinks; on the faded green the
        // words take the colour that still reads over the map (dark on light tiles, light on dark).
        const bool on = m_tracker->blinkOn();
        const QString faded = GlobalData::isDarkMode ? QStringLiteral("#A5D6A7") : QStringLiteral("#0A500A");
        m_alertBanner->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: rgba(20,120,20,%2); "
                           "border: 1px solid rgba(10,80,10,%2); border-radius: 6px; padding: 4px; }")
                .arg(on ? QStringLiteral("white") : faded)
                .arg(qRound(255 * (on ? 0.95 : 0.3))));
    }
    m_distanceLine->setVisible(distanceShown);
    if (distanceShown) {
        m_distanceLine->setText(
            labels::trArgs(LabelKey::mapBearingDistance, {{"km", QString::number(m_pinDistanceKm, 'f', 2)}}));
    }
    placeOverlays();
}

void GridLocatorPage::refreshButtons() {
    const QColor iconColour = GlobalData::isDarkMode ? QColor(Qt::white) : QColor(0x1F, 0x3A, 0x5F);
    const QColor onColour(0x43, 0xA0, 0x47);
    const bool tracking = m_tracker != nullptr && m_tracker->trackingOn();
    const bool updating = m_tracker != nullptr && m_tracker->updating();
    m_toggleTracking->setVisible(m_tracker != nullptr);
    // Busy while positions are on their way: the button waits for them.
    m_toggleTracking->setEnabled(!updating);
    setButtonIcon(m_toggleTracking,
                  updating ? QStringLiteral("hourglass_empty") : QStringLiteral("satellite_alt"),
                  tracking ? onColour : iconColour);
    m_toggleTracking->setToolTip(
        labels::tr(tracking ? LabelKey::mapTipTrackingOff : LabelKey::mapTipTrackingOn));
    const bool trackShown = m_tracker != nullptr && m_tracker->groundTrackShown();
    m_toggleGroundTrack->setVisible(tracking && !m_tracker->selected().isEmpty());
    setButtonIcon(m_toggleGroundTrack, QStringLiteral("timeline"), trackShown ? onColour : iconColour);
    m_toggleGroundTrack->setToolTip(
        labels::tr(trackShown ? LabelKey::mapTipGroundTrackOff : LabelKey::mapTipGroundTrackOn));
    m_openLive->setVisible(tracking && !m_tracker->selected().isEmpty());
    setButtonIcon(m_openLive, QStringLiteral("track_changes"), iconColour);
    m_openLive->setToolTip(m_tracker != nullptr
                               ? labels::trArgs(LabelKey::mapTipOpenLive, {{"sat", m_tracker->selected()}})
                               : QString());
    setButtonIcon(m_toggleGrid, m_gridShown ? QStringLiteral("grid_on") : QStringLiteral("grid_off"),
                  iconColour);
    m_toggleGrid->setToolTip(labels::tr(m_gridShown ? LabelKey::mapTipHideGrid : LabelKey::mapTipShowGrid) +
                             QStringLiteral(" (Ctrl+G)"));
    setButtonIcon(m_toggleNight, QStringLiteral("nights_stay"), m_night.isShown() ? onColour : iconColour);
    m_toggleNight->setToolTip(
        labels::tr(m_night.isShown() ? LabelKey::mapTipHideNight : LabelKey::mapTipShowNight));
    setButtonIcon(m_enterGrid, QStringLiteral("search"), iconColour);
    m_enterGrid->setToolTip(labels::tr(LabelKey::mapTipEnterGrid) + QStringLiteral(" (Ctrl+L)"));
    setButtonIcon(m_zoomIn, QStringLiteral("add"), iconColour);
    m_zoomIn->setToolTip(labels::tr(LabelKey::mapTipZoomIn) + QStringLiteral(" (+)"));
    setButtonIcon(m_zoomOut, QStringLiteral("remove"), iconColour);
    m_zoomOut->setToolTip(labels::tr(LabelKey::mapTipZoomOut) + QStringLiteral(" (−)"));
    const bool savedView = m_savedViewZoom.has_value();
    setButtonIcon(m_centerNorth, savedView ? QStringLiteral("undo") : QStringLiteral("location_off"),
                  iconColour);
    m_centerNorth->setToolTip(labels::tr(savedView ? LabelKey::mapTipReturnView : LabelKey::mapTipRemovePin));
    m_centerNorth->setVisible(m_pin.has_value());
    setButtonIcon(m_goToQth, QStringLiteral("home"), iconColour);
    m_goToQth->setToolTip(labels::tr(LabelKey::mapTipGoToQth));
    m_goToQth->setVisible(m_qthLocation.has_value());
    setButtonIcon(m_goToCurrent, QStringLiteral("my_location"), iconColour);
    m_goToCurrent->setToolTip(labels::tr(LabelKey::mapTipGoToCurrent));
    m_goToCurrent->setVisible(m_currentLocation.has_value());
    refreshAprsButton();
    const bool aprsOffered = GlobalData::aprsEnabled || m_aprs->layerShown();
    m_aprsToggle->setVisible(aprsOffered);
    m_aprsToggle->setEnabled(!m_aprs->busy());
    setButtonIcon(m_aprsBulletins, QStringLiteral("campaign"), iconColour);
    m_aprsBulletins->setToolTip(labels::tr(LabelKey::aprsTipBulletins));
    m_aprsBulletins->setVisible(aprsOffered && m_aprs->bulletinsAvailable());
    for (QToolButton* button : m_buttons->findChildren<QToolButton*>()) {
        button->setAccessibleName(button->toolTip());
    }
    m_clickedClose->setToolTip(labels::tr(LabelKey::mapTipCloseClicked));
    m_clickedClose->setAccessibleName(m_clickedClose->toolTip());
    placeOverlays();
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

void GridLocatorPage::refreshAprsButton() {
    const bool on = m_aprs->layerShown();
    setButtonIcon(m_aprsToggle,
                  m_aprs->busy() ? QStringLiteral("hourglass_empty") : QStringLiteral("cell_tower"),
                  m_aprs->buttonColour());
    m_aprsToggle->setToolTip(labels::tr(on ? LabelKey::aprsTipLayerOn : LabelKey::aprsTipLayerOff));
}

void GridLocatorPage::refreshAprs() {
    const std::optional<AprsCardContent> card = m_aprs->cardContent();
    if (card) {
        m_aprsCard->setContent(*card, m_qthLocation);
    }
    m_aprsCard->setVisible(card.has_value());
    m_aprsChips->setFilter(m_aprs->filter());
    m_aprsChips->setVisible(m_aprs->layerShown());
    // The layer asks for a change after every few packets and every second; the buttons change
    // far more seldom, and the map repaints by itself where its layers changed.
    const QString buttons = QStringLiteral("%1|%2|%3|%4")
                                .arg(m_aprs->layerShown() ? 1 : 0)
                                .arg(m_aprs->busy() ? 1 : 0)
                                .arg(m_aprs->bulletinsAvailable() ? 1 : 0)
                                .arg(GlobalData::aprsEnabled ? 1 : 0);
    if (buttons != m_aprsButtons) {
        m_aprsButtons = buttons;
        refreshButtons();
    } else {
        placeOverlays(); // the card or the chips may have come or gone
    }
}

void GridLocatorPage::placeOverlays() {
    if (m_mapArea == nullptr) {
        return;
    }
    const QRect area = m_mapArea->rect();
    m_map->setGeometry(area);
    const int panelWidth = std::max(0, area.width() - 2 * kPanelMargin);
    const int panelHeight = m_panel->layout()->hasHeightForWidth()
                                ? m_panel->layout()->heightForWidth(panelWidth)
                                : m_panel->sizeHint().height();
    m_panel->setGeometry(kPanelMargin, kPanelMargin, panelWidth, panelHeight);
    const QSize buttons = m_buttons->sizeHint();
    // The map itself does not mirror (east stays on the right), but its controls do, as the rest
    // of the window: in a right-to-left language the buttons stand at the left and the APRS chips
    // and station card at the right. The buttons end above the attribution at the bottom.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const int x = mirrored ? kPanelMargin : area.width() - buttons.width() - kPanelMargin;
    m_buttons->setGeometry(x, area.height() - buttons.height() - 3 * kPanelMargin, buttons.width(),
                           buttons.height());
    // The APRS chips and the station card share the bottom edge with the attribution, beside the
    // buttons.
    const int bottomWidth = std::max(0, area.width() - buttons.width() - 3 * kPanelMargin);
    const auto leading = [&](int width) {
        return mirrored ? area.width() - kPanelMargin - width : kPanelMargin;
    };
    int bottom = area.height() - 3 * kPanelMargin;
    if (m_aprsCard->isVisibleTo(m_mapArea)) {
        const int cardWidth = std::min(bottomWidth, 440);
        const int cardHeight =
            std::min(m_aprsCard->heightForWidth(cardWidth) > 0 ? m_aprsCard->heightForWidth(cardWidth)
                                                               : m_aprsCard->sizeHint().height(),
                     bottom - panelHeight - 2 * kPanelMargin);
        m_aprsCard->setGeometry(leading(cardWidth), bottom - cardHeight, cardWidth, std::max(0, cardHeight));
        bottom -= cardHeight + kPanelMargin;
    }
    if (m_aprsChips->isVisibleTo(m_mapArea)) {
        const QSize chips = m_aprsChips->sizeHint();
        const int chipsWidth = std::min(bottomWidth, chips.width());
        m_aprsChips->setGeometry(leading(chipsWidth), bottom - chips.height(), chipsWidth, chips.height());
    }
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
