#pragma once

#include "geo/geo_point.h"
#include "grid_locator/grid_overlay.h"
#include "live/ui/live_services.h"
#include "map/geo_bounds.h"
#include "map/ui/map_layers.h"
#include "map/ui/night_layer.h"
#include "platform/endpoints.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ApiHitCounter;
class AprsLayerController;
class AprsLocationLookup;
class AprsSsidFilterChips;
class AprsTapPopup;
class Clock;
class GridHuntersManager;
class SatellitePositionFetcher;
class SatelliteTracker;
class LocationPoller;
class LocationProvider;
class MapView;
class Paths;
class QFrame;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class QsoRecord;
class QsoStorageManager;
class SettingsManager;
class ShareSheet;
class TileFetcher;

struct GridLocatorServices {
    SettingsManager* settings = nullptr;
    GridHuntersManager* hunters = nullptr;
    QsoStorageManager* qsoStore = nullptr;          // no worked grids when null
    LocationProvider* location = nullptr;           // no "You" when null
    TileFetcher* tiles = nullptr;                   // no base map when null
    SatellitePositionFetcher* satellites = nullptr; // no live satellites when null
    ApiHitCounter* apiHitCounter = nullptr;
    const Clock* clock = nullptr;
    // The APRS layer: the APRS-IS server, the position lookup (no family positions and no heard-by
    // stations when null) and where the station card is shared (no sharing when null).
    Endpoints endpoints;
    AprsLocationLookup* aprsLookup = nullptr;
    ShareSheet* shareSheet = nullptr;
    Paths* paths = nullptr;
    LiveServices live; // the live view of the selected satellite
};

// Takes the clicks on the map that `take` (given the place clicked) accepts; draws nothing.
class MapClickLayer final : public MapLayer {
public:
    explicit MapClickLayer(std::function<bool(const GeoPoint&)> take)
        : m_take(std::move(take)) {}
    void paint(QPainter& painter, const MapCamera& camera) const override {
        Q_UNUSED(painter)
        Q_UNUSED(camera)
    }
    bool click(const QPointF& screen, const MapCamera& camera) override {
        return m_take(camera.screenToGeo(screen));
    }

private:
    std::function<bool(const GeoPoint&)> m_take;
};

// The map destination: the world map with the Maidenhead grid, the home location, the operator's
// position, a pinned point with its distance, the worked grids, a details panel along the top and a
// column of buttons at the bottom right.
class GridLocatorPage : public QWidget {
    Q_OBJECT
public:
    explicit GridLocatorPage(GridLocatorServices services, QWidget* parent = nullptr);
    ~GridLocatorPage() override;

    MapView* mapView() const { return m_map; }
    SatelliteTracker* tracker() const { return m_tracker; }
    AprsLayerController* aprs() const { return m_aprs; }
    AprsTapPopup* aprsCard() const { return m_aprsCard; }
    AprsSsidFilterChips* aprsChips() const { return m_aprsChips; }
    bool isLoading() const { return m_loading; }
    bool gridShown() const { return m_gridShown; }
    bool nightShown() const { return m_night.isShown(); }
    const NightLayer& nightLayer() const { return m_night; }
    // The day and night button: shows or hides the night side, and remembers the choice.
    void toggleNight();
    QString centreGrid() const { return m_centreGrid; }
    double zoom() const { return m_zoom; }
    GeoPoint centre() const { return m_centre; }
    std::optional<GeoPoint> pin() const { return m_pin; }
    std::optional<GeoPoint> currentLocation() const { return m_currentLocation; }
    // Where distances, look angles and pass warnings are from: the position when there is a fix,
    // else the saved home location.
    std::optional<GeoPoint> observer() const;
    double pinDistanceKm() const { return m_pinDistanceKm; }
    QString clickedGrid() const { return m_clickedGrid; }
    // Lines and labels of the grid overlay as drawn now.
    int gridLineCount() const { return m_gridLines.count(); }
    const QList<GridLabel>& gridLabels() const { return m_gridLabels; }

    // The grid input dialog's work: jump to a locator or "lat,lon" and pin it.
    void handleGridInput(const QString& text);
    void showGridInputDialog();
    void toggleGrid();
    // The zoom buttons: one level in or out, ignored past the limits.
    void zoomBy(double step);
    // Marks a worked square as clicked (as a click on its marker does).
    void clickWorkedGrid(const QString& square);
    // Reads the whole log again, as after the application comes back.
    QCoro::Task<void> reloadWorkedGrids();
    // One tick of the position timer.
    QCoro::Task<void> locationTick();

Q_SIGNALS:
    // The screen finished loading (the map is shown).
    void loaded();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> initializeMap();
    QCoro::Task<void> firstLocationFix();
    QCoro::Task<void> loadSettings(bool refit);
    // Follows a change of the QSO store without reading the log: one saved contact, or the whole
    // log after any other change.
    void qsoSaved(const QsoRecord& record);
    void qsoLogChanged(const QList<QsoRecord>& log);
    void workedGridsChanged();

