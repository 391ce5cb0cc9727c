#include "notifications/ui/alert_notices.h"

#include "core/preference_keys.h"
#include "i18n/globallables.h"
#include "platform/preferences_store.h"
#include "shell/icon_font.h"
#include "shell/settings_dialog.h"
#include "shell/theme_colors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>

TrayKeeper::TrayKeeper(QWidget* window, Options options, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_options(std::move(options))
    , m_menu(std::make_unique<QMenu>()) {
    if (!m_options.trayAvailable) {
        m_options.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    }
    if (!m_options.quit) {
        m_options.quit = [] {
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        };
    }
    if (!m_options.pendingAlerts) {
        m_options.pendingAlerts = [] { return 0; };
    }
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_open = m_menu->addAction(QString(), this, &TrayKeeper::restore);
    m_open->setObjectName(QStringLiteral("trayOpen"));
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QString(), this, &TrayKeeper::quit);
    m_quit->setObjectName(QStringLiteral("trayQuit"));
    retranslate();
    // The program ends when the window is closed for good, not when its last visible
    // window goes (a notice closed while the window is in the tray would end it).
    QApplication::setQuitOnLastWindowClosed(false);
    window->installEventFilter(this);
}

TrayKeeper::~TrayKeeper() = default;

void TrayKeeper::retranslate() {
    m_open->setText(labels::tr(LabelKey::trayOpen));
    m_quit->setText(labels::tr(LabelKey::trayQuit));
}

bool TrayKeeper::inTray() const {
    return m_icon && m_icon->isVisible() && m_window && !m_window->isVisible();
}

bool TrayKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::Close) {
        return QObject::eventFilter(watched, event);
    }
    if (!m_quitting && m_options.pendingAlerts() > 0 && m_options.trayAvailable()) {
        event->ignore();
        toTray();
        return true;
    }
    // The window closes for good: the program ends after it.
    m_options.quit();
    return QObject::eventFilter(watched, event);
}

void TrayKeeper::showIcon() {
    if (!m_icon) {
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull()) {
            icon = IconFont::icon(QStringLiteral("settings_input_antenna"), QColor::fromRgba(0xFF1976D2), 64);
        }
        m_icon = std::make_unique<QSystemTrayIcon>(icon);
        m_icon->setToolTip(QCoreApplication::applicationName());
        m_icon->setContextMenu(m_menu.get());
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                        restore();
                    }
                });
    }
    retranslate();
    m_icon->show();
}

void TrayKeeper::toTray() {
    showIcon();
    const bool told =
        m_options.prefs != nullptr && m_options.prefs->getBool(prefkeys::trayNoticeShown).value_or(false);
    if (told || m_notice) {
        if (!m_notice) {
            m_window->hide();
        }
        return;
    }
    // The first time, the window says why it goes before it goes.
    auto* dialog = new SettingsDialog(QStringLiteral("trayNoticeDialog"), m_window, false);
    dialog->addTitle(QStringLiteral("notifications_active"), ThemeColors::infoIconColor(),
                     labels::tr(LabelKey::trayKeepsRunningTitle));
    dialog->addRow(QStringLiteral("info_outline"), labels::tr(LabelKey::trayKeepsRunningBody));
    dialog->addGotIt();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this] {
        m_notice = nullptr;
        if (m_options.prefs != nullptr) {
            m_options.prefs->setBool(prefkeys::trayNoticeShown, true);
        }
        if (m_window) {
            m_window->hide();
        }
    });
    m_notice = dialog;
    dialog->open();
}

void TrayKeeper::startInTray() {
    if (!m_options.trayAvailable()) {
        m_window->show();
        return;
    }
    showIcon();
}

void TrayKeeper::restore() {
    if (!m_window) {
        return;
    }
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    if (m_icon) {
        m_icon->hide();
    }
}

void TrayKeeper::quit() {
    m_quitting = true;
    if (m_icon) {
        m_icon->hide();
    }
    if (m_window) {
        m_window->close(); // keeps what closing keeps (the window's place), then ends the program
    } else {
        m_options.quit();
    }
}

SettingsDialog* AlertNotices::showMissed(QWidget* context, const QList<ScheduledNotification>& missed) {
    auto* dialog = new SettingsDialog(QStringLiteral("missedAlertsDialog"), context, false);
    dialog->addTitle(QStringLiteral("notifications_off"), QColor::fromRgba(0xFFFFA000),
                     labels::tr(LabelKey::missedAlertsTitle));
    dialog->addRow(QStringLiteral("info_outline"), labels::tr(LabelKey::missedAlertsIntro));
    for (const ScheduledNotification& n : missed) {
        dialog->addRow(
            QStringLiteral("schedule"),
            labels::trArgs(LabelKey::missedAlertLine, {{"satellite", n.satelliteName},
                                                       {"time", n.shownAosTime()},
                                                       {"minutes", QString::number(n.minutesBefore)}}));
    }
    dialog->addRow(QStringLiteral("lightbulb_outline"), labels::tr(LabelKey::missedAlertsHint));
    dialog->addGotIt();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
