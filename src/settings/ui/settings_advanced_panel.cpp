#include "settings/ui/settings_page.h"

#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/settings_manager.h"
#include "help/tips_service.h"
#include "help/ui/tips_dialog.h"
#include "i18n/globallables.h"
#include "notifications/notification_settings_manager.h"
#include "platform/autostart.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_page_detail.h"
#include "settings/ui/settings_widgets.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"
#include "shell/icon_font.h"
#include "shell/master_page.h"
#include "shell/wrapping_check_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace settings_page_detail;

QWidget* SettingsPage::buildAdvanced() {
    auto* panel = new SettingsPanel(QStringLiteral("sectionAdvanced"), m_form);
    m_panels.append(panel);
    QVBoxLayout* body = panel->body();

    auto* scaleRow = new QHBoxLayout();
    m_fontScaleCaption = new QLabel(m_form);
    AppStyle::setTextRole(m_fontScaleCaption, 14, QFont::DemiBold);
    m_fontScaleValue = new QLabel(m_form);
    m_fontScaleValue->setObjectName(QStringLiteral("fontScaleValue"));
    AppStyle::setTextRole(m_fontScaleValue, 14, QFont::Bold);
    scaleRow->addWidget(m_fontScaleCaption);
    scaleRow->addStretch();
    scaleRow->addWidget(m_fontScaleValue);
    body->addLayout(scaleRow);
    m_fontScale = makeSlider(QStringLiteral("settingFontScale"), 0, kFontScaleSteps);
    m_fontScale->setPageStep(1);
    m_fontScale->setTickPosition(QSlider::TicksBelow);
    m_fontScale->setTickInterval(1);
    body->addWidget(m_fontScale);
    connect(m_fontScale, &QSlider::valueChanged, this, &SettingsPage::onFontScale);

    m_darkMode = addCheck(body, QStringLiteral("settingDarkMode"));
    connect(m_darkMode, &QCheckBox::clicked, this, &SettingsPage::onDarkMode);
    m_collapsible = addCheck(body, QStringLiteral("settingCollapsibleQsoList"));
    connect(m_collapsible, &QCheckBox::clicked, this, &SettingsPage::onCollapsible);
    body->addWidget(divider(m_form));

    // Pass notifications.
    m_notifications = addCheck(body, QStringLiteral("settingEnablePassNotifications"));
    connect(m_notifications, &QCheckBox::clicked, this, [this](bool on) {
        m_state.notificationsEnabled = on;
        updateVisibility();
        markChanged();
    });
    m_notificationBlock = new QWidget(m_form);
    m_notificationBlock->setObjectName(QStringLiteral("notificationBlock"));
    auto* notif = new QVBoxLayout(m_notificationBlock);
    notif->setContentsMargins(16, 0, 0, 0);
    addStepper(notif, m_notificationBlock,
               StepperNames{"settingAlertMinutesBeforePass", "minutesBeforeMinus", "minutesBeforeSlider",
                            "minutesBeforePlus", "tooltipAlertTimingInfo"},
               NotificationSettingsManager::kMinMinutesBefore, NotificationSettingsManager::kMaxMinutesBefore,
               &State::minutesBefore, &SettingsPage::updateMinutesRow,
               {&m_minutesCaption, &m_minutesMinus, &m_minutesSlider, &m_minutesPlus, &m_alertInfo});
    connect(m_alertInfo, &QToolButton::clicked, this, [this] { SettingsDialogs::showAlertTiming(this); });
    m_sound = addCheck(notif, QStringLiteral("soundNotification"));
    bindSwitch(m_sound, &State::soundEnabled);
    m_vibration = addCheck(notif, QStringLiteral("vibrationNotification"));
    bindSwitch(m_vibration, &State::vibrationEnabled);
    // Stored by the desktop, not in the settings: it takes effect at once.
    m_startWithSession = addCheck(notif, QStringLiteral("settingStartWithSession"));
    m_startWithSession->setVisible(m_services.autostart != nullptr);
    if (m_services.autostart != nullptr) {
        m_startWithSession->setChecked(m_services.autostart->isEnabled());
    }
    connect(m_startWithSession, &QCheckBox::clicked, this, [this](bool on) {
        if (m_services.autostart == nullptr) {
            return;
        }
        QString reason;
        if (!m_services.autostart->setEnabled(on, &reason)) {
            qWarning("Start with the desktop session: %s", qPrintable(reason));
            AppSnackBar::warn(this, labels::tr(LabelKey::autostartFailed));
        }
        m_startWithSession->setChecked(m_services.autostart->isEnabled());
    });
    m_viewNotifications = new QPushButton(m_notificationBlock);
    m_viewNotifications->setObjectName(QStringLiteral("btnViewScheduledNotifs"));
    m_viewNotifications->setCursor(Qt::PointingHandCursor);
    m_viewNotifications->setMinimumHeight(34);
    AppStyle::setTextRole(m_viewNotifications, 13, QFont::DemiBold);
    connect(m_viewNotifications, &QPushButton::clicked, this, [this] {
        for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto* shell = qobject_cast<MasterPage*>(up)) {
                shell->openNotifications();
                return;
            }
        }
    });
    notif->addWidget(m_viewNotifications);
    body->addWidget(m_notificationBlock);
    body->addWidget(divider(m_form));

    buildGridHunting(body);
    body->addWidget(divider(m_form));

    // Tips.
    // The tip button moves under the switch rather than widen a narrow window.
    auto* tipsHolder = new QWidget(m_form);
    auto* tipsRow = new FlowLayout(tipsHolder, 8);
    m_tips = new WrappingCheckBox(m_form);
    m_tips->setObjectName(QStringLiteral("settingShowTips"));
    AppStyle::setTextRole(m_tips, 14);
    m_randomTip = new QPushButton(m_form);
    m_randomTip->setObjectName(QStringLiteral("settingShowRandomTip"));
    m_randomTip->setCursor(Qt::PointingHandCursor);
    m_randomTip->setIcon(
        IconFont::icon(QStringLiteral("lightbulb_outline"), QColor::fromRgba(0xFFFFA000), 16));
    AppStyle::setTextRole(m_randomTip, 12, QFont::DemiBold);
    m_tipsInfo = SettingsWidgets::infoButton(QStringLiteral("tooltipTipsHintsInfo"), m_form);
    tipsRow->addWidget(m_tips);
    tipsRow->addWidget(m_randomTip);
    tipsRow->addWidget(m_tipsInfo);
    body->addWidget(tipsHolder);
    bindSwitch(m_tips, &State::tipsEnabled);
    connect(m_randomTip, &QPushButton::clicked, this, [this] { spawn(showRandomTip()); });
    connect(m_tipsInfo, &QToolButton::clicked, this, [this] { SettingsDialogs::showTipsInfo(this); });
    return panel;
}

