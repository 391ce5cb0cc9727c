#include "live/ui/live_pass_window.h"

#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "i18n/globallables.h"
#include "live/ui/live_sky_plot.h"
#include "orbit/element_store.h"
#include "passes/ui/pass_card.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "radio/doppler.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/master_page.h"
#include "shell/theme_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {
// A number with its unit as one left-to-right run, so a right-to-left line keeps "1234 km" whole.
QString isolated(const QString& text) {
    return labels::quantity(text);
}

// "1:02:03" from an hour on, else "02:03".
QString clockText(double seconds) {
    const qint64 whole = std::max<qint64>(0, static_cast<qint64>(std::ceil(seconds)));
    const qint64 h = whole / 3600;
    const QString ms = QStringLiteral("%1:%2")
                           .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return isolated(h > 0 ? QString::number(h) + QLatin1Char(':') + ms : ms);
}

QString localTime(double unixSeconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixSeconds * 1000), Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("HH:mm:ss"));
}

// "145.800 000 MHz": to the hertz, grouped as a dial shows it.
QString megahertz(double hz) {
    QString text = QString::number(std::round(hz) / 1e6, 'f', 6);
    text.insert(text.size() - 3, QLatin1Char(' '));
    return isolated(text + QStringLiteral(" MHz"));
}

// "+3.210 kHz"
QString kilohertz(double hz) {
    return isolated((hz >= 0 ? QStringLiteral("+") : QString()) + QString::number(hz / 1000.0, 'f', 3) +
                    QStringLiteral(" kHz"));
}

// Where the antenna points in the sky, from what the rotator reports: a flipped position
// (elevation past 90) looks the other way, and a 0-450 azimuth past 360 is the same direction.
LiveSkyPlot::SkyPoint skyOf(const radio::AntennaPosition& antenna) {
    double azimuth = antenna.azimuthDeg;
    double elevation = antenna.elevationDeg;
    if (elevation > 90) {
        azimuth += 180;
        elevation = 180 - elevation;
    }
    azimuth = std::fmod(std::fmod(azimuth, 360.0) + 360.0, 360.0);
    return {azimuth, elevation};
}

// A description that changed: every change is an event to a screen reader (and over the
// accessibility bus), so the same sentence is not set again each second.
void describe(QWidget* widget, const QString& text) {
    if (widget->accessibleDescription() != text) {
        widget->setAccessibleDescription(text);
    }
}
} // namespace

// ---- what the tracker says ----

void LivePassWindow::showState(const radio::LiveState& state) {
    showPass(state);
    showCountdown(state);
    showPosition(state);
    showFrequencies(state);
    showControl(state);
}

void LivePassWindow::showPass(const radio::LiveState& state) {
    if (state.phase == radio::PassPhase::noPass) {
        if (m_shownAos >= 0) {
            m_plot->clearPass();
            m_shownAos = -1;
        }
        m_passTimes->clear();
        return;
    }
    const orbit::SatellitePass& pass = state.pass;
    if (pass.aos == m_shownAos) {
        return;
    }
    m_afterLos = m_afterLos || (m_shownAos >= 0 && pass.aos > m_shownAos);
    m_shownAos = pass.aos;
    QList<LiveSkyPlot::SkyPoint> path;
    path.reserve(pass.track.size());
    for (const orbit::PassPoint& point : pass.track) {
        const bool shadowed =
            std::any_of(state.shadow.cbegin(), state.shadow.cend(), [&point](const auto& stay) {
                return point.time >= stay.enter && point.time <= stay.leave;
            });
        path.append({point.azimuthDeg, point.elevationDeg, shadowed});
    }
    m_plot->setPass(std::move(path), LiveSkyPlot::minuteMarks(pass.track, pass.aos, pass.los));
    put(m_passTimes, labels::trArgs(LabelKey::livePassTimes,
                                    {{"aos", isolated(localTime(pass.aos))},
                                     {"los", isolated(localTime(pass.los))},
                                     {"max", isolated(passtexts::elevationShown(pass.maxElevationDeg))}}));
}

void LivePassWindow::showCountdown(const radio::LiveState& state) {
    QString text;
    switch (state.countdownTarget) {
    case radio::CountdownTarget::none:
        text = labels::tr(LabelKey::liveNoPass);
        break;
    case radio::CountdownTarget::aos:
        text = labels::trArgs(m_afterLos ? LabelKey::liveNextPassIn : LabelKey::liveAosIn,
                              {{"time", clockText(state.countdownSeconds)}});
        break;
    case radio::CountdownTarget::los:
        m_afterLos = false;
        text = labels::trArgs(LabelKey::liveLosIn, {{"time", clockText(state.countdownSeconds)}});
        break;
    }
    put(m_countdown, text);
}

