#pragma once

#include "geo/geo_point.h"
#include "live/ui/live_services.h"
#include "orbit/coordinates.h"
#include "orbit/element_set.h"
#include "radio/pass_tracker.h"

#include <QMainWindow>
#include <QString>

#include <optional>

class LiveSkyPlot;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDial;
class QLabel;

// One satellite tracked live from one station: the sky plot of the current or next pass, the look
// angles and where the satellite is, a countdown to AOS, then to LOS, then to the next pass, the
// radio frequencies as the Doppler shift moves them, the choice of correction and a tuning knob
// on linear transponders, and the switches of radio and rotator control with what the daemons
// answered. A window of its own that can stay open beside the main window; one per satellite.
// Everything shown comes from the window's pass tracker, once a second.
class LivePassWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Target {
        QString satellite; // the catalogue's name
        orbit::ElementSet elements;
        orbit::Geodetic observer; // the station; altitude in km
    };

    // The tuning knob moves the spot in steps of this many Hz (Page Up/Down: ten steps).
    static constexpr int kTuningStepHz = 10;

    LivePassWindow(LiveServices services, Target target, QWidget* parent = nullptr);
    ~LivePassWindow() override;

    // The window of `satellite`, brought to the front, or a new one showing it from `where` (the
    // home location of the settings when none) at the station height of the settings. Where no
    // element set of the satellite is known or no station is set, says so over `context` and
    // answers null.
    static LivePassWindow* open(LiveServices services, const QString& satellite,
                                std::optional<GeoPoint> where, QWidget* context);
    // The open window of `satellite`, if any.
    static LivePassWindow* windowOf(const QString& satellite);

    const Target& target() const { return m_target; }
    radio::PassTracker& tracker() { return m_tracker; }
    // One step of the tracker and the texts (the timer runs it every second; tests call it with
    // their clock).
    void tick();

    // The switches: radio and rotator control through their daemons for this window. Only one
    // window drives them: switching one on here switches it off in the others.
    void setRadioControl(bool on);
    void setRotatorControl(bool on);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows `text` in the direction of the chosen language, whatever its first word: a number or a
    // satellite's name alone then still sits at the start of a right-to-left line.
    static void put(QLabel* label, const QString& text);
    void build();
    QWidget* buildFrequencies(QWidget* parent);
    QWidget* buildControl(QWidget* parent);
    void retranslate();
    void applyTheme();
    void placeForWidth();
    void showState(const radio::LiveState& state);
    void showPass(const radio::LiveState& state);
    void showCountdown(const radio::LiveState& state);
    void showPosition(const radio::LiveState& state);
    void showFrequencies(const radio::LiveState& state);
    void showControl(const radio::LiveState& state);
    void onTuning(int value);
    void applySettings(radio::RadioSettings settings);
    void setControl(radio::DaemonAddress radio::RadioSettings::*daemon, bool on);
    // Another open window drives this daemon.
    bool drivenElsewhere(radio::DaemonAddress radio::RadioSettings::*daemon) const;

    LiveServices m_services;
    Target m_target;
    radio::PassTracker m_tracker;
    double m_shownAos = -1;  // the pass the plot holds
    bool m_afterLos = false; // a pass shown here has set: the countdown runs to the next one
    int m_dialValue = 0;     // the knob's position as last set from the tracker

    QBoxLayout* m_columns = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_countdown = nullptr;
    QLabel* m_passTimes = nullptr;
    LiveSkyPlot* m_plot = nullptr;
    struct Value {
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
    };
    Value m_azimuth, m_elevation, m_range, m_rangeRate, m_altitude, m_locator, m_downlink, m_uplink;
    QWidget* m_linear = nullptr;
    QLabel* m_correctionCaption = nullptr;
    QComboBox* m_correction = nullptr;
    QLabel* m_tuningCaption = nullptr;
    QDial* m_tuning = nullptr;
    QLabel* m_tuningValue = nullptr;
    QCheckBox* m_radio = nullptr;
    QLabel* m_radioStatus = nullptr;
    QCheckBox* m_rotator = nullptr;
    QLabel* m_rotatorStatus = nullptr;
    QLabel* m_antenna = nullptr;
};
