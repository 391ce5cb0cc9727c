#include "settings/ui/settings_page.h"

#include "core/global_data.h"
#include "core/preference_keys.h"
#include "help/tips_service.h"
#include "i18n/globallables.h"
#include "settings/settings_rules.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_page_detail.h"
#include "settings/ui/settings_widgets.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace settings_page_detail;

QWidget* SettingsPage::buildSatellites() {
    auto* panel = new SettingsPanel(QStringLiteral("sectionSatellites"), m_form);
    m_panels.append(panel);
    QVBoxLayout* body = panel->body();
    m_easyView = new QToolButton(m_form);
    m_easyView->setObjectName(QStringLiteral("tooltipEasyView"));
    m_easyView->setAutoRaise(true);
    m_easyView->setIconSize(QSize(22, 22));
    m_easyView->setCursor(Qt::PointingHandCursor);
    connect(m_easyView, &QToolButton::clicked, this, &SettingsPage::showSatelliteAccessibilityDialog);
    panel->setHeaderAction(m_easyView);

    // The chips wrap onto a second row rather than widen a narrow window.
    auto* legendRow = new QWidget(m_form);
    legendRow->setObjectName(QStringLiteral("legendRow"));
    auto* legend = new FlowLayout(legendRow, 6);
    for (const SatelliteTypeInfo& type : SatelliteTypes::all()) {
        auto* chip = new LegendChip(type.type, false, legendRow);
        connect(chip, &LegendChip::clicked, this, [this, t = type.type] { toggleTypeFilter(t); });
        legend->addWidget(chip);
        m_chips.append(chip);
    }
    body->addWidget(legendRow);

    auto* quick = new QHBoxLayout();
    m_allOn = new QPushButton(m_form);
    m_allOn->setObjectName(QStringLiteral("satellitesAllOn"));
    m_allOff = new QPushButton(m_form);
    m_allOff->setObjectName(QStringLiteral("satellitesAllOff"));
    for (QPushButton* button : {m_allOn, m_allOff}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(30);
        AppStyle::setTextRole(button, 13, QFont::DemiBold);
        quick->addWidget(button);
    }
    quick->addStretch();
    connect(m_allOn, &QPushButton::clicked, this, [this] { setAllSatellites(true); });
    connect(m_allOff, &QPushButton::clicked, this, [this] { setAllSatellites(false); });
    body->addLayout(quick);

    m_satGrid = new QWidget(m_form);
    m_satGrid->setObjectName(QStringLiteral("satelliteGrid"));
    auto* columns = new QHBoxLayout(m_satGrid);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(12);
    for (int c = 0; c < 2; ++c) {
        auto* host = new QWidget(m_satGrid);
        host->setObjectName(QStringLiteral("satelliteColumn%1").arg(c));
        m_satColumns[c] = new QVBoxLayout(host);
        m_satColumns[c]->setContentsMargins(0, 0, 0, 0);
        m_satColumns[c]->setSpacing(2);
        columns->addWidget(host, 1, Qt::AlignTop);
    }
    body->addWidget(m_satGrid);
    body->addWidget(divider(m_form));

    addStepper(body, m_form,
               StepperNames{"minPassAngleCaption", "minPassAngleMinus", "minPassAngleSlider",
                            "minPassAnglePlus", "tooltipPassAngleInfo"},
               0, SettingsRules::kMinPassAngleMax, &State::minPassAngle, &SettingsPage::updateAngleRow,
               {&m_angleCaption, &m_angleMinus, &m_angleSlider, &m_anglePlus, &m_angleInfo});
    connect(m_angleInfo, &QToolButton::clicked, this, [this] { SettingsDialogs::showMinAngle(this); });
    return panel;
}

void SettingsPage::updateAngleRow() {
    const QString angle =
        labels::quantity(QString::number(m_state.minPassAngle, 'f', 0) + QStringLiteral("°"));
    m_angleCaption->setText(labels::trArgs(LabelKey::settingMinPassAngleValue, {{"angle", angle}}));
    const QSignalBlocker block(m_angleSlider);
    m_angleSlider->setValue(static_cast<int>(m_state.minPassAngle));
    m_angleSlider->setToolTip(angle);
    m_angleSlider->setAccessibleName(m_angleCaption->text());
    m_angleMinus->setEnabled(m_state.minPassAngle > 0);
    m_anglePlus->setEnabled(m_state.minPassAngle < SettingsRules::kMinPassAngleMax);
}

void SettingsPage::refreshLegend() {
    for (LegendChip* chip : m_chips) {
        const bool selected = m_state.typeFilter == chip->type();
        chip->setFilterState(selected, m_state.typeFilter.has_value() && !selected);
    }
}

void SettingsPage::rebuildSatelliteGrid() {
    for (QVBoxLayout* column : m_satColumns) {
        while (QLayoutItem* item = column->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    m_satBoxes.clear();
    QStringList names;
    QHash<QString, bool> enabled;
    for (const auto& [name, on] : m_state.satelliteSelections) {
        names.append(name);
        enabled.insert(name, on);
    }
    const auto [first, second] = SatelliteTypes::gridColumns(names, m_state.typeFilter);
    const bool dark = GlobalData::isDarkMode;
    QWidget* previous = m_allOff;
    int columnIndex = 0;
    for (const QStringList& column : {first, second}) {
        QWidget* host = m_satColumns[columnIndex]->parentWidget();
        for (const QString& name : column) {
            auto* row = new QWidget(host);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            auto* box = new QCheckBox(name, row);
            box->setObjectName(prefkeys::satellite(name));
            box->setChecked(enabled.value(name, true));
            AppStyle::setTextRole(box, name.size() >= 26 ? 8 : 10,
                                  SatelliteTypes::hasSpecialService(name) ? QFont::DemiBold : QFont::Normal);
            SettingsWidgets::setTextColor(box, SatelliteTypes::getSatelliteLabelColor(name, dark));
            connect(box, &QCheckBox::clicked, this, [this, name](bool on) {
                for (auto& entry : m_state.satelliteSelections) {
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
    for (auto& entry : m_state.satelliteSelections) {
        entry.second = enabled;
    }
    for (QCheckBox* box : std::as_const(m_satBoxes)) {
        box->setChecked(enabled);
    }
    markChanged();
}

void SettingsPage::replaceSatelliteSelections(const QList<QPair<QString, bool>>& selections) {
    m_state.satelliteSelections = selections;
    rebuildSatelliteGrid();
    markChanged();
    AppSnackBar::info(this, labels::tr(LabelKey::settingsAppliedTapSaveAll));
}

void SettingsPage::showSatelliteAccessibilityDialog() {
    auto* dialog = new EasyViewDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
