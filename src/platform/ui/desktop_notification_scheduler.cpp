#include "platform/ui/desktop_notification_scheduler.h"

#include "platform/clock.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorosignal.h>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 5000;

// Awaits a D-Bus reply without blocking the event loop.
QCoro::Task<QDBusMessage> callAsync(const QDBusConnection& bus, const QDBusMessage& message) {
    QDBusPendingCall call = bus.asyncCall(message, kCallTimeoutMs);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(call);
    if (!watcher->isFinished()) {
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    }
    co_return watcher->reply();
}

} // namespace

// ---- freedesktop ----

FreedesktopPresenter::FreedesktopPresenter(QDBusConnection bus, QString service)
    : m_bus(std::move(bus))
    , m_service(std::move(service)) {}

QCoro::Task<bool> FreedesktopPresenter::probe() {
    if (!m_bus.isConnected() || m_bus.interface() == nullptr) {
        co_return false;
    }
    // A server may be started on demand by the bus; asking for its capabilities starts it.
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = co_await callAsync(m_bus, ask);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return false;
    }
    m_capabilities = reply.arguments().first().toStringList();
    co_return true;
}

QCoro::Task<bool> FreedesktopPresenter::show(LocalNotification n) {
    const bool hasBody = m_capabilities.contains(QStringLiteral("body"));
    const bool markup = m_capabilities.contains(QStringLiteral("body-markup"));
    const QString body = markup ? n.fullBody().toHtmlEscaped() : n.fullBody();
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(n.vibration ? 2 : 1));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kestrova"));
    if (n.sound) {
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    } else {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << m_serverIds.value(n.id, 0u)
         << QStringLiteral("appointment-soon")
         // A server without bodies shows the summary only: give it the short text there.
         << (hasBody ? n.title : n.title + QStringLiteral(" — ") + n.body) << (hasBody ? body : QString())
         << QStringList() << hints << qint32(-1);
    const QDBusMessage reply = co_await callAsync(m_bus, call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return false;
    }
    m_serverIds.insert(n.id, reply.arguments().first().toUInt());
    co_return true;
}

void FreedesktopPresenter::close(int id) {
    const auto it = m_serverIds.constFind(id);
    if (it == m_serverIds.constEnd()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << *it;
    m_bus.asyncCall(call, kCallTimeoutMs); // a closed or expired alert answers an error; nothing to do
    m_serverIds.erase(it);
}

void FreedesktopPresenter::closeAll() {
    const QList<int> ids = m_serverIds.keys();
    for (int id : ids) {
        close(id);
    }
}

// ---- tray ----

TrayPresenter::TrayPresenter() = default;
TrayPresenter::~TrayPresenter() = default;

bool TrayPresenter::available() {
    return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages();
}

QCoro::Task<bool> TrayPresenter::show(LocalNotification n) {
    if (!available()) {
        co_return false;
    }
    if (!m_icon) {
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull()) {
            icon = QIcon::fromTheme(QStringLiteral("appointment-soon"));
        }
        m_icon = std::make_unique<QSystemTrayIcon>(icon);
        m_icon->setToolTip(QCoreApplication::applicationName());
    }
    m_icon->show();
    if (!m_icon->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()) {
        co_return false; // no tray took the icon: its balloon would go nowhere
    }
    // The tray has no sound or urgency settings of its own; NoIcon keeps Windows quiet.
    m_icon->showMessage(n.title, n.fullBody(),
                        n.sound ? QSystemTrayIcon::Information : QSystemTrayIcon::NoIcon, 15000);
    co_return true;
}

// ---- in-window ----

InWindowPresenter::InWindowPresenter(InWindowMessageBar messageBar, WindowFinder finder)
    : m_messageBar(std::move(messageBar))
    , m_finder(std::move(finder)) {
    if (!m_finder) {
        m_finder = []() -> QWidget* {
            if (QWidget* active = QApplication::activeWindow()) {
                return active;
            }
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->windowType() == Qt::Window) {
                    return widget;
                }
            }
            return nullptr;
        };
    }
}

QCoro::Task<bool> InWindowPresenter::show(LocalNotification n) {
    QWidget* window = m_finder();
    if (window == nullptr || !m_messageBar.show) {
        co_return false;
    }
    const QString text = n.title + QLatin1Char('\n') + n.fullBody();
    if (!m_messageBar.show(window, text, kShowMs)) {
        co_return false; // a window without a message area
    }
    m_shown.insert(n.id, Shown{window, text});
    QApplication::alert(window); // flashes the task bar entry when the window is in the background
    co_return true;
}

void InWindowPresenter::close(int id) {
    const Shown shown = m_shown.take(id);
    if (shown.window && m_messageBar.dismiss) {
        m_messageBar.dismiss(shown.window, shown.text);
    }
}

void InWindowPresenter::closeAll() {
    const QList<int> ids = m_shown.keys();
    for (int id : ids) {
        close(id);
    }
}

