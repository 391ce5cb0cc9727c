#include "notifications/ui/notification_list_page.h"

#include "amsat/ui/amsat_status_dot.h"
#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/export_cleanup.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/settings_manager.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "notifications/notification_service.h"
#include "passes/ui/azimuth_compass.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/pass_card.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/card_text.h"
#include "shell/confirm_dialog.h"
#include "shell/icon_font.h"
#include "shell/list_body.h"
#include "shell/message_panel.h"
#include "shell/placeholder_page.h"
#include "shell/service_freq_row.h"
#include "shell/share_export.h"
#include "shell/theme_colors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

using notifexport::Conflict;

namespace {
enum BodyPage {
    kLoadingPage = ListBody::loadingPage,
    kEmptyPage = ListBody::messagePage,
    kListPage = ListBody::firstListPage
};

// The list's keyboard: Enter or Space opens the current alert's compass, Delete cancels it.
class AlertListView : public QListView {
public:
    using QListView::QListView;
    std::function<void(int)> onActivate;
    std::function<void(int)> onDelete;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex index = currentIndex();
        if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                                event->key() == Qt::Key_Space)) {
            onActivate(index.row());
            return;
        }
        if (index.isValid() && event->key() == Qt::Key_Delete) {
            onDelete(index.row());
            return;
        }
        QListView::keyPressEvent(event);
    }
};

// Rows are cards (index widgets); the delegate only gives their size and marks the current row
// while the list has the keyboard focus.
class CardSizeDelegate : public QStyledItemDelegate {
public:
    std::function<int(int row)> heightOf;
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* view = qobject_cast<const QListView*>(option.widget);
        const int width = view != nullptr ? view->viewport()->width() - 2 * view->spacing() : 400;
        return {width, heightOf(index.row())};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(ThemeColors::infoIconColor(), 2));
            painter->drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 12, 12);
            painter->restore();
        }
    }
};
} // namespace

// ---- the screen ----

QString NotificationListPage::counted(int count, LabelKey one, LabelKey many) {
    return labels::trArgs(count == 1 ? one : many, {{"n", QString::number(count)}});
}

NotificationListPage::NotificationListPage(NotificationListServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("NotificationListPage"));
    m_model = new NotificationListModel(this);
    build();
    removeOldExports(temporaryFolder(), &notifexport::isOwnTempExport, nowLocal());
    if (m_services.amsat != nullptr) {
        m_amsatScope = m_services.amsat->attachPageScope();
    }
    spawn(loadNotifications());
}

NotificationListPage::~NotificationListPage() = default;

QWidget* NotificationListPage::pushed(NotificationListServices services) {
    const auto counterBar = services.counterBar;
    auto* page = new NotificationListPage(std::move(services));
    auto* frame = new PushedPage(QStringLiteral("NotificationListPageFrame"),
                                 labels::tr(LabelKey::pageNotifications), page);
    if (counterBar) {
        if (QWidget* gauge = counterBar(frame)) {
            frame->addBarWidget(gauge);
        }
    }
    frame->addBarWidget(page->m_clearButton);
    frame->addBarWidget(page->m_shareButton);
    return frame;
}

QString NotificationListPage::temporaryFolder() const {
    return temporaryFolderOf(m_services.platform);
}

QDateTime NotificationListPage::nowLocal() const {
    return nowUtcOf(m_services.platform).toLocalTime();
}

void NotificationListPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 0);
    layout->setSpacing(8);
    auto* progress = new QProgressBar();
    progress->setObjectName(QStringLiteral("notifLoading"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(240);
    m_body = new ListBody(progress, Qt::AlignCenter, QStringLiteral("notifEmptyTitle"),
                          QStringLiteral("notifEmptySubtitle"), 18, this);
    m_emptyIcon = m_body->messagePanel()->icon();
    m_emptyTitle = m_body->messagePanel()->title();
    m_emptySubtitle = m_body->messagePanel()->hint();

    auto* listPage = new QWidget(m_body);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(6);
    m_count = CardText::label(QString(), 13, QFont::DemiBold, listPage, QStringLiteral("notifActiveCount"));
    m_count->setContentsMargins(10, 6, 10, 6);
    m_count->setAutoFillBackground(true);
    listColumn->addWidget(m_count);
    auto* view = new AlertListView(listPage);
    m_list = view;
    m_list->setObjectName(QStringLiteral("notificationList"));
    m_list->setModel(m_model);
    auto* delegate = new CardSizeDelegate(m_list);
    delegate->heightOf = [this](int row) { return cardHeight(row); };
    m_list->setItemDelegate(delegate);
    m_list->setSpacing(4);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    makeCardList(m_list, QStringLiteral("QListView"));
    m_list->viewport()->installEventFilter(this);
    view->onActivate = [this](int row) { openCompass(row); };
    view->onDelete = [this](int row) { spawn(deleteNotification(row)); };
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &NotificationListPage::ensureVisibleCards);
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &NotificationListPage::ensureVisibleCards);
    listColumn->addWidget(m_list, 1);
    m_body->addWidget(listPage);
    layout->addWidget(m_body, 1);

    m_shareButton = barMenuButton(QStringLiteral("notifShareButton"), QStringLiteral("notifShareMenu"), this);
    m_shareButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menu = m_shareButton->menu();
    // Clearing every alert is no way of sharing them: a button of its own, beside Share and
    // reached by Tab like it.
    m_clearButton = new QToolButton(this);
    m_clearButton->setObjectName(QStringLiteral("notifClearButton"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setFocusPolicy(Qt::StrongFocus);
    m_clearButton->setIconSize(QSize(24, 24));
    connect(m_clearButton, &QToolButton::clicked, this, [this] { spawn(clearAllNotifications()); });

    m_countdown = new QTimer(this);
    m_countdown->setInterval(kTickMs);
    connect(m_countdown, &QTimer::timeout, this, &NotificationListPage::tick);
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] {
        retranslate();
        setAlerts(notifications());
    });
    retranslate();
    showBody();
}

void NotificationListPage::retranslate() {
    const bool rtl = labels::isRtlLang(GlobalData::languageCode);
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    m_emptyIcon->setPixmap(IconFont::pixmap(
        QStringLiteral("notifications_off"), 64,
        ThemeColors::withOpacity(ThemeColors::bodyTextColor().rgba(), 0.5), devicePixelRatioF()));
    m_emptyTitle->setText(labels::tr(LabelKey::notifListEmptyTitle));
    m_emptySubtitle->setText(labels::tr(LabelKey::notifListEmptySubtitle));
    QPalette colours = m_count->palette();
    colours.setColor(QPalette::Window, ThemeColors::panelHeaderColor());
    colours.setColor(QPalette::WindowText, ThemeColors::panelTitleColor());
    m_count->setPalette(colours);
    m_shareButton->setToolTip(labels::tr(LabelKey::btnShare));
    m_shareButton->setAccessibleName(labels::tr(LabelKey::btnShare));
    m_shareButton->setIcon(
        IconFont::icon(m_exporting ? QStringLiteral("hourglass_top") : QStringLiteral("share"), Qt::white));
    m_shareButton->setEnabled(!m_exporting);
    m_clearButton->setToolTip(labels::tr(LabelKey::qsoListPopupClearList));
    m_clearButton->setAccessibleName(labels::tr(LabelKey::qsoListPopupClearList));
    m_clearButton->setIcon(IconFont::icon(QStringLiteral("delete_sweep"), Qt::white));

    m_menu->clear();
    const auto add = [this](LabelKey key, const char* name, std::function<void()> handler) {
        return addNamedAction(m_menu, labels::tr(key), name, this, std::move(handler));
    };
    add(LabelKey::qsoListShareAsImage, "image", [this] { spawn(exportNotificationsAsImage()); });
    add(LabelKey::qsoListPopupExportCsv, "csv", [this] { spawn(shareFile(FileExport::csv)); });
    add(LabelKey::qsoListPopupExportJson, "json", [this] { spawn(shareFile(FileExport::json)); });
    add(LabelKey::qsoListPopupEmailShare, "email", [this] { spawn(shareViaEmail()); });
    showBody();
}

void NotificationListPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_menu != nullptr) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

bool NotificationListPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        QTimer::singleShot(0, this, &NotificationListPage::ensureVisibleCards);
    }
    return QWidget::eventFilter(watched, event);
}

void NotificationListPage::showBody() {
    const int count = static_cast<int>(notifications().size());
    m_shareButton->setVisible(!m_loading && count > 0);
    m_clearButton->setVisible(!m_loading && count > 0);
    if (m_loading) {
        m_body->setCurrentIndex(kLoadingPage);
        return;
    }
    if (count == 0) {
        m_body->setCurrentIndex(kEmptyPage);
        return;
    }
    m_count->setText(count == 1
                         ? labels::tr(LabelKey::notifActiveCountSingular)
                         : labels::trArgs(LabelKey::notifActiveCountPlural, {{"n", QString::number(count)}}));
    m_body->setCurrentIndex(kListPage);
}

void NotificationListPage::message(const QString& text) {
    AppSnackBar::autoTone(this, text, kMessageMs);
}

bool NotificationListPage::isCountingDown() const {
    return m_countdown->isActive();
}

// ---- cards in view ----

