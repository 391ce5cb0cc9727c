#include "radio/pass_tracker.h"

#include "geo/grid_converter.h"
#include "platform/clock.h"

#include <cmath>

namespace radio {

namespace {

// How far ahead passes are looked for, and how often again when none was found.
constexpr double kSearchWindowSeconds = 2 * 86400.0;
constexpr double kSearchAgainSeconds = 600;
// The rotator turns to the AOS direction this long before AOS, leaving time for a slow one.
constexpr double kPrepositionLeadSeconds = 300;
// At most one command a second to each daemon (a hair less, for a timer that fires early).
constexpr double kMinSendIntervalSeconds = 0.95;
constexpr double kTrackStepSeconds = 10;

double nowSeconds(const Clock& clock) {
    return static_cast<double>(clock.nowMs()) / 1000.0;
}

} // namespace

PassTracker::PassTracker(const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PassTracker::tick);
    m_rig.setParent(this);
    m_rotator.setParent(this);
    auto statusOnly = [this] {
        m_state.rigStatus = m_rig.status();
        m_state.rotatorStatus = m_rotator.status();
        publish();
    };
    connect(&m_rig, &HamlibConnection::statusChanged, this, statusOnly);
    connect(&m_rotator, &HamlibConnection::statusChanged, this, statusOnly);
}

PassTracker::~PassTracker() = default;

void PassTracker::setSatellite(const QString& name, const orbit::ElementSet& elements) {
    m_name = name;
    m_model = orbit::SatelliteModel(elements);
    m_haveSatellite = m_model.initError() == orbit::Sgp4Error::none;
    m_correction = m_settings.correctionFor(name);
    const std::optional<Transponder> base = transponderFor(name);
    m_transponder = base ? std::optional<Transponder>(corrected(*base, m_correction)) : std::nullopt;
    m_spotChosen = false;
    m_passSearchedAt = -1;
    m_state = LiveState{};
    m_state.satellite = name;
}

void PassTracker::setObserver(const orbit::Geodetic& station) {
    m_site = orbit::ObserverSite(station);
    m_haveObserver = true;
    m_passSearchedAt = -1;
}

void PassTracker::setMinElevationDeg(double degrees) {
    m_minElevationDeg = degrees;
    m_passSearchedAt = -1;
}

void PassTracker::setSettings(const RadioSettings& settings) {
    const bool correctionsChanged = settings.corrections != m_settings.corrections;
    if (settings.linearMode != m_settings.linearMode) {
        m_spotChosen = false; // the spot is a satellite frequency in one mode, a dial in the other
    }
    m_settings = settings;
    m_rig.setVfoMode(settings.vfoMode);
    m_rig.setAddress(settings.rig.host, static_cast<quint16>(settings.rig.port));
    m_rotator.setAddress(settings.rotator.host, static_cast<quint16>(settings.rotator.port));
    if (isRunning()) {
        settings.rig.enabled ? m_rig.start() : m_rig.stop();
        settings.rotator.enabled ? m_rotator.start() : m_rotator.stop();
    }
    if (correctionsChanged && !m_name.isEmpty()) {
        m_correction = m_settings.correctionFor(m_name);
        const std::optional<Transponder> base = transponderFor(m_name);
        m_transponder = base ? std::optional<Transponder>(corrected(*base, m_correction)) : std::nullopt;
        m_spotChosen = false;
    }
    m_passSearchedAt = -1; // the azimuth range and park position shape the plan
    m_sentRadio.reset();
    m_sentAntenna.reset();
}

void PassTracker::start() {
    if (m_settings.rig.enabled) {
        m_rig.start();
    }
    if (m_settings.rotator.enabled) {
        m_rotator.start();
    }
    m_timer.start();
    tick();
}

void PassTracker::stop() {
    m_timer.stop();
    m_rig.stop();
    m_rotator.stop();
}

