#include "settings/ui/settings_page.h"

#include "aprs/aprs_location_lookup.h"
#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "geo/maidenhead_grid_formatter.h"
#include "help/tips_service.h"
#include "help/ui/tips_dialog.h"
#include "i18n/globallables.h"
#include "notifications/notification_settings_manager.h"
#include "platform/preferences_store.h"
#include "settings/settings_rules.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_widgets.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/master_page.h"
#include "shell/text_formatters.h"
#include "shell/theme_colors.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr double kFontScaleMin = 0.85;
constexpr double kFontScaleStep = 0.05;
constexpr int kFontScaleSteps = 11;
constexpr int kSaveMargin = 16;

int fontScaleStep(double scale) {
  return qBound(
      0,
      static_cast<int>(std::lround((scale - kFontScaleMin) / kFontScaleStep)),
      kFontScaleSteps);
}

double fontScaleOf(int step) {
  return std::round((kFontScaleMin + step * kFontScaleStep) * 100.0) / 100.0;
}

QString errorText(LabelKey key, const std::exception &error) {
  return labels::tr(key) + QStringLiteral(": ") +
         sanitiseError(QString::fromUtf8(error.what()));
}

QCoro::Task<void> writeFontScale(SettingsManager &settings, double scale) {
  PreferencesStore *store = co_await settings.initPrefs();
  store->setDouble(prefkeys::fontScale, scale);
}

// Everything that reads the stored settings picks them up again.
void notifyStoredSettingsChanged() {
  SatelliteSettingsNotifier::instance().notify();
  GridHuntersNotifier::instance().notify();
  LocationSettingsNotifier::instance().notify();
  ThemeNotifier::instance().notify();
}

QFrame *divider(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setObjectName(QStringLiteral("divider"));
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  return line;
}
} // namespace

SettingsPage::SettingsPage(SettingsPageServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)) {
  setObjectName(QStringLiteral("SettingsPage"));
  for (const QString &name : SatelliteData::selectableSatellites()) {
    m_state.satelliteSelections.append({name, true});
  }
  buildForm();
  connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] {
    applyTheme();
    retranslate();
  });
  // A tip's "Never show again" switches tips off elsewhere; follow it at once.
  connect(&TipsService::enabledNotifier(), &TipsEnabledNotifier::changed, this,
          [this](bool on) {
            m_state.tipsEnabled = on;
            const QSignalBlocker block(m_tips);
            m_tips->setChecked(on);
          });
  applyTheme();
  retranslate();
  syncWidgets();
  // Loading starts once the screen sits in its window, so a failure has a
  // message area to show in.
  setLoading(true);
  QTimer::singleShot(0, this, [this] { spawn(loadSettings()); });
}

SettingsPage::~SettingsPage() = default;

// ---------------------------------------------------------------------------
// Building

void SettingsPage::buildForm() {
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  outer->addWidget(m_stack);

  m_loadingView = new QWidget(m_stack);
  m_loadingView->setObjectName(QStringLiteral("settingsLoadingView"));
  auto *loading = new QVBoxLayout(m_loadingView);
  loading->addStretch();
  auto *progress = new QProgressBar(m_loadingView);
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
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_form = new QWidget(m_scroll);
  m_form->setObjectName(QStringLiteral("settingsForm"));
  auto *column = new QVBoxLayout(m_form);
  // Room at the bottom so the floating button never hides the last control.
  column->setContentsMargins(14, 14, 14, 84);
  column->setSpacing(14);
  column->addWidget(buildDefaultValues());
  column->addWidget(buildSatellites());
  column->addWidget(buildAdvanced());
  m_reset = new QPushButton(m_form);
  m_reset->setObjectName(QStringLiteral("btnResetSettings"));
  m_reset->setCursor(Qt::PointingHandCursor);
  m_reset->setMinimumHeight(44);
  AppStyle::setTextRole(m_reset, 14, QFont::Bold);
  connect(m_reset, &QPushButton::clicked, this,
          [this] { spawn(resetToDefaults()); });
  column->addWidget(m_reset);
  column->addStretch();
  m_scroll->setWidget(m_form);
  m_stack->addWidget(m_scroll);
  m_stack->setCurrentWidget(m_scroll);

  m_saveAll = new SaveAllButton(this);
  connect(m_saveAll, &SaveAllButton::clicked, this,
          [this] { spawn(saveSettings()); });
  auto *saveShortcut = new QShortcut(QKeySequence::Save, this);
  saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(saveShortcut, &QShortcut::activated, this, [this] {
    if (m_saveAll->isEnabled()) {
      spawn(saveSettings());
    }
  });
  m_saveAll->raise();
}

QLineEdit *SettingsPage::makeField(QWidget *parent, const QString &objectName,
                                   QLabel **caption) {
  *caption = new QLabel(parent);
  (*caption)->setTextFormat(Qt::PlainText);
  AppStyle::setTextRole(*caption, 13, QFont::DemiBold);
  auto *field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setMinimumHeight(34);
  AppStyle::setTextRole(field, 14);
  (*caption)->setBuddy(field);
  connect(field, &QLineEdit::textEdited, this, &SettingsPage::markChanged);
  return field;
}

QLineEdit *SettingsPage::addField(QVBoxLayout *into, const QString &objectName,
                                  QLabel **caption, QLabel **error,
                                  QWidget *trailing) {
  QLineEdit *field = makeField(m_form, objectName, caption);
  into->addWidget(*caption);
  if (trailing != nullptr) {
    auto *row = new QHBoxLayout();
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

QCheckBox *SettingsPage::addCheck(QVBoxLayout *into,
                                  const QString &objectName) {
  auto *box = new QCheckBox(m_form);
  box->setObjectName(objectName);
  AppStyle::setTextRole(box, 14);
  into->addWidget(
      box); // the layout hands it to the widget the layout belongs to
  return box;
}

void SettingsPage::bindSwitch(QCheckBox *box, bool State::*field) {
  connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
    m_state.*field = on;
    markChanged();
  });
}

QSlider *SettingsPage::makeSlider(const QString &objectName, int min, int max) {
  auto *slider = new QSlider(Qt::Horizontal, m_form);
  slider->setObjectName(objectName);
  slider->setRange(min, max);
  slider->setSingleStep(1);
  slider->setPageStep(qMax(1, (max - min) / 10));
  slider->setFocusPolicy(Qt::StrongFocus);
  // A wheel turned over the page scrolls it; only a focused slider takes the
  // wheel.
  slider->installEventFilter(this);
  return slider;
}

