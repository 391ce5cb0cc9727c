#include "settings/ui/settings_page.h"

#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "help/tips_service.h"
#include "i18n/globallables.h"
#include "platform/preferences_store.h"
#include "settings/settings_rules.h"
#include "settings/ui/settings_page_detail.h"
#include "settings/ui/settings_radio_panel.h"
#include "settings/ui/settings_widgets.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/responsive_columns.h"
#include "shell/theme_colors.h"
#include "shell/wrapping_button.h"
#include "shell/wrapping_check_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace settings_page_detail {
int fontScaleStep(double scale) {
    return qBound(0, static_cast<int>(std::lround((scale - kFontScaleMin) / kFontScaleStep)),
                  kFontScaleSteps);
}

double fontScaleOf(int step) {
    return std::round((kFontScaleMin + step * kFontScaleStep) * 100.0) / 100.0;
}

QString errorText(LabelKey key, const std::exception& error) {
    return labels::tr(key) + QStringLiteral(": ") + sanitiseError(QString::fromUtf8(error.what()));
}

QCoro::Task<void> writeFontScale(SettingsManager& settings, double scale) {
    PreferencesStore* store = co_await settings.initPrefs();
    store->setDouble(prefkeys::fontScale, scale);
}

void notifyStoredSettingsChanged() {
    SatelliteSettingsNotifier::instance().notify();
    GridHuntersNotifier::instance().notify();
    LocationSettingsNotifier::instance().notify();
    ThemeNotifier::instance().notify();
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}
} // namespace settings_page_detail

using namespace settings_page_detail;

SettingsPage::SettingsPage(SettingsPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("SettingsPage"));
    for (const QString& name : SatelliteData::selectableSatellites()) {
        m_state.satelliteSelections.append({name, true});
    }
    buildForm();
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] {
        // Restyling rebuilds the satellite grid; the reader stays where they were.
        // The grid's new boxes are laid out over the next turns of the event loop; the place is
        // put back each time the range grows, until things have settled.
        m_keptScroll = m_scroll->verticalScrollBar()->value();
        applyTheme();
        retranslate();
        m_scroll->verticalScrollBar()->setValue(*m_keptScroll);
        QTimer::singleShot(kSettleMs, this, [this] { m_keptScroll.reset(); });
    });
    // A tip's "Never show again" switches tips off elsewhere; follow it at once.
    connect(&TipsService::enabledNotifier(), &TipsEnabledNotifier::changed, this, [this](bool on) {
        m_state.tipsEnabled = on;
        const QSignalBlocker block(m_tips);
        m_tips->setChecked(on);
    });
    applyTheme();
    retranslate();
    syncWidgets();
    // Loading starts once the screen sits in its window, so a failure has a message area to show in.
    setLoading(true);
    QTimer::singleShot(0, this, [this] { spawn(loadSettings()); });
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::buildForm() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    m_loadingView = new QWidget(m_stack);
    m_loadingView->setObjectName(QStringLiteral("settingsLoadingView"));
    auto* loading = new QVBoxLayout(m_loadingView);
    loading->addStretch();
    auto* progress = new QProgressBar(m_loadingView);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(180);
    progress->setFixedHeight(6);
    loading->addWidget(progress, 0, Qt::AlignHCenter);
    m_loadingLabel = new QLabel(m_loadingView);
    m_loadingLabel->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(m_loadingLabel, 14);
    loading->addWidget(m_loadingLabel, 0, Qt::AlignHCenter);
    loading->addStretch();
    m_stack->addWidget(m_loadingView);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A window narrower than the form (a large text scale) scrolls sideways instead of cutting it off.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_form = new QWidget(m_scroll);
    m_form->setObjectName(QStringLiteral("settingsForm"));
    auto* outerColumn = new QVBoxLayout(m_form);
    outerColumn->setContentsMargins(0, 0, 0, 0);
    auto* columns = new ResponsiveColumns(m_form);
    outerColumn->addWidget(columns);
    columns->setContentsMargins(8, 14, 8, 14);
    columns->setSpacing(14);
    using Column = ResponsiveColumns::Column;
    columns->addSection(buildDefaultValues(), Column::first);
    columns->addSection(buildSatellites(), Column::second);
    columns->addSection(buildAdvanced(), Column::first);
    m_radioPanel = new RadioSettingsPanel(m_form);
    m_panels.append(m_radioPanel);
    connect(m_radioPanel, &RadioSettingsPanel::changed, this, &SettingsPage::markChanged);
    columns->addSection(m_radioPanel, Column::second);
    m_reset = new WrappingButton(m_form);
    m_reset->setObjectName(QStringLiteral("btnResetSettings"));
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setMinimumHeight(44);
    AppStyle::setTextRole(m_reset, 14, QFont::Bold);
    connect(m_reset, &QPushButton::clicked, this, [this] { spawn(resetToDefaults()); });
    columns->addSection(m_reset, Column::first);
    m_scroll->setWidget(m_form);
    m_stack->addWidget(m_scroll);
    m_stack->setCurrentWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_keptScroll) {
            m_scroll->verticalScrollBar()->setValue(*m_keptScroll);
        }
    });

    // Save All sits in a bar of its own under the form, so that nothing of the form ever passes
    // under it while scrolling; the bar follows the reading direction.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(kSaveMargin, 4, kSaveMargin, 6);
    footerRow->addStretch();
    m_saveAll = new SaveAllButton(footer);
    footerRow->addWidget(m_saveAll);
    outer->addWidget(divider(this));
    outer->addWidget(footer);
    connect(m_saveAll, &SaveAllButton::clicked, this, [this] { spawn(saveSettings()); });
    auto* saveShortcut = new QShortcut(QKeySequence::Save, this);
    saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveShortcut, &QShortcut::activated, this, [this] {
        if (m_saveAll->isEnabled()) {
            spawn(saveSettings());
        }
    });
}