void PassTracker::tune(double deltaHz) {
    chooseInitialSpot();
    setSpot(m_spotHz + deltaHz);
}

void PassTracker::chooseInitialSpot() {
    if (m_transponder && !m_spotChosen) {
        m_spotHz = initialSpot(*m_transponder, m_settings.linearMode, m_correction.downlinkHz);
        m_spotChosen = true;
    }
}

void PassTracker::setSpot(double spotHz) {
    if (!m_transponder || m_transponder->kind == TransponderKind::fm) {
        return;
    }
    // Downlink fixed: the spot is a dial frequency; keep what it hears inside the passband.
    const double rangeRate = m_state.hasPosition ? m_state.rangeRateKmPerS : 0;
    DopplerInput input = dopplerInput();
    input.spotHz = spotHz;
    m_spotHz = m_settings.linearMode == LinearMode::constantOnSatellite
                   ? m_transponder->clampDownlink(spotHz)
                   : spotFromDial(input, spotHz + input.downlinkOffsetHz, rangeRate);
    m_spotChosen = true;
    updatePosition(nowSeconds(m_clock));
    publish();
}

DopplerInput PassTracker::dopplerInput() const {
    DopplerInput input;
    if (m_transponder) {
        input.transponder = *m_transponder;
    }
    input.linearMode = m_settings.linearMode;
    input.spotHz = m_spotHz;
    input.downlinkOffsetHz = m_correction.downlinkOffsetHz;
    input.uplinkOffsetHz = m_correction.uplinkOffsetHz;
    return input;
}

void PassTracker::tick() {
    const double now = nowSeconds(m_clock);
    m_state.time = now;
    m_state.rigEnabled = m_settings.rig.enabled;
    m_state.rotatorEnabled = m_settings.rotator.enabled;
    m_state.rigStatus = m_rig.status();
    m_state.rotatorStatus = m_rotator.status();
    if (!m_haveSatellite || !m_haveObserver) {
        m_state.phase = PassPhase::noPass;
        publish();
        return;
    }
    chooseInitialSpot();
    findPass(now);
    updatePosition(now);
    updateRadio(now);
    updateRotator(now);
    publish();
}

void PassTracker::findPass(double now) {
    const orbit::SatellitePass& pass = m_state.pass;
    const bool havePass = m_state.phase != PassPhase::noPass && m_passSearchedAt >= 0;
    if (havePass && now <= pass.los) {
        return;
    }
    if (!havePass && m_passSearchedAt >= 0 && now - m_passSearchedAt < kSearchAgainSeconds) {
        return;
    }
    const bool endedOne = havePass && now > pass.los;
    m_passSearchedAt = now;
    orbit::PassSearchOptions options;
    options.minElevationDeg = m_minElevationDeg;
    options.trackStepSeconds = kTrackStepSeconds;
    const orbit::PassSearch search =
        orbit::findPasses(m_model, m_site, now, now + kSearchWindowSeconds, options);
    const orbit::SatellitePass* next = nullptr;
    for (const orbit::SatellitePass& candidate : search.passes) {
        if (candidate.los > now) {
            next = &candidate;
            break;
        }
    }
    if (endedOne) {
        m_parkDue = true;
    }
    if (next == nullptr) {
        m_state.phase = PassPhase::noPass;
        m_state.pass = orbit::SatellitePass{};
        m_state.shadow.clear();
        m_plan = RotatorPlan();
        return;
    }
    if (m_state.pass.aos != next->aos || m_state.pass.los != next->los) {
        m_state.shadow = orbit::shadowIntervals(m_model, next->aos, next->los);
    }
    m_state.pass = *next;
    m_state.phase = PassPhase::beforeAos;
    QList<TrackPoint> track;
    track.reserve(next->track.size());
    for (const orbit::PassPoint& p : next->track) {
        track.append(TrackPoint{p.azimuthDeg, p.elevationDeg});
    }
    m_plan = RotatorPlan(track, m_settings.azimuthRange,
                         AntennaPosition{m_settings.parkAzimuthDeg, m_settings.parkElevationDeg});
    m_state.flipped = m_plan.flipped();
    m_state.beyond360 = m_plan.beyond360();
}

