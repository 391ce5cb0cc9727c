/*
 * Carries RadioSettings to and from the stored preferences, one key per value. Loading checks the
 * numbers, ports and hosts it reads, so a damaged entry costs that one setting and not the whole
 * load; saving writes what it is given without checking. The per-satellite corrections travel as a
 * single JSON text under one key, built and parsed by a matching pair of helpers. Satellite names
 * go through the same normalisation on load, lookup and change, which is what makes the map
 * lookups meet. The coroutine versions wait for the store and then run the plain ones.
 */
#include "radio/radio_settings.h"

#include "catalogue/satellite_defaults.h"
#include "core/preference_keys.h"
#include "platform/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace radio {

namespace {

// The range is tested on the 64-bit value before the cast: 4294971828 would otherwise shrink to
// 4532 and pass for a real port. A port outside 1 to 65535 gives the fallback, not the nearest
// limit.
int portOr(const PreferencesStore& store, QLatin1String key, int fallback) {
    const qint64 port = store.intOr(key, fallback);
    return port >= 1 && port <= 65535 ? static_cast<int>(port) : fallback;
}

// Finiteness is tested first because std::clamp hands a NaN straight back, every comparison with
// it being false. Infinity gives the fallback too, while a finite 50000 with limits 1 and 10000
// becomes 10000.
double clampedDouble(const PreferencesStore& store, QLatin1String key, double fallback, double low,
                     double high) {
    const double value = store.doubleOr(key, fallback);
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// Text of nothing but spaces counts as absent, and spaces around a typed host name are dropped.
QString hostOr(const PreferencesStore& store, QLatin1String key, const QString& fallback) {
    const QString host = store.stringOr(key, fallback).trimmed();
    return host.isEmpty() ? fallback : host;
}

// No value means that the catalogue's frequency stays in force, so zero, a negative number or a
// number stored as text must not come through as a frequency.
std::optional<double> positiveHz(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double hz = value.toDouble();
    return std::isfinite(hz) && hz > 0 ? std::optional<double>(hz) : std::nullopt;
}

// An offset that is too large becomes 0 and is not cut to the limit: 1000000 is kept, 1000001
// reads as 0. Anything but a JSON number also reads as 0.
double offsetHz(const QJsonValue& value) {
    // A calibration is a few kHz at most; anything beyond 1 MHz is no offset.
    const double hz = value.toDouble(0);
    return std::isfinite(hz) && std::fabs(hz) <= 1e6 ? hz : 0;
}

QMap<QString, SatelliteCorrection> readCorrections(const PreferencesStore& store) {
    QMap<QString, SatelliteCorrection> out;
    // Text that does not parse gives a null document, whose object is empty; the loop then does
    // not run and the result is an empty map.
    const QJsonDocument doc =
        QJsonDocument::fromJson(store.stringOr(prefkeys::radioCorrections, QString()).toUtf8());
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject row = it.value().toObject();
        SatelliteCorrection c;
        c.downlinkHz = positiveHz(row.value(QLatin1String("downlink_hz")));
        c.uplinkHz = positiveHz(row.value(QLatin1String("uplink_hz")));
        c.downlinkOffsetHz = offsetHz(row.value(QLatin1String("downlink_offset_hz")));
        c.uplinkOffsetHz = offsetHz(row.value(QLatin1String("uplink_offset_hz")));
        // Stored keys are normalised again because correctionFor() looks up by the normalised
        // name. If two keys come out the same, the one later in the object's order replaces the
        // earlier.
        const QString name = SatelliteData::normaliseName(it.key());
        if (!c.isEmpty() && !name.isEmpty()) {
            out.insert(name, c);
        }
    }
    return out;
}

// Only fields that are set are written, since readCorrections() takes a missing field as no
// frequency or a zero offset. A satellite with nothing but a downlink offset of -300 becomes a row
// with downlink_offset_hz alone.
QString writeCorrections(const QMap<QString, SatelliteCorrection>& corrections) {
    QJsonObject all;
    for (auto it = corrections.begin(); it != corrections.end(); ++it) {
        const SatelliteCorrection& c = it.value();
        if (c.isEmpty()) {
            continue;
        }
        QJsonObject row;
        if (c.downlinkHz) {
            row.insert(QLatin1String("downlink_hz"), *c.downlinkHz);
        }
        if (c.uplinkHz) {
            row.insert(QLatin1String("uplink_hz"), *c.uplinkHz);
        }
        if (c.downlinkOffsetHz != 0) {
            row.insert(QLatin1String("downlink_offset_hz"), c.downlinkOffsetHz);
        }
        if (c.uplinkOffsetHz != 0) {
            row.insert(QLatin1String("uplink_offset_hz"), c.uplinkOffsetHz);
        }
        all.insert(it.key(), row);
    }
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

} // namespace

// An unknown satellite yields a default correction, which is empty, so callers need no separate
// check for absence.
SatelliteCorrection RadioSettings::correctionFor(const QString& satellite) const {
    return corrections.value(SatelliteData::normaliseName(satellite));
}

// Storing an empty correction is how one is deleted; this keeps empty entries out of the map.
void RadioSettings::setCorrection(const QString& satellite, const SatelliteCorrection& correction) {
    const QString name = SatelliteData::normaliseName(satellite);
    if (correction.isEmpty()) {
        corrections.remove(name);
    } else {
        corrections.insert(name, correction);
    }
}

RadioSettings loadRadioSettings(const PreferencesStore& store) {
    RadioSettings s;
    s.rig.enabled = store.boolOr(prefkeys::rigEnabled, false);
    s.rig.host = hostOr(store, prefkeys::rigHost, s.rig.host);
    s.rig.port = portOr(store, prefkeys::rigPort, RadioSettings::kDefaultRigPort);
    // Any text but the one compared here, an absent value included, selects the default; the other
    // choices below work the same way.
    s.vfoMode = store.stringOr(prefkeys::rigVfoMode, QString()) == QLatin1String("second_vfo")
                    ? VfoMode::secondVfo
                    : VfoMode::split;
    s.stepSsbHz = clampedDouble(store, prefkeys::rigStepSsbHz, s.stepSsbHz, 1, 10000);
    s.stepFmHz = clampedDouble(store, prefkeys::rigStepFmHz, s.stepFmHz, 1, 10000);
    s.linearMode = store.stringOr(prefkeys::rigLinearMode, QString()) == QLatin1String("downlink_fixed")
                       ? LinearMode::downlinkFixed
                       : LinearMode::constantOnSatellite;

    s.rotator.enabled = store.boolOr(prefkeys::rotatorEnabled, false);
    s.rotator.host = hostOr(store, prefkeys::rotatorHost, s.rotator.host);
    s.rotator.port = portOr(store, prefkeys::rotatorPort, RadioSettings::kDefaultRotatorPort);
    const QString range = store.stringOr(prefkeys::rotatorAzimuthRange, QString());
    s.azimuthRange = range == QLatin1String("450")    ? AzimuthRange::range450
                     : range == QLatin1String("flip") ? AzimuthRange::flip
                                                      : AzimuthRange::range360;
    // The park limits depend on the azimuth range, so that has to be read before them. A stored
    // park azimuth of 400 stays 400 with the 450 range and becomes 360 with the other two; a park
    // elevation of 120 survives only with flip and is otherwise cut to 90.
    const double maxAzimuth = s.azimuthRange == AzimuthRange::range450 ? 450 : 360;
    s.parkAzimuthDeg = clampedDouble(store, prefkeys::rotatorParkAzimuth, 0, 0, maxAzimuth);
    s.parkElevationDeg = clampedDouble(store, prefkeys::rotatorParkElevation, 0, 0,
                                       s.azimuthRange == AzimuthRange::flip ? 180 : 90);
    // The lower limit keeps the step above zero: a stored 0 reads as 0.1.
    s.rotatorStepDeg = clampedDouble(store, prefkeys::rotatorStepDeg, s.rotatorStepDeg, 0.1, 20);
    s.corrections = readCorrections(store);
    return s;
}

// The texts written for the three choices must match those loadRadioSettings() compares with,
// letter for letter; one that differs would silently load as the default.
void saveRadioSettings(PreferencesStore& store, const RadioSettings& s) {
    store.setBool(prefkeys::rigEnabled, s.rig.enabled);
    store.setString(prefkeys::rigHost, s.rig.host);
    store.setInt(prefkeys::rigPort, s.rig.port);
    store.setString(prefkeys::rigVfoMode,
                    s.vfoMode == VfoMode::secondVfo ? QStringLiteral("second_vfo") : QStringLiteral("split"));
    store.setDouble(prefkeys::rigStepSsbHz, s.stepSsbHz);
    store.setDouble(prefkeys::rigStepFmHz, s.stepFmHz);
    store.setString(prefkeys::rigLinearMode, s.linearMode == LinearMode::downlinkFixed
                                                 ? QStringLiteral("downlink_fixed")
                                                 : QStringLiteral("constant_on_satellite"));
    store.setBool(prefkeys::rotatorEnabled, s.rotator.enabled);
    store.setString(prefkeys::rotatorHost, s.rotator.host);
    store.setInt(prefkeys::rotatorPort, s.rotator.port);
    store.setString(prefkeys::rotatorAzimuthRange,
                    s.azimuthRange == AzimuthRange::range450 ? QStringLiteral("450")
                    : s.azimuthRange == AzimuthRange::flip   ? QStringLiteral("flip")
                                                             : QStringLiteral("360"));
    store.setDouble(prefkeys::rotatorParkAzimuth, s.parkAzimuthDeg);
    store.setDouble(prefkeys::rotatorParkElevation, s.parkElevationDeg);
    store.setDouble(prefkeys::rotatorStepDeg, s.rotatorStepDeg);
    // The whole map is rewritten each time, so a correction removed in memory also disappears from
    // the store.
    store.setString(prefkeys::radioCorrections, writeCorrections(s.corrections));
}

// The provider is held by reference across the wait, so it must outlive the task.
QCoro::Task<RadioSettings> loadRadioSettings(PreferencesProvider& provider) {
    PreferencesStore* store = co_await provider.obtain();
    co_return loadRadioSettings(*store);
}

// The settings are taken by value because the coroutine may be suspended while it waits for the
// store; its own copy stays valid even if the caller's object changes or goes away meanwhile.
QCoro::Task<void> saveRadioSettings(PreferencesProvider& provider, RadioSettings settings) {
    PreferencesStore* store = co_await provider.obtain();
    saveRadioSettings(*store, settings);
}

} // namespace radio