QLineEdit* SettingsPage::makeField(QWidget* parent, const QString& objectName, QLabel** caption) {
    *caption = new QLabel(parent);
    (*caption)->setTextFormat(Qt::PlainText);
    (*caption)->setWordWrap(true);
    AppStyle::setTextRole(*caption, 13, QFont::DemiBold);
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setMinimumHeight(34);
    AppStyle::setTextRole(field, 14);
    (*caption)->setBuddy(field);
    connect(field, &QLineEdit::textEdited, this, &SettingsPage::markChanged);
    return field;
}

QLineEdit* SettingsPage::addField(QVBoxLayout* into, const QString& objectName, QLabel** caption,
                                  QLabel** error, QWidget* trailing) {
    QLineEdit* field = makeField(m_form, objectName, caption);
    into->addWidget(*caption);
    if (trailing != nullptr) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        row->addWidget(field, 1);
        row->addWidget(trailing);
        into->addLayout(row);
    } else {
        into->addWidget(field);
    }
    *error = new QLabel(m_form);
    (*error)->setObjectName(objectName + QStringLiteral("Error"));
    (*error)->setProperty("fieldError", true);
    (*error)->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(*error, 12, QFont::DemiBold);
    (*error)->hide();
    into->addWidget(*error);
    return field;
}

QCheckBox* SettingsPage::addCheck(QVBoxLayout* into, const QString& objectName) {
    auto* box = new WrappingCheckBox(m_form);
    box->setObjectName(objectName);
    AppStyle::setTextRole(box, 14);
    into->addWidget(box); // the layout hands it to the widget the layout belongs to
    return box;
}

void SettingsPage::bindSwitch(QCheckBox* box, bool State::*field) {
    connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
        m_state.*field = on;
        markChanged();
    });
}

QSlider* SettingsPage::makeSlider(const QString& objectName, int min, int max) {
    auto* slider = new QSlider(Qt::Horizontal, m_form);
    slider->setObjectName(objectName);
    slider->setRange(min, max);
    slider->setSingleStep(1);
    slider->setPageStep(qMax(1, (max - min) / 10));
    slider->setFocusPolicy(Qt::StrongFocus);
    // A wheel turned over the page scrolls it; only a focused slider takes the wheel.
    slider->installEventFilter(this);
    return slider;
}