void SettingsPage::addStepper(QVBoxLayout *into, QWidget *parent,
                              const StepperNames &names, int min, int max,
                              double State::*field,
                              void (SettingsPage::*refresh)(),
                              const StepperWidgets &out) {
  *out.caption = new QLabel(parent);
  (*out.caption)->setObjectName(QLatin1String(names.caption));
  (*out.caption)->setAlignment(Qt::AlignCenter);
  AppStyle::setTextRole(*out.caption, 14, QFont::DemiBold);
  into->addWidget(*out.caption);
  auto *row = new QHBoxLayout();
  *out.minus = SettingsWidgets::roundButton(
      QLatin1String(names.minus), QStringLiteral("−"),
      QLatin1String(names.lowerTip), parent);
  *out.slider = makeSlider(QLatin1String(names.slider), min, max);
  (*out.slider)->setParent(parent);
  *out.plus = SettingsWidgets::roundButton(
      QLatin1String(names.plus), QStringLiteral("+"),
      QLatin1String(names.raiseTip), parent);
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
  connect(*out.slider, &QSlider::valueChanged, this,
          [set](int value) { set(value); });
  connect(*out.minus, &QToolButton::clicked, this,
          [this, set, field] { set(m_state.*field - 1); });
  connect(*out.plus, &QToolButton::clicked, this,
          [this, set, field] { set(m_state.*field + 1); });
}

QWidget *SettingsPage::buildDefaultValues() {
  auto *panel =
      new SettingsPanel(QStringLiteral("sectionDefaultValues"), m_form);
  m_panels.append(panel);
  QVBoxLayout *body = panel->body();

  m_callsign = addField(body, QStringLiteral("callsignField"),
                        &m_callsignCaption, &m_callsignError);
  m_callsign->setValidator(new UpperCaseTextFormatter(m_callsign));
  m_callsign->setPlaceholderText(QStringLiteral("e.g. QX9ZZZ"));

  m_gridInfo = SettingsWidgets::infoButton(
      QStringLiteral("tooltipGridLocationFormat"), m_form);
  m_grid = addField(body, QStringLiteral("gridField"), &m_gridCaption,
                    &m_gridError, m_gridInfo);
  m_grid->setValidator(new MaidenheadGridFormatter(m_grid));
  m_grid->setPlaceholderText(
      QStringLiteral("e.g. LL93eo33 or 40.7128,-74.0060"));
  // The info button sits after its field in the tab order.
  setTabOrder(m_grid, m_gridInfo);
  connect(m_gridInfo, &QToolButton::clicked, this,
          [this] { SettingsDialogs::showGridFormat(this); });

  m_email = addField(body, QStringLiteral("emailField"), &m_emailCaption,
                     &m_emailError);
  m_email->setValidator(new UpperCaseTextFormatter(m_email));
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_email->setPlaceholderText(QStringLiteral("e.g. QX9ZZZ@EXAMPLE.ORG"));

  m_apiInfo =
      SettingsWidgets::infoButton(QStringLiteral("tooltipApiKeyInfo"), m_form);
  m_n2yoKey = addField(body, QStringLiteral("n2yoApiKeyField"), &m_n2yoCaption,
                       &m_n2yoError, m_apiInfo);
  m_n2yoKey->setPlaceholderText(
      QStringLiteral("e.g. ABCDEF-123456-GHIJKL-7890"));
  setTabOrder(m_n2yoKey, m_apiInfo);
  connect(m_apiInfo, &QToolButton::clicked, this,
          [this] { SettingsDialogs::showApiKey(this, m_services.endpoints); });
  // A message under a field goes away as soon as the field is right again.
  connect(m_email, &QLineEdit::textEdited, this, [this] {
    if (m_emailError->isVisible()) {
      showFieldError(m_emailError, m_email,
                     SettingsRules::validateEmail(m_email->text()));
    }
  });
  connect(m_n2yoKey, &QLineEdit::textEdited, this, [this] {
    if (m_n2yoError->isVisible()) {
      showFieldError(m_n2yoError, m_n2yoKey,
                     SettingsRules::validateApiKey(m_n2yoKey->text()));
    }
  });

  auto *languageRow = new QHBoxLayout();
  m_languageCaption = new QLabel(QStringLiteral("Language"), m_form);
  AppStyle::setTextRole(m_languageCaption, 14, QFont::DemiBold);
  m_languagePicker = new QToolButton(m_form);
  m_languagePicker->setObjectName(QStringLiteral("languagePicker"));
  m_languagePicker->setPopupMode(QToolButton::InstantPopup);
  m_languagePicker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_languagePicker->setCursor(Qt::PointingHandCursor);
  m_languagePicker->setMinimumHeight(34);
  m_languagePicker->setAccessibleName(QStringLiteral("Language"));
  AppStyle::setTextRole(m_languagePicker, 14, QFont::DemiBold);
  auto *menu = new QMenu(m_languagePicker);
  menu->setObjectName(QStringLiteral("languageMenu"));
  menu->setMaximumHeight(320);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    auto *group = new QActionGroup(menu);
    for (const QString &code : labels::languageCodes()) {
      QAction *action = menu->addAction(labels::languageMenuName(code));
      action->setObjectName(QStringLiteral("lang_") + code);
      action->setCheckable(true);
      action->setChecked(code == m_state.languageCode);
      action->setActionGroup(group);
      QFont font = menu->font();
      font.setBold(action->isChecked());
      action->setFont(font);
      connect(action, &QAction::triggered, this,
              [this, code] { chooseLanguage(code); });
    }
  });
  m_languagePicker->setMenu(menu);
  languageRow->addWidget(m_languageCaption);
  languageRow->addStretch();
  languageRow->addWidget(m_languagePicker);
  body->addLayout(languageRow);
  return panel;
}

