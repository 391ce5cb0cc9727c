/*
 * Keeps settings in the preferences store and lets a save that was cut short be completed at the
 * next start. buildSnapshot turns the screen's values into one JSON object, beginAtomicSave stores
 * it with an in-flight flag, and endAtomicSave clears that flag once the save is through. If
 * recoverFromSnapshotIfNeeded still finds the flag set, it writes the snapshot's members back one
 * by one. The coroutines here that touch the store first await initPrefs, so they share one cached
 * store pointer.
 */
#include "core/settings_manager.h"

#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"
#include "core/preference_keys.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
// Members restored from a snapshot, in the order they are written back.
enum class Kind { string, boolean, real, integer };
// Ties a preference key to the JSON type its snapshot value must have and, through that, to the
// store setter used for it.
struct Member {
    QLatin1String key;
    Kind kind;
};
// Must cover the plain members that buildSnapshot writes: a key inserted there but left out here
// would be saved in the snapshot and never restored. The version and the satellite selections are
// handled apart, and "ts" is not read back.
constexpr Member kRestoreOrder[] = {
    {prefkeys::defaultEmail, Kind::string},
    {prefkeys::defaultGridLocation, Kind::string},
    {prefkeys::stationHeight, Kind::real},
    {prefkeys::defaultCallsign, Kind::string},
    {prefkeys::minPassAngle, Kind::real},
    {prefkeys::n2yoApiKey, Kind::string},
    {prefkeys::aprsEnabled, Kind::boolean},
    {prefkeys::aprsFiApiKey, Kind::string},
    {prefkeys::aprsCallsign, Kind::string},
    {prefkeys::notifEnabled, Kind::boolean},
    {prefkeys::notifSoundEnabled, Kind::boolean},
    {prefkeys::notifVibrationEnabled, Kind::boolean},
    {prefkeys::notifMinutesBefore, Kind::integer},
    {prefkeys::gridHuntingEnabled, Kind::boolean},
    {prefkeys::placeWorkedGrids, Kind::boolean},
    {prefkeys::placeCoverageCircles, Kind::boolean},
    {prefkeys::placeGridLines, Kind::boolean},
    {prefkeys::darkModeEnabled, Kind::boolean},
    {prefkeys::fontScale, Kind::real},
    {prefkeys::tipsEnabled, Kind::boolean},
    {prefkeys::languageCode, Kind::string},
};

// Writes one member back only if its JSON type fits. A key missing from the snapshot arrives as an
// undefined value, fails every type test and leaves the stored preference as it was.
void restoreMember(PreferencesStore& store, const Member& member, const QJsonValue& value) {
    const QString key(member.key);
    switch (member.kind) {
    case Kind::string:
        if (value.isString()) {
            store.setString(key, value.toString());
        }
        break;
    case Kind::boolean:
        if (value.isBool()) {
            store.setBool(key, value.toBool());
        }
        break;
    case Kind::real:
        if (value.isDouble()) {
            store.setDouble(key, value.toDouble());
        }
        break;
    case Kind::integer:
        // JSON has a single number type, so a whole number also arrives as a double. The fraction
        // is cut towards zero (5.9 becomes 5), and the finite test comes first because casting an
        // infinity or NaN to an integer is undefined.
        if (value.isDouble() && std::isfinite(value.toDouble())) {
            store.setInt(key, static_cast<qint64>(std::trunc(value.toDouble())));
        }
        break;
    }
}
} // namespace

// Both arguments are kept as references, so they must outlive the manager.
SettingsManager::SettingsManager(PreferencesProvider& provider, const Clock& clock)
    : m_provider(provider)
    , m_clock(clock) {}

QCoro::Task<PreferencesStore*> SettingsManager::initPrefs() {
    if (m_store == nullptr) {
        // m_store is assigned only after the await succeeds. If obtaining throws, it stays null
        // and the next call tries again.
        m_store = co_await m_provider.obtain();
    }
    co_return m_store;
}