void PassTracker::updatePosition(double now) {
    const orbit::SatellitePosition where = m_model.positionAt(now);
    const std::optional<orbit::LookAngles> look =
        where.error == orbit::Sgp4Error::none
            ? std::optional<orbit::LookAngles>(m_site.look(where.earthFixed))
            : std::nullopt;
    m_state.hasPosition = look.has_value();
    if (look) {
        m_state.azimuthDeg = look->azimuthDeg;
        m_state.elevationDeg = look->elevationDeg;
        m_state.rangeKm = look->rangeKm;
        m_state.rangeRateKmPerS = look->rangeRateKmPerS;
        m_state.altitudeKm = where.subPoint.altitudeKm;
        m_state.latitudeDeg = where.subPoint.latitudeDeg;
        m_state.longitudeDeg = where.subPoint.longitudeDeg;
        m_state.subSatelliteLocator =
            GridConverter::latLonToMaidenhead6(where.subPoint.latitudeDeg, where.subPoint.longitudeDeg);
    }
    if (m_state.phase != PassPhase::noPass) {
        const bool up = now >= m_state.pass.aos && now <= m_state.pass.los;
        m_state.phase = up ? PassPhase::inPass : PassPhase::beforeAos;
        m_state.countdownTarget = up ? CountdownTarget::los : CountdownTarget::aos;
        m_state.countdownTime = up ? m_state.pass.los : m_state.pass.aos;
        m_state.countdownSeconds = std::max(0.0, m_state.countdownTime - now);
    } else {
        m_state.countdownTarget = CountdownTarget::none;
        m_state.countdownSeconds = 0;
    }
    m_state.transponder = m_transponder;
    m_state.spotHz = m_spotHz;
    if (m_transponder && m_state.hasPosition) {
        const DopplerInput input = dopplerInput();
        const double rr = m_state.rangeRateKmPerS;
        m_state.radio = radioFrequencies(input, rr);
        m_state.downlinkAtSatelliteHz =
            downlinkAtSatellite(m_state.radio.downlinkHz - input.downlinkOffsetHz, rr);
        m_state.uplinkAtSatelliteHz = m_transponder->kind == TransponderKind::fm
                                          ? m_transponder->uplinkLowHz
                                          : m_transponder->uplinkFor(m_state.downlinkAtSatelliteHz);
    }
}

void PassTracker::updateRadio(double now) {
    if (!m_settings.rig.enabled || !m_rig.isConnected() || !m_transponder || !m_state.hasPosition) {
        if (!m_rig.isConnected()) {
            m_sentRadio.reset(); // a new connection (maybe a new radio) is told everything again
            m_modePassAos = -1;
        }
        return;
    }
    if (m_state.phase != PassPhase::inPass || m_dialReadPending) {
        return;
    }
    if (m_modePassAos != m_state.pass.aos) {
        // AOS: the mode of each side and the uplink's tone, once per pass and connection.
        m_modePassAos = m_state.pass.aos;
        m_rig.setModes(m_transponder->downlinkMode, m_transponder->uplinkMode);
        if (m_transponder->ctcssHz) {
            m_rig.setCtcssTone(*m_transponder->ctcssHz);
        }
    }
    if (now - m_lastRigSend < kMinSendIntervalSeconds) {
        return;
    }
    if (!m_sentRadio) {
        sendFrequencies(now);
        return;
    }
    // Read the dial first: if the operator turned it, the spot follows before anything is sent.
    m_dialReadPending = true;
    const double expected = m_sentRadio->downlinkHz;
    QPointer<PassTracker> self(this);
    m_rig.readDownlink([this, self, expected](std::optional<double> dial) {
        if (self.isNull()) {
            return;
        }
        m_dialReadPending = false;
        const double step =
            m_transponder->kind == TransponderKind::fm ? m_settings.stepFmHz : m_settings.stepSsbHz;
        if (dial && m_sentRadio && std::fabs(*dial - std::round(expected)) > step) {
            m_spotHz = spotFromDial(dopplerInput(), *dial, m_state.rangeRateKmPerS);
            m_sentRadio->downlinkHz = *dial;
            updatePosition(nowSeconds(m_clock));
            publish(); // the operator tuned: show the new spot at once
        }
        if (m_rig.isConnected() && m_state.phase == PassPhase::inPass) {
            sendFrequencies(nowSeconds(m_clock));
        }
    });
}