QWidget *SettingsPage::buildSatellites() {
  auto *panel = new SettingsPanel(QStringLiteral("sectionSatellites"), m_form);
  m_panels.append(panel);
  QVBoxLayout *body = panel->body();
  m_easyView = new QToolButton(m_form);
  m_easyView->setObjectName(QStringLiteral("tooltipEasyView"));
  m_easyView->setAutoRaise(true);
  m_easyView->setIconSize(QSize(22, 22));
  m_easyView->setCursor(Qt::PointingHandCursor);
  connect(m_easyView, &QToolButton::clicked, this,
          &SettingsPage::showSatelliteAccessibilityDialog);
  panel->setHeaderAction(m_easyView);

  auto *legend = new QHBoxLayout();
  legend->setSpacing(6);
  for (const SatelliteTypeInfo &type : SatelliteTypes::all()) {
    auto *chip = new LegendChip(type.type, false, m_form);
    connect(chip, &LegendChip::clicked, this,
            [this, t = type.type] { toggleTypeFilter(t); });
    legend->addWidget(chip);
    m_chips.append(chip);
  }
  legend->addStretch();
  body->addLayout(legend);

  auto *quick = new QHBoxLayout();
  m_allOn = new QPushButton(m_form);
  m_allOn->setObjectName(QStringLiteral("satellitesAllOn"));
  m_allOff = new QPushButton(m_form);
  m_allOff->setObjectName(QStringLiteral("satellitesAllOff"));
  for (QPushButton *button : {m_allOn, m_allOff}) {
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(30);
    AppStyle::setTextRole(button, 13, QFont::DemiBold);
    quick->addWidget(button);
  }
  quick->addStretch();
  connect(m_allOn, &QPushButton::clicked, this,
          [this] { setAllSatellites(true); });
  connect(m_allOff, &QPushButton::clicked, this,
          [this] { setAllSatellites(false); });
  body->addLayout(quick);

  m_satGrid = new QWidget(m_form);
  m_satGrid->setObjectName(QStringLiteral("satelliteGrid"));
  auto *columns = new QHBoxLayout(m_satGrid);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(12);
  for (int c = 0; c < 2; ++c) {
    auto *host = new QWidget(m_satGrid);
    host->setObjectName(QStringLiteral("satelliteColumn%1").arg(c));
    m_satColumns[c] = new QVBoxLayout(host);
    m_satColumns[c]->setContentsMargins(0, 0, 0, 0);
    m_satColumns[c]->setSpacing(2);
    columns->addWidget(host, 1, Qt::AlignTop);
  }
  body->addWidget(m_satGrid);
  body->addWidget(divider(m_form));

  addStepper(body, m_form,
             StepperNames{"minPassAngleCaption", "minPassAngleMinus",
                          "minPassAngleSlider", "minPassAnglePlus",
                          "tooltipPassAngleInfo",
                          "Lower the minimum pass angle",
                          "Raise the minimum pass angle"},
             0, 90, &State::minPassAngle, &SettingsPage::updateAngleRow,
             {&m_angleCaption, &m_angleMinus, &m_angleSlider, &m_anglePlus,
              &m_angleInfo});
  connect(m_angleInfo, &QToolButton::clicked, this,
          [this] { SettingsDialogs::showMinAngle(this); });
  return panel;
}

