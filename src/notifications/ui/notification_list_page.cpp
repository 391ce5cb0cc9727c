#include "notifications/ui/notification_list_page.h"

#include "amsat/ui/amsat_status_dot.h"
#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/export_cleanup.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/settings_manager.h"
#include "i18n/date_forms.h"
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
#include "shell/image_export_helper.h"
#include "shell/message_panel.h"
#include "shell/placeholder_page.h"
#include "shell/service_freq_row.h"
#include "shell/share_export.h"
#include "shell/theme_colors.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

using notifexport::Conflict;

namespace {
enum BodyPage { kLoadingPage, kEmptyPage, kListPage };

// A chip whose text keeps its own colour in both themes (the dark theme's style sheet would
// otherwise paint it light on the light chip).
QLabel* chip(const QString& value, QRgb background, QRgb textColour, QWidget* parent) {
    QLabel* label =
        passtexts::chip(value, QColor::fromRgba(background), QColor::fromRgba(textColour), parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(textColour).name()));
    return label;
}

// A chip that, on a narrow card, gives way rather than pushing the other chips out of the card:
// it shows `brief` when one is given and the whole text does not fit, and otherwise cuts the text
// with an ellipsis. The whole text is in its tooltip.
class ElidingChip : public QLabel {
public:
    ElidingChip(const QString& name, QRgb background, QRgb textColour, QWidget* parent,
                const QString& brief = QString())
        : QLabel(name, parent)
        , m_background(background)
        , m_text(textColour)
        , m_brief(brief) {
        AppStyle::setTextRole(this, 11, QFont::Bold);
        setContentsMargins(8, 2, 8, 2);
        setToolTip(name);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics(font());
        const QString least = m_brief.isEmpty() ? QStringLiteral("MMM…") : m_brief;
        return {std::min(sizeHint().width(), metrics.horizontalAdvance(least) + 16), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_background));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(QColor::fromRgba(m_text));
        painter.setFont(font());
        const QRect area = contentsRect();
        const bool fits = fontMetrics().horizontalAdvance(text()) <= area.width();
        painter.drawText(area, Qt::AlignCenter,
                         fits || m_brief.isEmpty()
                             ? fontMetrics().elidedText(text(), Qt::ElideRight, area.width())
                             : m_brief);
    }

private:
    QRgb m_background;
    QRgb m_text;
    QString m_brief;
};

QString counted(int count, LabelKey one, LabelKey many) {
    return labels::trArgs(count == 1 ? one : many, {{"n", QString::number(count)}});
}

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

// ---- the model ----

void NotificationListModel::setAlerts(const QList<ScheduledNotification>& alerts) {
    beginResetModel();
    m_alerts = alerts;
    m_conflicts = notifexport::conflicts(m_alerts);
    endResetModel();
}

int NotificationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_alerts.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_alerts.size()) {
        return {};
    }
    const ScheduledNotification& alert = m_alerts[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const QString shown = alert.satelliteName + QStringLiteral(", ") + alert.shownAosTime();
        if (role == Qt::AccessibleTextRole && m_now.isValid()) {
            return shown + QStringLiteral(", ") +
                   passtexts::timeUntilShown(std::optional<QDateTime>(alert.aosTime), m_now);
        }
        return shown;
    }
    return {};
}

void NotificationListModel::setNow(const QDateTime& now) {
    // Read when a screen reader asks; announcing a change every second would make it chatter and
    // repaint every row for a text nobody sees.
    m_now = now;
}

// ---- one card ----

