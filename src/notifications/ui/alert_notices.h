#pragma once

#include "notifications/notification_model.h"
#include "shell/settings_dialog.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class PreferencesStore;
class QAction;
class QMenu;
class QSystemTrayIcon;

// Keeps Kestrova running in the system tray while pass alerts are pending: closing the
// window then hides it (the first time with a word why), and the tray menu opens it again
// or quits. Without pending alerts, or without a tray, closing the window quits as usual.
class TrayKeeper : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::function<int()> pendingAlerts;  // alerts still to show; none when unset
        std::function<bool()> trayAvailable; // the desktop has a tray; asks Qt when unset
        PreferencesStore* prefs = nullptr;   // remembers that the first notice was given
        std::function<void()> quit;          // ends the program; QCoreApplication::quit when unset
    };

    TrayKeeper(QWidget* window, Options options, QObject* parent = nullptr);
    ~TrayKeeper() override;

    // Starts without showing the window, where a tray can hold the program (the start with
    // the desktop session); otherwise shows the window.
    void startInTray();
    // Shows the window again, raised and active.
    void restore();
    // Ends the program, whatever is pending.
    void quit();

    bool inTray() const;
    QMenu* menu() const { return m_menu.get(); }
    // The notice shown when the window first goes to the tray, while it is open.
    SettingsDialog* notice() const { return m_notice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toTray();
    void showIcon();
    void retranslate();

    QPointer<QWidget> m_window;
    Options m_options;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_open = nullptr;
    QAction* m_quit = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<SettingsDialog> m_notice;
    bool m_quitting = false;
};

namespace AlertNotices {
// The alerts that were due while Kestrova was not running, in a dialog over `context`'s window.
SettingsDialog* showMissed(QWidget* context, const QList<ScheduledNotification>& missed);
} // namespace AlertNotices
