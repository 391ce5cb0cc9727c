#pragma once

#include "amsat/amsat_status_service.h"
#include "i18n/label_key.h"
#include "live/ui/live_services.h"
#include "notifications/notification_exports.h"
#include "notifications/notification_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QList>

#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ListBody;
class NotificationService;
class QLabel;
class QListView;
class QMenu;
class QTimer;
class QToolButton;
class SettingsManager;
struct Platform;

// What the notifications screen works with.
struct NotificationListServices {
    NotificationService* notifications = nullptr;
    AmsatStatusService* amsat = nullptr; // no activity dots and no status refresh when null
    SettingsManager* settings = nullptr; // the home grid named on the compass; none when null
    const Platform* platform = nullptr;  // clock, temporary folder, share sheet
    // The daily request gauge shown in the bar; none when empty.
    std::function<QWidget*(QWidget* parent)> counterBar;
    LiveServices live; // the live view of an alert's satellite
};

// One alert as a card: satellite, elevation, quality, date and countdown chips with the activity
// dot, the live view and the delete buttons; the path compass, AOS, LOS and duration columns; the service
// frequencies; and a left edge coloured by how it clashes with the alert before it.
class NotificationCard : public QFrame {
    Q_OBJECT
public:
    struct Options {
        bool utc = false; // the shared image shows times in UTC, with a position badge
        int position = 0; // 1-based; shown on the image only
        AmsatStatusService* amsat = nullptr;
        const Platform* platform = nullptr;
    };
    NotificationCard(const ScheduledNotification& alert, notifexport::Conflict conflict, const QDateTime& now,
                     Options options, QWidget* parent = nullptr);

    // Changes only the countdown chip's text.
    void updateTimeUntil(const QDateTime& now);
    QString timeUntilShown() const;
    notifexport::Conflict conflict() const { return m_conflict; }
    static constexpr int kEdgeWidth = 6;

Q_SIGNALS:
    void deleteRequested();
    void compassRequested();
    void liveRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDateTime m_aos;
    notifexport::Conflict m_conflict;
    QLabel* m_timeUntil = nullptr;
};

// The alerts of the screen as rows; the view shows each visible row as a NotificationCard.
class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setAlerts(const QList<ScheduledNotification>& alerts);
    const QList<ScheduledNotification>& alerts() const { return m_alerts; }
    const QList<notifexport::Conflict>& conflicts() const { return m_conflicts; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The instant the countdowns count from: what a screen reader says for a row ends with the time
    // left until its pass, as the card shows it.
    void setNow(const QDateTime& now);

private:
    QList<ScheduledNotification> m_alerts;
    QDateTime m_now;
    QList<notifexport::Conflict> m_conflicts;
};

// The pending pass alerts, earliest first, with a live countdown, clash colours and the
// satellites' frequencies; cancel one or all, open a pass on the compass, and share the list as an
// image, CSV, JSON or both files. Keyboard: arrows move between cards, Enter opens the compass,
// Delete cancels the current alert; the share menu and every card button take the focus.
class NotificationListPage : public QWidget {
    Q_OBJECT
public:
    explicit NotificationListPage(NotificationListServices services, QWidget* parent = nullptr);
    ~NotificationListPage() override;
    // The page in a pushed frame with its title, the request gauge and the share menu.
    static QWidget* pushed(NotificationListServices services);

    enum class FileExport { csv, json };

    QCoro::Task<void> loadNotifications();
    // The alert in `row` of the list, after the user confirms.
    QCoro::Task<void> deleteNotification(int row);
    QCoro::Task<void> clearAllNotifications();
    QCoro::Task<void> shareFile(FileExport format);
    QCoro::Task<void> shareViaEmail();
    QCoro::Task<void> exportNotificationsAsImage();
    void openCompass(int row);
    // The live window of the satellite of the alert in `row`, seen from the home location.
    void openLive(int row);
    // One step of the countdown (the timer runs it every second): drops and cancels alerts whose
    // pass ended more than 5 s ago, else refreshes the countdown texts in place.
    void tick();

    // The sheet the image is taken from: 600 px wide, left to right, times in UTC; laid out, not shown.
    static QWidget* buildExportSheet(const QList<ScheduledNotification>& alerts, const QDateTime& now,
                                     AmsatStatusService* amsat, const Platform* platform);

    const QList<ScheduledNotification>& notifications() const { return m_model->alerts(); }
    bool isLoading() const { return m_loading; }
    bool isExporting() const { return m_exporting; }
    bool isCountingDown() const;
    QListView* list() const { return m_list; }
    QToolButton* shareButton() const { return m_shareButton; }
    // "Clear List", beside Share in the app bar.
    QToolButton* clearButton() const { return m_clearButton; }
    QMenu* menu() const { return m_menu; }
    // The card of `row`, when it is built (only rows in view have one).
    NotificationCard* cardAt(int row) const;

    static constexpr int kTickMs = 1000;
    static constexpr int kExpiryGraceSecs = 5;
    static constexpr int kMessageMs = 4000;
    static constexpr int kSheetSettleMs = 500;
    static constexpr qreal kImageRatio = 3.0;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void retranslate();
    void showBody();
    void setAlerts(const QList<ScheduledNotification>& alerts);
    void ensureVisibleCards();
    NotificationCard* makeCard(int row);
    int cardHeight(int row) const;
    void startCountdownTimer();
    void message(const QString& text);
    // The alerts to write into an export file; none (after saying why, when there are no alerts)
    // when nothing can be exported.
    std::optional<QList<ScheduledNotification>> exportableAlerts();
    // `one` or `many` with the count in place of {n}.
    static QString counted(int count, LabelKey one, LabelKey many);
    QString temporaryFolder() const;
    QDateTime nowLocal() const;

    NotificationListServices m_services;
    NotificationListModel* m_model = nullptr;
    bool m_loading = true;
    bool m_exporting = false;
    QTimer* m_countdown = nullptr;
    std::unique_ptr<AmsatStatusService::PageScopeHandle> m_amsatScope;
    mutable QHash<bool, int> m_heights; // card height with and without the frequency row

    ListBody* m_body = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptySubtitle = nullptr;
    QLabel* m_count = nullptr;
    QListView* m_list = nullptr;
    QToolButton* m_shareButton = nullptr;
    QToolButton* m_clearButton = nullptr;
    QMenu* m_menu = nullptr;
};
