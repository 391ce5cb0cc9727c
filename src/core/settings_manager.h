#pragma once

#include "core/ordered_json.h"
#include "core/process_wide.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class Clock;
class PreferencesProvider;
class PreferencesStore;

// The values of one settings save, as shown on the settings screen.
struct SettingsSnapshotInput {
    QString aprsCallsign;
    bool aprsEnabled = false;
    QString aprsFiApiKey;
    bool darkMode = false;
    QString callsign;
    double fontScale = 1.0;
    double minPassAngle = 0;
    QString email;
    QString grid;
    double stationHeight = 0; // metres above sea level
    bool gridHunting = false;
    QString languageCode = QStringLiteral("en");
    QString n2yoApiKey;
    bool notifEnabled = false;
    int notifMinutesBefore = 5;
    bool soundEnabled = true;
    bool vibrationEnabled = true;
    bool coverageCircles = false;
    bool gridLines = false;
    bool workedGrids = false;
    QList<QPair<QString, bool>> satSelections; // satellite name -> enabled, in screen order
    bool tipsEnabled = true;
};

// The process-wide gateway to the preferences store: brackets a settings save
// with an atomic snapshot and an in-flight flag, rolls an interrupted save
// forward at the next start, and reads the most shared values.
// Every operation fails with StoreError when the store cannot be obtained.
class SettingsManager : public ProcessWide<SettingsManager> {
public:
    SettingsManager(PreferencesProvider& provider, const Clock& clock);

    // Obtains the store on first use and reuses it afterwards.
    QCoro::Task<PreferencesStore*> initPrefs();
    // The store if it was obtained already, else null.
    PreferencesStore* storeIfOpen() const { return m_store; }

    OrderedJsonObject buildSnapshot(const SettingsSnapshotInput& input) const;
    QCoro::Task<void> beginAtomicSave(OrderedJsonObject snapshot);
    QCoro::Task<void> endAtomicSave();
    // True when an interrupted save was restored from its snapshot.
    QCoro::Task<bool> recoverFromSnapshotIfNeeded();

    // The enabled satellites of the selectable list, in its order ("sat_" + name, true when absent).
    QCoro::Task<QStringList> getEnabledSatellites();
    QCoro::Task<QStringList> getEnabledSatellites(QStringList selectable);
    QCoro::Task<bool> getSatelliteEnabled(QString name);
    QCoro::Task<QString> getDefaultGridLocation();
    QCoro::Task<QString> getDefaultCallsign();
    QCoro::Task<QString> getDefaultEmail();
    QCoro::Task<QString> getAprsFiApiKey();
    QCoro::Task<void> setAprsFiApiKey(QString key);
    QCoro::Task<void> setAprsCallsign(QString callsign);
    QCoro::Task<void> setAprsEnabled(bool on);
    QCoro::Task<void> setLanguageCode(QString code);
    QCoro::Task<void> setCollapsibleQsoList(bool on);
    // Where pass predictions come from as stored: "n2yo", "local" or "auto" (the default); readers
    // take anything else for "auto".
    QCoro::Task<QString> getPredictionSource();
    QCoro::Task<void> setPredictionSource(QString source);

private:
    QCoro::Task<QString> readString(QString key);

    PreferencesProvider& m_provider;
    const Clock& m_clock;
    PreferencesStore* m_store = nullptr;
};