void SettingsPage::addStepper(QVBoxLayout* into, QWidget* parent, const StepperNames& names, int min, int max,
                              double State::*field, void (SettingsPage::*refresh)(),
                              const StepperWidgets& out) {
    *out.caption = new QLabel(parent);
    (*out.caption)->setObjectName(QLatin1String(names.caption));
    (*out.caption)->setAlignment(Qt::AlignCenter);
    AppStyle::setTextRole(*out.caption, 14, QFont::DemiBold);
    into->addWidget(*out.caption);
    auto* row = new QHBoxLayout();
    *out.minus =
        SettingsWidgets::roundButton(QLatin1String(names.minus), QStringLiteral("−"), QString(), parent);
    *out.slider = makeSlider(QLatin1String(names.slider), min, max);
    (*out.slider)->setParent(parent);
    *out.plus =
        SettingsWidgets::roundButton(QLatin1String(names.plus), QStringLiteral("+"), QString(), parent);
    *out.info = SettingsWidgets::infoButton(QLatin1String(names.info), parent);
    row->addWidget(*out.minus);
    row->addWidget(*out.slider, 1);
    row->addWidget(*out.plus);
    row->addWidget(*out.info);
    into->addLayout(row);
    // Every change, by slider or by a step button, is one edit of the screen.
    const auto set = [this, field, refresh, min, max](double value) {
        value = qBound(double(min), value, double(max));
        if (value == m_state.*field) {
            return;
        }
        m_state.*field = value;
        (this->*refresh)();
        markChanged();
    };
    connect(*out.slider, &QSlider::valueChanged, this, [set](int value) { set(value); });
    connect(*out.minus, &QToolButton::clicked, this, [this, set, field] { set(m_state.*field - 1); });
    connect(*out.plus, &QToolButton::clicked, this, [this, set, field] { set(m_state.*field + 1); });
}

void SettingsPage::retranslate() {
    const QString lang = GlobalData::languageCode;
    setLayoutDirection(labels::isRtlLang(lang) ? Qt::RightToLeft : Qt::LeftToRight);
    m_loadingLabel->setText(labels::tr(LabelKey::settingsLoading));
    m_panels[0]->setTitle(labels::tr(LabelKey::sectionDefaultValues));
    m_panels[1]->setTitle(labels::tr(LabelKey::sectionSatellites));
    m_panels[2]->setTitle(labels::tr(LabelKey::sectionAdvanced));
    m_radioPanel->retranslate();
    m_callsignCaption->setText(labels::tr(LabelKey::settingCallsign));
    m_gridCaption->setText(labels::tr(LabelKey::settingDefaultGrid));
    m_emailCaption->setText(labels::tr(LabelKey::settingEmail));
    m_stationHeightCaption->setText(labels::tr(LabelKey::settingStationHeight));
    m_n2yoCaption->setText(labels::tr(LabelKey::settingN2yoKeyRequired));
    m_languageCaption->setText(labels::tr(LabelKey::settingLanguage));
    m_predictionsCaption->setText(labels::tr(LabelKey::settingPredictions));
    m_predictions->setToolTip(labels::tr(LabelKey::tooltipPredictions));
    m_predictions->setAccessibleName(m_predictionsCaption->text());
    m_predictions->setItemText(0, labels::tr(LabelKey::predictionsAuto));
    m_predictions->setItemText(1, labels::tr(LabelKey::predictionsN2yo));
    m_predictions->setItemText(2, labels::tr(LabelKey::predictionsLocal));
    m_languagePicker->setAccessibleName(m_languageCaption->text());
    const auto example = [](QLineEdit* field, const char* text) {
        field->setPlaceholderText(
            labels::trArgs(LabelKey::settingExample, {{"example", QLatin1String(text)}}));
    };
    example(m_callsign, "QX9ZZZ");
    example(m_grid, "LL93eo33 / 40.7128,-74.0060");
    example(m_email, "qx9zzz@example.org");
    example(m_stationHeight, "0");
    example(m_n2yoKey, "ABCDEF-123456-GHIJKL-7890");
    example(m_aprsCall, "QX9ZZZ-13");
    const auto tip = [](QAbstractButton* button, LabelKey key) {
        button->setToolTip(labels::tr(key));
        button->setAccessibleName(labels::tr(key));
    };
    tip(m_gridInfo, LabelKey::tooltipGridLocationFormat);
    tip(m_apiInfo, LabelKey::tooltipApiKeyInfo);
    tip(m_easyView, LabelKey::tooltipEasyView);
    tip(m_angleInfo, LabelKey::tooltipPassAngleInfo);
    tip(m_alertInfo, LabelKey::tooltipAlertTimingInfo);
    tip(m_aprsInfo, LabelKey::tooltipAprsInfo);
    tip(m_tipsInfo, LabelKey::tooltipTipsHintsInfo);
    tip(m_angleMinus, LabelKey::settingLowerMinAngle);
    tip(m_anglePlus, LabelKey::settingRaiseMinAngle);
    tip(m_minutesMinus, LabelKey::settingOneMinuteLess);
    tip(m_minutesPlus, LabelKey::settingOneMinuteMore);
    for (LegendChip* chip : m_chips) {
        chip->retranslate();
    }
    m_allOn->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::satellitesAllOn)));
    m_allOff->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::satellitesAllOff)));
    m_fontScaleCaption->setText(labels::tr(LabelKey::settingFontScale));
    m_darkMode->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingDarkMode)));
    m_collapsible->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingCollapsibleQsoList)));
    m_notifications->setText(
        SettingsWidgets::buttonText(labels::tr(LabelKey::settingEnablePassNotifications)));
    m_sound->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingSoundNotification)));
    m_vibration->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingVibrationNotification)));
    m_startWithSession->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingStartWithSession)));
    m_viewNotifications->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::btnViewScheduledNotifs)));
    m_gridHunting->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingEnableGridHunting)));
    m_workedGrids->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::gridShowWorkedGrids)));
    m_coverageCircles->setText(
        SettingsWidgets::buttonText(labels::tr(LabelKey::settingPlaceCoverageCircles)));
    m_gridLines->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::gridShowGridLines)));
    m_aprs->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingShowAprsBeacons)));
    m_aprsKeyCaption->setText(labels::tr(LabelKey::settingBeaconwebKey));
    m_aprsCallCaption->setText(labels::tr(LabelKey::settingAprsCall));
    m_tips->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingShowTips)));
    m_randomTip->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::settingShowRandomTip)));
    m_reset->setText(SettingsWidgets::buttonText(labels::tr(LabelKey::btnResetSettings)));
    m_saveAll->setText(labels::tr(LabelKey::btnSaveAll));
    m_saveAll->setAccessibleName(m_saveAll->text());
    m_saveAll->setToolTip(m_saveAll->text() + QStringLiteral(" (Ctrl+S)"));
    m_languagePicker->setText(labels::languageMenuName(labels::languageCodes().contains(m_state.languageCode)
                                                           ? m_state.languageCode
                                                           : QStringLiteral("en")));
    m_languagePicker->setAccessibleDescription(m_languagePicker->text());
    updateAngleRow();
    updateMinutesRow();
    updateFontScaleRow();
}

