#include "settings/ui/settings_page.h"

#include "aprs/aprs_location_lookup.h"
#include "core/async.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
#include "settings/settings_rules.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_widgets.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/wrapping_check_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

void SettingsPage::buildGridHunting(QVBoxLayout* body) {
    m_gridHunting = addCheck(body, QStringLiteral("settingEnableGridHunting"));
    connect(m_gridHunting, &QCheckBox::clicked, this, &SettingsPage::onGridHunting);
    m_gridBlock = new QWidget(m_form);
    m_gridBlock->setObjectName(QStringLiteral("gridHuntingBlock"));
    auto* grid = new QVBoxLayout(m_gridBlock);
    grid->setContentsMargins(16, 0, 0, 0);
    const auto subSwitch = [this, grid](const QString& name, bool State::*field) {
        QCheckBox* box = addCheck(grid, name);
        bindSwitch(box, field);
        return box;
    };
    m_workedGrids = subSwitch(QStringLiteral("gridShowWorkedGrids"), &State::showWorkedGrids);
    m_coverageCircles =
        subSwitch(QStringLiteral("settingPlaceCoverageCircles"), &State::placeCoverageCircles);
    m_gridLines = subSwitch(QStringLiteral("gridShowGridLines"), &State::showGridLines);
    auto* aprsLine = new QHBoxLayout();
    m_aprs = new WrappingCheckBox(m_gridBlock);
    m_aprs->setObjectName(QStringLiteral("settingShowAprsBeacons"));
    AppStyle::setTextRole(m_aprs, 14);
    m_aprsInfo = SettingsWidgets::infoButton(QStringLiteral("tooltipAprsInfo"), m_gridBlock);
    aprsLine->addWidget(m_aprs);
    aprsLine->addWidget(m_aprsInfo);
    aprsLine->addStretch();
    grid->addLayout(aprsLine);
    connect(m_aprs, &QCheckBox::clicked, this, &SettingsPage::onAprsEnabled);
    connect(m_aprsInfo, &QToolButton::clicked, this,
            [this] { SettingsDialogs::showAprs(this, m_services.urlLauncher, m_services.endpoints); });

    m_aprsRow = new QWidget(m_gridBlock);
    m_aprsRow->setObjectName(QStringLiteral("aprsRow"));
    auto* aprsRow = new QHBoxLayout(m_aprsRow);
    aprsRow->setContentsMargins(0, 0, 0, 0);
    const auto fieldColumn = [this](QLabel*& caption, const QString& name) {
        auto* column = new QVBoxLayout();
        column->setSpacing(4);
        QLineEdit* field = makeField(m_aprsRow, name, &caption);
        column->addWidget(caption);
        column->addWidget(field);
        return std::pair{column, field};
    };
    auto [keyColumn, keyField] = fieldColumn(m_aprsKeyCaption, QStringLiteral("aprsFiApiKeyField"));
    auto [callColumn, callField] = fieldColumn(m_aprsCallCaption, QStringLiteral("aprsCallsignField"));
    m_aprsKey = keyField;
    m_aprsCall = callField;
    m_aprsCall->setValidator(new AprsCallsignFormatter(m_aprsCall));
    connect(m_aprsKey, &QLineEdit::textEdited, this, [this] { setKeyTestState(KeyTestButton::idle); });
    m_keyTest = new KeyTestButton(m_aprsRow);
    connect(m_keyTest, &KeyTestButton::clicked, this, [this] { spawn(testAprsFiApiKey()); });
    aprsRow->addLayout(keyColumn, 2);
    aprsRow->addLayout(callColumn, 1);
    aprsRow->addWidget(m_keyTest, 0, Qt::AlignBottom);
    grid->addWidget(m_aprsRow);
    body->addWidget(m_gridBlock);
}

void SettingsPage::setKeyTestState(int state) {
    m_state.aprsKeyTestState = state;
    m_keyTest->setState(static_cast<KeyTestButton::State>(state));
}

void SettingsPage::onGridHunting(bool on) {
    m_state.gridHuntingEnabled = on;
    if (!on) {
        m_state.showWorkedGrids = false;
        m_state.placeCoverageCircles = false;
        m_state.showGridLines = false;
        m_state.aprsEnabled = false;
        // The map drops the APRS layer at once; the stored switch waits for "Save All".
        GlobalData::aprsEnabled = false;
        for (QCheckBox* box : {m_workedGrids, m_coverageCircles, m_gridLines, m_aprs}) {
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
    AprsLocationLookup* lookup = m_services.aprsLookup;
    setKeyTestState(KeyTestButton::testing);
    // A working key, a wrong key and no answer at all are three different things to the operator: a
    // station the service has no position of ("found 0") still proves the key, and being offline
    // says nothing about it.
    AprsLocationLookup::KeyCheck check = AprsLocationLookup::KeyCheck::unreachable;
    if (lookup != nullptr) {
        check = co_await lookup->checkKey(QString::fromLatin1(SettingsRules::kKeyTestReferenceCallsign), key);
    }
    // The answer belongs to the key that was tested; an edit since then already reset the button.
    if (!self || m_state.aprsKeyTestState != KeyTestButton::testing) {
        co_return;
    }
    switch (check) {
    case AprsLocationLookup::KeyCheck::accepted:
        setKeyTestState(KeyTestButton::valid);
        break;
    case AprsLocationLookup::KeyCheck::refused:
        setKeyTestState(KeyTestButton::invalid);
        AppSnackBar::warn(this, labels::tr(LabelKey::snackKeyRefused));
        break;
    case AprsLocationLookup::KeyCheck::unreachable:
        setKeyTestState(KeyTestButton::idle);
        AppSnackBar::warn(this, labels::tr(LabelKey::snackKeyTestOffline));
        break;
    }
}
