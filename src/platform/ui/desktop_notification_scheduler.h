#pragma once

#include "platform/notification_scheduler.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class Clock;
class QSystemTrayIcon;
class QTimer;
class QWidget;

// One way of putting a due alert in front of the user.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual QString name() const = 0;
    // True when the alert reached the screen (or the desktop's service took it).
    virtual QCoro::Task<bool> show(LocalNotification notification) = 0;
    // Takes a shown alert off the screen where the desktop allows it.
    virtual void close(int id) = 0;
    virtual void closeAll() {}
};

// The desktop's notification service over D-Bus (org.freedesktop.Notifications).
// The expanded text goes into the body where the server shows bodies; sound
// follows the flag through the sound hints, and the vibration flag raises the
// urgency to critical (such alerts stay until dismissed on most desktops).
class FreedesktopPresenter final : public AlertPresenter {
public:
    explicit FreedesktopPresenter(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QString service = QStringLiteral("org.freedesktop.Notifications"));
    // Whether a server is running or can be started, and what it can show.
    QCoro::Task<bool> probe();
    QStringList capabilities() const { return m_capabilities; }

    QString name() const override { return QStringLiteral("freedesktop"); }
    QCoro::Task<bool> show(LocalNotification notification) override;
    void close(int id) override;
    void closeAll() override;

private:
    QDBusConnection m_bus;
    QString m_service;
    QStringList m_capabilities;
    QHash<int, uint> m_serverIds; // our id -> the server's id of the shown alert
};

// A balloon from the system tray, where the desktop has one. Only used where the tray's
// balloons do not go through the freedesktop service anyway (see alertChain).
class TrayPresenter final : public AlertPresenter {
public:
    TrayPresenter();
    ~TrayPresenter() override;
    static bool available();

    QString name() const override { return QStringLiteral("tray"); }
    // False unless the icon is really in the tray, which shows its balloons.
    QCoro::Task<bool> show(LocalNotification notification) override;
    void close(int) override {}

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

// Shows a text in the message bar of a window for a while, and takes it off again. The
// window's owner installs it, so this layer knows no screen code.
struct InWindowMessageBar {
    // True when the window has a message bar and the text is on it.
    std::function<bool(QWidget* window, const QString& text, int durationMs)> show;
    // Takes the text off the window's bar when the bar still shows it.
    std::function<void(QWidget* window, const QString& text)> dismiss;
};

// The program's own message bar in its main window: used when the desktop has
// neither a notification service nor a tray.
class InWindowPresenter final : public AlertPresenter {
public:
    using WindowFinder = std::function<QWidget*()>;
    // Without a finder, the active window or else the first visible top-level window.
    // Without a message bar nothing can be shown here.
    explicit InWindowPresenter(InWindowMessageBar messageBar, WindowFinder finder = {});

    static constexpr int kShowMs = 20000;
    QString name() const override { return QStringLiteral("window"); }
    QCoro::Task<bool> show(LocalNotification notification) override;
    void close(int id) override;
    void closeAll() override;

private:
    struct Shown {
        QPointer<QWidget> window;
        QString text;
    };
    InWindowMessageBar m_messageBar;
    WindowFinder m_finder;
    QHash<int, Shown> m_shown;
};

// Which ways of showing an alert are tried, in order. On Linux the tray's balloons are
// themselves sent to the freedesktop service, so without that service the tray shows
// nothing and is left out.
QStringList alertChain(bool notificationService, bool tray, bool freedesktopDesktop);

// Keeps scheduled alerts in this process and shows each one when its time has
// come. The wall clock is re-read at least every `recheck`, so an alert stays
// on time across a suspended machine or a long wait. When the program starts,
// the notification service arms the stored alerts again.
class DesktopNotificationScheduler final : public QObject, public NotificationScheduler {
    Q_OBJECT
public:
    explicit DesktopNotificationScheduler(const Clock& clock,
                                          std::chrono::milliseconds recheck = std::chrono::seconds(60),
                                          QObject* parent = nullptr);
    ~DesktopNotificationScheduler() override;

    // Tests give their own presenters (not owned); initialize() then keeps them.
    void setPresenters(std::vector<AlertPresenter*> presenters);
    // The last resort of initialize(): the main window's message bar.
    void setInWindowMessageBar(InWindowMessageBar messageBar) { m_messageBar = std::move(messageBar); }
    // The names of the presenters tried in order, once initialised.
    QStringList presenterNames() const;

    QCoro::Task<bool> initialize() override;
    QCoro::Task<void> schedule(LocalNotification notification) override;
    QCoro::Task<void> cancel(int id) override;
    QCoro::Task<void> cancelAll() override;

    int pendingCount() const { return static_cast<int>(m_pending.size()); }

Q_SIGNALS:
    // An alert was shown, by the presenter of that name ("" when none could show it).
    void shown(int id, const QString& presenter);

private:
    struct Pending {
        LocalNotification notification;
        QTimer* timer = nullptr;
    };
    void arm(int id);
    QCoro::Task<void> present(LocalNotification notification);

    const Clock& m_clock;
    std::chrono::milliseconds m_recheck;
    std::vector<std::unique_ptr<AlertPresenter>> m_owned;
    std::vector<AlertPresenter*> m_presenters;
    InWindowMessageBar m_messageBar;
    QHash<int, Pending> m_pending;
    bool m_presentersGiven = false;
};