void SettingsPage::applyTheme() {
    const bool dark = GlobalData::isDarkMode;
    const QString text = AppStyle::css(ThemeColors::bodyTextColor());
    const QColor accent = ThemeColors::infoIconColor();
    QColor soft = accent;
    soft.setAlphaF(0.15f);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_form->setAutoFillBackground(false);
    m_form->setStyleSheet(
        QStringLiteral(
            "QLabel { color: %1; background: transparent; }"
            "QLabel[fieldError=\"true\"] { color: %6; }"
            "QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 4px 8px; }"
            "QLineEdit:focus { border: 2px solid %4; }"
            "QLineEdit[invalid=\"true\"] { border: 2px solid %6; }"
            "QPushButton { color: %4; background: %5; border: 1px solid %4; border-radius: 8px; padding: 4px 14px; }"
            "QPushButton:hover { background: %7; }"
            "QPushButton:focus { border: 2px solid %4; }"
            "QPushButton:disabled { color: gray; border-color: gray; }"
            "QToolButton#languagePicker { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
            " padding: 4px 10px; }"
            "QToolButton#languagePicker:focus { border: 2px solid %4; }"
            "QToolButton#languagePicker::menu-indicator { image: none; width: 0; }"
            "QFrame#divider { background: %3; border: none; }")
            .arg(text, AppStyle::css(ThemeColors::inputBackgroundColor()),
                 AppStyle::css(ThemeColors::dialogBorderColor()), AppStyle::css(accent), AppStyle::css(soft),
                 AppStyle::css(ThemeColors::errorTextColor()),
                 AppStyle::css(QColor(accent.red(), accent.green(), accent.blue(), 70))));
    m_loadingView->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(text));
    const QColor danger = ThemeColors::errorTextColor();
    m_reset->setIcon(IconFont::icon(QStringLiteral("restore"), danger, 20));
    m_reset->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1px solid %1; background: %2; }"
                       "QPushButton:focus { border: 2px solid %1; }"
                       "QPushButton:disabled { color: gray; border-color: gray; }")
            .arg(AppStyle::css(danger), AppStyle::css(ThemeColors::panelBackgroundColor())));
    for (SettingsPanel* panel : m_panels) {
        panel->applyTheme();
    }
    for (QToolButton* button : m_form->findChildren<QToolButton*>()) {
        if (button != m_languagePicker && button != m_easyView) {
            SettingsWidgets::restyle(button);
        }
    }
    m_easyView->setIcon(IconFont::icon(QStringLiteral("search"),
                                       dark ? QColor(Qt::white) : QColor::fromRgba(0xFF0D3C61), 22));
    m_languagePicker->setIcon(
        IconFont::icon(QStringLiteral("arrow_drop_down"), dark ? QColor(Qt::white) : QColor(Qt::black), 20));
    m_languagePicker->setLayoutDirection(Qt::RightToLeft); // the arrow after the name
    refreshLegend();
    rebuildSatelliteGrid();
    m_saveAll->update();
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* slider = qobject_cast<QSlider*>(watched);
        if (slider != nullptr && !slider->hasFocus()) {
            QCoreApplication::sendEvent(m_scroll->verticalScrollBar(), event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsPage::markChanged() {
    m_state.hasChanges = true;
    refreshActions();
}

void SettingsPage::setLoading(bool loading) {
    m_state.isLoading = loading;
    m_stack->setCurrentWidget(loading ? m_loadingView : static_cast<QWidget*>(m_scroll));
    refreshActions();
}

void SettingsPage::refreshActions() {
    const bool idle = !m_state.isLoading;
    m_saveAll->setEnabled(m_state.hasChanges && idle);
    m_saveAll->setChanged(m_state.hasChanges);
    m_allOn->setEnabled(idle);
    m_allOff->setEnabled(idle);
    m_reset->setEnabled(idle);
}

void SettingsPage::syncWidgets() {
    const QSignalBlocker b1(m_angleSlider), b2(m_minutesSlider), b3(m_fontScale);
    m_angleSlider->setValue(static_cast<int>(m_state.minPassAngle));
    m_minutesSlider->setValue(static_cast<int>(m_state.minutesBefore));
    m_fontScale->setValue(fontScaleStep(m_state.fontScale));
    m_darkMode->setChecked(m_state.darkMode);
    m_collapsible->setChecked(m_state.collapsibleQsoList);
    m_notifications->setChecked(m_state.notificationsEnabled);
    m_sound->setChecked(m_state.soundEnabled);
    m_vibration->setChecked(m_state.vibrationEnabled);
    m_gridHunting->setChecked(m_state.gridHuntingEnabled);
    m_workedGrids->setChecked(m_state.showWorkedGrids);
    m_coverageCircles->setChecked(m_state.placeCoverageCircles);
    m_gridLines->setChecked(m_state.showGridLines);
    m_aprs->setChecked(m_state.aprsEnabled);
    m_tips->setChecked(m_state.tipsEnabled);
    m_keyTest->setState(static_cast<KeyTestButton::State>(m_state.aprsKeyTestState));
    updateAngleRow();
    updateMinutesRow();
    updateFontScaleRow();
    updateVisibility();
    rebuildSatelliteGrid();
    retranslate();
    refreshActions();
}

void SettingsPage::updateVisibility() {
    m_notificationBlock->setVisible(m_state.notificationsEnabled);
    m_gridBlock->setVisible(m_state.gridHuntingEnabled);
    m_aprsRow->setVisible(m_state.aprsEnabled);
}

void SettingsPage::showFieldError(QLabel* error, QLineEdit* field, const std::optional<QString>& message) {
    error->setText(message.value_or(QString()));
    error->setVisible(message.has_value());
    field->setProperty("invalid", message.has_value());
    field->style()->unpolish(field);
    field->style()->polish(field);
}

bool SettingsPage::validateForm() {
    const std::optional<QString> grid = SettingsRules::validateGrid(m_grid->text());
    const std::optional<QString> height = SettingsRules::validateStationHeight(m_stationHeight->text());
    const std::optional<QString> email = SettingsRules::validateEmail(m_email->text());
    const std::optional<QString> key = SettingsRules::validateApiKey(m_n2yoKey->text());
    showFieldError(m_gridError, m_grid, grid);
    showFieldError(m_stationHeightError, m_stationHeight, height);
    showFieldError(m_emailError, m_email, email);
    showFieldError(m_n2yoError, m_n2yoKey, key);
    if (grid) {
        m_scroll->ensureWidgetVisible(m_grid, 50, 80);
        m_grid->setFocus();
    } else if (height) {
        m_scroll->ensureWidgetVisible(m_stationHeight, 50, 80);
        m_stationHeight->setFocus();
    } else if (email) {
        m_scroll->ensureWidgetVisible(m_email, 50, 80);
        m_email->setFocus();
    } else if (key) {
        m_scroll->ensureWidgetVisible(m_n2yoKey, 50, 80);
        m_n2yoKey->setFocus();
    }
    return !grid && !height && !email && !key;
}
