#pragma once

#include "qso/qso_list_rows.h"
#include "qso/qso_record.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

// The rows of the QSO list over the loaded log: year and month headers and one row per contact.
// Rows are cheap values; the cards are painted by QsoCardDelegate, so a log of any size costs one
// row each and only the visible ones are drawn.
class QsoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setLog(const QList<QsoRecord>* log) { m_log = log; }
    void setRows(QList<qsolist::Row> rows);
    const qsolist::Row& row(int index) const { return m_rows[index]; }
    const QsoRecord& record(const qsolist::Row& row) const { return (*m_log)[row.record]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The texts of a card: each label with its value; empty values are left out where optional.
    static QList<std::pair<QString, QString>> cardLines(const QsoRecord& record, bool rightColumn);
    static QString countText(int count);
    static QString monthText(int month);

private:
    const QList<QsoRecord>* m_log = nullptr;
    QList<qsolist::Row> m_rows;
};

// The same log as a dense table, one row per shown contact: date, time, call, satellite, grid and
// mode, sortable by any column (the sort is done on the positions, never on copies of the records).
class QsoTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setLog(const QList<QsoRecord>* log) { m_log = log; }
    // The positions in the log to show, in log order; they are shown in the current sort order.
    void setShown(const QList<int>& shown);
    // The contact's position in the log.
    int recordAt(int row) const { return m_order[row]; }
    // Header texts follow the language.
    void retranslate();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    const QList<QsoRecord>* m_log = nullptr;
    QList<int> m_shown; // log order
    QList<int> m_order; // as shown
    qsolist::Column m_column = qsolist::Column::date;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder; // the log's own order: newest first
};

// Paints the list's headers and contact cards, and turns clicks on a card's buttons into actions.
class QsoCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Action { qsl, edit, remove };
    explicit QsoCardDelegate(QObject* parent = nullptr);

    // Call when the text size or theme changes.
    void refreshMetrics();
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The card drawn in a list row.
    static QRect cardRect(const QRect& row);
    // Where a card's button is drawn, in the row's coordinates.
    QRect buttonRect(const QStyleOptionViewItem& option, Action action) const;
    // Paints one card into `rect` without buttons (the shared image).
    void paintCard(QPainter* painter, const QRect& rect, const QsoRecord& record, bool withButtons,
                   Qt::LayoutDirection direction) const;
    int cardHeight() const { return m_cardHeight; }
    // The header line of a card `cardWidth` wide: the chips' largest width, and the "added" text as
    // it is drawn in the room the chips leave.
    struct CardHeader {
        int chipMax = 0;
        int addedWidth = 0;
        QString added;
    };
    static CardHeader cardHeader(const QsoRecord& record, int cardWidth, bool withButtons);

Q_SIGNALS:
    void actionTriggered(const QModelIndex& index, QsoCardDelegate::Action action);
    void headerToggled(const QModelIndex& index);

private:
    int m_lineHeight = 18;
    int m_cardHeight = 130;
    int m_yearHeight = 44;
    int m_monthHeight = 36;
};
