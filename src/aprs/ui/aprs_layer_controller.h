#pragma once

// The map's APRS layer: switched on, it listens to APRS-IS for the operator's callsign family and
// keeps the stations heard in the last hour on the map, with their tracks, the stations that heard
// the operator on RF, the SSID filter and the station picked for the card. It rests while the map
// is hidden; a connection that ends is made again after a growing wait, the stations staying on
// the map meanwhile. It ends when the first connection fails, when APRS is switched off in the
// settings or when the APRS callsign is cleared.

#include "aprs/aprs_layer_model.h"
#include "aprs/ui/aprs_map_layers.h"
#include "geo/geo_point.h"
#include "map/ui/map_layers.h"
#include "platform/endpoints.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AprsIsSource;
class AprsLocationLookup;
class Clock;
class QTimer;
class QWidget;
class SettingsManager;

struct AprsLayerServices {
    SettingsManager* settings = nullptr;  // where the SSID filter is kept; not kept when null
    AprsLocationLookup* lookup = nullptr; // no family positions and no heard-by stations when null
    const Clock* clock = nullptr;
    Endpoints endpoints; // the APRS-IS server
};

// What the station card shows.
struct AprsCardContent {
    AprsStation station;
    QString sourceLabel; // empty: "via APRS-IS"
    std::optional<QColor> accent;
};

class AprsLayerController : public QObject {
    Q_OBJECT
public:
    // `context` is the map screen: warnings show there.
    AprsLayerController(AprsLayerServices services, QWidget* context);
    ~AprsLayerController() override;

    static constexpr int kRedrawMs = 1000;
    static constexpr int kPulseMs = 175;
    static constexpr double kPulseStep = 0.7 / 4; // of the pulse's range, 0.3 .. 1.0
    static constexpr int kFamilyRefreshMs = 60000;
    // New packets are drawn together after this short wait, so a burst costs one redraw.
    static constexpr int kBatchMs = 200;

    // The layers, bottom to top.
    AprsTrackLayer& trackLayer() { return m_tracks; }
    PolylineLayer& heardByLineLayer() { return m_heardByLines; }
    AprsStationLayer& stationLayer() { return m_stationMarkers; }
    MarkerLayer& heardByMarkerLayer() { return m_heardByMarkers; }

    bool layerShown() const { return m_layerShown; }
    bool busy() const { return m_busy; }
    bool paused() const { return m_paused; }
    bool connected() const;
    // The connection ended and is being made again.
    bool reconnecting() const { return m_reconnecting; }
    QString activeCallsign() const { return m_activeCallsign; }
    const AprsLayerModel& model() const { return m_model; }
    AprsSsidFilter filter() const { return m_filter; }
    QList<const AprsStation*> filteredStations() const { return m_model.filtered(m_filter); }
    QString selectedStation() const { return m_selectedStation; }
    QString selectedHeardBy() const { return m_selectedHeardBy; }
    double pulse() const { return m_pulse; }
    // The layer button's colour: pulsing purple while on.
    QColor buttonColour() const;
    bool bulletinsAvailable() const;

    // The station for the card: the selected station, or one made from the selected heard-by
    // station; none when nothing is selected.
    std::optional<AprsCardContent> cardContent() const;

    // The map's state the drawing depends on.
    void setHome(const std::optional<GeoPoint>& home);
    void setZoom(double zoom);

    // The layer button: on when off (unless a switch is under way), off when on.
    QCoro::Task<void> toggle();
    void shutdown();
    // The map is covered or hidden: the connection ends, the stations stay.
    void pause();
    QCoro::Task<void> resume();
    // The APRS callsign changed in the settings.
    QCoro::Task<void> callsignChanged();
    // The stored filter, read at screen start.
    QCoro::Task<void> loadFilter();
    void setFilter(AprsSsidFilter filter);

    void selectStation(const QString& callsign);
    void selectHeardBy(const QString& callsign);
    void clearSelection();
    // One tick of the redraw timer: expiry, the settings switch, the drawing.
    void redrawTick();

Q_SIGNALS:
    // Buttons, the card or the chips may need to change.
    void changed();
    // The layer button's pulse moved.
    void pulsed();

private:
    QCoro::Task<bool> connectSource(QString callsign);
    // connectSource() marked busy. On success the layer is on with the callsign and its timers;
    // otherwise (and when a resume or restart finds the layer switched off meanwhile) it is shut down.
    // False also when the controller went away meanwhile.
    QCoro::Task<bool> connectWhileBusy(QString callsign, bool switchingOn);
    void dropSource();
    QCoro::Task<void> seedFamily();
    QCoro::Task<void> lookupHeardBy(QString callsign, QDateTime time);
    void onStation(const AprsStation& station);
    void onAuxiliary(const AprsAuxiliary& auxiliary);
    void onError(const QString& text);
    void startTimers();
    void rebuild();
    void rebuildSoon();
    void warn(const QString& text);
    QDateTime nowUtc() const;

    AprsLayerServices m_services;
    QPointer<QWidget> m_context;
    QPointer<AprsIsSource> m_source;
    AprsLayerModel m_model;

    AprsTrackLayer m_tracks;
    PolylineLayer m_heardByLines;
    AprsStationLayer m_stationMarkers;
    MarkerLayer m_heardByMarkers;

    QTimer* m_redraw = nullptr;
    QTimer* m_pulseTimer = nullptr;
    QTimer* m_family = nullptr;
    QTimer* m_batch = nullptr;

    bool m_layerShown = false;
    bool m_busy = false;
    bool m_paused = false;
    bool m_reconnecting = false;
    QString m_activeCallsign;
    AprsSsidFilter m_filter = AprsSsidFilter::all;
    QString m_selectedStation;
    QString m_selectedHeardBy;
    double m_pulse = 1.0;
    bool m_pulseDown = true;
    std::optional<GeoPoint> m_home;
    double m_zoom = 3.0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