QWidget *SettingsPage::buildAdvanced() {
  auto *panel = new SettingsPanel(QStringLiteral("sectionAdvanced"), m_form);
  m_panels.append(panel);
  QVBoxLayout *body = panel->body();

  auto *scaleRow = new QHBoxLayout();
  m_fontScaleCaption = new QLabel(m_form);
  AppStyle::setTextRole(m_fontScaleCaption, 14, QFont::DemiBold);
  m_fontScaleValue = new QLabel(m_form);
  m_fontScaleValue->setObjectName(QStringLiteral("fontScaleValue"));
  AppStyle::setTextRole(m_fontScaleValue, 14, QFont::Bold);
  scaleRow->addWidget(m_fontScaleCaption);
  scaleRow->addStretch();
  scaleRow->addWidget(m_fontScaleValue);
  body->addLayout(scaleRow);
  m_fontScale =
      makeSlider(QStringLiteral("settingFontScale"), 0, kFontScaleSteps);
  m_fontScale->setPageStep(1);
  m_fontScale->setTickPosition(QSlider::TicksBelow);
  m_fontScale->setTickInterval(1);
  body->addWidget(m_fontScale);
  connect(m_fontScale, &QSlider::valueChanged, this,
          &SettingsPage::onFontScale);

  m_darkMode = addCheck(body, QStringLiteral("settingDarkMode"));
  connect(m_darkMode, &QCheckBox::clicked, this, &SettingsPage::onDarkMode);
  m_collapsible = addCheck(body, QStringLiteral("settingCollapsibleQsoList"));
  connect(m_collapsible, &QCheckBox::clicked, this,
          &SettingsPage::onCollapsible);
  body->addWidget(divider(m_form));

  // Pass notifications.
  m_notifications =
      addCheck(body, QStringLiteral("settingEnablePassNotifications"));
  connect(m_notifications, &QCheckBox::clicked, this, [this](bool on) {
    m_state.notificationsEnabled = on;
    updateVisibility();
    markChanged();
  });
  m_notificationBlock = new QWidget(m_form);
  m_notificationBlock->setObjectName(QStringLiteral("notificationBlock"));
  auto *notif = new QVBoxLayout(m_notificationBlock);
  notif->setContentsMargins(24, 0, 0, 0);
  addStepper(notif, m_notificationBlock,
             StepperNames{"settingAlertMinutesBeforePass", "minutesBeforeMinus",
                          "minutesBeforeSlider", "minutesBeforePlus",
                          "tooltipAlertTimingInfo", "One minute less",
                          "One minute more"},
             1, 240, &State::minutesBefore, &SettingsPage::updateMinutesRow,
             {&m_minutesCaption, &m_minutesMinus, &m_minutesSlider,
              &m_minutesPlus, &m_alertInfo});
  connect(m_alertInfo, &QToolButton::clicked, this,
          [this] { SettingsDialogs::showAlertTiming(this); });
  m_sound = addCheck(notif, QStringLiteral("soundNotification"));
  bindSwitch(m_sound, &State::soundEnabled);
  m_vibration = addCheck(notif, QStringLiteral("vibrationNotification"));
  bindSwitch(m_vibration, &State::vibrationEnabled);
  m_viewNotifications = new QPushButton(m_notificationBlock);
  m_viewNotifications->setObjectName(QStringLiteral("btnViewScheduledNotifs"));
  m_viewNotifications->setCursor(Qt::PointingHandCursor);
  m_viewNotifications->setMinimumHeight(34);
  AppStyle::setTextRole(m_viewNotifications, 13, QFont::DemiBold);
  connect(m_viewNotifications, &QPushButton::clicked, this, [this] {
    for (QWidget *up = parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (auto *shell = qobject_cast<MasterPage *>(up)) {
        shell->openNotifications();
        return;
      }
    }
  });
  notif->addWidget(m_viewNotifications);
  body->addWidget(m_notificationBlock);
  body->addWidget(divider(m_form));

  // Grid hunting and APRS.
  m_gridHunting = addCheck(body, QStringLiteral("settingEnableGridHunting"));
  connect(m_gridHunting, &QCheckBox::clicked, this,
          &SettingsPage::onGridHunting);
  m_gridBlock = new QWidget(m_form);
  m_gridBlock->setObjectName(QStringLiteral("gridHuntingBlock"));
  auto *grid = new QVBoxLayout(m_gridBlock);
  grid->setContentsMargins(24, 0, 0, 0);
  const auto subSwitch = [this, grid](const QString &name, bool State::*field) {
    QCheckBox *box = addCheck(grid, name);
    bindSwitch(box, field);
    return box;
  };
  m_workedGrids =
      subSwitch(QStringLiteral("gridShowWorkedGrids"), &State::showWorkedGrids);
  m_coverageCircles = subSwitch(QStringLiteral("settingPlaceCoverageCircles"),
                                &State::placeCoverageCircles);
  m_gridLines =
      subSwitch(QStringLiteral("gridShowGridLines"), &State::showGridLines);
  auto *aprsLine = new QHBoxLayout();
  m_aprs = new QCheckBox(m_gridBlock);
  m_aprs->setObjectName(QStringLiteral("settingShowAprsBeacons"));
  AppStyle::setTextRole(m_aprs, 14);
  m_aprsInfo = SettingsWidgets::infoButton(QStringLiteral("tooltipAprsInfo"),
                                           m_gridBlock);
  aprsLine->addWidget(m_aprs);
  aprsLine->addWidget(m_aprsInfo);
  aprsLine->addStretch();
  grid->addLayout(aprsLine);
  connect(m_aprs, &QCheckBox::clicked, this, &SettingsPage::onAprsEnabled);
  connect(m_aprsInfo, &QToolButton::clicked, this, [this] {
    SettingsDialogs::showAprs(this, m_services.urlLauncher,
                              m_services.endpoints);
  });

  m_aprsRow = new QWidget(m_gridBlock);
  m_aprsRow->setObjectName(QStringLiteral("aprsRow"));
  auto *aprsRow = new QHBoxLayout(m_aprsRow);
  aprsRow->setContentsMargins(0, 0, 0, 0);
  const auto fieldColumn = [this](QLabel *&caption, const QString &name) {
    auto *column = new QVBoxLayout();
    column->setSpacing(4);
    QLineEdit *field = makeField(m_aprsRow, name, &caption);
    column->addWidget(caption);
    column->addWidget(field);
    return std::pair{column, field};
  };
  auto [keyColumn, keyField] =
      fieldColumn(m_aprsKeyCaption, QStringLiteral("aprsFiApiKeyField"));
  auto [callColumn, callField] =
      fieldColumn(m_aprsCallCaption, QStringLiteral("aprsCallsignField"));
  m_aprsKey = keyField;
  m_aprsCall = callField;
  m_aprsCall->setValidator(new AprsCallsignFormatter(m_aprsCall));
  m_aprsCall->setPlaceholderText(QStringLiteral("e.g. QX9ZZZ-13"));
  connect(m_aprsKey, &QLineEdit::textEdited, this,
          [this] { setKeyTestState(KeyTestButton::idle); });
  m_keyTest = new KeyTestButton(m_aprsRow);
  connect(m_keyTest, &KeyTestButton::clicked, this,
          [this] { spawn(testAprsFiApiKey()); });
  aprsRow->addLayout(keyColumn, 2);
  aprsRow->addLayout(callColumn, 1);
  aprsRow->addWidget(m_keyTest, 0, Qt::AlignBottom);
  grid->addWidget(m_aprsRow);
  body->addWidget(m_gridBlock);
  body->addWidget(divider(m_form));

  // Tips.
  auto *tipsRow = new QHBoxLayout();
  m_tips = new QCheckBox(m_form);
  m_tips->setObjectName(QStringLiteral("settingShowTips"));
  AppStyle::setTextRole(m_tips, 14);
  m_randomTip = new QPushButton(m_form);
  m_randomTip->setObjectName(QStringLiteral("settingShowRandomTip"));
  m_randomTip->setCursor(Qt::PointingHandCursor);
  m_randomTip->setIcon(IconFont::icon(QStringLiteral("lightbulb_outline"),
                                      QColor::fromRgba(0xFFFFA000), 16));
  AppStyle::setTextRole(m_randomTip, 12, QFont::DemiBold);
  m_tipsInfo = SettingsWidgets::infoButton(
      QStringLiteral("tooltipTipsHintsInfo"), m_form);
  tipsRow->addWidget(m_tips);
  tipsRow->addStretch();
  tipsRow->addWidget(m_randomTip);
  tipsRow->addWidget(m_tipsInfo);
  body->addLayout(tipsRow);
  bindSwitch(m_tips, &State::tipsEnabled);
  connect(m_randomTip, &QPushButton::clicked, this,
          [this] { spawn(showRandomTip()); });
  connect(m_tipsInfo, &QToolButton::clicked, this,
          [this] { SettingsDialogs::showTipsInfo(this); });
  return panel;
}

// ---------------------------------------------------------------------------
// Look and language

