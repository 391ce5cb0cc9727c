#pragma once

#include "i18n/label_key.h"
#include "qso/qso_list_rows.h"
#include "qso/qso_record.h"
#include "qso/ui/qso_list_view.h"
#include "qso/ui/qso_screen_services.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ListBody;
class QAbstractItemView;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTableView;
class QTreeView;

// The QSO log as a list: filters by callsign, satellite and dates, cards (flat or grouped by year and
// month) or a dense sortable table, with edit, delete, QSL card, clear, the exports and the imports.
class MyQsoListPage : public QWidget {
    Q_OBJECT
public:
    explicit MyQsoListPage(QsoScreenServices services, QWidget* parent = nullptr);
    // The page with its own bar (back, title with the count, menu), ready to push.
    static QWidget* pushed(QsoScreenServices services);

    enum class FileExport { csv, json, adif, adifLotw };
    enum class ImportFormat { json, adif };

    QCoro::Task<void> load();
    // The record at `logIndex` of the loaded log, from its card's buttons.
    void editRecord(int logIndex);
    QCoro::Task<void> deleteRecord(int logIndex);
    QCoro::Task<void> shareQsl(int logIndex);
    QCoro::Task<void> clearLog();
    QCoro::Task<void> exportFile(FileExport format);
    QCoro::Task<void> exportImage();
    QCoro::Task<void> emailShare();
    QCoro::Task<void> importFile(ImportFormat format);
    void clearFilters();
    void setDateFilter(std::optional<QDate> from, std::optional<QDate> to);
    // Opens or closes the group header at `row` of the list.
    void toggleHeader(int row);
    // Cards or the table.
    void setTableView(bool table);
    bool isTableView() const { return m_tableView; }

    const QList<QsoRecord>& allRecords() const { return m_all; }
    QList<QsoRecord> shownRecords() const;
    bool isLoading() const { return m_loading; }
    bool hasLoadError() const { return m_loadError; }
    bool isGrouped() const { return m_grouped; }
    const QSet<int>& openYears() const { return m_openYears; }
    const QSet<int>& openMonths() const { return m_openMonths; }
    QsoListModel* model() const { return m_model; }
    QsoTableModel* tableModel() const { return m_tableModel; }
    QString title() const;
    QMenu* menu() const { return m_menu; }

    // The shared image: its pixel ratio and how many cards it holds at most.
    static constexpr qreal kImageRatio = 2.0;
    static constexpr int kImageMaxCards = 50;
    static constexpr int kMessageMs = 2000;
    static constexpr int kLoadWarningMs = 6000;

Q_SIGNALS:
    void titleChanged(const QString& title);
    // The log was read again and the list shows it.
    void loaded();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void retranslate();
    void applyFilters();
    void rebuildRows();
    void rebuildMenu();
    void showBody();
    void message(const QString& text, int durationMs = kMessageMs);
    // `one` or `many` with the count in place of {count}.
    static QString plural(int count, LabelKey one, LabelKey many);
    void afterChange();
    QCoro::Task<void> pickDate(QLineEdit* field);
    std::optional<QDate> dateOf(QLineEdit* field) const;
    void openContextMenu(QAbstractItemView* view, const QPoint& position);
    // The log position of the contact at `index` of either view; none for a header row.
    std::optional<int> recordOf(const QModelIndex& index) const;
    void activateRow(const QModelIndex& index);
    QCoro::Task<void> shareFiles(QStringList files, QString subject);
    QString temporaryFolder() const;
    QDateTime nowUtc() const;

    QsoScreenServices m_services;
    QList<QsoRecord> m_all;
    QList<int> m_shown; // positions in m_all
    qsolist::Index m_index;
    QSet<int> m_openYears;
    QSet<int> m_openMonths;
    bool m_loading = true;
    bool m_loadError = false;
    bool m_busy = false;
    bool m_grouped = false;
    bool m_settingDates = false;
    bool m_tableView = false;

    QLineEdit* m_callsign = nullptr;
    QLineEdit* m_satellite = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLabel* m_fromCaption = nullptr;
    QLabel* m_toCaption = nullptr;
    QToolButton* m_clearFilters = nullptr;
    ListBody* m_body = nullptr;
    QLabel* m_loadingText = nullptr;
    QLabel* m_messageIcon = nullptr;
    QLabel* m_messageText = nullptr;
    QLabel* m_messageHint = nullptr;
    QTreeView* m_list = nullptr;
    QsoListModel* m_model = nullptr;
    QsoCardDelegate* m_delegate = nullptr;
    QTableView* m_table = nullptr;
    QsoTableModel* m_tableModel = nullptr;
    QToolButton* m_viewToggle = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
};