NotificationCard::NotificationCard(const ScheduledNotification& alert, Conflict conflict,
                                   const QDateTime& now, Options options, QWidget* parent)
    : QFrame(parent)
    , m_aos(options.utc ? alert.aosTime.toUTC() : alert.aosTime.toLocalTime())
    , m_conflict(conflict) {
    setObjectName(QStringLiteral("notificationCard"));
    setProperty("conflict", notifexport::conflictName(conflict));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kEdgeWidth + 10, 8, 10, 8);
    layout->setSpacing(6);
    const QDateTime los = notifexport::calculateLosTime(m_aos, alert.duration);
    const std::optional<SatelliteDefaults> defaults = SatelliteDefaultsData::getDefaults(alert.satelliteName);

    // Header: what and how good on the leading side, when and the buttons on the trailing side.
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    if (options.utc) {
        top->addWidget(
            chip(QStringLiteral("#") + QString::number(options.position), 0xFF1976D2, 0xFFFFFFFF, this));
    }
    QLabel* name = new ElidingChip(alert.satelliteName, 0xFFBBDEFB, 0xFF0D47A1, this);
    name->setObjectName(QStringLiteral("notifSatellite"));
    top->addWidget(name);
    const QString elevation = QString::number(alert.maxElevation, 'f', 1) + QStringLiteral("°");
    top->addWidget(new ElidingChip(labels::trArgs(LabelKey::passCardMax, {{"elevation", elevation}}),
                                   0xFFEDE7F6, 0xFF4527A0, this, elevation));
    const passes::Quality quality = passes::passQuality(alert.maxElevation);
    QLabel* qualityChip =
        chip(passtexts::qualityShown(alert.maxElevation), passes::qualityBackground(quality).rgba(),
             passes::qualityText(quality).rgba(), this);
    qualityChip->setObjectName(QStringLiteral("notifQuality"));
    top->addWidget(qualityChip);
    top->addStretch(1);
    QLabel* date = chip(m_aos.isValid() ? dates::shown(m_aos.date()) : labels::tr(LabelKey::notAvailable),
                        0xFFFFF3E0, 0xFFBF360C, this);
    date->setObjectName(QStringLiteral("notifDate"));
    top->addWidget(date);
    m_timeUntil = chip(QString(), 0xFFC8E6C9, 0xFF1B5E20, this);
    m_timeUntil->setObjectName(QStringLiteral("notifTimeUntil"));
    top->addWidget(m_timeUntil);
    if (options.utc) {
        top->addWidget(chip(labels::tr(LabelKey::sheetUtcTime), 0xFFECEFF1, 0xFF37474F, this));
    }
    if (options.amsat != nullptr) {
        if (options.utc) {
            top->addWidget(new AmsatStatusDotStatic(*options.amsat, alert.satelliteName, 12, this));
        } else if (options.platform != nullptr) {
            top->addWidget(new AmsatStatusDot(
                *options.amsat, *options.platform, alert.satelliteName,
                defaults ? std::optional<QString>(defaults->mode) : std::nullopt, 12, this));
        }
    }
    if (!options.utc) {
        QToolButton* live =
            AppStyle::iconButton(QStringLiteral("track_changes"), labels::tr(LabelKey::liveOpen),
                                 QStringLiteral("notifLive"), this);
        connect(live, &QToolButton::clicked, this, &NotificationCard::liveRequested);
        top->addWidget(live);
        QToolButton* remove =
            AppStyle::iconButton(QStringLiteral("delete_outline"), labels::tr(LabelKey::btnDelete),
                                 QStringLiteral("notifDelete"), this);
        remove->setIcon(IconFont::icon(QStringLiteral("delete_outline"), ThemeColors::errorTextColor()));
        connect(remove, &QToolButton::clicked, this, &NotificationCard::deleteRequested);
        top->addWidget(remove);
    }
    layout->addLayout(top);

    // Body: the path compass, AOS, LOS and duration columns.
    auto* body = new QGridLayout();
    body->setHorizontalSpacing(14);
    body->setContentsMargins(0, 0, 0, 0);
    auto* pathBox = new QWidget(this);
    auto* pathColumn = new QVBoxLayout(pathBox);
    pathColumn->setContentsMargins(0, 0, 0, 0);
    pathColumn->setSpacing(1);
    pathColumn->addWidget(CardText::label(labels::tr(LabelKey::passCardPath), 11, QFont::DemiBold, pathBox));
    auto* compass = new AzimuthCompass(alert.aosAzimuth, alert.losAzimuth,
                                       AzimuthCompass::kNotificationCardSize, pathBox);
    compass->setObjectName(QStringLiteral("notifCompass"));
    connect(compass, &AzimuthCompass::activated, this, &NotificationCard::compassRequested);
    pathColumn->addWidget(compass);
    pathColumn->addStretch();
    body->addWidget(pathBox, 0, 0);
    QStringList aosLines{passtexts::azimuthShown(alert.aosAzimuth)};
    QStringList losLines{passtexts::azimuthShown(alert.losAzimuth)};
    QStringList durationLines;
    if (defaults) {
        aosLines.append(QStringLiteral("TX: ") + passtexts::orNotAvailable(defaults->txFreq));
        losLines.append(QStringLiteral("RX: ") + passtexts::orNotAvailable(defaults->rxFreq));
        durationLines.append(
            labels::trArgs(LabelKey::passCardMode, {{"mode", passtexts::orNotAvailable(defaults->mode)}}));
        durationLines.append(
            labels::trArgs(LabelKey::passCardTone, {{"tone", passtexts::orNotAvailable(defaults->tone)}}));
    }
    body->addWidget(CardText::captioned(QStringLiteral("AOS"), notifexport::formatTime(m_aos), aosLines,
                                        QStringLiteral("notifAos"), this),
                    0, 1);
    body->addWidget(CardText::captioned(QStringLiteral("LOS"), notifexport::formatTime(los), losLines,
                                        QStringLiteral("notifLos"), this),
                    0, 2);
    body->addWidget(CardText::captioned(labels::tr(LabelKey::predDuration), alert.duration, durationLines,
                                        QStringLiteral("notifDuration"), this),
                    0, 3);
    // Columns stay together at the start on a wide window instead of spreading over it.
    for (int i = 1; i < 4; ++i) {
        body->setColumnMinimumWidth(i, 110);
    }
    body->setColumnStretch(4, 1);
    layout->addLayout(body);

    if (SatelliteServiceFreqs::hasAnyService(alert.satelliteName)) {
        auto* freqs = new ServiceFreqRow(alert.satelliteName, ThemeColors::panelTitleColor(),
                                         ThemeColors::bodyTextColor(), 11, QFont(), this);
        freqs->setObjectName(QStringLiteral("notifServiceFreqs"));
        layout->addWidget(freqs);
    }
    updateTimeUntil(now);
}

