#pragma once

#include "platform/endpoints.h"
#include "settings/satellite_types.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AprsLocationLookup;
class Autostart;
class KeyTestButton;
class LegendChip;
class NotificationSettingsManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QVBoxLayout;
class RadioSettingsPanel;
class SaveAllButton;
class SettingsManager;
class SettingsPanel;
class TipsService;
class UrlLauncher;

// What the settings screen works with. Everything must outlive the screen.
struct SettingsPageServices {
    SettingsManager* settings = nullptr;
    NotificationSettingsManager* notificationSettings = nullptr;
    TipsService* tips = nullptr;
    AprsLocationLookup* aprsLookup = nullptr;
    UrlLauncher* urlLauncher = nullptr;
    Endpoints endpoints;
    // Starting with the desktop session; the switch is left out when null.
    Autostart* autostart = nullptr;
};

// "My Settings": the operator's defaults, the satellites in use, and the
// optional features. Edits are collected on screen and written together by
// "Save All"; text scale and the collapsible QSO list are stored at once, and
// dark mode is shown at once.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // Minimum pass angle in degrees; notification lead time in minutes.
    struct State {
        bool isLoading = false;
        bool hasChanges = false;
        double minPassAngle = 0;
        double minutesBefore = 5;
        bool notificationsEnabled = false;
        bool soundEnabled = true;
        bool vibrationEnabled = true;
        bool gridHuntingEnabled = false;
        bool showWorkedGrids = false;
        bool placeCoverageCircles = false;
        bool showGridLines = false;
        bool aprsEnabled = false;
        bool tipsEnabled = true;
        bool darkMode = false;
        double fontScale = 1.0;
        bool collapsibleQsoList = true;
        QString languageCode = QStringLiteral("en");
        QList<QPair<QString, bool>> satelliteSelections; // catalogue order
        std::optional<SatelliteType> typeFilter;
        int aprsKeyTestState = 0; // 0 idle, 1 testing, 2 valid, 3 invalid or unreachable
        QString lastSavedAprsCallsign;
    };

    explicit SettingsPage(SettingsPageServices services, QWidget* parent = nullptr);
    ~SettingsPage() override;

    const State& state() const { return m_state; }

    QCoro::Task<void> loadSettings();
    QCoro::Task<void> saveSettings();
    // Asks first; continues only on "Reset".
    QCoro::Task<void> resetToDefaults();
    QCoro::Task<void> testAprsFiApiKey();
    QCoro::Task<void> showRandomTip();

    // Selects the legend chip's type, or clears the filter when it is already selected.
    void toggleTypeFilter(SatelliteType type);
    void setAllSatellites(bool enabled);
    void replaceSatelliteSelections(const QList<QPair<QString, bool>>& selections);

    // Opens the larger satellite picker ("Easy view").
    void showSatelliteAccessibilityDialog();

