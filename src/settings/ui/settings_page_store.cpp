#include "settings/ui/settings_page.h"

#include "aprs/aprs_location_lookup.h"
#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "help/tips_service.h"
#include "i18n/globallables.h"
#include "notifications/notification_settings_manager.h"
#include "platform/preferences_store.h"
#include "settings/settings_rules.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_page_detail.h"
#include "settings/ui/settings_radio_panel.h"
#include "shell/app_snackbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <QComboBox>

#include <cmath>

using namespace settings_page_detail;

QCoro::Task<void> SettingsPage::loadSettings() {
    QPointer<SettingsPage> self(this);
    const SettingsPageServices services = m_services;
    setLoading(true);
    QString failure;
    try {
        PreferencesStore* store = co_await services.settings->initPrefs();
        NotificationSettingsManager& notifications = *services.notificationSettings;
        const bool notificationsEnabled = co_await notifications.isNotificationEnabled();
        const bool soundEnabled = co_await notifications.isSoundEnabled();
        const bool vibrationEnabled = co_await notifications.isVibrationEnabled();
        const int minutesBefore = co_await notifications.getMinutesBefore();
        const bool tipsEnabled = co_await services.tips->isTipsEnabled();
        if (!self) {
            co_return;
        }
        State& s = m_state;
        s.notificationsEnabled = notificationsEnabled;
        s.soundEnabled = soundEnabled;
        s.vibrationEnabled = vibrationEnabled;
        s.gridHuntingEnabled = store->boolOr(prefkeys::gridHuntingEnabled, false);
        s.showWorkedGrids = store->boolOr(prefkeys::placeWorkedGrids, false);
        s.placeCoverageCircles = store->boolOr(prefkeys::placeCoverageCircles, false);
        s.showGridLines = store->boolOr(prefkeys::placeGridLines, false);
        s.tipsEnabled = tipsEnabled;
        s.darkMode = store->boolOr(prefkeys::darkModeEnabled, false);
        GlobalData::isDarkMode = s.darkMode;
        s.fontScale = store->doubleOr(prefkeys::fontScale, 1.0);
        GlobalData::fontScale = s.fontScale;
        s.collapsibleQsoList = store->boolOr(prefkeys::collapsibleQsoList, true);
        GlobalData::collapsibleQsoList = s.collapsibleQsoList;
        s.languageCode = store->stringOr(prefkeys::languageCode, QStringLiteral("en"));
        // Stored at once when changed, so shown as stored rather than kept in the form's state.
        m_predictions->setCurrentIndex(qMax(
            0, m_predictions->findData(store->stringOr(prefkeys::predictionSource, QStringLiteral("auto")))));
        s.aprsEnabled = store->boolOr(prefkeys::aprsEnabled, false);
        GlobalData::aprsEnabled = s.aprsEnabled;
        const QString aprsKey = store->stringOr(prefkeys::aprsFiApiKey, QString());
        m_aprsKey->setText(aprsKey);
        GlobalData::aprsFiApiKey = aprsKey;
        const QString aprsCall = store->stringOr(prefkeys::aprsCallsign, QString());
        m_aprsCall->setText(aprsCall);
        GlobalData::aprsCallsign = aprsCall;
        s.lastSavedAprsCallsign = aprsCall;

        m_email->setText(store->stringOr(prefkeys::defaultEmail, QString()));
        m_grid->setText(store->stringOr(prefkeys::defaultGridLocation, QString()));
        const double height = store->doubleOr(prefkeys::stationHeight, 0.0);
        m_stationHeight->setText(std::isfinite(height) && height != 0 ? QString::number(height) : QString());
        m_callsign->setText(store->stringOr(prefkeys::defaultCallsign, QString()));
        m_n2yoKey->setText(store->stringOr(prefkeys::n2yoApiKey, QString()));
        m_radioPanel->load(radio::loadRadioSettings(*store));
        s.minPassAngle = SettingsRules::clampMinPassAngle(store->doubleOr(prefkeys::minPassAngle, 0.0));
        s.minutesBefore = minutesBefore;
        for (auto& [name, on] : s.satelliteSelections) {
            on = store->boolOr(prefkeys::satellite(name), true);
        }
        s.hasChanges = false;
        s.isLoading = false;
        syncWidgets();
        setLoading(false);
    } catch (const std::exception& error) {
        failure = errorText(LabelKey::snackErrorLoadingSettings, error);
    }
    if (self && !failure.isEmpty()) {
        setLoading(false);
        AppSnackBar::autoTone(this, failure);
    }
}