NotificationCard* NotificationListPage::makeCard(int row) {
    NotificationCard::Options options;
    options.amsat = m_services.amsat;
    options.platform = m_services.platform;
    auto* card = new NotificationCard(m_model->alerts()[row], m_model->conflicts()[row], nowLocal(), options);
    const QString id = m_model->alerts()[row].id;
    // Rows move when alerts go; the card finds its alert again by id.
    const auto rowOf = [this, id] {
        const QList<ScheduledNotification>& alerts = notifications();
        for (int i = 0; i < alerts.size(); ++i) {
            if (alerts[i].id == id) {
                return i;
            }
        }
        return -1;
    };
    connect(card, &NotificationCard::deleteRequested, this,
            [this, rowOf] { spawn(deleteNotification(rowOf())); });
    connect(card, &NotificationCard::compassRequested, this, [this, rowOf] { openCompass(rowOf()); });
    connect(card, &NotificationCard::liveRequested, this, [this, rowOf] { openLive(rowOf()); });
    return card;
}

int NotificationListPage::cardHeight(int row) const {
    if (row < 0 || row >= notifications().size()) {
        return 0;
    }
    // Cards never wrap, so their height depends only on whether they show the frequency row;
    // one measured card of each kind stands for all.
    const ScheduledNotification& alert = notifications()[row];
    const bool freqs = SatelliteServiceFreqs::hasAnyService(alert.satelliteName);
    if (!m_heights.contains(freqs)) {
        NotificationCard::Options options;
        NotificationCard probe(alert, Conflict::green, nowLocal(), options);
        probe.ensurePolished();
        m_heights.insert(freqs, probe.sizeHint().height());
    }
    return m_heights.value(freqs);
}

NotificationCard* NotificationListPage::cardAt(int row) const {
    if (row < 0 || row >= m_model->rowCount()) {
        return nullptr;
    }
    return qobject_cast<NotificationCard*>(m_list->indexWidget(m_model->index(row)));
}

void NotificationListPage::ensureVisibleCards() {
    const int rows = m_model->rowCount();
    if (rows == 0 || m_body->currentIndex() != kListPage) {
        return;
    }
    const QRect area = m_list->viewport()->rect();
    QModelIndex first = m_list->indexAt(QPoint(area.width() / 2, area.top() + 1));
    QModelIndex last = m_list->indexAt(QPoint(area.width() / 2, area.bottom() - 1));
    const int from = first.isValid() ? first.row() : 0;
    const int to = last.isValid() ? last.row() : rows - 1;
    // A card either side is kept ready so that scrolling shows no empty frame; cards further away go.
    const int keepFrom = std::max(0, from - 1);
    const int keepTo = std::min(rows - 1, to + 1);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_model->index(row);
        QWidget* card = m_list->indexWidget(index);
        if (row >= keepFrom && row <= keepTo) {
            if (card == nullptr) {
                m_list->setIndexWidget(index, makeCard(row));
            }
        } else if (card != nullptr) {
            m_list->setIndexWidget(index, nullptr);
        }
    }
}

void NotificationListPage::setAlerts(const QList<ScheduledNotification>& alerts) {
    const int current = m_list->currentIndex().row();
    m_heights.clear();
    m_model->setNow(nowLocal());
    m_model->setAlerts(alerts);
    if (current >= 0 && m_model->rowCount() > 0) {
        m_list->setCurrentIndex(m_model->index(std::min(current, m_model->rowCount() - 1)));
    }
    showBody();
    m_list->doItemsLayout();
    ensureVisibleCards();
}

// ---- loading and the countdown ----

QCoro::Task<void> NotificationListPage::loadNotifications() {
    if (m_services.notifications == nullptr) {
        m_loading = false;
        showBody();
        co_return;
    }
    const QPointer<NotificationListPage> self(this);
    m_loading = true;
    showBody();
    QList<ScheduledNotification> alerts;
    bool ok = true;
    try {
        alerts = co_await m_services.notifications->getScheduledNotifications();
    } catch (...) {
        ok = false;
    }
    if (!self) {
        co_return;
    }
    m_loading = false;
    if (ok) {
        setAlerts(alerts);
    } else {
        showBody();
    }
    startCountdownTimer();
}

void NotificationListPage::startCountdownTimer() {
    m_countdown->start();
}