    void onMapReady();
    void onMoveEnded();
    void onMapTap(const GeoPoint& point);
    bool takeWorkedSquareClick(const GeoPoint& point);
    void forceUpdateBoundsFromController();
    void afterProgrammaticMove();
    void moveCamera(const GeoPoint& centre, double zoom);
    void fitToWorkedGrids();
    void centerNorth();
    void updateDistanceLine();
    void setCurrentLocation(const GeoPoint& point, double accuracyM);

    // The parts of the screen over the map, built once by the constructor.
    void buildDetailsPanel();
    void buildButtons();

    void generateGridLines();
    void rebuildWorkedGrids();
    void rebuildMarkers();
    void refreshDetails();
    void refreshButtons();
    void retranslate();
    void applyTheme();
    void placeOverlays();
    void refreshAprs();
    void refreshAprsButton();
    void refreshNight();

    GridLocatorServices m_services;
    std::unique_ptr<LocationPoller> m_poller;
    QTimer* m_locationTimer = nullptr;
    QTimer* m_nightTimer = nullptr; // the night side moves on once a minute

    // Widgets.
    QStackedWidget* m_body = nullptr;
    QLabel* m_loadingText = nullptr;
    QWidget* m_mapArea = nullptr;
    MapView* m_map = nullptr;
    QFrame* m_panel = nullptr;
    QLabel* m_panelTitle = nullptr;
    QLabel* m_currentLine = nullptr;
    QLabel* m_zoomLine = nullptr;
    QLabel* m_youLine = nullptr;
    QLabel* m_qthLine = nullptr;
    QLabel* m_workedLine = nullptr;
    QFrame* m_clickedBox = nullptr;
    QLabel* m_clickedTitle = nullptr;
    QToolButton* m_clickedClose = nullptr;
    QLabel* m_clickedCalls = nullptr;
    QLabel* m_clickedFacts = nullptr;
    QLabel* m_pinLine = nullptr;
    QLabel* m_satelliteLine = nullptr;
    QLabel* m_observerLine = nullptr;
    QLabel* m_alertBanner = nullptr;
    QLabel* m_distanceLine = nullptr;
    QWidget* m_buttons = nullptr;
    QToolButton* m_toggleTracking = nullptr;
    QToolButton* m_toggleGroundTrack = nullptr;
    QToolButton* m_openLive = nullptr;
    QToolButton* m_toggleGrid = nullptr;
    QToolButton* m_toggleNight = nullptr;
    QToolButton* m_enterGrid = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_aprsToggle = nullptr;
    QToolButton* m_aprsBulletins = nullptr;
    QToolButton* m_centerNorth = nullptr;
    QToolButton* m_goToQth = nullptr;
    QToolButton* m_goToCurrent = nullptr;

    // Layers, bottom to top.
    NightLayer m_night;
    PolygonLayer m_workedSquares;
    // A click in a worked square names it; in the square already named, it is the map's (a pin).
    MapClickLayer m_workedSquareClicks{
        [this](const GeoPoint& point) { return takeWorkedSquareClick(point); }};
    PolylineLayer m_gridLines;
    PolygonLayer m_coverage;
    PolylineLayer m_links;
    PolylineLayer m_distance;
    MarkerLayer m_workedMarkers;
    MarkerLayer m_labelMarkers; // grid labels
    MarkerLayer m_markers;      // QTH, pin, You
    SatelliteTracker* m_tracker = nullptr;
    QString m_trackerButtons; // what the buttons were last refreshed for, of the tracker
    QString m_aprsButtons;    // and of the APRS layer
    AprsLayerController* m_aprs = nullptr;
    AprsSsidFilterChips* m_aprsChips = nullptr;
    AprsTapPopup* m_aprsCard = nullptr;

    // Screen state.
    bool m_loading = true;
    bool m_mapReady = false;
    double m_zoom = 3.0;
    GeoPoint m_centre;
    std::optional<GeoBounds> m_bounds;
    QString m_centreGrid;
    std::optional<GeoPoint> m_qthLocation;
    QString m_qthText;
    std::optional<GeoPoint> m_currentLocation;
    double m_currentAccuracy = 0;
    std::optional<GeoPoint> m_pin;
    double m_pinDistanceKm = 0;
    std::optional<double> m_savedViewZoom;
    std::optional<GeoPoint> m_savedViewCentre;
    bool m_gridShown = false;
    QList<GridLabel> m_gridLabels;
    std::optional<GridLevel> m_gridLevel;
    std::optional<double> m_gridViewZoom;
    std::optional<GeoPoint> m_gridViewCentre;
    QString m_clickedGrid;
    std::optional<GeoPoint> m_clickedPoint;
    QStringList m_clickedCallsigns;
    // The user moved the map before the first position came, so it is not taken over.
    bool m_userMoved = false;
};