QCoro::Task<void> SettingsPage::saveSettings() {
    if (m_state.isLoading || !validateForm()) {
        co_return;
    }
    const std::optional<radio::RadioSettings> radioSettings = m_radioPanel->edited();
    if (!radioSettings) {
        m_scroll->ensureWidgetVisible(
            m_radioPanel->focusWidget() != nullptr ? m_radioPanel->focusWidget() : m_radioPanel, 50, 80);
        co_return;
    }
    QPointer<SettingsPage> self(this);
    // Everything the save writes is taken now; the writes go on even if the screen goes away.
    const SettingsPageServices services = m_services;
    SettingsManager& settings = *services.settings;
    SettingsSnapshotInput in;
    in.email = m_email->text().trimmed();
    in.grid = m_grid->text().trimmed();
    in.stationHeight = SettingsRules::stationHeightOf(m_stationHeight->text());
    in.callsign = m_callsign->text().trimmed().toUpper();
    in.minPassAngle = m_state.minPassAngle;
    in.n2yoApiKey = m_n2yoKey->text().trimmed();
    in.aprsEnabled = m_state.aprsEnabled;
    in.aprsFiApiKey = m_aprsKey->text().trimmed();
    in.aprsCallsign = m_aprsCall->text().trimmed().toUpper();
    in.notifEnabled = m_state.notificationsEnabled;
    in.soundEnabled = m_state.soundEnabled;
    in.vibrationEnabled = m_state.vibrationEnabled;
    in.notifMinutesBefore = static_cast<int>(m_state.minutesBefore);
    in.gridHunting = m_state.gridHuntingEnabled;
    in.workedGrids = m_state.showWorkedGrids;
    in.coverageCircles = m_state.placeCoverageCircles;
    in.gridLines = m_state.showGridLines;
    in.darkMode = m_state.darkMode;
    in.fontScale = m_state.fontScale;
    in.tipsEnabled = m_state.tipsEnabled;
    in.languageCode = m_state.languageCode;
    in.satSelections = m_state.satelliteSelections;
    const QString previousCall = m_state.lastSavedAprsCallsign;
    setLoading(true);

    QString failure;
    bool callStored = false;
    try {
        PreferencesStore* store = co_await settings.initPrefs();
        co_await settings.beginAtomicSave(settings.buildSnapshot(in));
        store->setString(prefkeys::defaultEmail, in.email);
        store->setString(prefkeys::defaultGridLocation, in.grid);
        store->setDouble(prefkeys::stationHeight, in.stationHeight);
        store->setString(prefkeys::defaultCallsign, in.callsign);
        store->setDouble(prefkeys::minPassAngle, in.minPassAngle);
        store->setString(prefkeys::n2yoApiKey, in.n2yoApiKey);
        for (const auto& [name, on] : in.satSelections) {
            store->setBool(prefkeys::satellite(name), on);
        }
        NotificationSettingsManager& notifications = *services.notificationSettings;
        co_await notifications.setNotificationEnabled(in.notifEnabled);
        co_await notifications.setSoundEnabled(in.soundEnabled);
        co_await notifications.setVibrationEnabled(in.vibrationEnabled);
        co_await notifications.setMinutesBefore(in.notifMinutesBefore);
        store->setBool(prefkeys::gridHuntingEnabled, in.gridHunting);
        store->setBool(prefkeys::placeWorkedGrids, in.workedGrids);
        store->setBool(prefkeys::placeCoverageCircles, in.coverageCircles);
        store->setBool(prefkeys::placeGridLines, in.gridLines);
        co_await settings.setAprsEnabled(in.aprsEnabled);
        const QString previousKey = co_await settings.getAprsFiApiKey();
        co_await settings.setAprsFiApiKey(in.aprsFiApiKey);
        GlobalData::aprsFiApiKey = in.aprsFiApiKey;
        if (previousKey != in.aprsFiApiKey && services.aprsLookup != nullptr) {
            // Answers found with the old key say nothing about the new one.
            services.aprsLookup->clear();
        }
        co_await settings.setAprsCallsign(in.aprsCallsign);
        GlobalData::aprsCallsign = in.aprsCallsign;
        callStored = true;
        if (in.aprsCallsign != previousCall) {
            AprsCallsignChangedNotifier::instance().notify();
        }
        // Named before it is awaited: g++ 12 destroys a conditional temporary inside co_await twice.
        QCoro::Task<void> tipsStep =
            in.tipsEnabled ? services.tips->enableTips() : services.tips->disableTips();
        co_await std::move(tipsStep);
        store->setBool(prefkeys::darkModeEnabled, in.darkMode);
        GlobalData::isDarkMode = in.darkMode;
        store->setDouble(prefkeys::fontScale, in.fontScale);
        GlobalData::fontScale = in.fontScale;
        radio::saveRadioSettings(*store, *radioSettings);
        co_await settings.setLanguageCode(in.languageCode);
        co_await settings.endAtomicSave();
    } catch (const std::exception& error) {
        failure = errorText(LabelKey::snackErrorSavingSettings, error);
    }
    if (!failure.isEmpty()) {
        try {
            co_await settings.endAtomicSave();
        } catch (const std::exception&) {
            // The save already failed; that message is the one the user needs.
        }
    } else {
        notifyStoredSettingsChanged();
    }
    if (!self) {
        co_return;
    }
    if (callStored) {
        m_state.lastSavedAprsCallsign = in.aprsCallsign;
    }
    setLoading(false);
    if (failure.isEmpty()) {
        m_state.hasChanges = false;
        refreshActions();
        AppSnackBar::autoTone(this, labels::tr(LabelKey::snackSettingsSaved));
    } else {
        AppSnackBar::autoTone(this, failure);
    }
}

