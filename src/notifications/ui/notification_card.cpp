#include "notifications/ui/notification_list_page.h"

#include "amsat/ui/amsat_status_dot.h"
#include "catalogue/satellite_defaults.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "notifications/notification_service.h"
#include "passes/ui/azimuth_compass.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/pass_card.h"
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

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

using notifexport::Conflict;

namespace {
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
