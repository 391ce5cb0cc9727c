#include "settings/ui/settings_radio_panel.h"

#include "core/async.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
#include "radio/rigctld_client.h"
#include "radio/rotctld_client.h"
#include "settings/ui/settings_page_detail.h"
#include "shell/app_style.h"
#include "shell/wrapping_button.h"
#include "shell/wrapping_check_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {
constexpr int kPortMin = 1;
constexpr int kPortMax = 65535;
constexpr double kStepMinHz = 1;
constexpr double kStepMaxHz = 10000;

QString numberText(double value) {
    return QString::number(value, 'g', 10);
}
} // namespace

RadioSettingsPanel::RadioSettingsPanel(QWidget* parent)
    : SettingsPanel(QStringLiteral("sectionRadio"), parent) {
    QVBoxLayout* body = this->body();
    const auto check = [this, body](const char* name) {
        auto* box = new WrappingCheckBox(this);
        box->setObjectName(QString::fromLatin1(name));
        AppStyle::setTextRole(box, 14);
        connect(box, &QCheckBox::clicked, this, &RadioSettingsPanel::changed);
        body->addWidget(box);
        return box;
    };
    const auto combo = [this, body](const char* name, QLabel** caption, int items) {
        *caption = new QLabel(this);
        (*caption)->setWordWrap(true);
        AppStyle::setTextRole(*caption, 13, QFont::DemiBold);
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // A long choice is cut short in a narrow window rather than widen the form; the open list
        // shows it whole.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        AppStyle::setTextRole(box, 14);
        for (int i = 0; i < items; ++i) {
            box->addItem(QString(), i);
        }
        (*caption)->setBuddy(box);
        connect(box, &QComboBox::activated, this, &RadioSettingsPanel::changed);
        body->addWidget(*caption);
        body->addWidget(box);
        return box;
    };

    m_rigEnabled = check("settingRadioEnabled");
    body->addWidget(daemonRow(m_rigHost, m_rigPort, &m_rigTest, &m_rigAnswer, "rig"));
    m_vfo = combo("settingVfoMode", &m_vfoCaption, 2);
    m_stepSsb = addField(body, "stepSsbField");
    m_stepFm = addField(body, "stepFmField");
    body->addWidget(settings_page_detail::divider(this));

    m_rotatorEnabled = check("settingRotatorEnabled");
    body->addWidget(daemonRow(m_rotatorHost, m_rotatorPort, &m_rotatorTest, &m_rotatorAnswer, "rot"));
    m_range = combo("settingAzimuthRange", &m_rangeCaption, 3);
    m_parkAzimuth = addField(body, "parkAzimuthField");
    m_parkElevation = addField(body, "parkElevationField");

    connect(m_rigTest, &QPushButton::clicked, this, [this] { spawn(testRig()); });
    connect(m_rotatorTest, &QPushButton::clicked, this, [this] { spawn(testRotator()); });
    retranslate();
}

RadioSettingsPanel::Field RadioSettingsPanel::addField(QLayout* into, const char* name) {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    Field field;
    field.caption = new QLabel(holder);
    field.caption->setTextFormat(Qt::PlainText);
    field.caption->setWordWrap(true);
    AppStyle::setTextRole(field.caption, 13, QFont::DemiBold);
    field.edit = new QLineEdit(holder);
    field.edit->setObjectName(QString::fromLatin1(name));
    field.edit->setMinimumHeight(34);
    AppStyle::setTextRole(field.edit, 14);
    field.caption->setBuddy(field.edit);
    connect(field.edit, &QLineEdit::textEdited, this, &RadioSettingsPanel::changed);
    field.error = new QLabel(holder);
    field.error->setObjectName(QString::fromLatin1(name) + QStringLiteral("Error"));
    field.error->setProperty("fieldError", true);
    field.error->setTextFormat(Qt::PlainText);
    field.error->setWordWrap(true);
    AppStyle::setTextRole(field.error, 12, QFont::DemiBold);
    field.error->hide();
    // A message goes once the field is edited; the next save checks it again.
    connect(field.edit, &QLineEdit::textEdited, field.error, &QLabel::hide);
    column->addWidget(field.caption);
    column->addWidget(field.edit);
    column->addWidget(field.error);
    column->addStretch();
    into->addWidget(holder);
    return field;
}

