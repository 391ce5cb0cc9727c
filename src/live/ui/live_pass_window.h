#pragma once

#include "geo/geo_point.h"
#include "live/ui/live_services.h"
#include "orbit/coordinates.h"
#include "orbit/element_set.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class LiveSkyPlot;
class QCheckBox;
class QComboBox;
class QDial;
class QGridLayout;
class QLabel;
class QBoxLayout;
class QTimer;
namespace orbit {
class SatelliteModel;
struct SatellitePass;
} // namespace orbit

// One satellite tracked live from one station: the sky plot of the current or next pass, the look
// angles and where the satellite is, a countdown to AOS, then to LOS, then to the next pass, the
// radio frequencies as the Doppler shift moves them, and the switches of radio and rotator
// control. A window of its own that can stay open beside the main window; one per satellite.
class LivePassWindow : public QWidget {
    Q_OBJECT
public:
    struct Target {
        QString satellite;        // the catalogue's name
        orbit::ElementSet elements;
        orbit::Geodetic observer; // the station; altitude in km
    };

    LivePassWindow(LiveServices services, Target target, QWidget* parent = nullptr);
    ~LivePassWindow() override;

    // The window of `satellite`, brought to the front, or a new one showing it from `where` (the
    // home location of the settings when none) at the station height of the settings. Where no
    // element set of the satellite is known or no station is set, says so over `context` and
    // answers null.
    static LivePassWindow* open(LiveServices services, const QString& satellite, std::optional<GeoPoint> where,
                                QWidget* context);
    // The open window of `satellite`, if any.
    static LivePassWindow* windowOf(const QString& satellite);

    const Target& target() const { return m_target; }
    // The once-a-second update (public so that tests drive it with their clock).
    void tick();

    // The pass the window shows: the one under way, else the next; none when none comes within a day.
    std::optional<double> aosUtc() const; // UTC seconds since 1970
    std::optional<double> losUtc() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void retranslate();
    void applyTheme();
    void placeForWidth();
    double nowSeconds() const;
    // The pass under way at `now`, else the next one; the path and minute marks follow it.
    void findPass(double now);
    void showPosition(double now);
    void showCountdown(double now);

    LiveServices m_services;
    Target m_target;
    std::unique_ptr<orbit::SatelliteModel> m_model;
    orbit::ObserverSite m_site;
    std::unique_ptr<orbit::SatellitePass> m_pass;
    double m_searchedUntil = 0; // no pass before this instant: searched already
    bool m_afterLos = false;    // a pass shown here has set

    QTimer* m_timer = nullptr;
    QBoxLayout* m_columns = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_countdown = nullptr;
    LiveSkyPlot* m_plot = nullptr;
    QGridLayout* m_valuesGrid = nullptr;
    struct Value {
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
    };
    Value m_azimuth, m_elevation, m_range, m_rangeRate, m_altitude, m_locator, m_downlink, m_uplink;
    QLabel* m_passTimes = nullptr;
};
