#pragma once

// The map's live satellite layer: every enabled satellite at its sub-satellite point with a marker
// and its footprint, and for the selected one its ground track, an arrow from the operator, its
// distance, elevation and azimuth, and a blinking warning before its footprint reaches the operator.
// Positions are asked for at the pace at which the fastest marker in view crosses a device pixel (at
// least once a second), and each cycle draws again the markers that would be a pixel off before the
// next; the fetcher decides where positions come from.

#include "geo/geo_point.h"
#include "grid_locator/iss_trajectory_predictor.h"
#include "grid_locator/satellite_tracking.h"
#include "map/geo_bounds.h"
#include "map/ui/map_layers.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ApiHitCounter;
class Clock;
class QTimer;
class QWidget;
class SatellitePositionFetcher;
class SettingsManager;

struct SatelliteTrackerServices {
    SatellitePositionFetcher* fetcher = nullptr;
    SettingsManager* settings = nullptr;
    ApiHitCounter* counter = nullptr; // its day is checked every cycle (the fetcher counts); none when null
    const Clock* clock = nullptr;
};

class SatelliteTracker : public QObject {
    Q_OBJECT
public:
    // `context` is the screen: messages show there.
    SatelliteTracker(SatelliteTrackerServices services, QWidget* context);
    ~SatelliteTracker() override;

    // The first cycles, before the markers' speeds on the screen are known.
    static constexpr int kPollMs = 500;
    // Bounds of the wait between two cycles: a marker zoomed in far crosses pixels faster than
    // frames can follow, and the figures of the details panel stay at most a second old.
    static constexpr int kShortestCycleMs = 20;
    static constexpr int kLongestCycleMs = 1000;
    // While a marker's speed on the screen is not known, it is drawn again once it is this many
    // device pixels from where it was drawn. Once known, a marker is drawn a little ahead of its
    // satellite, the cycles come at the pace at which the fastest marker in view goes from there to
    // a pixel behind, and each draws again every marker that would be a whole pixel off before the
    // next.
    static constexpr double kRedrawPixels = 0.5;
    static constexpr int kGroundTrackRefreshMs = 300000;
    static constexpr int kBlinkMs = 500;
    // Empty cycles in a row after which tracking gives up.
    static constexpr int kMaxFailures = 4;

    // The layers, to be stacked by the map in this order among its own.
    PolylineLayer& groundTrackLayer() { return m_groundTrackLayer; }
    PolylineLayer& arrowLayer() { return m_arrowLayer; }
    PolygonLayer& footprintLayer() { return m_footprintLayer; }
    MarkerLayer& markerLayer() { return m_markerLayer; }

    bool trackingOn() const { return m_tracking; }
    bool updating() const { return m_updating; }
    bool groundTrackShown() const { return m_groundTrackShown; }
    QString selected() const { return m_selected; }
    const QHash<QString, TrackedPosition>& positions() const { return m_positions; }
    QStringList enabledSatellites() const { return m_enabled; }
    bool alertActive() const { return m_alertActive; }
    bool blinkOn() const { return m_blink; }
    int groundTrackPoints() const;
    // Where each satellite's disc and label went in the last drawing, in world pixels at the
    // zoom; the label is empty when it was left out.
    struct LabelPlacement {
        QString name;
        QRectF disc;
        QRectF label;
    };
    const QList<LabelPlacement>& labelPlacements() const { return m_labelPlacements; }

    // What the map knows of the operator: the current position (none when unknown) and the home
    // location text.
    void setObserver(const std::optional<GeoPoint>& current, const QString& homeText);
    // The camera's zoom, for marker and outline sizes; footprints are rebuilt when it moves by more
    // than 0.1.
    void setZoom(double zoom);
    // The part of the world in view: markers outside it do not hurry the next cycle (near a pole a
    // marker sweeps across the map's width in minutes).
    void setVisibleBounds(const std::optional<GeoBounds>& bounds);

    // Switching on reloads the enabled satellites and starts the half-second poll.
    QCoro::Task<void> setTracking(bool on);
    void toggleGroundTrack();
    void select(const QString& name);
    // The map is hidden or covered: the timers stop, and start again with the same choices.
    void pause();
    void resume();
    // The enabled satellites or the N2YO key changed in the settings.
    QCoro::Task<void> settingsChanged();

    // One cycle: positions for every enabled satellite, then the drawing.
    QCoro::Task<void> updateSatellitePositions();
    // How long (ms) the next cycle may wait: as long as the fastest marker in view, drawn afresh,
    // stays within a device pixel, at the speed it crossed the screen since the cycle before.
    int msUntilNextCycle() const;
    QCoro::Task<void> updateGroundTrack();