QWidget* RadioSettingsPanel::daemonRow(Field& host, Field& port, QPushButton** test, QLabel** answer,
                                       const char* prefix) {
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The host on its own line and the port beside the Test button below it: at a large text
    // scale in a narrow window nothing has to scroll sideways.
    const QByteArray name(prefix);
    host = addField(column, name + "HostField");
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    port = addField(row, name + "PortField");
    port.edit->setValidator(new QIntValidator(0, kPortMax, port.edit));
    port.edit->setMaximumWidth(120);
    *test = new WrappingButton(block);
    (*test)->setObjectName(QString::fromLatin1(name + "Test"));
    (*test)->setCursor(Qt::PointingHandCursor);
    (*test)->setMinimumHeight(34);
    AppStyle::setTextRole(*test, 13, QFont::DemiBold);
    auto* testColumn = new QVBoxLayout();
    testColumn->addStretch();
    testColumn->addWidget(*test);
    row->addLayout(testColumn);
    row->addStretch();
    column->addLayout(row);
    *answer = new QLabel(block);
    (*answer)->setObjectName(QString::fromLatin1(name + "TestAnswer"));
    (*answer)->setTextFormat(Qt::PlainText);
    (*answer)->setWordWrap(true);
    AppStyle::setTextRole(*answer, 13);
    (*answer)->hide();
    column->addWidget(*answer);
    return block;
}

void RadioSettingsPanel::retranslate() {
    setTitle(labels::tr(LabelKey::sectionRadio));
    m_rigEnabled->setText(labels::tr(LabelKey::settingRadioEnabled));
    m_rotatorEnabled->setText(labels::tr(LabelKey::settingRotatorEnabled));
    const std::pair<Field*, LabelKey> captions[] = {
        {&m_rigHost, LabelKey::settingRigHost},         {&m_rigPort, LabelKey::settingDaemonPort},
        {&m_rotatorHost, LabelKey::settingRotatorHost}, {&m_rotatorPort, LabelKey::settingDaemonPort},
        {&m_stepSsb, LabelKey::settingStepSsb},         {&m_stepFm, LabelKey::settingStepFm},
        {&m_parkAzimuth, LabelKey::settingParkAzimuth}, {&m_parkElevation, LabelKey::settingParkElevation},
    };
    for (const auto& [field, key] : captions) {
        field->caption->setText(labels::tr(key));
        field->edit->setAccessibleName(labels::tr(key));
    }
    // The two port fields read alike; a screen reader names the daemon too.
    m_rigPort.edit->setAccessibleName(labels::tr(LabelKey::settingRigPort));
    m_rotatorPort.edit->setAccessibleName(labels::tr(LabelKey::settingRotatorPort));
    for (QPushButton* test : {m_rigTest, m_rotatorTest}) {
        test->setText(labels::tr(LabelKey::settingDaemonTest));
    }
    m_rigTest->setAccessibleName(labels::tr(LabelKey::settingTestRig));
    m_rotatorTest->setAccessibleName(labels::tr(LabelKey::settingTestRotator));
    m_vfoCaption->setText(labels::tr(LabelKey::settingVfoMode));
    m_vfo->setAccessibleName(m_vfoCaption->text());
    m_vfo->setItemText(0, labels::tr(LabelKey::settingVfoSplit));
    m_vfo->setItemText(1, labels::tr(LabelKey::settingVfoSecond));
    m_rangeCaption->setText(labels::tr(LabelKey::settingAzimuthRange));
    m_range->setAccessibleName(m_rangeCaption->text());
    m_range->setItemText(0, labels::tr(LabelKey::settingRange360));
    m_range->setItemText(1, labels::tr(LabelKey::settingRange450));
    m_range->setItemText(2, labels::tr(LabelKey::settingRangeFlip));
}

void RadioSettingsPanel::load(const radio::RadioSettings& settings) {
    m_loaded = settings;
    m_rigEnabled->setChecked(settings.rig.enabled);
    m_rigHost.edit->setText(settings.rig.host);
    m_rigPort.edit->setText(QString::number(settings.rig.port));
    m_vfo->setCurrentIndex(static_cast<int>(settings.vfoMode));
    m_stepSsb.edit->setText(numberText(settings.stepSsbHz));
    m_stepFm.edit->setText(numberText(settings.stepFmHz));
    m_rotatorEnabled->setChecked(settings.rotator.enabled);
    m_rotatorHost.edit->setText(settings.rotator.host);
    m_rotatorPort.edit->setText(QString::number(settings.rotator.port));
    m_range->setCurrentIndex(static_cast<int>(settings.azimuthRange));
    m_parkAzimuth.edit->setText(numberText(settings.parkAzimuthDeg));
    m_parkElevation.edit->setText(numberText(settings.parkElevationDeg));
    for (Field* field : {&m_rigHost, &m_rigPort, &m_stepSsb, &m_stepFm, &m_rotatorHost, &m_rotatorPort,
                         &m_parkAzimuth, &m_parkElevation}) {
        showError(*field, QString());
    }
    m_rigAnswer->hide();
    m_rotatorAnswer->hide();
}

void RadioSettingsPanel::showError(Field& field, const QString& message) {
    field.error->setText(message);
    field.error->setVisible(!message.isEmpty());
    field.edit->setProperty("invalid", !message.isEmpty());
    field.edit->style()->unpolish(field.edit);
    field.edit->style()->polish(field.edit);
}