void SettingsPage::retranslate() {
  const QString lang = GlobalData::languageCode;
  setLayoutDirection(labels::isRtlLang(lang) ? Qt::RightToLeft
                                             : Qt::LeftToRight);
  m_loadingLabel->setText(labels::tr(LabelKey::settingsLoading));
  m_panels[0]->setTitle(labels::tr(LabelKey::sectionDefaultValues));
  m_panels[1]->setTitle(labels::tr(LabelKey::sectionSatellites));
  m_panels[2]->setTitle(labels::tr(LabelKey::sectionAdvanced));
  m_callsignCaption->setText(QStringLiteral("Callsign"));
  m_gridCaption->setText(QStringLiteral("Default Grid Location"));
  m_emailCaption->setText(QStringLiteral("Email Address"));
  m_n2yoCaption->setText(
      QStringLiteral("N2YO API Key is Required (Even for the ISS)"));
  const auto tip = [](QAbstractButton *button, LabelKey key) {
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
  m_allOn->setText(
      SettingsWidgets::buttonText(labels::tr(LabelKey::satellitesAllOn)));
  m_allOff->setText(
      SettingsWidgets::buttonText(labels::tr(LabelKey::satellitesAllOff)));
  m_fontScaleCaption->setText(labels::tr(LabelKey::settingFontScale));
  m_darkMode->setText(
      SettingsWidgets::buttonText(labels::tr(LabelKey::settingDarkMode)));
  m_collapsible->setText(SettingsWidgets::buttonText(
      labels::tr(LabelKey::settingCollapsibleQsoList)));
  m_notifications->setText(SettingsWidgets::buttonText(
      labels::tr(LabelKey::settingEnablePassNotifications)));
  m_sound->setText(QStringLiteral("Sound Notification"));
  m_vibration->setText(QStringLiteral("Vibration Notification"));
  m_viewNotifications->setText(SettingsWidgets::buttonText(
      labels::tr(LabelKey::btnViewScheduledNotifs)));
  m_gridHunting->setText(SettingsWidgets::buttonText(
      labels::tr(LabelKey::settingEnableGridHunting)));
  m_workedGrids->setText(
      SettingsWidgets::buttonText(labels::tr(LabelKey::gridShowWorkedGrids)));
  m_coverageCircles->setText(SettingsWidgets::buttonText(
      labels::tr(LabelKey::settingPlaceCoverageCircles)));
  m_gridLines->setText(
      SettingsWidgets::buttonText(labels::tr(LabelKey::gridShowGridLines)));
  m_aprs->setText(SettingsWidgets::buttonText(
      labels::tr(LabelKey::settingShowAprsBeacons)));
  m_aprsKeyCaption->setText(QStringLiteral("Beaconweb API Key"));
  m_aprsCallCaption->setText(QStringLiteral("APRS Call"));
  m_tips->setText(
      SettingsWidgets::buttonText(labels::tr(LabelKey::settingShowTips)));
  m_randomTip->setText(
      SettingsWidgets::buttonText(labels::tr(LabelKey::settingShowRandomTip)));
  m_reset->setText(
      SettingsWidgets::buttonText(labels::tr(LabelKey::btnResetSettings)));
  m_saveAll->setText(labels::tr(LabelKey::btnSaveAll));
  m_saveAll->setAccessibleName(m_saveAll->text());
  m_saveAll->setToolTip(m_saveAll->text() + QStringLiteral(" (Ctrl+S)"));
  m_languagePicker->setText(labels::languageMenuName(
      labels::languageCodes().contains(m_state.languageCode)
          ? m_state.languageCode
          : QStringLiteral("en")));
  updateAngleRow();
  updateMinutesRow();
  updateFontScaleRow();
  placeSaveButton();
}

void SettingsPage::applyTheme() {
  const bool dark = GlobalData::isDarkMode;
  const QString text =
      AppStyle::css(dark ? QColor(Qt::white) : QColor(Qt::black));
  const QColor accent = ThemeColors::infoIconColor();
  QColor soft = accent;
  soft.setAlphaF(0.15f);
  m_scroll->setStyleSheet(
      QStringLiteral("QScrollArea { background: transparent; }"));
  m_scroll->viewport()->setAutoFillBackground(false);
  m_form->setAutoFillBackground(false);
  m_form->setStyleSheet(
      QStringLiteral(
          "QLabel { color: %1; background: transparent; }"
          "QLabel[fieldError=\"true\"] { color: %6; }"
          "QLineEdit { color: %1; background: %2; border: 1px solid %3; "
          "border-radius: 8px; padding: 4px 8px; }"
          "QLineEdit:focus { border: 2px solid %4; }"
          "QLineEdit[invalid=\"true\"] { border: 2px solid %6; }"
          "QPushButton { color: %4; background: %5; border: 1px solid %4; "
          "border-radius: 8px; padding: 4px 14px; }"
          "QPushButton:hover { background: %7; }"
          "QPushButton:focus { border: 2px solid %4; }"
          "QPushButton:disabled { color: gray; border-color: gray; }"
          "QToolButton#languagePicker { color: %1; background: %2; border: 1px "
          "solid %3; border-radius: 8px;"
          " padding: 4px 10px; }"
          "QToolButton#languagePicker:focus { border: 2px solid %4; }"
          "QToolButton#languagePicker::menu-indicator { image: none; width: 0; "
          "}"
          "QFrame#divider { background: %3; border: none; }")
          .arg(text, AppStyle::css(ThemeColors::inputBackgroundColor()),
               AppStyle::css(ThemeColors::dialogBorderColor()),
               AppStyle::css(accent), AppStyle::css(soft),
               AppStyle::css(dark ? QColor::fromRgba(0xFFFF8A80)
                                  : QColor::fromRgba(0xFFC62828)),
               AppStyle::css(
                   QColor(accent.red(), accent.green(), accent.blue(), 70))));
  m_loadingView->setStyleSheet(
      QStringLiteral("QLabel { color: %1; }").arg(text));
  const QColor danger = QColor::fromRgba(dark ? 0xFFFF8A80 : 0xFFC62828);
  m_reset->setIcon(IconFont::icon(QStringLiteral("restore"), danger, 20));
  m_reset->setStyleSheet(
      QStringLiteral(
          "QPushButton { color: %1; border: 1px solid %1; background: %2; }"
          "QPushButton:focus { border: 2px solid %1; }"
          "QPushButton:disabled { color: gray; border-color: gray; }")
          .arg(AppStyle::css(danger),
               AppStyle::css(
                   QColor(danger.red(), danger.green(), danger.blue(), 30))));
  for (SettingsPanel *panel : m_panels) {
    panel->applyTheme();
  }
  for (QToolButton *button : m_form->findChildren<QToolButton *>()) {
    if (button != m_languagePicker && button != m_easyView) {
      SettingsWidgets::restyle(button);
    }
  }
  m_easyView->setIcon(IconFont::icon(
      QStringLiteral("search"),
      dark ? QColor(Qt::white) : QColor::fromRgba(0xFF0D3C61), 22));
  m_languagePicker->setIcon(
      IconFont::icon(QStringLiteral("arrow_drop_down"),
                     dark ? QColor(Qt::white) : QColor(Qt::black), 20));
  m_languagePicker->setLayoutDirection(
      Qt::RightToLeft); // the arrow after the name
  refreshLegend();
  rebuildSatelliteGrid();
  m_saveAll->update();
}

void SettingsPage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeSaveButton();
}