void LivePassWindow::showPosition(const radio::LiveState& state) {
    if (!state.hasPosition) {
        for (Value* value : {&m_azimuth, &m_elevation, &m_range, &m_rangeRate, &m_altitude, &m_locator}) {
            value->value->setText(labels::tr(LabelKey::notAvailable));
        }
        m_plot->setSatellite(std::nullopt);
        return;
    }
    put(m_azimuth.value, isolated(passtexts::azimuthShown(state.azimuthDeg)));
    put(m_elevation.value, isolated(QString::number(state.elevationDeg, 'f', 1) + QStringLiteral("°")));
    put(m_range.value, isolated(QString::number(state.rangeKm, 'f', 0) + QStringLiteral(" km")));
    put(m_rangeRate.value,
        isolated(QString::number(state.rangeRateKmPerS, 'f', 3) + QStringLiteral(" km/s")));
    put(m_altitude.value, isolated(QString::number(state.altitudeKm, 'f', 0) + QStringLiteral(" km")));
    put(m_locator.value, state.subSatelliteLocator);
    m_plot->setSatellite(LiveSkyPlot::SkyPoint{state.azimuthDeg, state.elevationDeg});
}

void LivePassWindow::showFrequencies(const radio::LiveState& state) {
    if (!state.transponder) {
        put(m_downlink.value, labels::tr(LabelKey::notAvailable));
        put(m_uplink.value, labels::tr(LabelKey::notAvailable));
        m_linear->setVisible(false);
        return;
    }
    const radio::Transponder& transponder = *state.transponder;
    // The frequency on its own line, the shift below it: a narrow window never breaks either.
    const auto shown = [](double radioHz, double satelliteHz) {
        return megahertz(radioHz) + QLatin1Char('\n') +
               labels::trArgs(LabelKey::liveDopplerShift, {{"shift", kilohertz(radioHz - satelliteHz)}});
    };
    put(m_downlink.value, shown(state.radio.downlinkHz, state.downlinkAtSatelliteHz));
    put(m_uplink.value, shown(state.radio.uplinkHz, state.uplinkAtSatelliteHz));
    const bool linear = transponder.kind == radio::TransponderKind::linear;
    m_linear->setVisible(linear);
    if (!linear) {
        return;
    }
    const int mode = static_cast<int>(m_tracker.settings().linearMode);
    if (m_correction->currentData().toInt() != mode) {
        const QSignalBlocker block(m_correction);
        m_correction->setCurrentIndex(m_correction->findData(mode));
    }
    // The knob turns across the downlink passband as the satellite sends it.
    const int steps =
        static_cast<int>((transponder.downlinkHighHz - transponder.downlinkLowHz) / kTuningStepHz);
    const double atSatellite = state.downlinkAtSatelliteHz;
    const int position =
        static_cast<int>(std::lround((atSatellite - transponder.downlinkLowHz) / kTuningStepHz));
    {
        const QSignalBlocker block(m_tuning);
        m_tuning->setRange(0, std::max(steps, 1));
        if (m_tuning->value() != position && !m_tuning->isSliderDown()) {
            m_tuning->setValue(position);
        }
        m_dialValue = m_tuning->value();
    }
    const QString offset = kilohertz(atSatellite - transponder.downlinkCentreHz());
    put(m_tuningValue, labels::trArgs(LabelKey::liveTuningValue,
                                      {{"frequency", megahertz(atSatellite)}, {"offset", offset}}));
    describe(m_tuning, m_tuningValue->text());
}

void LivePassWindow::onTuning(int value) {
    const int delta = value - m_dialValue;
    m_dialValue = value;
    if (delta != 0) {
        m_tracker.tune(static_cast<double>(delta) * kTuningStepHz);
        showState(m_tracker.state());
    }
}

void LivePassWindow::showControl(const radio::LiveState& state) {
    const QString code = GlobalData::languageCode;
    // The switches show what the operator chose, which the tracker takes at its next step.
    m_radio->setChecked(m_tracker.settings().rig.enabled);
    m_rotator->setChecked(m_tracker.settings().rotator.enabled);
    put(m_radioStatus, state.rigStatus.text(code));
    put(m_rotatorStatus, state.rotatorStatus.text(code));
    describe(m_radio, m_radioStatus->text());
    describe(m_rotator, m_rotatorStatus->text());
    if (state.rotatorEnabled && state.antenna) {
        const LiveSkyPlot::SkyPoint sky = skyOf(*state.antenna);
        m_plot->setAntenna(sky);
        put(m_antenna,
            labels::trArgs(LabelKey::liveAntennaAt,
                           {{"azimuth", isolated(QString::number(state.antenna->azimuthDeg, 'f', 1) +
                                                 QStringLiteral("°"))},
                            {"elevation", isolated(QString::number(state.antenna->elevationDeg, 'f', 1) +
                                                   QStringLiteral("°"))}}));
        m_antenna->setVisible(true);
    } else {
        m_plot->setAntenna(std::nullopt);
        m_antenna->clear();
        m_antenna->setVisible(false);
    }
}
