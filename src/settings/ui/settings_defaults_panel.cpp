#include "settings/ui/settings_page.h"

#include "core/async.h"
#include "core/settings_manager.h"
#include "geo/maidenhead_grid_formatter.h"
#include "i18n/globallables.h"
#include "settings/settings_rules.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_widgets.h"
#include "shell/app_style.h"
#include "shell/text_formatters.h"

#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

QWidget* SettingsPage::buildDefaultValues() {
    auto* panel = new SettingsPanel(QStringLiteral("sectionDefaultValues"), m_form);
    m_panels.append(panel);
    QVBoxLayout* body = panel->body();

    m_callsign = addField(body, QStringLiteral("callsignField"), &m_callsignCaption, &m_callsignError);
    m_callsign->setValidator(new UpperCaseTextFormatter(m_callsign));

    m_gridInfo = SettingsWidgets::infoButton(QStringLiteral("tooltipGridLocationFormat"), m_form);
    m_grid = addField(body, QStringLiteral("gridField"), &m_gridCaption, &m_gridError, m_gridInfo);
    m_grid->setValidator(new MaidenheadGridFormatter(m_grid));
    // The info button sits after its field in the tab order.
    setTabOrder(m_grid, m_gridInfo);
    connect(m_gridInfo, &QToolButton::clicked, this, [this] { SettingsDialogs::showGridFormat(this); });

    m_stationHeight =
        addField(body, QStringLiteral("stationHeightField"), &m_stationHeightCaption, &m_stationHeightError);
    m_stationHeight->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setTabOrder(m_gridInfo, m_stationHeight);

    m_email = addField(body, QStringLiteral("emailField"), &m_emailCaption, &m_emailError);
    // Kept as typed: the part before "@" may be case-sensitive.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    m_apiInfo = SettingsWidgets::infoButton(QStringLiteral("tooltipApiKeyInfo"), m_form);
    m_n2yoKey = addField(body, QStringLiteral("n2yoApiKeyField"), &m_n2yoCaption, &m_n2yoError, m_apiInfo);
    setTabOrder(m_n2yoKey, m_apiInfo);
    connect(m_apiInfo, &QToolButton::clicked, this,
            [this] { SettingsDialogs::showApiKey(this, m_services.endpoints); });
    // A message under a field goes away as soon as the field is right again.
    connect(m_email, &QLineEdit::textEdited, this, [this] {
        if (m_emailError->isVisible()) {
            showFieldError(m_emailError, m_email, SettingsRules::validateEmail(m_email->text()));
        }
    });
    connect(m_grid, &QLineEdit::textEdited, this, [this] {
        if (m_gridError->isVisible()) {
            showFieldError(m_gridError, m_grid, SettingsRules::validateGrid(m_grid->text()));
        }
    });
    connect(m_stationHeight, &QLineEdit::textEdited, this, [this] {
        if (m_stationHeightError->isVisible()) {
            showFieldError(m_stationHeightError, m_stationHeight,
                           SettingsRules::validateStationHeight(m_stationHeight->text()));
        }
    });
    connect(m_n2yoKey, &QLineEdit::textEdited, this, [this] {
        if (m_n2yoError->isVisible()) {
            showFieldError(m_n2yoError, m_n2yoKey, SettingsRules::validateApiKey(m_n2yoKey->text()));
        }
    });

    auto* languageRow = new QHBoxLayout();
    m_languageCaption = new QLabel(m_form);
    AppStyle::setTextRole(m_languageCaption, 14, QFont::DemiBold);
    m_languagePicker = new QToolButton(m_form);
    m_languagePicker->setObjectName(QStringLiteral("languagePicker"));
    m_languagePicker->setPopupMode(QToolButton::InstantPopup);
    m_languagePicker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_languagePicker->setCursor(Qt::PointingHandCursor);
    m_languagePicker->setMinimumHeight(34);
    AppStyle::setTextRole(m_languagePicker, 14, QFont::DemiBold);
    auto* menu = new QMenu(m_languagePicker);
    menu->setObjectName(QStringLiteral("languageMenu"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        auto* group = new QActionGroup(menu);
        for (const QString& code : labels::languageCodes()) {
            QAction* action = menu->addAction(labels::languageMenuName(code));
            action->setObjectName(QStringLiteral("lang_") + code);
            action->setCheckable(true);
            action->setChecked(code == m_state.languageCode);
            action->setActionGroup(group);
            QFont font = menu->font();
            font.setBold(action->isChecked());
            action->setFont(font);
            connect(action, &QAction::triggered, this, [this, code] { chooseLanguage(code); });
        }
    });
    m_languagePicker->setMenu(menu);
    languageRow->addWidget(m_languageCaption);
    languageRow->addStretch();
    languageRow->addWidget(m_languagePicker);
    body->addLayout(languageRow);

    // Where predictions come from: stored at once, read by the pass screens at each request.
    auto* predictionsRow = new QHBoxLayout();
    m_predictionsCaption = new QLabel(m_form);
    AppStyle::setTextRole(m_predictionsCaption, 14, QFont::DemiBold);
    m_predictions = new QComboBox(m_form);
    m_predictions->setObjectName(QStringLiteral("settingPredictions"));
    AppStyle::setTextRole(m_predictions, 14);
    for (const char* key : {"auto", "n2yo", "local"}) {
        m_predictions->addItem(QString(), QString::fromLatin1(key));
    }
    m_predictionsCaption->setBuddy(m_predictions);
    predictionsRow->addWidget(m_predictionsCaption);
    predictionsRow->addStretch();
    predictionsRow->addWidget(m_predictions);
    body->addLayout(predictionsRow);
    connect(m_predictions, &QComboBox::activated, this, [this](int index) {
        const QString source = m_predictions->itemData(index).toString();
        spawn(storeAtOnce(
            [source](SettingsManager& settings) { return settings.setPredictionSource(source); }));
    });
    return panel;
}

void SettingsPage::chooseLanguage(const QString& code) {
    if (code == m_state.languageCode) {
        return;
    }
    // The UI language itself changes only when saved.
    m_state.languageCode = code;
    m_languagePicker->setText(labels::languageMenuName(code));
    // The caption names the button; its description says the language chosen.
    m_languagePicker->setAccessibleDescription(m_languagePicker->text());
    markChanged();
}