QStringList alertChain(bool notificationService, bool tray, bool freedesktopDesktop) {
    QStringList chain;
    if (notificationService) {
        chain.append(QStringLiteral("freedesktop"));
    }
    if (tray && (!freedesktopDesktop || notificationService)) {
        chain.append(QStringLiteral("tray"));
    }
    chain.append(QStringLiteral("window"));
    return chain;
}

// ---- scheduler ----

DesktopNotificationScheduler::DesktopNotificationScheduler(const Clock& clock,
                                                           std::chrono::milliseconds recheck, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_recheck(recheck) {}

DesktopNotificationScheduler::~DesktopNotificationScheduler() = default;

void DesktopNotificationScheduler::setPresenters(std::vector<AlertPresenter*> presenters) {
    m_presenters = std::move(presenters);
    m_presentersGiven = true;
}

QStringList DesktopNotificationScheduler::presenterNames() const {
    QStringList names;
    for (const AlertPresenter* presenter : m_presenters) {
        names.append(presenter->name());
    }
    return names;
}

QCoro::Task<bool> DesktopNotificationScheduler::initialize() {
    if (m_presentersGiven) {
        co_return !m_presenters.empty();
    }
    const QPointer<DesktopNotificationScheduler> self(this);
    std::vector<std::unique_ptr<AlertPresenter>> owned;
    bool freedesktopDesktop = false;
    std::unique_ptr<FreedesktopPresenter> freedesktop;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    freedesktopDesktop = true;
    freedesktop = std::make_unique<FreedesktopPresenter>();
    const bool serviceThere = co_await freedesktop->probe(); // not inside the if: g++ 12
    if (!self) {
        co_return false;
    }
    if (!serviceThere) {
        freedesktop.reset();
    }
#endif
    for (const QString& name :
         alertChain(freedesktop != nullptr, TrayPresenter::available(), freedesktopDesktop)) {
        if (name == QLatin1String("freedesktop")) {
            owned.push_back(std::move(freedesktop));
        } else if (name == QLatin1String("tray")) {
            owned.push_back(std::make_unique<TrayPresenter>());
        } else {
            owned.push_back(std::make_unique<InWindowPresenter>(m_messageBar));
        }
    }
    m_owned = std::move(owned);
    m_presenters.clear();
    for (const auto& presenter : m_owned) {
        m_presenters.push_back(presenter.get());
    }
    co_return true;
}

QCoro::Task<void> DesktopNotificationScheduler::schedule(LocalNotification notification) {
    if (!notification.when.isValid()) {
        throw std::invalid_argument("alert without a time");
    }
    const int id = notification.id;
    Pending& pending = m_pending[id];
    pending.notification = std::move(notification);
    if (pending.timer == nullptr) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        pending.timer->setTimerType(Qt::PreciseTimer);
        connect(pending.timer, &QTimer::timeout, this, [this, id] { arm(id); });
    }
    // Armed from the event loop, so even an alert that is already due is shown after this call returns.
    pending.timer->start(0);
    co_return;
}

void DesktopNotificationScheduler::arm(int id) {
    const auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return;
    }
    const qint64 remaining = m_clock.nowUtc().msecsTo(it->notification.when);
    if (remaining > 0) {
        it->timer->start(static_cast<int>(qMin<qint64>(remaining, m_recheck.count())));
        return;
    }
    LocalNotification due = it->notification;
    it->timer->deleteLater();
    m_pending.erase(it);
    present(std::move(due)); // runs on by itself; it lets no exception out
}

QCoro::Task<void> DesktopNotificationScheduler::present(LocalNotification notification) {
    const QPointer<DesktopNotificationScheduler> self(this);
    const std::vector<AlertPresenter*> presenters = m_presenters;
    for (AlertPresenter* presenter : presenters) {
        bool shownThere = false;
        try {
            shownThere = co_await presenter->show(notification);
        } catch (const std::exception&) {
            shownThere = false; // this way failed: the next one in line is tried
        }
        if (!self) {
            co_return;
        }
        if (shownThere) {
            Q_EMIT shown(notification.id, presenter->name());
            co_return;
        }
    }
    Q_EMIT shown(notification.id, QString());
}

QCoro::Task<void> DesktopNotificationScheduler::cancel(int id) {
    const auto it = m_pending.find(id);
    if (it != m_pending.end()) {
        it->timer->deleteLater();
        m_pending.erase(it);
    }
    for (AlertPresenter* presenter : m_presenters) {
        presenter->close(id);
    }
    co_return;
}

QCoro::Task<void> DesktopNotificationScheduler::cancelAll() {
    for (Pending& pending : m_pending) {
        pending.timer->deleteLater();
    }
    m_pending.clear();
    for (AlertPresenter* presenter : m_presenters) {
        presenter->closeAll();
    }
    co_return;
}