QCoro::Task<void> SettingsPage::resetToDefaults() {
    if (m_state.isLoading) {
        co_return;
    }
    QPointer<SettingsPage> self(this);
    const bool confirmed = co_await SettingsDialogs::confirmReset(this);
    if (!self || !confirmed || m_state.isLoading) {
        co_return;
    }
    const SettingsPageServices services = m_services;
    SettingsManager& settings = *services.settings;
    setLoading(true);

    // On screen and in memory first.
    for (QLineEdit* field :
         {m_email, m_grid, m_stationHeight, m_callsign, m_n2yoKey, m_aprsKey, m_aprsCall}) {
        field->clear();
    }
    for (QLabel* error : {m_gridError, m_stationHeightError, m_emailError, m_n2yoError}) {
        error->hide();
    }
    State& s = m_state;
    s.minPassAngle = 0;
    s.minutesBefore = 5;
    s.notificationsEnabled = false;
    s.soundEnabled = true;
    s.vibrationEnabled = true;
    s.gridHuntingEnabled = false;
    s.showWorkedGrids = false;
    s.placeCoverageCircles = false;
    s.showGridLines = false;
    s.aprsEnabled = false;
    GlobalData::aprsEnabled = false;
    GlobalData::aprsFiApiKey.clear();
    GlobalData::aprsCallsign.clear();
    s.lastSavedAprsCallsign.clear();
    if (services.aprsLookup != nullptr) {
        services.aprsLookup->clear();
    }
    AprsCallsignChangedNotifier::instance().notify();
    s.darkMode = false;
    s.fontScale = 1.0;
    s.tipsEnabled = true;
    s.aprsKeyTestState = 0;
    for (auto& entry : s.satelliteSelections) {
        entry.second = true;
    }
    syncWidgets();
    // The daemons' defaults; the frequency corrections of each satellite are kept.
    radio::RadioSettings radioDefaults;
    radioDefaults.corrections = m_radioPanel->loaded().corrections;
    m_radioPanel->load(radioDefaults);

    QString failure;
    try {
        PreferencesStore* store = co_await settings.initPrefs();
        for (const QLatin1String key :
             {prefkeys::defaultEmail, prefkeys::defaultGridLocation, prefkeys::defaultCallsign}) {
            store->setString(key, QString());
        }
        store->setDouble(prefkeys::minPassAngle, 0.0);
        store->setDouble(prefkeys::stationHeight, 0.0);
        store->setString(prefkeys::n2yoApiKey, QString());
        for (const QString& name : SatelliteData::selectableSatellites()) {
            store->setBool(prefkeys::satellite(name), true);
        }
        NotificationSettingsManager& notifications = *services.notificationSettings;
        co_await notifications.setNotificationEnabled(false);
        co_await notifications.setSoundEnabled(true);
        co_await notifications.setVibrationEnabled(true);
        co_await notifications.setMinutesBefore(NotificationSettingsManager::kDefaultMinutesBefore);
        for (const QLatin1String key : {prefkeys::gridHuntingEnabled, prefkeys::placeWorkedGrids,
                                        prefkeys::placeCoverageCircles, prefkeys::placeGridLines}) {
            store->setBool(key, false);
        }
        co_await settings.setAprsEnabled(false);
        co_await settings.setAprsFiApiKey(QString());
        co_await settings.setAprsCallsign(QString());
        co_await services.tips->enableTips();
        store->setBool(prefkeys::darkModeEnabled, false);
        GlobalData::isDarkMode = false;
        store->setDouble(prefkeys::fontScale, 1.0);
        GlobalData::fontScale = 1.0;
        radio::saveRadioSettings(*store, radioDefaults);
    } catch (const std::exception& error) {
        failure = errorText(LabelKey::snackErrorResettingSettings, error);
    }
    if (failure.isEmpty()) {
        notifyStoredSettingsChanged();
    }
    if (!self) {
        co_return;
    }
    setLoading(false);
    if (failure.isEmpty()) {
        m_state.hasChanges = false;
        refreshActions();
        AppSnackBar::autoTone(this, labels::tr(LabelKey::snackSettingsReset));
    } else {
        // The screen shows defaults the store may not hold: let the user save them.
        markChanged();
        AppSnackBar::autoTone(this, failure);
    }
}