std::optional<double> RadioSettingsPanel::numberIn(Field& field, double min, double max, bool whole) {
    bool ok = false;
    const double value =
        QLocale::c().toDouble(field.edit->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (!ok || !std::isfinite(value) || value < min || value > max || (whole && value != std::floor(value))) {
        showError(field, labels::trArgs(LabelKey::ruleNumberRange,
                                        {{"min", numberText(min)}, {"max", numberText(max)}}));
        return std::nullopt;
    }
    showError(field, QString());
    return value;
}

bool RadioSettingsPanel::hostIn(Field& field) {
    const QString host = field.edit->text().trimmed();
    const bool ok = !host.isEmpty() && !host.contains(QLatin1Char(' ')) && host.size() <= 253;
    showError(field, ok ? QString() : labels::tr(LabelKey::ruleDaemonHost));
    return ok;
}

std::optional<radio::RadioSettings> RadioSettingsPanel::edited() {
    radio::RadioSettings s = m_loaded;
    // Every field is checked, so that each wrong one says so at once.
    const bool rigHost = hostIn(m_rigHost);
    const auto rigPort = numberIn(m_rigPort, kPortMin, kPortMax, true);
    const auto stepSsb = numberIn(m_stepSsb, kStepMinHz, kStepMaxHz, false);
    const auto stepFm = numberIn(m_stepFm, kStepMinHz, kStepMaxHz, false);
    const bool rotatorHost = hostIn(m_rotatorHost);
    const auto rotatorPort = numberIn(m_rotatorPort, kPortMin, kPortMax, true);
    const auto range = static_cast<radio::AzimuthRange>(m_range->currentData().toInt());
    const auto parkAzimuth =
        numberIn(m_parkAzimuth, 0, range == radio::AzimuthRange::range450 ? 450 : 360, false);
    const auto parkElevation =
        numberIn(m_parkElevation, 0, range == radio::AzimuthRange::flip ? 180 : 90, false);
    if (!rigHost || !rigPort || !stepSsb || !stepFm || !rotatorHost || !rotatorPort || !parkAzimuth ||
        !parkElevation) {
        for (Field* field : {&m_rigHost, &m_rigPort, &m_stepSsb, &m_stepFm, &m_rotatorHost, &m_rotatorPort,
                             &m_parkAzimuth, &m_parkElevation}) {
            if (field->error->isVisible()) {
                field->edit->setFocus();
                break;
            }
        }
        return std::nullopt;
    }
    s.rig.enabled = m_rigEnabled->isChecked();
    s.rig.host = m_rigHost.edit->text().trimmed();
    s.rig.port = static_cast<int>(*rigPort);
    s.vfoMode = static_cast<radio::VfoMode>(m_vfo->currentData().toInt());
    s.stepSsbHz = *stepSsb;
    s.stepFmHz = *stepFm;
    s.rotator.enabled = m_rotatorEnabled->isChecked();
    s.rotator.host = m_rotatorHost.edit->text().trimmed();
    s.rotator.port = static_cast<int>(*rotatorPort);
    s.azimuthRange = range;
    s.parkAzimuthDeg = *parkAzimuth;
    s.parkElevationDeg = *parkElevation;
    return s;
}

namespace {
// Asks the daemon at the address of the two fields and shows its one-sentence answer.
template <typename Client>
QCoro::Task<void> runTest(QPointer<RadioSettingsPanel> self, QPushButton* button, QLabel* answer,
                          QString host, quint16 port) {
    button->setEnabled(false);
    answer->setText(labels::tr(LabelKey::settingDaemonTesting));
    answer->show();
    auto client = std::make_unique<Client>();
    client->setAddress(host, port);
    const radio::StatusMessage result = co_await client->test();
    // The answer may come from inside the client's own socket handler: it goes once that returns.
    client.release()->deleteLater();
    if (!self) {
        co_return;
    }
    button->setEnabled(true);
    answer->setText(result.text(GlobalData::languageCode));
    answer->setAccessibleName(answer->text());
}
} // namespace

QCoro::Task<void> RadioSettingsPanel::testRig() {
    const bool host = hostIn(m_rigHost);
    const auto port = numberIn(m_rigPort, kPortMin, kPortMax, true);
    if (host && port) {
        co_await runTest<radio::RigctldClient>(QPointer<RadioSettingsPanel>(this), m_rigTest, m_rigAnswer,
                                               m_rigHost.edit->text().trimmed(), static_cast<quint16>(*port));
    }
}

QCoro::Task<void> RadioSettingsPanel::testRotator() {
    const bool host = hostIn(m_rotatorHost);
    const auto port = numberIn(m_rotatorPort, kPortMin, kPortMax, true);
    if (host && port) {
        co_await runTest<radio::RotctldClient>(QPointer<RadioSettingsPanel>(this), m_rotatorTest,
                                               m_rotatorAnswer, m_rotatorHost.edit->text().trimmed(),
                                               static_cast<quint16>(*port));
    }
}