Q_SIGNALS:
    void typeFilterChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How long a restyle may take to settle before the kept scroll position is let go.
    static constexpr int kSettleMs = 1500;
    std::optional<int> m_keptScroll;

    void buildForm();
    QWidget* buildDefaultValues();
    QWidget* buildSatellites();
    QWidget* buildAdvanced();
    void buildGridHunting(QVBoxLayout* body);
    // A captioned text field whose edits count as edits of the screen.
    QLineEdit* makeField(QWidget* parent, const QString& objectName, QLabel** caption);
    QLineEdit* addField(QVBoxLayout* into, const QString& objectName, QLabel** caption, QLabel** error,
                        QWidget* trailing = nullptr);
    QCheckBox* addCheck(QVBoxLayout* into, const QString& objectName);
    // Clicking `box` writes `field` and counts as an edit of the screen.
    void bindSwitch(QCheckBox* box, bool State::*field);
    QSlider* makeSlider(const QString& objectName, int min, int max);
    struct StepperNames {
        const char* caption;
        const char* minus;
        const char* slider;
        const char* plus;
        const char* info;
    };
    struct StepperWidgets {
        QLabel** caption;
        QToolButton** minus;
        QSlider** slider;
        QToolButton** plus;
        QToolButton** info;
    };
    // A centred caption above a "-" button, a slider, a "+" button and an information button, stepping
    // `field` by 1 within [min, max].
    void addStepper(QVBoxLayout* into, QWidget* parent, const StepperNames& names, int min, int max,
                    double State::*field, void (SettingsPage::*refresh)(), const StepperWidgets& out);

    void retranslate();
    void applyTheme();

    void markChanged();
    void setLoading(bool loading);
    void refreshActions();
    void syncWidgets();
    void rebuildSatelliteGrid();
    void refreshLegend();
    void updateAngleRow();
    void updateMinutesRow();
    void updateFontScaleRow();
    void updateVisibility();
    void setKeyTestState(int state);
    bool validateForm();
    void showFieldError(QLabel* error, QLineEdit* field, const std::optional<QString>& message);
    void chooseLanguage(const QString& code);

    void onFontScale(int step);
    void onDarkMode(bool on);
    void onCollapsible(bool on);
    void onGridHunting(bool on);
    void onAprsEnabled(bool on);
    // A setting written as soon as it changes; a failure is reported, not thrown.
    QCoro::Task<void> storeAtOnce(std::function<QCoro::Task<void>(SettingsManager&)> write);

    SettingsPageServices m_services;
    State m_state;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_loadingView = nullptr;
    QLabel* m_loadingLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_form = nullptr;
    QList<SettingsPanel*> m_panels;

    // Default values
    QLineEdit* m_callsign = nullptr;
    QLineEdit* m_grid = nullptr;
    QLineEdit* m_stationHeight = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_n2yoKey = nullptr;
    QLabel* m_callsignCaption = nullptr;
    QLabel* m_gridCaption = nullptr;
    QLabel* m_stationHeightCaption = nullptr;
    QLabel* m_emailCaption = nullptr;
    QLabel* m_n2yoCaption = nullptr;
    QLabel* m_callsignError = nullptr;
    QLabel* m_gridError = nullptr;
    QLabel* m_stationHeightError = nullptr;
    QLabel* m_emailError = nullptr;
    QLabel* m_n2yoError = nullptr;
    QToolButton* m_gridInfo = nullptr;
    QToolButton* m_apiInfo = nullptr;
    QLabel* m_languageCaption = nullptr;
    QToolButton* m_languagePicker = nullptr;
    QLabel* m_predictionsCaption = nullptr;
    QComboBox* m_predictions = nullptr;

    // Satellites
    QToolButton* m_easyView = nullptr;
    QList<LegendChip*> m_chips;
    QPushButton* m_allOn = nullptr;
    QPushButton* m_allOff = nullptr;
    QWidget* m_satGrid = nullptr;
    QVBoxLayout* m_satColumns[2] = {nullptr, nullptr};
    QHash<QString, QCheckBox*> m_satBoxes;
    QToolButton* m_angleMinus = nullptr;
    QToolButton* m_anglePlus = nullptr;
    QLabel* m_angleCaption = nullptr;
    QSlider* m_angleSlider = nullptr;
    QToolButton* m_angleInfo = nullptr;

    // Advanced
    QLabel* m_fontScaleCaption = nullptr;
    QLabel* m_fontScaleValue = nullptr;
    QSlider* m_fontScale = nullptr;
    QCheckBox* m_darkMode = nullptr;
    QCheckBox* m_collapsible = nullptr;
    QCheckBox* m_notifications = nullptr;
    QWidget* m_notificationBlock = nullptr;
    QToolButton* m_minutesMinus = nullptr;
    QToolButton* m_minutesPlus = nullptr;
    QLabel* m_minutesCaption = nullptr;
    QSlider* m_minutesSlider = nullptr;
    QToolButton* m_alertInfo = nullptr;
    QCheckBox* m_sound = nullptr;
    QCheckBox* m_vibration = nullptr;
    QCheckBox* m_startWithSession = nullptr;
    QPushButton* m_viewNotifications = nullptr;
    QCheckBox* m_gridHunting = nullptr;
    QWidget* m_gridBlock = nullptr;
    QCheckBox* m_workedGrids = nullptr;
    QCheckBox* m_coverageCircles = nullptr;
    QCheckBox* m_gridLines = nullptr;
    QCheckBox* m_aprs = nullptr;
    QToolButton* m_aprsInfo = nullptr;
    QWidget* m_aprsRow = nullptr;
    QLineEdit* m_aprsKey = nullptr;
    QLineEdit* m_aprsCall = nullptr;
    QLabel* m_aprsKeyCaption = nullptr;
    QLabel* m_aprsCallCaption = nullptr;
    KeyTestButton* m_keyTest = nullptr;
    QCheckBox* m_tips = nullptr;
    QPushButton* m_randomTip = nullptr;
    QToolButton* m_tipsInfo = nullptr;
    QPushButton* m_reset = nullptr;

    // Radio and rotator
    RadioSettingsPanel* m_radioPanel = nullptr;

    SaveAllButton* m_saveAll = nullptr;
};