void PassTracker::sendFrequencies(double now) {
    const double step =
        m_transponder->kind == TransponderKind::fm ? m_settings.stepFmHz : m_settings.stepSsbHz;
    const RadioFrequencies wanted = m_state.radio;
    const bool first = !m_sentRadio;
    RadioFrequencies sent = m_sentRadio.value_or(wanted);
    bool any = false;
    // A refused or lost command is sent again at the next tick.
    QPointer<PassTracker> self(this);
    auto again = [this, self](const DaemonReply& reply) {
        if (!self.isNull() && !reply.ok()) {
            m_sentRadio.reset();
        }
    };
    if (first || std::fabs(wanted.downlinkHz - sent.downlinkHz) >= step) {
        m_rig.setDownlink(wanted.downlinkHz, again);
        sent.downlinkHz = wanted.downlinkHz;
        any = true;
    }
    if (first || std::fabs(wanted.uplinkHz - sent.uplinkHz) >= step) {
        m_rig.setUplink(wanted.uplinkHz, again);
        sent.uplinkHz = wanted.uplinkHz;
        any = true;
    }
    if (any) {
        m_sentRadio = sent;
        m_lastRigSend = now;
    }
}

void PassTracker::updateRotator(double now) {
    if (!m_settings.rotator.enabled || !m_rotator.isConnected()) {
        if (!m_rotator.isConnected()) {
            m_sentAntenna.reset();
        }
        return;
    }
    if (!m_positionReadPending) {
        m_positionReadPending = true;
        QPointer<PassTracker> self(this);
        m_rotator.readPosition([this, self](std::optional<AntennaPosition> position) {
            if (self.isNull()) {
                return;
            }
            m_positionReadPending = false;
            if (position) {
                m_state.antenna = position; // shown with the next tick: one repaint a second
            }
        });
    }
    std::optional<AntennaPosition> target;
    if (m_state.phase == PassPhase::inPass && m_state.hasPosition) {
        target = m_plan.follow(m_state.azimuthDeg, m_state.elevationDeg);
        m_parkDue = true; // whatever happens next, the antenna goes home after this pass
    } else if (m_state.phase == PassPhase::beforeAos && m_state.pass.aos - now <= kPrepositionLeadSeconds) {
        target = m_plan.preposition();
    } else if (m_parkDue) {
        target = m_plan.park();
    }
    if (!target) {
        return;
    }
    if (m_sentAntenna && (travelDeg(*m_sentAntenna, *target) < m_settings.rotatorStepDeg ||
                          now - m_lastRotatorSend < kMinSendIntervalSeconds)) {
        return;
    }
    QPointer<PassTracker> self(this);
    m_rotator.setPosition(*target, [this, self](const DaemonReply& reply) {
        if (!self.isNull() && !reply.ok()) {
            m_sentAntenna.reset(); // sent again at the next tick
        }
    });
    m_sentAntenna = target;
    m_state.antennaTarget = target;
    m_lastRotatorSend = now;
    if (*target == m_plan.park() && m_state.phase != PassPhase::inPass) {
        m_parkDue = false;
    }
}

void PassTracker::publish() {
    Q_EMIT updated(m_state);
}

} // namespace radio