void NotificationListPage::tick() {
    const QList<ScheduledNotification>& alerts = notifications();
    if (alerts.isEmpty()) {
        return;
    }
    const QDateTime now = nowLocal();
    QList<ScheduledNotification> kept;
    QStringList ended;
    for (const ScheduledNotification& alert : alerts) {
        const QDateTime los = notifexport::calculateLosTime(alert.aosTime, alert.duration);
        if (los.isValid() && los.secsTo(now) > kExpiryGraceSecs) {
            ended.append(alert.id);
        } else {
            kept.append(alert);
        }
    }
    m_model->setNow(now);
    if (ended.isEmpty()) {
        // Only the countdown chips change: the cards stay, their texts are updated.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (NotificationCard* card = cardAt(row)) {
                card->updateTimeUntil(now);
            }
        }
        return;
    }
    if (m_services.notifications != nullptr) {
        for (const QString& id : ended) {
            spawn(m_services.notifications->cancelNotification(id));
        }
    }
    setAlerts(kept);
    NotificationsChangedNotifier::instance().notify();
    if (kept.isEmpty()) {
        m_countdown->stop();
    }
}

// ---- the compass ----

void NotificationListPage::openCompass(int row) {
    if (row < 0 || row >= notifications().size() || m_services.platform == nullptr) {
        return;
    }
    const ScheduledNotification alert = notifications()[row];
    const QPointer<NotificationListPage> self(this);
    spawn([](QPointer<NotificationListPage> self, ScheduledNotification alert) -> QCoro::Task<void> {
        QString grid;
        if (self->m_services.settings != nullptr) {
            try {
                grid = co_await self->m_services.settings->getDefaultGridLocation();
            } catch (...) {
                grid.clear();
            }
        }
        if (!self) {
            co_return;
        }
        CompassPass pass;
        pass.aosAzimuth = alert.aosAzimuth;
        pass.losAzimuth = alert.losAzimuth;
        pass.maxElevation = alert.maxElevation;
        pass.satelliteName = alert.satelliteName;
        pass.aosTime = alert.aosTime.toLocalTime();
        pass.locationText = grid.trimmed();
        auto* dialog = CompassDialog::showFor(pass, *self->m_services.platform, self);
        dialog->setObjectName(QStringLiteral("notifCompassDialog"));
    }(self, alert));
}

void NotificationListPage::openLive(int row) {
    if (row < 0 || row >= notifications().size()) {
        return;
    }
    LivePassWindow::open(m_services.live, notifications()[row].satelliteName, std::nullopt, this);
}

// ---- cancelling ----

QCoro::Task<void> NotificationListPage::deleteNotification(int row) {
    if (row < 0 || row >= notifications().size() || m_services.notifications == nullptr) {
        co_return;
    }
    const QPointer<NotificationListPage> self(this);
    const ScheduledNotification alert = notifications()[row];
    ConfirmRequest request;
    request.objectName = QStringLiteral("cancelNotificationDialog");
    request.title = labels::tr(LabelKey::notifDialogCancelTitle);
    request.text = labels::trArgs(LabelKey::notifDialogCancelBody, {{"sat", alert.satelliteName}});
    request.cancelText = labels::tr(LabelKey::btnCancel);
    request.confirmText = labels::tr(LabelKey::btnDelete);
    request.destructive = true;
    const bool confirmed = co_await askToConfirm(this, request);
    if (!self || !confirmed) {
        co_return;
    }
    co_await m_services.notifications->cancelNotification(alert.id);
    if (!self) {
        co_return;
    }
    co_await loadNotifications();
    if (!self) {
        co_return;
    }
    NotificationsChangedNotifier::instance().notify();
    message(labels::trArgs(LabelKey::notifSnackRemoved, {{"sat", alert.satelliteName}}));
}

QCoro::Task<void> NotificationListPage::clearAllNotifications() {
    const int count = static_cast<int>(notifications().size());
    if (count == 0 || m_services.notifications == nullptr) {
        message(labels::tr(LabelKey::notifListEmptyState));
        co_return;
    }
    const QPointer<NotificationListPage> self(this);
    ConfirmRequest request;
    request.objectName = QStringLiteral("clearNotificationsDialog");
    request.icon = QStringLiteral("warning");
    request.title = labels::tr(LabelKey::notifDialogClearAllTitle);
    request.text = labels::trArgs(LabelKey::notifDialogClearAllBody, {{"n", QString::number(count)}});
    request.cancelText = labels::tr(LabelKey::btnCancel);
    request.confirmText = labels::tr(LabelKey::btnClearAll);
    request.destructive = true;
    const bool confirmed = co_await askToConfirm(this, request);
    if (!self || !confirmed) {
        co_return;
    }
    co_await m_services.notifications->cancelAllNotifications();
    if (!self) {
        co_return;
    }
    m_countdown->stop();
    setAlerts({});
    NotificationsChangedNotifier::instance().notify();
    AppSnackBar::warn(this, counted(count, LabelKey::notifClearedOne, LabelKey::notifClearedMany),
                      kMessageMs);
}
