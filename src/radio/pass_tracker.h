#pragma once

// The live pass of one satellite over the station, once a second: where the satellite is, the
// countdown (to AOS, then LOS, then the next AOS), the Doppler-corrected frequencies, and the
// commands to the radio and the rotator. Commands go out only when a value moved by more than
// its step and at most once a second per daemon; the radio's dial is read back so that the
// operator's own tuning moves the spot instead of being fought. Mode and CTCSS tone are set at
// AOS. Nothing here keys the transmitter. The window only shows the LiveState it is handed.
//
// Times are UTC seconds since 1970-01-01T00:00Z; angles degrees; distances km; frequencies Hz.

#include "orbit/coordinates.h"
#include "orbit/earth_shadow.h"
#include "orbit/pass_finder.h"
#include "orbit/satellite_model.h"
#include "radio/doppler.h"
#include "radio/radio_settings.h"
#include "radio/rigctld_client.h"
#include "radio/rotator_plan.h"
#include "radio/rotctld_client.h"
#include "radio/transponders.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

class Clock;

namespace radio {

enum class PassPhase {
    noPass,    // none within the search window (or the model failed)
    beforeAos, // the next pass is coming
    inPass,    // above the horizon
};

enum class CountdownTarget { none, aos, los };

struct LiveState {
    QString satellite;
    double time = 0;

    bool hasPosition = false; // false when the model failed at this instant
    double azimuthDeg = 0;
    double elevationDeg = 0;
    double rangeKm = 0;
    double rangeRateKmPerS = 0; // positive while receding
    double altitudeKm = 0;
    double latitudeDeg = 0; // sub-satellite point, WGS-84
    double longitudeDeg = 0;
    QString subSatelliteLocator; // six characters

    PassPhase phase = PassPhase::noPass;
    CountdownTarget countdownTarget = CountdownTarget::none;
    double countdownTime = 0;            // the instant counted down to
    double countdownSeconds = 0;         // from `time` to it, >= 0
    orbit::SatellitePass pass;           // the pass in progress or coming (phase != noPass)
    QList<orbit::ShadowInterval> shadow; // the pass's stays in the Earth's shadow

    std::optional<Transponder> transponder; // none: no frequencies known for this satellite
    double spotHz = 0;                      // see DopplerInput::spotHz
    double downlinkAtSatelliteHz = 0;
    double uplinkAtSatelliteHz = 0;
    RadioFrequencies radio; // what the radio is (or would be) told

    bool rigEnabled = false;
    StatusMessage rigStatus;
    bool rotatorEnabled = false;
    StatusMessage rotatorStatus;
    std::optional<AntennaPosition> antenna;       // as the rotator last reported it
    std::optional<AntennaPosition> antennaTarget; // what it was last told
    bool flipped = false;                         // the rotator plan of this pass
    bool beyond360 = false;
};

class PassTracker : public QObject {
    Q_OBJECT
public:
    explicit PassTracker(const Clock& clock, QObject* parent = nullptr);
    ~PassTracker() override;

    // What to track; each call looks up the pass again.
    void setSatellite(const QString& name, const orbit::ElementSet& elements);
    void setObserver(const orbit::Geodetic& station);
    void setMinElevationDeg(double degrees);
    // Connects, disconnects and re-addresses the daemons as the settings say.
    void setSettings(const RadioSettings& settings);
    const RadioSettings& settings() const { return m_settings; }

    // Starts the one-second tick (the first at once) and the daemons that are on; stop() closes
    // both connections and sends nothing more (the antenna stays where it is).
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // One control step at the clock's time; the timer calls it, tests and benchmarks too.
    void tick();

    // The tuning knob: moves the spot by `deltaHz` (kept in the passband) and sends at the next tick.
    void tune(double deltaHz);
    void setSpot(double spotHz);

    const LiveState& state() const { return m_state; }
    RigctldClient& rig() { return m_rig; }
    RotctldClient& rotator() { return m_rotator; }

Q_SIGNALS:
    // After every tick and every change that the window shows.
    void updated(const radio::LiveState& state);

private:
    void chooseInitialSpot();
    void findPass(double now);
    void updatePosition(double now);
    void updateRadio(double now);
    void updateRotator(double now);
    void sendFrequencies(double now);
    void publish();
    DopplerInput dopplerInput() const;

    const Clock& m_clock;
    QTimer m_timer;
    RigctldClient m_rig;
    RotctldClient m_rotator;
    RadioSettings m_settings;

    QString m_name;
    orbit::SatelliteModel m_model;
    orbit::ObserverSite m_site;
    double m_minElevationDeg = 0;
    bool m_haveSatellite = false;
    bool m_haveObserver = false;

    std::optional<Transponder> m_transponder;
    SatelliteCorrection m_correction;
    double m_spotHz = 0;
    bool m_spotChosen = false;
    RotatorPlan m_plan;
    double m_passSearchedAt = -1;

    // What the daemons were last told, and when.
    std::optional<RadioFrequencies> m_sentRadio;
    double m_lastRigSend = -1e18;
    bool m_dialReadPending = false;
    double m_modePassAos = -1; // the pass whose mode and tone were set
    std::optional<AntennaPosition> m_sentAntenna;
    double m_lastRotatorSend = -1e18;
    bool m_positionReadPending = false;
    bool m_parkDue = false; // a pass was followed and the antenna is not home yet

    LiveState m_state;
};

} // namespace radio

Q_DECLARE_METATYPE(radio::LiveState)