// Touches no store. Text is trimmed and callsigns are put in upper case here, so a recovery writes
// back the cleaned values rather than the raw input.
OrderedJsonObject SettingsManager::buildSnapshot(const SettingsSnapshotInput& in) const {
    OrderedJsonObject selections;
    for (const auto& [name, enabled] : in.satSelections) {
        selections.insert(name, enabled);
    }
    OrderedJsonObject snapshot;
    // Recovery accepts only version 1, so this number and the check there have to change together.
    // The time goes in as a double, which holds whole milliseconds exactly up to 2^53.
    snapshot.insert(QStringLiteral("v"), 1)
        .insert(QStringLiteral("ts"), static_cast<double>(m_clock.nowMs()))
        .insert(prefkeys::defaultEmail, in.email.trimmed())
        .insert(prefkeys::defaultGridLocation, in.grid.trimmed())
        .insert(prefkeys::stationHeight, in.stationHeight)
        .insert(prefkeys::defaultCallsign, in.callsign.trimmed().toUpper())
        .insert(prefkeys::minPassAngle, in.minPassAngle)
        .insert(prefkeys::n2yoApiKey, in.n2yoApiKey.trimmed())
        .insert(prefkeys::aprsEnabled, in.aprsEnabled)
        .insert(prefkeys::aprsFiApiKey, in.aprsFiApiKey.trimmed())
        .insert(prefkeys::aprsCallsign, in.aprsCallsign.trimmed().toUpper())
        .insert(prefkeys::notifEnabled, in.notifEnabled)
        .insert(prefkeys::notifSoundEnabled, in.soundEnabled)
        .insert(prefkeys::notifVibrationEnabled, in.vibrationEnabled)
        .insert(prefkeys::notifMinutesBefore, in.notifMinutesBefore)
        .insert(prefkeys::gridHuntingEnabled, in.gridHunting)
        .insert(prefkeys::placeWorkedGrids, in.workedGrids)
        .insert(prefkeys::placeCoverageCircles, in.coverageCircles)
        .insert(prefkeys::placeGridLines, in.gridLines)
        .insert(prefkeys::darkModeEnabled, in.darkMode)
        .insert(prefkeys::fontScale, in.fontScale)
        .insert(prefkeys::tipsEnabled, in.tipsEnabled)
        .insert(prefkeys::languageCode, in.languageCode)
        .insert(QStringLiteral("sat_selections"), selections);
    return snapshot;
}

// The snapshot is taken by value because the coroutine may suspend while the store is obtained,
// when a caller's temporary could already be gone.
QCoro::Task<void> SettingsManager::beginAtomicSave(OrderedJsonObject snapshot) {
    PreferencesStore* store = co_await initPrefs();
    store->setBool(prefkeys::settingsSaveInFlight, true);
    store->setString(prefkeys::settingsAtomicSnapshot, QString::fromUtf8(snapshot.toJson()));
}

// Clears only the flag. The snapshot text stays in the store, but recovery does not look at it
// while the flag is false.
QCoro::Task<void> SettingsManager::endAtomicSave() {
    PreferencesStore* store = co_await initPrefs();
    store->setBool(prefkeys::settingsSaveInFlight, false);
}

// Gives false when no save was in flight, and also when the snapshot is absent, malformed or of
// another version. Obtaining the store and reading the flag happen outside the try block, so a
// failure there reaches the caller.
QCoro::Task<bool> SettingsManager::recoverFromSnapshotIfNeeded() {
    PreferencesStore* store = co_await initPrefs();
    if (!store->getBool(prefkeys::settingsSaveInFlight).value_or(false)) {
        co_return false;
    }
    bool restored = false;
    try {
        const auto text = store->getString(prefkeys::settingsAtomicSnapshot);
        if (text.has_value()) {
            const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
            // Malformed text gives a null document, whose object() is empty. The version is then
            // undefined and the test below refuses it before anything is written.
            const QJsonObject snapshot = doc.object();
            const QJsonValue version = snapshot.value(QStringLiteral("v"));
            if (doc.isObject() && version.isDouble() && version.toDouble() == 1.0) {
                for (const Member& member : kRestoreOrder) {
                    restoreMember(*store, member, snapshot.value(QString(member.key)));
                }
                const QJsonValue selections = snapshot.value(QStringLiteral("sat_selections"));
                if (selections.isObject()) {
                    const QJsonObject map = selections.toObject();
                    // QJsonObject walks its keys sorted, not in screen order, which does no harm
                    // because each entry goes to its own key: "X": false is stored as "sat_X" =
                    // false.
                    for (auto it = map.begin(); it != map.end(); ++it) {
                        if (it.value().isBool()) {
                            store->setBool(prefkeys::satellite(it.key()), it.value().toBool());
                        }
                    }
                }
                restored = true;
            }
        }
    } catch (...) {
        // Members written before the exception stay written; the result only says that the restore
        // did not complete.
        restored = false;
    }
    // Whatever happened, the next start must not try again.
    store->setBool(prefkeys::settingsSaveInFlight, false);
    co_return restored;
}