void NotificationCard::updateTimeUntil(const QDateTime& now) {
    const QString shown =
        passtexts::timeUntilShown(m_aos.isValid() ? std::optional<QDateTime>(m_aos) : std::nullopt, now);
    if (m_timeUntil->text() != shown) {
        m_timeUntil->setText(shown);
    }
}

QString NotificationCard::timeUntilShown() const {
    return m_timeUntil->text();
}

void NotificationCard::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ThemeColors::dialogBorderColor(), 1));
    painter.setBrush(ThemeColors::cardBackgroundColor());
    painter.drawRoundedRect(box, 12, 12);
    // The clash colour as a thick edge on the card's leading side, clipped to its rounded outline.
    QPainterPath outline;
    outline.addRoundedRect(box, 12, 12);
    painter.setClipPath(outline);
    const qreal edgeLeft = layoutDirection() == Qt::RightToLeft ? box.right() - kEdgeWidth : box.left();
    painter.fillRect(QRectF(edgeLeft, box.top(), kEdgeWidth, box.height()),
                     notifexport::conflictColour(m_conflict));
}

// ---- the screen ----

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
    return m_services.platform != nullptr && m_services.platform->paths != nullptr
               ? m_services.platform->paths->temporary()
               : QString();
}

QDateTime NotificationListPage::nowLocal() const {
    return nowUtcOr(m_services.platform != nullptr ? m_services.platform->clock : nullptr).toLocalTime();
}

void NotificationListPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 0);
    layout->setSpacing(8);
    m_body = new QStackedWidget(this);

    auto* loading = new QWidget(m_body);
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* progress = new QProgressBar(loading);
    progress->setObjectName(QStringLiteral("notifLoading"));
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(240);
    loadingColumn->addStretch();
    loadingColumn->addWidget(progress, 0, Qt::AlignCenter);
    loadingColumn->addStretch();
    m_body->addWidget(loading);

    auto* empty =
        new MessagePanel(QStringLiteral("notifEmptyTitle"), QStringLiteral("notifEmptySubtitle"), 18, m_body);
    m_emptyIcon = empty->icon();
    m_emptyTitle = empty->title();
    m_emptySubtitle = empty->hint();
    m_body->addWidget(empty);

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
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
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

    m_shareButton = new QToolButton(this);
    m_shareButton->setObjectName(QStringLiteral("notifShareButton"));
    m_shareButton->setAutoRaise(true);
    m_shareButton->setPopupMode(QToolButton::InstantPopup);
    m_shareButton->setIconSize(QSize(24, 24));
    m_shareButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menu = new QMenu(m_shareButton);
    m_menu->setObjectName(QStringLiteral("notifShareMenu"));
    m_shareButton->setMenu(m_menu);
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
    const auto add = [this](LabelKey key, const char* name, auto handler) {
        QAction* action = m_menu->addAction(labels::tr(key), this, handler);
        action->setObjectName(QString::fromLatin1(name));
        return action;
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

// ---- exports ----

QCoro::Task<void> NotificationListPage::shareFiles(QStringList files, QString subject) {
    co_await shareExportOrSayWhy(*m_services.platform->shareSheet, files, subject, this, kMessageMs);
}

QCoro::Task<void> NotificationListPage::shareFile(FileExport format) {
    const QList<ScheduledNotification> alerts = notifications();
    if (alerts.isEmpty()) {
        message(labels::tr(LabelKey::notifListEmptyState));
        co_return;
    }
    if (m_services.platform == nullptr || m_services.platform->shareSheet == nullptr) {
        co_return;
    }
    const bool csv = format == FileExport::csv;
    const std::optional<QString> path = writeExportFile(
        temporaryFolder(), csv ? notifexport::kCsvFileName : notifexport::kJsonFileName,
        csv ? notifexport::generateCsvContent(alerts) : notifexport::generateJsonContent(alerts));
    if (!path) {
        message(labels::tr(LabelKey::qsoListExportFailed) + QStringLiteral(": ") +
                sanitiseError(QStringLiteral("file_creation")));
        co_return;
    }
    const QString subject = QStringLiteral("Scheduled Notifications %1 - %2 Passes")
                                .arg(QLatin1String(csv ? "CSV" : "JSON"))
                                .arg(alerts.size());
    const QStringList files{*path};
    co_await shareFiles(files, subject);
}

QCoro::Task<void> NotificationListPage::shareViaEmail() {
    const QList<ScheduledNotification> alerts = notifications();
    if (alerts.isEmpty()) {
        message(labels::tr(LabelKey::notifListEmptyState));
        co_return;
    }
    if (m_services.platform == nullptr || m_services.platform->shareSheet == nullptr) {
        co_return;
    }
    const std::optional<QString> csv = writeExportFile(temporaryFolder(), notifexport::kCsvFileName,
                                                       notifexport::generateCsvContent(alerts));
    const std::optional<QString> json = csv ? writeExportFile(temporaryFolder(), notifexport::kJsonFileName,
                                                              notifexport::generateJsonContent(alerts))
                                            : std::nullopt;
    if (!csv || !json) {
        if (csv) {
            QFile::remove(*csv);
        }
        message(labels::tr(LabelKey::qsoListExportFailed) + QStringLiteral(": ") +
                sanitiseError(QStringLiteral("file_creation")));
        co_return;
    }
    const QStringList files{*csv, *json};
    const QString subject = QStringLiteral("Scheduled Notifications - %1 Passes").arg(alerts.size());
    co_await shareFiles(files, subject);
}

QWidget* NotificationListPage::buildExportSheet(const QList<ScheduledNotification>& alerts,
                                                const QDateTime& now, AmsatStatusService* amsat,
                                                const Platform* platform) {
    auto* sheet = new QWidget();
    sheet->setObjectName(QStringLiteral("notifExportSheet"));
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->setLayoutDirection(Qt::LeftToRight);
    sheet->setAutoFillBackground(true);
    QPalette colours = sheet->palette();
    colours.setColor(QPalette::Window, ThemeColors::scaffoldBackground());
    colours.setColor(QPalette::WindowText, ThemeColors::bodyTextColor());
    sheet->setPalette(colours);
    sheet->setFixedWidth(600);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout();
    auto* bell = new QLabel(sheet);
    bell->setPixmap(IconFont::pixmap(QStringLiteral("notifications_active"), 32, ThemeColors::infoIconColor(),
                                     kImageRatio));
    header->addWidget(bell);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(CardText::label(labels::tr(LabelKey::notifImageTitle), 20, QFont::Bold, sheet,
                                      QStringLiteral("notifImageTitle")));
    titles->addWidget(CardText::label(counted(static_cast<int>(alerts.size()), LabelKey::notifImageAlertsOne,
                                              LabelKey::notifImageAlertsMany),
                                      13, QFont::DemiBold, sheet, QStringLiteral("notifImageCount")));
    header->addLayout(titles, 1);
    layout->addLayout(header);
    auto* divider = new QFrame(sheet);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    layout->addWidget(
        CardText::label(labels::tr(LabelKey::sheetExportDate) + QLatin1Char(' ') +
                            QLocale(GlobalData::languageCode)
                                .toString(now.toLocalTime(), QStringLiteral("MMM dd, yyyy HH:mm")),
                        12, QFont::Normal, sheet, QStringLiteral("notifImageDate")));

    const QList<Conflict> clashes = notifexport::conflicts(alerts);
    for (int i = 0; i < alerts.size(); ++i) {
        NotificationCard::Options options;
        options.utc = true;
        options.position = i + 1;
        options.amsat = amsat;
        options.platform = platform;
        layout->addWidget(new NotificationCard(alerts[i], clashes[i], now, options, sheet));
    }

    auto* footer = new QHBoxLayout();
    footer->addStretch();
    auto* satellite = new QLabel(sheet);
    satellite->setPixmap(
        IconFont::pixmap(QStringLiteral("satellite_alt"), 18, ThemeColors::infoIconColor(), kImageRatio));
    footer->addWidget(satellite);
    QLabel* credit = CardText::label(labels::tr(LabelKey::amsatCardGeneratedBy), 12, QFont::Normal, sheet);
    QFont italic = credit->font();
    italic.setItalic(true);
    credit->setFont(italic);
    footer->addWidget(credit);
    footer->addStretch();
    layout->addLayout(footer);
    sheet->adjustSize();
    return sheet;
}

QCoro::Task<void> NotificationListPage::exportNotificationsAsImage() {
    const QList<ScheduledNotification> alerts = notifications();
    if (alerts.isEmpty()) {
        message(labels::tr(LabelKey::notifListEmptyState));
        co_return;
    }
    if (m_exporting || m_services.platform == nullptr || m_services.platform->shareSheet == nullptr) {
        co_return;
    }
    const QPointer<NotificationListPage> self(this);
    m_exporting = true;
    retranslate();
    QPointer<QWidget> sheet = buildExportSheet(alerts, nowLocal(), m_services.amsat, m_services.platform);
    QString path;
    QString failure;
    co_await QCoro::sleepFor(std::chrono::milliseconds(kSheetSettleMs));
    if (!self) {
        delete sheet.data();
        co_return;
    }
    if (!sheet) {
        failure = QStringLiteral("render_context");
    } else {
        const std::optional<QByteArray> png = captureBoundaryToPng(sheet, kImageRatio);
        delete sheet.data();
        if (!png || png->isEmpty()) {
            failure = QStringLiteral("image_conversion");
        } else {
            const std::optional<QString> written =
                writeExportFile(temporaryFolder(), notifexport::imageFileName(nowLocal()), *png);
            if (!written || !QFileInfo(*written).exists() || QFileInfo(*written).size() == 0) {
                failure = QStringLiteral("file_creation");
            } else {
                path = *written;
            }
        }
    }
    delete sheet.data();
    if (!self) {
        if (!path.isEmpty()) {
            QFile::remove(path);
        }
        co_return;
    }
    m_exporting = false;
    retranslate();
    if (!failure.isEmpty()) {
        LabelKey key = LabelKey::notifExportFailedLater;
        if (failure.contains(QLatin1String("render_context"))) {
            key = LabelKey::notifImageRenderFailed;
        } else if (failure.contains(QLatin1String("image_conversion"))) {
            key = LabelKey::imageConversionFailed;
        } else if (failure.contains(QLatin1String("file_creation"))) {
            key = LabelKey::imageFileSaveFailed;
        } else if (failure.contains(QLatin1String("permission"))) {
            key = LabelKey::exportPermissionDenied;
        } else if (failure.contains(QLatin1String("space")) || failure.contains(QLatin1String("storage"))) {
            key = LabelKey::exportNoSpace;
        }
        message(labels::tr(key));
        co_return;
    }
    ShareRequest request;
    request.files = {path};
    request.subject = QStringLiteral("Scheduled Notifications - %1 Passes").arg(alerts.size());
    request.origin = this;
    ShareResult result = ShareResult::unavailable;
    bool failed = false;
    try {
        result = co_await m_services.platform->shareSheet->share(request);
    } catch (...) {
        failed = true;
    }
    if (failed || !self) {
        QFile::remove(path);
        if (self) {
            message(labels::tr(LabelKey::notifExportFailedLater));
        }
        co_return;
    }
    switch (result) {
    case ShareResult::shared:
        message(labels::tr(LabelKey::snackImageShared));
        QTimer::singleShot(kSharedExportLifeMs, [path] { QFile::remove(path); });
        break;
    case ShareResult::dismissed:
        QFile::remove(path);
        message(labels::tr(LabelKey::snackExportCancelled));
        break;
    case ShareResult::unavailable:
        message(labels::trArgs(LabelKey::notifImageSavedAt, {{"path", path}}));
        break;
    }
}