void SettingsPage::placeSaveButton() {
  const QSize size = m_saveAll->sizeHint();
  m_saveAll->resize(size);
  const int scrollBar = m_scroll->verticalScrollBar()->isVisible()
                            ? m_scroll->verticalScrollBar()->width()
                            : 0;
  const int y = height() - size.height() - kSaveMargin;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int x = rtl ? kSaveMargin + scrollBar
                    : width() - size.width() - kSaveMargin - scrollBar;
  m_saveAll->move(x, y);
  m_saveAll->raise();
}

bool SettingsPage::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Wheel) {
    auto *slider = qobject_cast<QSlider *>(watched);
    if (slider != nullptr && !slider->hasFocus()) {
      QCoreApplication::sendEvent(m_scroll->verticalScrollBar(), event);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// State to widgets

void SettingsPage::markChanged() {
  m_state.hasChanges = true;
  refreshActions();
}

void SettingsPage::setLoading(bool loading) {
  m_state.isLoading = loading;
  m_stack->setCurrentWidget(loading ? m_loadingView
                                    : static_cast<QWidget *>(m_scroll));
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
  m_keyTest->setState(
      static_cast<KeyTestButton::State>(m_state.aprsKeyTestState));
  updateAngleRow();
  updateMinutesRow();
  updateFontScaleRow();
  updateVisibility();
  rebuildSatelliteGrid();
  retranslate();
  refreshActions();
}

void SettingsPage::updateAngleRow() {
  const QString angle =
      QString::number(m_state.minPassAngle, 'f', 0) + QStringLiteral("°");
  m_angleCaption->setText(QStringLiteral("Minimum Pass Angle: ") + angle);
  const QSignalBlocker block(m_angleSlider);
  m_angleSlider->setValue(static_cast<int>(m_state.minPassAngle));
  m_angleSlider->setToolTip(angle);
  m_angleSlider->setAccessibleName(m_angleCaption->text());
  m_angleMinus->setEnabled(m_state.minPassAngle > 0);
  m_anglePlus->setEnabled(m_state.minPassAngle < 90);
}

void SettingsPage::updateMinutesRow() {
  const QString minutes = QString::number(m_state.minutesBefore, 'f', 0);
  m_minutesCaption->setText(labels::trArgs(
      LabelKey::settingAlertMinutesBeforePass, {{"min", minutes}}));
  const QSignalBlocker block(m_minutesSlider);
  m_minutesSlider->setValue(static_cast<int>(m_state.minutesBefore));
  m_minutesSlider->setToolTip(minutes + QStringLiteral(" min"));
  m_minutesSlider->setAccessibleName(m_minutesCaption->text());
  m_minutesMinus->setEnabled(m_state.minutesBefore > 1);
  m_minutesPlus->setEnabled(m_state.minutesBefore < 240);
}

void SettingsPage::updateFontScaleRow() {
  const QString value = QString::number(m_state.fontScale, 'f', 2);
  m_fontScaleValue->setText(value);
  m_fontScale->setToolTip(value);
  m_fontScale->setAccessibleName(labels::tr(LabelKey::settingFontScale) +
                                 QLatin1Char(' ') + value);
}

void SettingsPage::updateVisibility() {
  m_notificationBlock->setVisible(m_state.notificationsEnabled);
  m_gridBlock->setVisible(m_state.gridHuntingEnabled);
  m_aprsRow->setVisible(m_state.aprsEnabled);
}

void SettingsPage::refreshLegend() {
  for (LegendChip *chip : m_chips) {
    const bool selected = m_state.typeFilter == chip->type();
    chip->setFilterState(selected, m_state.typeFilter.has_value() && !selected);
  }
}

void SettingsPage::rebuildSatelliteGrid() {
  for (QVBoxLayout *column : m_satColumns) {
    while (QLayoutItem *item = column->takeAt(0)) {
      delete item->widget();
      delete item;
    }
  }
  m_satBoxes.clear();
  QStringList names;
  QHash<QString, bool> enabled;
  for (const auto &[name, on] : m_state.satelliteSelections) {
    names.append(name);
    enabled.insert(name, on);
  }
  const auto [first, second] =
      SatelliteTypes::gridColumns(names, m_state.typeFilter);
  const bool dark = GlobalData::isDarkMode;
  QWidget *previous = m_allOff;
  int columnIndex = 0;
  for (const QStringList &column : {first, second}) {
    QWidget *host = m_satColumns[columnIndex]->parentWidget();
    for (const QString &name : column) {
      auto *row = new QWidget(host);
      auto *line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(4);
      auto *box = new QCheckBox(name, row);
      box->setObjectName(prefkeys::satellite(name));
      box->setChecked(enabled.value(name, true));
      AppStyle::setTextRole(box, name.size() >= 26 ? 8 : 10,
                            SatelliteTypes::hasSpecialService(name)
                                ? QFont::DemiBold
                                : QFont::Normal);
      SettingsWidgets::setTextColor(
          box, SatelliteTypes::getSatelliteLabelColor(name, dark));
      connect(box, &QCheckBox::clicked, this, [this, name](bool on) {
        for (auto &entry : m_state.satelliteSelections) {
          if (entry.first == name) {
            entry.second = on;
          }
        }
        markChanged();
      });
      line->addWidget(box);
      for (SatelliteType extra : SatelliteTypes::extraTypes(name)) {
        line->addWidget(new TypeDot(extra, row));
      }
      line->addStretch();
      m_satColumns[columnIndex]->addWidget(row);
      m_satBoxes.insert(name, box);
      // New boxes join the tab order where they are shown, not at its end.
      setTabOrder(previous, box);
      previous = box;
    }
    ++columnIndex;
  }
}

void SettingsPage::setKeyTestState(int state) {
  m_state.aprsKeyTestState = state;
  m_keyTest->setState(static_cast<KeyTestButton::State>(state));
}

void SettingsPage::showFieldError(QLabel *error, QLineEdit *field,
                                  const std::optional<QString> &message) {
  error->setText(message.value_or(QString()));
  error->setVisible(message.has_value());
  field->setProperty("invalid", message.has_value());
  field->style()->unpolish(field);
  field->style()->polish(field);
}

bool SettingsPage::validateForm() {
  const std::optional<QString> email =
      SettingsRules::validateEmail(m_email->text());
  const std::optional<QString> key =
      SettingsRules::validateApiKey(m_n2yoKey->text());
  showFieldError(m_emailError, m_email, email);
  showFieldError(m_n2yoError, m_n2yoKey, key);
  if (email) {
    m_scroll->ensureWidgetVisible(m_email, 50, 80);
    m_email->setFocus();
  } else if (key) {
    m_scroll->ensureWidgetVisible(m_n2yoKey, 50, 80);
    m_n2yoKey->setFocus();
  }
  return !email && !key;
}

// ---------------------------------------------------------------------------
// User actions

void SettingsPage::toggleTypeFilter(SatelliteType type) {
  // Display only: the filter never counts as an edit.
  if (m_state.typeFilter == type) {
    m_state.typeFilter.reset();
  } else {
    m_state.typeFilter = type;
  }
  refreshLegend();
  rebuildSatelliteGrid();
  Q_EMIT typeFilterChanged();
}

void SettingsPage::setAllSatellites(bool enabled) {
  if (m_state.isLoading) {
    return;
  }
  for (auto &entry : m_state.satelliteSelections) {
    entry.second = enabled;
  }
  for (QCheckBox *box : std::as_const(m_satBoxes)) {
    box->setChecked(enabled);
  }
  markChanged();
}

void SettingsPage::replaceSatelliteSelections(
    const QList<QPair<QString, bool>> &selections) {
  m_state.satelliteSelections = selections;
  rebuildSatelliteGrid();
  markChanged();
  AppSnackBar::info(this, labels::tr(LabelKey::settingsAppliedTapSaveAll));
}

void SettingsPage::showSatelliteAccessibilityDialog() {
  auto *dialog = new EasyViewDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void SettingsPage::chooseLanguage(const QString &code) {
  if (code == m_state.languageCode) {
    return;
  }
  // The UI language itself changes only when saved.
  m_state.languageCode = code;
  m_languagePicker->setText(labels::languageMenuName(code));
  markChanged();
}

void SettingsPage::onFontScale(int step) {
  const double scale = fontScaleOf(step);
  m_state.fontScale = scale;
  GlobalData::fontScale = scale;
  updateFontScaleRow();
  markChanged();
  spawn(storeAtOnce([scale](SettingsManager &settings) {
    return writeFontScale(settings, scale);
  }));
  ThemeNotifier::instance().notify();
}

QCoro::Task<void> SettingsPage::storeAtOnce(
    std::function<QCoro::Task<void>(SettingsManager &)> write) {
  QPointer<SettingsPage> self(this);
  SettingsManager *settings = m_services.settings;
  QString failure;
  try {
    QCoro::Task<void> step = write(*settings);
    co_await std::move(step);
  } catch (const std::exception &error) {
    failure = errorText(LabelKey::snackErrorSavingSettings, error);
  }
  if (self && !failure.isEmpty()) {
    AppSnackBar::autoTone(this, failure);
  }
}

void SettingsPage::onDarkMode(bool on) {
  m_state.darkMode = on;
  GlobalData::isDarkMode = on;
  markChanged();
  // Shown at once everywhere; stored by "Save All".
  ThemeNotifier::instance().notify();
}

void SettingsPage::onCollapsible(bool on) {
  m_state.collapsibleQsoList = on;
  GlobalData::collapsibleQsoList = on;
  spawn(storeAtOnce([on](SettingsManager &settings) {
    return settings.setCollapsibleQsoList(on);
  }));
}

void SettingsPage::onGridHunting(bool on) {
  m_state.gridHuntingEnabled = on;
  if (!on) {
    m_state.showWorkedGrids = false;
    m_state.placeCoverageCircles = false;
    m_state.showGridLines = false;
    m_state.aprsEnabled = false;
    // The map drops the APRS layer at once; the stored switch waits for "Save
    // All".
    GlobalData::aprsEnabled = false;
    for (QCheckBox *box :
         {m_workedGrids, m_coverageCircles, m_gridLines, m_aprs}) {
      box->setChecked(false);
    }
  }
  updateVisibility();
  markChanged();
}

void SettingsPage::onAprsEnabled(bool on) {
  m_state.aprsEnabled = on;
  GlobalData::aprsEnabled = on;
  updateVisibility();
  markChanged();
}

// ---------------------------------------------------------------------------
// Load, save, reset, key test, tip

QCoro::Task<void> SettingsPage::loadSettings() {
  QPointer<SettingsPage> self(this);
  const SettingsPageServices services = m_services;
  setLoading(true);
  QString failure;
  try {
    PreferencesStore *store = co_await services.settings->initPrefs();
    NotificationSettingsManager &notifications = *services.notificationSettings;
    const bool notificationsEnabled =
        co_await notifications.isNotificationEnabled();
    const bool soundEnabled = co_await notifications.isSoundEnabled();
    const bool vibrationEnabled = co_await notifications.isVibrationEnabled();
    const int minutesBefore = co_await notifications.getMinutesBefore();
    const bool tipsEnabled = co_await services.tips->isTipsEnabled();
    if (!self) {
      co_return;
    }
    State &s = m_state;
    s.notificationsEnabled = notificationsEnabled;
    s.soundEnabled = soundEnabled;
    s.vibrationEnabled = vibrationEnabled;
    s.gridHuntingEnabled = store->boolOr(prefkeys::gridHuntingEnabled, false);
    s.showWorkedGrids = store->boolOr(prefkeys::placeWorkedGrids, false);
    s.placeCoverageCircles =
        store->boolOr(prefkeys::placeCoverageCircles, false);
    s.showGridLines = store->boolOr(prefkeys::placeGridLines, false);
    s.tipsEnabled = tipsEnabled;
    s.darkMode = store->boolOr(prefkeys::darkModeEnabled, false);
    GlobalData::isDarkMode = s.darkMode;
    s.fontScale = store->doubleOr(prefkeys::fontScale, 1.0);
    GlobalData::fontScale = s.fontScale;
    s.collapsibleQsoList = store->boolOr(prefkeys::collapsibleQsoList, true);
    GlobalData::collapsibleQsoList = s.collapsibleQsoList;
    s.languageCode =
        store->stringOr(prefkeys::languageCode, QStringLiteral("en"));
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
    m_callsign->setText(store->stringOr(prefkeys::defaultCallsign, QString()));
    m_n2yoKey->setText(store->stringOr(prefkeys::n2yoApiKey, QString()));
    s.minPassAngle = store->doubleOr(prefkeys::minPassAngle, 0.0);
    s.minutesBefore = minutesBefore;
    for (auto &[name, on] : s.satelliteSelections) {
      on = store->boolOr(prefkeys::satellite(name), true);
    }
    s.hasChanges = false;
    s.isLoading = false;
    syncWidgets();
    setLoading(false);
  } catch (const std::exception &error) {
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
  QPointer<SettingsPage> self(this);
  // Everything the save writes is taken now; the writes go on even if the
  // screen goes away.
  const SettingsPageServices services = m_services;
  SettingsManager &settings = *services.settings;
  SettingsSnapshotInput in;
  in.email = m_email->text().trimmed();
  in.grid = m_grid->text().trimmed();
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
    PreferencesStore *store = co_await settings.initPrefs();
    co_await settings.beginAtomicSave(settings.buildSnapshot(in));
    store->setString(prefkeys::defaultEmail, in.email);
    store->setString(prefkeys::defaultGridLocation, in.grid);
    store->setString(prefkeys::defaultCallsign, in.callsign);
    store->setDouble(prefkeys::minPassAngle, in.minPassAngle);
    store->setString(prefkeys::n2yoApiKey, in.n2yoApiKey);
    for (const auto &[name, on] : in.satSelections) {
      store->setBool(prefkeys::satellite(name), on);
    }
    NotificationSettingsManager &notifications = *services.notificationSettings;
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
    // Named before it is awaited: g++ 12 destroys a conditional temporary
    // inside co_await twice.
    QCoro::Task<void> tipsStep = in.tipsEnabled ? services.tips->enableTips()
                                                : services.tips->disableTips();
    co_await std::move(tipsStep);
    store->setBool(prefkeys::darkModeEnabled, in.darkMode);
    GlobalData::isDarkMode = in.darkMode;
    store->setDouble(prefkeys::fontScale, in.fontScale);
    GlobalData::fontScale = in.fontScale;
    co_await settings.setLanguageCode(in.languageCode);
    co_await settings.endAtomicSave();
  } catch (const std::exception &error) {
    failure = errorText(LabelKey::snackErrorSavingSettings, error);
  }
  if (!failure.isEmpty()) {
    try {
      co_await settings.endAtomicSave();
    } catch (const std::exception &) {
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
  SettingsManager &settings = *services.settings;
  setLoading(true);

  // On screen and in memory first.
  for (QLineEdit *field :
       {m_email, m_grid, m_callsign, m_n2yoKey, m_aprsKey, m_aprsCall}) {
    field->clear();
  }
  for (QLabel *error : {m_emailError, m_n2yoError}) {
    error->hide();
  }
  State &s = m_state;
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
  for (auto &entry : s.satelliteSelections) {
    entry.second = true;
  }
  syncWidgets();

  QString failure;
  try {
    PreferencesStore *store = co_await settings.initPrefs();
    for (const QLatin1String key :
         {prefkeys::defaultEmail, prefkeys::defaultGridLocation,
          prefkeys::defaultCallsign}) {
      store->setString(key, QString());
    }
    store->setDouble(prefkeys::minPassAngle, 0.0);
    store->setString(prefkeys::n2yoApiKey, QString());
    for (const QString &name : SatelliteData::selectableSatellites()) {
      store->setBool(prefkeys::satellite(name), true);
    }
    NotificationSettingsManager &notifications = *services.notificationSettings;
    co_await notifications.setNotificationEnabled(false);
    co_await notifications.setSoundEnabled(true);
    co_await notifications.setVibrationEnabled(true);
    co_await notifications.setMinutesBefore(
        NotificationSettingsManager::kDefaultMinutesBefore);
    for (const QLatin1String key :
         {prefkeys::gridHuntingEnabled, prefkeys::placeWorkedGrids,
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
  } catch (const std::exception &error) {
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

QCoro::Task<void> SettingsPage::testAprsFiApiKey() {
  if (m_state.aprsKeyTestState == KeyTestButton::testing) {
    co_return;
  }
  const QString key = m_aprsKey->text().trimmed();
  if (key.isEmpty()) {
    AppSnackBar::warn(this, labels::tr(LabelKey::snackEnterApiKeyFirst));
    co_return;
  }
  QPointer<SettingsPage> self(this);
  AprsLocationLookup *lookup = m_services.aprsLookup;
  setKeyTestState(KeyTestButton::testing);
  std::optional<AprsLocation> found;
  bool failed = lookup == nullptr;
  try {
    if (lookup != nullptr) {
      found = co_await lookup->lookup(
          QString::fromLatin1(SettingsRules::kKeyTestReferenceCallsign), key);
    }
  } catch (const std::exception &) {
    failed = true;
  }
  // The answer belongs to the key that was tested; an edit since then already
  // reset the button.
  if (!self || m_state.aprsKeyTestState != KeyTestButton::testing) {
    co_return;
  }
  if (failed) {
    setKeyTestState(KeyTestButton::invalid);
    AppSnackBar::warn(
        this,
        QStringLiteral("Test failed — check API key and internet connection."));
    co_return;
  }
  setKeyTestState(found ? KeyTestButton::valid : KeyTestButton::invalid);
}

QCoro::Task<void> SettingsPage::showRandomTip() {
  QPointer<SettingsPage> self(this);
  TipsService &tips = *m_services.tips;
  QString failure;
  try {
    const std::optional<AppTip> tip = co_await tips.getNextTip();
    if (!tip || !self || !isVisible()) {
      co_return;
    }
    co_await tips.markTipShown(tip->id);
    if (!self) {
      co_return;
    }
    co_await showTipDialog(this, *tip, tips);
  } catch (const std::exception &error) {
    failure = sanitiseError(QString::fromUtf8(error.what()));
  }
  if (self && !failure.isEmpty()) {
    AppSnackBar::autoTone(this, failure);
  }
}
