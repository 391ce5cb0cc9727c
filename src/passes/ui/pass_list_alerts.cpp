#include "passes/ui/pass_list_screen.h"

#include "core/preference_keys.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/pass_card.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"

#include <algorithm>
#include <cmath>

#include <qcoro/qcorotimer.h>

QCoro::Task<void> PassListScreen::loadScheduledNotifications() {
    if (m_services.notifications == nullptr) {
        co_return;
    }
    const QPointer<PassListScreen> self(this);
    const QList<ScheduledNotification> scheduled =
        co_await m_services.notifications->getScheduledNotifications();
    if (!self) {
        co_return;
    }
    m_state.scheduled = scheduled;
    updateBells();
}

void PassListScreen::updateBells() {
    for (PassCard* card : std::as_const(m_cards)) {
        updateBell(card);
    }
}

void PassListScreen::updateBell(PassCard* card) const {
    const std::optional<QDateTime>& aos = card->aos();
    card->setScheduled(
        aos && passes::alertOfPass(m_state.scheduled, card->satellite(), aos->toLocalTime(),
                                   card->los() ? std::optional(card->los()->toLocalTime()) : std::nullopt));
}

QCoro::Task<void> PassListScreen::toggleNotification(PassRecord pass) {
    const QPointer<PassListScreen> self(this);
    if (m_services.notifications == nullptr || m_services.notificationSettings == nullptr) {
        co_return;
    }
    try {
        const bool enabled = co_await m_services.notificationSettings->isNotificationEnabled();
        if (!self) {
            co_return;
        }
        if (!enabled) {
            showMessage(labels::trArgs(LabelKey::notifSnackOff,
                                       {{"switch", labels::tr(LabelKey::settingEnablePassNotifications)},
                                        {"page", labels::tr(LabelKey::navSettings)}}));
            co_return;
        }
    } catch (...) {
        showMessage(labels::tr(LabelKey::snackOpFailed));
        co_return;
    }
    const QString satellite = passes::satelliteNameOr(pass, fallbackSatellite());
    const auto aos = passes::aos(pass);
    if (!aos) {
        co_return;
    }
    const QString key = passes::notificationKey(satellite, *aos);
    if (m_state.togglesInFlight.contains(key)) {
        co_return; // a second click while the first one runs
    }
    m_state.togglesInFlight.insert(key);
    QString message;
    const auto los = passes::los(pass);
    const std::optional<QDateTime> localLos = los ? std::optional(los->toLocalTime()) : std::nullopt;
    try {
        // Read again: the alert may have been set or cancelled from another screen meanwhile.
        m_state.scheduled = co_await m_services.notifications->getScheduledNotifications();
        if (!self) {
            co_return;
        }
        if (const std::optional<ScheduledNotification> existing =
                passes::alertOfPass(m_state.scheduled, satellite, aos->toLocalTime(), localLos)) {
            co_await m_services.notifications->cancelNotification(existing->id);
            if (!self) {
                co_return;
            }
            m_state.scheduled.removeIf(
                [&existing](const ScheduledNotification& n) { return n.id == existing->id; });
            message =
                labels::trArgs(LabelKey::notifSnackCancelled,
                               {{"sat", existing->satelliteName},
                                {"time", existing->aosTime.toLocalTime().toString(QStringLiteral("HH:mm"))}});
        } else {
            const int minutes = co_await m_services.notificationSettings->getMinutesBefore();
            const bool sound = co_await m_services.notificationSettings->isSoundEnabled();
            const bool vibration = co_await m_services.notificationSettings->isVibrationEnabled();
            if (!self) {
                co_return;
            }
            const bool scheduled = co_await m_services.notifications->schedulePassNotification(
                aos->toLocalTime(), passes::durationText(pass), sound, vibration, minutes,
                passes::aosAzimuth(pass).value_or(0), passes::losAzimuth(pass).value_or(0),
                passes::maxElevation(pass).value_or(0), satellite);
            if (!self) {
                co_return;
            }
            if (scheduled) {
                m_state.scheduled = co_await m_services.notifications->getScheduledNotifications();
                if (!self) {
                    co_return;
                }
                message = labels::trArgs(LabelKey::notifSnackSet,
                                         {{"sat", satellite}, {"min", QString::number(minutes)}});
            } else {
                message = labels::tr(LabelKey::notifSnackScheduleFailed);
            }
        }
    } catch (...) {
        message = labels::tr(LabelKey::snackOpFailed);
    }
    if (!self) {
        co_return;
    }
    m_state.togglesInFlight.remove(key);
    updateBells();
    showMessage(message);
}