// Not a coroutine itself: it hands on the task of the overload below.
QCoro::Task<QStringList> SettingsManager::getEnabledSatellites() {
    return getEnabledSatellites(SatelliteData::selectableSatellites());
}

// The list decides what can appear, so a stored "sat_" key whose name is not on it is ignored, and
// a satellite that has never been stored counts as enabled.
QCoro::Task<QStringList> SettingsManager::getEnabledSatellites(QStringList selectable) {
    PreferencesStore* store = co_await initPrefs();
    QStringList enabled;
    for (const QString& name : selectable) {
        if (store->getBool(prefkeys::satellite(name)).value_or(true)) {
            enabled.append(name);
        }
    }
    co_return enabled;
}

QCoro::Task<bool> SettingsManager::getSatelliteEnabled(QString name) {
    PreferencesStore* store = co_await initPrefs();
    co_return store->getBool(prefkeys::satellite(name)).value_or(true);
}

// An absent key and a stored empty text look the same to the caller: both give an empty string.
QCoro::Task<QString> SettingsManager::readString(QString key) {
    PreferencesStore* store = co_await initPrefs();
    co_return store->getString(key).value_or(QString());
}

QCoro::Task<QString> SettingsManager::getDefaultGridLocation() {
    return readString(prefkeys::defaultGridLocation);
}

QCoro::Task<QString> SettingsManager::getDefaultCallsign() {
    return readString(prefkeys::defaultCallsign);
}

QCoro::Task<QString> SettingsManager::getDefaultEmail() {
    return readString(prefkeys::defaultEmail);
}

QCoro::Task<QString> SettingsManager::getAprsFiApiKey() {
    return readString(prefkeys::aprsFiApiKey);
}

// Trimmed just as in buildSnapshot, so the key has the same form whichever way it was saved.
QCoro::Task<void> SettingsManager::setAprsFiApiKey(QString key) {
    PreferencesStore* store = co_await initPrefs();
    store->setString(prefkeys::aprsFiApiKey, key.trimmed());
}

// Same trimming and upper case as in buildSnapshot, so a recovered callsign equals one stored
// here.
QCoro::Task<void> SettingsManager::setAprsCallsign(QString callsign) {
    PreferencesStore* store = co_await initPrefs();
    store->setString(prefkeys::aprsCallsign, callsign.trimmed().toUpper());
}

QCoro::Task<void> SettingsManager::setAprsEnabled(bool on) {
    PreferencesStore* store = co_await initPrefs();
    store->setBool(prefkeys::aprsEnabled, on);
}

// The in-memory copy changes only after the store has been obtained and written, so a failure
// before that leaves the running language as it was.
QCoro::Task<void> SettingsManager::setLanguageCode(QString code) {
    PreferencesStore* store = co_await initPrefs();
    store->setString(prefkeys::languageCode, code);
    GlobalData::languageCode = code;
}

QCoro::Task<QString> SettingsManager::getPredictionSource() {
    PreferencesStore* store = co_await initPrefs();
    co_return store->stringOr(prefkeys::predictionSource, QStringLiteral("auto"));
}

// Stores the text unchecked. This key is not part of the snapshot, so a recovery leaves it alone.
QCoro::Task<void> SettingsManager::setPredictionSource(QString source) {
    PreferencesStore* store = co_await initPrefs();
    store->setString(prefkeys::predictionSource, source);
}

// Also outside the snapshot: recovery never rewrites this key.
QCoro::Task<void> SettingsManager::setCollapsibleQsoList(bool on) {
    PreferencesStore* store = co_await initPrefs();
    store->setBool(prefkeys::collapsibleQsoList, on);
}