    // The details line of the selected satellite (empty when none).
    QString detailsLine() const;
    QString alertBanner() const;

Q_SIGNALS:
    // Something shown changed: buttons, details, layers.
    void changed();
    // The map should show this view (the first fix of a tracking session, or the view before it).
    void cameraWanted(const GeoPoint& centre, double zoom);

private:
    QCoro::Task<void> reloadEnabled();
    void applyEnabled(const QStringList& names);
    void selectDefault();
    void rebuildFeatures();
    // Markers and footprints are drawn again only where something moved at least one device pixel
    // or changed its look; `all` draws every one afresh.
    void rebuildMarkers(bool all = false);
    void rebuildFootprints(bool all = false);
    void rebuildGroundTrack();
    void rebuildArrow();
    // How many device pixels a point drawn at `drawn` is from `now` at the current zoom (the larger
    // of across and up).
    double pixelsMoved(const GeoPoint& drawn, const GeoPoint& now, double stretch = 1.0) const;
    // Device pixels a second the satellite crossed since the cycle before, with room; none when not
    // known.
    std::optional<double> pixelSpeed(const QString& name) const;
    // Where the satellite will be `seconds` on, at the pace it kept since the cycle before (where it
    // is now while that is not known).
    GeoPoint aheadBy(const QString& name, double seconds) const;
    // Where its marker is drawn: a little ahead of the satellite, once its speed is known.
    GeoPoint pointToDraw(const QString& name) const;
    // Whether the marker drawn at `drawn` would be a pixel off before a cycle `cycleMs` from now.
    bool markerDue(const GeoPoint& drawn, const QString& name, const GeoPoint& now, int cycleMs) const;
    void scheduleNextCycle();
    double pixelRatio() const;
    void calculateLookAngles();
    void checkPassAlert();
    void runInitialZoom();
    void stopTimers();
    QDateTime nowUtc() const;

    SatelliteTrackerServices m_services;
    QPointer<QWidget> m_context;
    QTimer* m_poll = nullptr;
    QTimer* m_groundTrackTimer = nullptr;
    QTimer* m_blinkTimer = nullptr;

    PolylineLayer m_groundTrackLayer;
    PolylineLayer m_arrowLayer;
    PolygonLayer m_footprintLayer;
    MarkerLayer m_markerLayer;

    QStringList m_enabled;
    QHash<QString, TrackedPosition> m_positions;
    QHash<QString, TrackedPosition> m_previousPositions; // of the cycle before, for speeds
    QString m_selected;
    bool m_tracking = false;
    bool m_updating = false;
    int m_failures = 0;
    QDate m_counterCheckedOn; // the day the N2YO counter was last checked for a new day
    bool m_noSatellitesWarned = false;
    std::optional<std::pair<GeoPoint, double>> m_viewBeforeTracking;
    bool m_initialZoomPending = false;
    bool m_initialZoomDone = false;
    QList<GeoPoint> m_groundTrack;
    QString m_groundTrackOf;
    QDateTime m_groundTrackFetchedAt;
    bool m_groundTrackShown = false;
    bool m_alertActive = false;
    bool m_blink = false;
    bool m_paused = false;

    std::optional<GeoPoint> m_current;
    QString m_homeText;
    double m_zoom = 3.0;
    std::optional<GeoBounds> m_visible;
    double m_footprintZoom = -1;

    // Each footprint as last drawn, projected, in the layer's order; kept while its satellite has
    // moved less than a device pixel at the current zoom (a satellite crosses a pixel in seconds
    // when zoomed out).
    struct Footprint {
        QString name;
        GeoPoint centre;
        double altitudeKm;
        QPolygonF world;
    };
    QList<Footprint> m_footprints;
    // Each marker as last drawn, in the layer's order.
    struct DrawnMarker {
        QString name;
        GeoPoint point;
        QString look;
    };
    QList<DrawnMarker> m_drawnMarkers;
    QHash<QString, QSizeF> m_labelSizes; // by fonts and text
    QList<LabelPlacement> m_labelPlacements;

    // What the arrow and the ground track were last drawn for.
    QString m_arrowDrawnFor;
    QString m_groundTrackDrawnFor;

    ISSTrajectoryPredictor m_predictor;
    ElevationFilter m_filter;
    double m_slantRangeKm = 0;
    double m_elevationDeg = 0;
    double m_azimuthDeg = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
