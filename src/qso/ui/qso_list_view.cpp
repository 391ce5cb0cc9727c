#include "qso/ui/qso_list_view.h"

#include "core/global_data.h"
#include "geo/maidenhead_grid_formatter.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>

namespace {
constexpr int kSide = 4;        // space left and right of a card
constexpr int kGap = 5;         // space above and below a card
constexpr int kPad = 12;        // inside a card
constexpr int kButton = 30;     // a card's button
constexpr int kHeaderLine = 30; // the card's chip line
constexpr QsoCardDelegate::Action kActions[] = {QsoCardDelegate::Action::qsl, QsoCardDelegate::Action::edit,
                                                QsoCardDelegate::Action::remove};

struct ActionLook {
    const char* icon;
    LabelKey tip;
};
ActionLook lookOf(QsoCardDelegate::Action action) {
    switch (action) {
    case QsoCardDelegate::Action::qsl:
        return {"badge", LabelKey::qsoListShareQslCardTooltip};
    case QsoCardDelegate::Action::edit:
        return {"edit", LabelKey::qsoListEditQsoTooltip};
    case QsoCardDelegate::Action::remove:
        break;
    }
    return {"delete", LabelKey::qsoListDeleteQsoTooltip};
}

// The tree view hands its rows a left-to-right option whatever the window's direction.
Qt::LayoutDirection directionOf(const QStyleOptionViewItem& option) {
    return option.widget != nullptr ? option.widget->layoutDirection() : option.direction;
}

// The width of a chip holding `text`, at most `maxWidth`.
int chipWidth(const QFontMetrics& metrics, const QString& text, int maxWidth) {
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, maxWidth - 16));
    return std::min(maxWidth, metrics.horizontalAdvance(shown) + 16);
}

// A rounded chip with its text at `x` on `line` (mirrored within the line for right to left);
// answers its width.
int paintChip(QPainter* painter, const QRect& line, int x, const QString& text, const QColor& fill,
              const QColor& textColor, int maxWidth, bool rtl) {
    const QFontMetrics metrics(painter->font());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0, maxWidth - 16));
    const int width = chipWidth(metrics, text, maxWidth);
    const int height = metrics.height() + 6;
    QRect chip(x, line.center().y() - height / 2, width, height);
    if (rtl) {
        chip.moveRight(line.right() - (x - line.left()));
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(chip, height / 2.0, height / 2.0);
    painter->setPen(textColor);
    painter->drawText(chip, Qt::AlignCenter, shown);
    return width;
}

QFont callsignChipFont() {
    return AppStyle::textFont(13, QFont::Bold);
}
QFont satelliteChipFont() {
    return AppStyle::textFont(12, QFont::DemiBold);
}
QFont addedFont() {
    return AppStyle::textFont(11);
}
} // namespace

void QsoListModel::setRows(QList<qsolist::Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int QsoListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant QsoListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const qsolist::Row& r = m_rows[index.row()];
    if (role == KindRole) {
        return static_cast<int>(r.kind);
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    // What a screen reader says for the row.
    switch (r.kind) {
    case qsolist::RowKind::year:
        return QString::number(r.key) + QStringLiteral(", ") + countText(r.count);
    case qsolist::RowKind::month:
        return monthText(r.key % 100) + QStringLiteral(" ") + QString::number(r.key / 100) +
               QStringLiteral(", ") + countText(r.count);
    case qsolist::RowKind::card:
        break;
    }
    const QsoRecord& q = record(r);
    QStringList parts{q.callsign(), q.satellite()};
    for (const bool right : {false, true}) {
        for (const auto& [label, value] : cardLines(q, right)) {
            parts.append(label + u' ' + value);
        }
    }
    parts.append(labels::trArgs(LabelKey::qsoCardAdded, {{"date", dates::shown(q.timestamp().date())}}));
    return parts.join(QStringLiteral(", "));
}

QList<std::pair<QString, QString>> QsoListModel::cardLines(const QsoRecord& q, bool rightColumn) {
    QList<std::pair<QString, QString>> lines;
    if (!rightColumn) {
        lines.append({labels::tr(LabelKey::qsoCardGrid), MaidenheadGridFormatter::format(q.grid())});
        lines.append({labels::tr(LabelKey::qsoCardDate), q.getFormattedDate()});
        lines.append({labels::tr(LabelKey::qsoCardTime), q.getFormattedTime()});
        lines.append({labels::tr(LabelKey::qsoCardMode), q.mode()});
        return lines;
    }
    lines.append({labels::tr(LabelKey::qsoCardTx), q.txBand() + QStringLiteral(" / ") + q.txFreq()});
    lines.append({labels::tr(LabelKey::qsoCardRx), q.rxBand() + QStringLiteral(" / ") + q.rxFreq()});
    if (!q.myCallsign().isEmpty()) {
        lines.append({labels::tr(LabelKey::qsoCardMyCall), q.myCallsign()});
    }
    if (!q.myGrid().isEmpty()) {
        lines.append({labels::tr(LabelKey::qsoCardMyGrid), MaidenheadGridFormatter::format(q.myGrid())});
    }
    return lines;
}

QString QsoListModel::countText(int count) {
    return labels::trArgs(count == 1 ? LabelKey::qsoCountOne : LabelKey::qsoCountMany,
                          {{"count", QString::number(count)}});
}

QString QsoListModel::monthText(int month) {
    return QLocale(GlobalData::languageCode).standaloneMonthName(month, QLocale::LongFormat);
}

void QsoTableModel::setShown(const QList<int>& shown) {
    beginResetModel();
    m_shown = shown;
    m_order = qsolist::sortedBy(m_shown, *m_log, m_column, m_sortOrder);
    endResetModel();
}

void QsoTableModel::retranslate() {
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, qsolist::kColumnCount - 1);
}

int QsoTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int QsoTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : qsolist::kColumnCount;
}

QVariant QsoTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_order.size() ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
        return {};
    }
    const QsoRecord& q = (*m_log)[m_order[index.row()]];
    switch (static_cast<qsolist::Column>(index.column())) {
    case qsolist::Column::date:
        return q.getFormattedDate();
    case qsolist::Column::time:
        return q.getFormattedTime();
    case qsolist::Column::callsign:
        return q.callsign();
    case qsolist::Column::satellite:
        return q.satellite();
    case qsolist::Column::grid:
        return MaidenheadGridFormatter::format(q.grid());
    case qsolist::Column::mode:
        break;
    }
    return q.mode();
}

QVariant QsoTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static constexpr LabelKey kHeaders[] = {LabelKey::qsoColDate,     LabelKey::qsoColTime,
                                            LabelKey::qsoColCallsign, LabelKey::qsoColSatellite,
                                            LabelKey::qsoColGrid,     LabelKey::qsoColMode};
    return section >= 0 && section < qsolist::kColumnCount ? labels::tr(kHeaders[section]) : QVariant();
}

void QsoTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= qsolist::kColumnCount) {
        return;
    }
    m_column = static_cast<qsolist::Column>(column);
    m_sortOrder = order;
    if (m_log == nullptr) {
        return;
    }
    beginResetModel();
    m_order = qsolist::sortedBy(m_shown, *m_log, m_column, m_sortOrder);
    endResetModel();
}

QsoCardDelegate::QsoCardDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {
    refreshMetrics();
}

void QsoCardDelegate::refreshMetrics() {
    m_lineHeight = QFontMetrics(AppStyle::textFont(13)).height() + 4;
    m_cardHeight = 2 * kGap + 2 * kPad + kHeaderLine + 8 + 4 * m_lineHeight;
    m_yearHeight = QFontMetrics(AppStyle::textFont(16, QFont::Bold)).height() + 22;
    m_monthHeight = QFontMetrics(AppStyle::textFont(14, QFont::DemiBold)).height() + 16;
}

QSize QsoCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    switch (static_cast<qsolist::RowKind>(index.data(QsoListModel::KindRole).toInt())) {
    case qsolist::RowKind::year:
        return {200, m_yearHeight};
    case qsolist::RowKind::month:
        return {200, m_monthHeight};
    case qsolist::RowKind::card:
        break;
    }
    return {200, m_cardHeight};
}

QRect QsoCardDelegate::cardRect(const QRect& row) {
    return row.adjusted(kSide, kGap, -kSide, -kGap);
}

QRect QsoCardDelegate::buttonRect(const QStyleOptionViewItem& option, Action action) const {
    const QRect card = cardRect(option.rect);
    const int slot = static_cast<int>(action == Action::qsl ? 2 : action == Action::edit ? 1 : 0);
    const QRect logical(card.right() - kPad - (slot + 1) * kButton - slot * 2, card.top() + kPad, kButton,
                        kButton);
    return QStyle::visualRect(directionOf(option), card, logical);
}

void QsoCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const auto* model = static_cast<const QsoListModel*>(index.model());
    const qsolist::Row& row = model->row(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor text = ThemeColors::bodyTextColor();
    const bool rtl = directionOf(option) == Qt::RightToLeft;
    const bool focused = option.state & QStyle::State_HasFocus;
    if (row.kind == qsolist::RowKind::card) {
        const QRect card = cardRect(option.rect);
        paintCard(painter, card, model->record(row), true, directionOf(option));
        if (focused) {
            painter->setPen(QPen(ThemeColors::infoIconColor(), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
        }
        painter->restore();
        return;
    }
    painter->setLayoutDirection(directionOf(option));
    const bool year = row.kind == qsolist::RowKind::year;
    const int indent = year ? kSide : kSide + 18;
    QRect area = option.rect.adjusted(indent, 3, -kSide, -3);
    if (year) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(ThemeColors::panelHeaderColor());
        painter->drawRoundedRect(area, 10, 10);
    }
    if (focused) {
        painter->setPen(QPen(ThemeColors::infoIconColor(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 10, 10);
    }
    const QString arrow = row.open ? QStringLiteral("expand_more")
                                   : (rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"));
    const QRect arrowRect =
        QStyle::visualRect(directionOf(option), area, QRect(area.left() + 8, area.center().y() - 11, 22, 22));
    painter->drawPixmap(arrowRect, IconFont::pixmap(arrow, 22, ThemeColors::infoIconColor(),
                                                    painter->device()->devicePixelRatioF()));
    painter->setFont(year ? AppStyle::textFont(16, QFont::Bold) : AppStyle::textFont(14, QFont::DemiBold));
    painter->setPen(text);
    const QString title = year ? QString::number(row.key) : QsoListModel::monthText(row.key % 100);
    const int titleWidth = QFontMetrics(painter->font()).horizontalAdvance(title);
    const QRect titleRect = QStyle::visualRect(
        directionOf(option), area, QRect(area.left() + 38, area.top(), titleWidth + 4, area.height()));
    painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeading, title);
    painter->setFont(AppStyle::textFont(12, QFont::DemiBold));
    const int chipLeft = area.left() + 38 + titleWidth + 14;
    const QRect chipLine(chipLeft, area.top(), std::max(0, area.right() - chipLeft), area.height());
    if (year) {
        paintChip(painter, QRect(area.left(), area.top(), area.width(), area.height()),
                  area.left() + 38 + titleWidth + 14, QsoListModel::countText(row.count),
                  QColor::fromRgba(ThemeColors::blue), Qt::white, area.width() - titleWidth - 60, rtl);
    } else {
        QColor faint = text;
        faint.setAlphaF(0.75);
        painter->setPen(faint);
        painter->drawText(QStyle::visualRect(directionOf(option), area, chipLine),
                          Qt::AlignVCenter | Qt::AlignLeading, QString::number(row.count));
    }
    painter->restore();
}

void QsoCardDelegate::paintCard(QPainter* painter, const QRect& card, const QsoRecord& record,
                                bool withButtons, Qt::LayoutDirection direction) const {
    const bool rtl = direction == Qt::RightToLeft;
    // Leading alignment follows the row's direction.
    painter->setLayoutDirection(direction);
    const QColor text = ThemeColors::bodyTextColor();
    QColor faint = text;
    faint.setAlphaF(0.7);
    QColor border = text;
    border.setAlphaF(0.12);
    painter->setPen(QPen(border, 1));
    painter->setBrush(ThemeColors::cardBackgroundColor());
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    const CardHeader header = cardHeader(record, card.width(), withButtons);
    const QRect chipFrame(inner.left(), inner.top(), inner.width(), kHeaderLine);
    int x = inner.left();
    painter->setFont(callsignChipFont());
    x += paintChip(painter, chipFrame, x, record.callsign(), QColor::fromRgba(ThemeColors::blue700),
                   Qt::white, header.chipMax, rtl) +
         6;
    painter->setFont(satelliteChipFont());
    x += paintChip(painter, chipFrame, x, record.satellite(),
                   ThemeColors::withOpacity(ThemeColors::blue, 0.18), text, header.chipMax, rtl) +
         8;
    painter->setFont(addedFont());
    painter->setPen(faint);
    const QRect addedRect(x, inner.top(), header.addedWidth, kHeaderLine);
    painter->drawText(QStyle::visualRect(direction, inner, addedRect), Qt::AlignVCenter | Qt::AlignLeading,
                      header.added);
    if (withButtons) {
        QStyleOptionViewItem option;
        option.rect = card.adjusted(-kSide, -kGap, kSide, kGap);
        option.direction = direction;
        for (const Action action : kActions) {
            const QRect button = buttonRect(option, action);
            const QColor color =
                action == Action::remove ? ThemeColors::errorTextColor() : ThemeColors::infoIconColor();
            painter->drawPixmap(button.adjusted(4, 4, -4, -4),
                                IconFont::pixmap(QString::fromLatin1(lookOf(action).icon), kButton - 8, color,
                                                 painter->device()->devicePixelRatioF()));
        }
    }

    // Two columns of label and value.
    const int top = inner.top() + kHeaderLine + 8;
    const int half = inner.width() / 2;
    const QFont labelFont = AppStyle::textFont(13);
    const QFont valueFont = AppStyle::textFont(13, QFont::DemiBold);
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics valueMetrics(valueFont);
    for (const bool right : {false, true}) {
        const int left = inner.left() + (right ? half : 0);
        int y = top;
        for (const auto& [label, value] : QsoListModel::cardLines(record, right)) {
            const int labelWidth = labelMetrics.horizontalAdvance(label) + 6;
            const QRect labelRect(left, y, labelWidth, m_lineHeight);
            const QRect valueRect(left + labelWidth, y, std::max(0, half - labelWidth - 8), m_lineHeight);
            painter->setFont(labelFont);
            painter->setPen(faint);
            painter->drawText(QStyle::visualRect(direction, inner, labelRect),
                              Qt::AlignVCenter | Qt::AlignLeading, label);
            painter->setFont(valueFont);
            painter->setPen(text);
            painter->drawText(QStyle::visualRect(direction, inner, valueRect),
                              Qt::AlignVCenter | Qt::AlignLeading,
                              valueMetrics.elidedText(value, Qt::ElideRight, valueRect.width()));
            y += m_lineHeight;
        }
    }
}

QsoCardDelegate::CardHeader QsoCardDelegate::cardHeader(const QsoRecord& record, int cardWidth,
                                                        bool withButtons) {
    CardHeader header;
    const int buttons = withButtons ? 3 * kButton + 2 * 2 + 8 : 0;
    const int lineWidth = cardWidth - 2 * kPad - buttons;
    header.chipMax = std::max(60, lineWidth / 3);
    const int chips = chipWidth(QFontMetrics(callsignChipFont()), record.callsign(), header.chipMax) + 6 +
                      chipWidth(QFontMetrics(satelliteChipFont()), record.satellite(), header.chipMax) + 8;
    header.addedWidth = std::max(0, lineWidth - chips);
    // Where "Added: 14/11/2026" does not fit beside long chips, the date alone is shown: a cut date
    // tells nothing, and the card's spoken text names it in full.
    const QFontMetrics metrics(addedFont());
    const QString date = dates::shown(record.timestamp().date());
    const QString labelled = labels::trArgs(LabelKey::qsoCardAdded, {{"date", date}});
    const QString& fitting = metrics.horizontalAdvance(labelled) <= header.addedWidth ? labelled : date;
    header.added = metrics.elidedText(fitting, Qt::ElideRight, header.addedWidth);
    return header;
}

bool QsoCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    if (static_cast<qsolist::RowKind>(index.data(QsoListModel::KindRole).toInt()) != qsolist::RowKind::card) {
        Q_EMIT headerToggled(index);
        return true;
    }
    for (const Action action : kActions) {
        if (buttonRect(option, action).contains(mouse->position().toPoint())) {
            Q_EMIT actionTriggered(index, action);
            return true;
        }
    }
    return false;
}

bool QsoCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip &&
        static_cast<qsolist::RowKind>(index.data(QsoListModel::KindRole).toInt()) == qsolist::RowKind::card) {
        for (const Action action : kActions) {
            if (buttonRect(option, action).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), labels::tr(lookOf(action).tip), view);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