void SettingsPage::updateMinutesRow() {
    const QString minutes = QString::number(m_state.minutesBefore, 'f', 0);
    m_minutesCaption->setText(labels::trArgs(LabelKey::settingAlertMinutesBeforePass, {{"min", minutes}}));
    const QSignalBlocker block(m_minutesSlider);
    m_minutesSlider->setValue(static_cast<int>(m_state.minutesBefore));
    m_minutesSlider->setToolTip(labels::trArgs(LabelKey::settingMinutesValue, {{"minutes", minutes}}));
    m_minutesSlider->setAccessibleName(m_minutesCaption->text());
    m_minutesMinus->setEnabled(m_state.minutesBefore > NotificationSettingsManager::kMinMinutesBefore);
    m_minutesPlus->setEnabled(m_state.minutesBefore < NotificationSettingsManager::kMaxMinutesBefore);
}

void SettingsPage::updateFontScaleRow() {
    const QString value = QString::number(m_state.fontScale, 'f', 2);
    m_fontScaleValue->setText(value);
    m_fontScale->setToolTip(value);
    m_fontScale->setAccessibleName(labels::tr(LabelKey::settingFontScale) + QLatin1Char(' ') + value);
}

void SettingsPage::onFontScale(int step) {
    const double scale = fontScaleOf(step);
    m_state.fontScale = scale;
    GlobalData::fontScale = scale;
    updateFontScaleRow();
    markChanged();
    spawn(storeAtOnce([scale](SettingsManager& settings) { return writeFontScale(settings, scale); }));
    ThemeNotifier::instance().notify();
}

QCoro::Task<void> SettingsPage::storeAtOnce(std::function<QCoro::Task<void>(SettingsManager&)> write) {
    QPointer<SettingsPage> self(this);
    SettingsManager* settings = m_services.settings;
    QString failure;
    try {
        QCoro::Task<void> step = write(*settings);
        co_await std::move(step);
    } catch (const std::exception& error) {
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
    spawn(storeAtOnce([on](SettingsManager& settings) { return settings.setCollapsibleQsoList(on); }));
}

QCoro::Task<void> SettingsPage::showRandomTip() {
    QPointer<SettingsPage> self(this);
    TipsService& tips = *m_services.tips;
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
    } catch (const std::exception& error) {
        failure = sanitiseError(QString::fromUtf8(error.what()));
    }
    if (self && !failure.isEmpty()) {
        AppSnackBar::autoTone(this, failure);
    }
}
