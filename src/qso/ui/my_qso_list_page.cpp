#include "qso/ui/my_qso_list_page.h"

#include "core/async.h"
#include "core/export_cleanup.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "qso/qso_storage_manager.h"
#include "qso/ui/home_page2.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/confirm_dialog.h"
#include "shell/form_fields.h"
#include "shell/icon_font.h"
#include "shell/list_body.h"
#include "shell/message_panel.h"
#include "shell/navigator.h"
#include "shell/placeholder_page.h"
#include "shell/text_formatters.h"
#include "shell/theme_colors.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {
enum BodyPage {
    kLoadingPage = ListBody::loadingPage,
    kMessagePage = ListBody::messagePage,
    kListPage = ListBody::firstListPage,
    kTablePage
};

// The keyboard of the list and the table: Enter opens a header or edits a contact, Delete removes a
// contact, and the menu key offers its actions.
template <typename View>
class KeyedView : public View {
public:
    using View::View;
    std::function<void(const QModelIndex&)> onActivate;
    std::function<void(const QModelIndex&)> onDelete;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex index = this->currentIndex();
        if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                                event->key() == Qt::Key_Space)) {
            onActivate(index);
            return;
        }
        if (index.isValid() && event->key() == Qt::Key_Delete) {
            onDelete(index);
            return;
        }
        View::keyPressEvent(event);
    }
};
} // namespace

QString MyQsoListPage::plural(int count, LabelKey one, LabelKey many) {
    return labels::trArgs(count == 1 ? one : many, {{"count", QString::number(count)}});
}

MyQsoListPage::MyQsoListPage(QsoScreenServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("MyQsoListPage"));
    m_grouped = GlobalData::collapsibleQsoList;
    build();
    removeOldExports(temporaryFolder(), &qsolist::isListExport, nowUtc().toLocalTime());
    spawn(load());
}

QWidget* MyQsoListPage::pushed(QsoScreenServices services) {
    auto* page = new MyQsoListPage(services);
    auto* frame = new PushedPage(QStringLiteral("MyQsoListPageFrame"), page->title(), page);
    frame->addBarWidget(page->m_menuButton);
    connect(page, &MyQsoListPage::titleChanged, frame, &PushedPage::setTitle);
    return frame;
}

QString MyQsoListPage::temporaryFolder() const {
    return temporaryFolderOf(m_services.platform);
}

QDateTime MyQsoListPage::nowUtc() const {
    return nowUtcOf(m_services.platform);
}

void MyQsoListPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 0);
    column->setSpacing(8);
    auto* filters = new QGridLayout();
    filters->setHorizontalSpacing(10);
    filters->setVerticalSpacing(6);
    m_callsign = FormFields::lineEdit(QStringLiteral("qsoFilterCallsign"), this);
    m_satellite = FormFields::lineEdit(QStringLiteral("qsoFilterSatellite"), this);
    m_callsign->setValidator(new UpperCaseTextFormatter(m_callsign));
    m_satellite->setValidator(new UpperCaseTextFormatter(m_satellite));
    m_clearFilters = AppStyle::iconButton(QStringLiteral("filter_alt_off"), QString(),
                                          QStringLiteral("qsoClearFilters"), this);
    m_from = FormFields::lineEdit(QStringLiteral("qsoFilterFrom"), this);
    m_to = FormFields::lineEdit(QStringLiteral("qsoFilterTo"), this);
    m_fromCaption = FormFields::caption(this);
    m_toCaption = FormFields::caption(this);
    filters->addWidget(m_callsign, 0, 0);
    filters->addWidget(m_satellite, 0, 1);
    filters->addWidget(m_clearFilters, 0, 2, Qt::AlignVCenter);
    m_viewToggle =
        AppStyle::iconButton(QStringLiteral("table_rows"), QString(), QStringLiteral("qsoViewToggle"), this);
    filters->addWidget(m_viewToggle, 1, 2, Qt::AlignBottom);
    connect(m_viewToggle, &QToolButton::clicked, this, [this] { setTableView(!m_tableView); });
    filters->addWidget(FormFields::block(m_fromCaption, m_from, this), 1, 0);
    filters->addWidget(FormFields::block(m_toCaption, m_to, this), 1, 1);
    filters->setColumnStretch(0, 1);
    filters->setColumnStretch(1, 1);
    column->addLayout(filters);
    for (QLineEdit* date : {m_from, m_to}) {
        QAction* pick =
            date->addAction(IconFont::icon(QStringLiteral("calendar_month"), ThemeColors::infoIconColor()),
                            QLineEdit::TrailingPosition);
        connect(pick, &QAction::triggered, this, [this, date] { spawn(pickDate(date)); });
        connect(date, &QLineEdit::textChanged, this, [this, date] {
            const bool bad = !date->text().trimmed().isEmpty() && !dateOf(date);
            date->setStyleSheet(
                bad ? QStringLiteral("color: %1;").arg(AppStyle::css(ThemeColors::errorTextColor()))
                    : QString());
            if (!m_settingDates) {
                applyFilters();
            }
        });
    }
    for (QLineEdit* text : {m_callsign, m_satellite}) {
        connect(text, &QLineEdit::textChanged, this, &MyQsoListPage::applyFilters);
    }
    connect(m_clearFilters, &QToolButton::clicked, this, &MyQsoListPage::clearFilters);

    m_loadingText = AppStyle::wrappedLabel(QString(), 14, QFont::DemiBold, nullptr);
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_body = new ListBody(m_loadingText, Qt::Alignment(), QStringLiteral("qsoListMessage"),
                          QStringLiteral("qsoListMessageHint"), 16, this);
    m_messageIcon = m_body->messagePanel()->icon();
    m_messageText = m_body->messagePanel()->title();
    m_messageHint = m_body->messagePanel()->hint();

    auto* tree = new KeyedView<QTreeView>(m_body);
    m_list = tree;
    m_list->setObjectName(QStringLiteral("qsoList"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(false);
    makeCardList(m_list, QStringLiteral("QTreeView"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_model = new QsoListModel(this);
    m_model->setLog(&m_all);
    m_delegate = new QsoCardDelegate(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    tree->onActivate = [this](const QModelIndex& index) { activateRow(index); };
    const auto deleteAt = [this](const QModelIndex& index) {
        if (const std::optional<int> record = recordOf(index)) {
            spawn(deleteRecord(*record));
        }
    };
    tree->onDelete = deleteAt;
    connect(m_delegate, &QsoCardDelegate::headerToggled, this,
            [this](const QModelIndex& index) { toggleHeader(index.row()); });
    connect(m_delegate, &QsoCardDelegate::actionTriggered, this,
            [this](const QModelIndex& index, QsoCardDelegate::Action action) {
                const int record = m_model->row(index.row()).record;
                switch (action) {
                case QsoCardDelegate::Action::qsl:
                    spawn(shareQsl(record));
                    break;
                case QsoCardDelegate::Action::edit:
                    editRecord(record);
                    break;
                case QsoCardDelegate::Action::remove:
                    spawn(deleteRecord(record));
                    break;
                }
            });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { openContextMenu(m_list, position); });
    m_body->addWidget(m_list);

    // The dense table: many contacts on one screen, sorted by any column with a click on its header.
    auto* table = new KeyedView<QTableView>(m_body);
    m_table = table;
    m_table->setObjectName(QStringLiteral("qsoTable"));
    m_tableModel = new QsoTableModel(this);
    m_tableModel->setLog(&m_all);
    m_table->setModel(m_tableModel);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicator(static_cast<int>(qsolist::Column::date),
                                                  Qt::DescendingOrder);
    // Columns as wide as what they show (measured on the visible rows only), so dates are never cut.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->onActivate = [this](const QModelIndex& index) { activateRow(index); };
    table->onDelete = deleteAt;
    connect(m_table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { activateRow(index); });
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { openContextMenu(m_table, position); });
    m_body->addWidget(m_table);
    column->addWidget(m_body, 1);

    m_menuButton = barMenuButton(QStringLiteral("qsoListMenuButton"), QStringLiteral("qsoListMenu"), this);
    m_menu = m_menuButton->menu();
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] {
        m_delegate->refreshMetrics();
        retranslate();
        m_list->doItemsLayout();
    });
    retranslate();
    showBody();
}

void MyQsoListPage::retranslate() {
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    m_callsign->setPlaceholderText(labels::tr(LabelKey::qsoListFilterCallsign));
    m_callsign->setAccessibleName(labels::tr(LabelKey::qsoListFilterCallsign));
    m_satellite->setPlaceholderText(labels::tr(LabelKey::qsoListFilterSatellite));
    m_satellite->setAccessibleName(labels::tr(LabelKey::qsoListFilterSatellite));
    m_fromCaption->setText(labels::tr(LabelKey::qsoListFromDate));
    m_toCaption->setText(labels::tr(LabelKey::qsoListToDate));
    for (QLineEdit* date : {m_from, m_to}) {
        date->setPlaceholderText(labels::tr(LabelKey::qsoListDateHint));
        date->actions().constFirst()->setToolTip(labels::tr(LabelKey::qsoListPickDate));
    }
    m_clearFilters->setToolTip(labels::tr(LabelKey::qsoListClearFiltersTooltip));
    m_clearFilters->setAccessibleName(labels::tr(LabelKey::qsoListClearFiltersTooltip));
    const QString toggle = labels::tr(m_tableView ? LabelKey::qsoListCardView : LabelKey::qsoListTableView);
    m_viewToggle->setToolTip(toggle);
    m_viewToggle->setAccessibleName(toggle);
    m_viewToggle->setIcon(
        IconFont::icon(m_tableView ? QStringLiteral("view_agenda") : QStringLiteral("table_rows"),
                       ThemeColors::infoIconColor(), 22));
    m_tableModel->retranslate();
    m_loadingText->setText(labels::tr(LabelKey::qsoListLoading));
    m_menuButton->setToolTip(labels::tr(LabelKey::qsoListMenuTooltip));
    m_menuButton->setAccessibleName(labels::tr(LabelKey::qsoListMenuTooltip));
    m_menuButton->setIcon(
        IconFont::icon(m_busy ? QStringLiteral("hourglass_top") : QStringLiteral("more_vert"), Qt::white));
    rebuildMenu();
    showBody();
    Q_EMIT titleChanged(title());
}

void MyQsoListPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_menu != nullptr) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

QString MyQsoListPage::title() const {
    return labels::trArgs(LabelKey::qsoListTitle, {{"count", QString::number(m_shown.size())}});
}

QList<QsoRecord> MyQsoListPage::shownRecords() const {
    QList<QsoRecord> shown;
    shown.reserve(m_shown.size());
    for (const int i : m_shown) {
        shown.append(m_all[i]);
    }
    return shown;
}

void MyQsoListPage::message(const QString& text, int durationMs) {
    AppSnackBar::autoTone(this, text, durationMs);
}

QCoro::Task<void> MyQsoListPage::load() {
    if (m_services.store == nullptr) {
        co_return;
    }
    const QPointer<MyQsoListPage> self(this);
    m_loading = true;
    m_loadError = false;
    showBody();
    std::optional<QList<QsoRecord>> log = co_await m_services.store->tryLoadQsos();
    if (!self) {
        co_return;
    }
    m_loading = false;
    if (!log) {
        m_all.clear();
        m_loadError = true;
        AppSnackBar::warn(this, labels::tr(LabelKey::qsoListLoadWarning), kLoadWarningMs);
    } else {
        m_all = std::move(*log);
    }
    m_index.reset(m_all);
    applyFilters();
    Q_EMIT loaded();
}

void MyQsoListPage::setTableView(bool table) {
    if (m_tableView == table) {
        return;
    }
    m_tableView = table;
    rebuildRows();
    retranslate();
    (table ? static_cast<QWidget*>(m_table) : m_list)->setFocus();
}

std::optional<int> MyQsoListPage::recordOf(const QModelIndex& index) const {
    if (!index.isValid()) {
        return std::nullopt;
    }
    if (index.model() == m_tableModel) {
        return m_tableModel->recordAt(index.row());
    }
    const qsolist::Row& row = m_model->row(index.row());
    return row.kind == qsolist::RowKind::card ? std::optional<int>(row.record) : std::nullopt;
}

void MyQsoListPage::rebuildRows() {
    // Only the view on screen is kept up to date; the other one is filled when it is shown.
    if (m_tableView) {
        m_tableModel->setShown(m_shown);
        m_model->setRows({});
        return;
    }
    m_tableModel->setShown({});
    const int current = m_list->currentIndex().row();
    m_model->setRows(m_grouped ? qsolist::groupedRows(m_shown, m_index, m_openYears, m_openMonths)
                               : qsolist::flatRows(m_shown));
    if (current >= 0 && current < m_model->rowCount()) {
        m_list->setCurrentIndex(m_model->index(current));
    }
}

void MyQsoListPage::toggleHeader(int row) {
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    const qsolist::Row& header = m_model->row(row);
    QSet<int>& set = header.kind == qsolist::RowKind::year ? m_openYears : m_openMonths;
    if (header.kind == qsolist::RowKind::card) {
        return;
    }
    if (set.contains(header.key)) {
        set.remove(header.key);
    } else {
        set.insert(header.key);
    }
    rebuildRows();
    m_list->setCurrentIndex(m_model->index(row));
}

void MyQsoListPage::activateRow(const QModelIndex& index) {
    if (const std::optional<int> record = recordOf(index)) {
        editRecord(*record);
    } else if (index.isValid()) {
        toggleHeader(index.row());
    }
}

void MyQsoListPage::openContextMenu(QAbstractItemView* view, const QPoint& position) {
    const std::optional<int> found = recordOf(view->indexAt(position));
    if (!found) {
        return;
    }
    const int record = *found;
    QMenu menu(this);
    menu.addAction(labels::tr(LabelKey::qsoListShareQslCardTooltip), this,
                   [this, record] { spawn(shareQsl(record)); });
    menu.addAction(labels::tr(LabelKey::qsoListEditQsoTooltip), this, [this, record] { editRecord(record); });
    menu.addAction(labels::tr(LabelKey::qsoListDeleteQsoTooltip), this,
                   [this, record] { spawn(deleteRecord(record)); });
    menu.exec(view->viewport()->mapToGlobal(position));
}

void MyQsoListPage::showBody() {
    if (m_loading) {
        m_body->setCurrentIndex(kLoadingPage);
        return;
    }
    if (!m_shown.isEmpty()) {
        m_body->setCurrentIndex(m_tableView ? kTablePage : kListPage);
        return;
    }
    m_body->setCurrentIndex(kMessagePage);
    m_messageIcon->setVisible(m_loadError);
    m_messageHint->setVisible(m_loadError);
    if (m_loadError) {
        m_messageIcon->setPixmap(IconFont::pixmap(QStringLiteral("error_outline"), 56,
                                                  ThemeColors::errorTextColor(), devicePixelRatioF()));
        m_messageText->setText(labels::tr(LabelKey::qsoListLoadErrorTitle));
        m_messageHint->setText(labels::tr(LabelKey::qsoListLoadErrorHint));
    } else {
        m_messageText->setText(
            labels::tr(m_all.isEmpty() ? LabelKey::qsoListEmptyLog : LabelKey::qsoListNoMatch));
    }
}

void MyQsoListPage::rebuildMenu() {
    m_menu->clear();
    m_menuButton->setEnabled(!m_busy);
    const auto add = [this](LabelKey key, const char* name, std::function<void()> handler) {
        return addNamedAction(m_menu, labels::tr(key), name, this, std::move(handler));
    };
    add(LabelKey::qsoListImportJson, "import", [this] { spawn(importFile(ImportFormat::json)); });
    add(LabelKey::qsoListImportAdif, "import_adif", [this] { spawn(importFile(ImportFormat::adif)); });
    if (!m_shown.isEmpty()) {
        m_menu->addSeparator();
        add(LabelKey::qsoListShareAsImageMenu, "image", [this] { spawn(exportImage()); });
        add(LabelKey::qsoListPopupExportCsv, "csv", [this] { spawn(exportFile(FileExport::csv)); });
        add(LabelKey::qsoListPopupExportJson, "json", [this] { spawn(exportFile(FileExport::json)); });
        add(LabelKey::qsoListPopupExportAdif, "adif", [this] { spawn(exportFile(FileExport::adif)); });
        add(LabelKey::qsoListPopupExportLotw, "adif_lotw",
            [this] { spawn(exportFile(FileExport::adifLotw)); });
        add(LabelKey::qsoListPopupEmailShare, "email", [this] { spawn(emailShare()); });
    }
    if (!m_all.isEmpty()) {
        m_menu->addSeparator();
        QAction* clear = add(LabelKey::qsoListClearListMenu, "clear_list", [this] { spawn(clearLog()); });
        clear->setIcon(IconFont::icon(QStringLiteral("delete_forever"), QColor::fromRgba(0xFFD32F2F)));
    }
}

void MyQsoListPage::afterChange() {
    spawn(load());
}

void MyQsoListPage::editRecord(int logIndex) {
    if (logIndex < 0 || logIndex >= m_all.size()) {
        return;
    }
    AppWindow* window = AppWindow::of(this);
    if (window == nullptr) {
        return;
    }
    auto* editor = new HomePage2(m_services, m_all[logIndex], logIndex);
    auto* frame =
        new PushedPage(QStringLiteral("HomePage2Edit"), labels::tr(LabelKey::qsoEntryTitleUpdate), editor);
    const QPointer<MyQsoListPage> self(this);
    connect(frame, &QObject::destroyed, this, [self] {
        if (self) {
            spawn(self->load());
        }
    });
    window->push(frame);
}

QCoro::Task<void> MyQsoListPage::deleteRecord(int logIndex) {
    if (logIndex < 0 || logIndex >= m_all.size()) {
        co_return;
    }
    const QPointer<MyQsoListPage> self(this);
    const QsoRecord record = m_all[logIndex];
    ConfirmRequest request;
    request.objectName = QStringLiteral("deleteQsoDialog");
    request.title = labels::tr(LabelKey::qsoDeleteTitle);
    // The contact is named, so a Delete pressed on the wrong row is caught before it is too late.
    request.text = labels::trArgs(LabelKey::qsoDeleteTextNamed, {{"call", record.callsign()},
                                                                 {"sat", record.satellite()},
                                                                 {"date", record.getFormattedDate()},
                                                                 {"time", record.getFormattedTime()}});
    request.cancelText = labels::tr(LabelKey::btnCancel);
    request.confirmText = labels::tr(LabelKey::btnDelete);
    request.destructive = true;
    const bool confirmed = co_await askToConfirm(this, request);
    if (!self || !confirmed) {
        co_return;
    }
    // The log on disk may have changed since it was shown: the contact is found again there.
    const QList<QsoRecord> log = co_await m_services.store->loadQsos();
    const std::optional<int> index = qsolist::locate(log, record);
    bool ok = false;
    if (index) {
        ok = co_await m_services.store->deleteQso(*index);
    }
    if (!self) {
        co_return;
    }
    if (!ok) {
        message(labels::tr(LabelKey::snackOpFailed));
        co_return;
    }
    AppSnackBar::success(this, labels::tr(LabelKey::qsoDeleted));
    afterChange();
}

QCoro::Task<void> MyQsoListPage::clearLog() {
    const QPointer<MyQsoListPage> self(this);
    const int count = static_cast<int>(m_all.size());
    if (count == 0) {
        message(labels::tr(LabelKey::qsoListEmptyState));
        co_return;
    }
    ConfirmRequest request;
    request.objectName = QStringLiteral("clearQsosDialog");
    request.icon = QStringLiteral("warning");
    request.title = labels::tr(LabelKey::qsoClearTitle);
    request.text = plural(count, LabelKey::qsoClearTextOne, LabelKey::qsoClearTextMany);
    request.cancelText = labels::tr(LabelKey::btnCancel);
    request.confirmText = labels::tr(LabelKey::btnClearAll);
    request.destructive = true;
    const bool confirmed = co_await askToConfirm(this, request);
    if (!self || !confirmed) {
        co_return;
    }
    const bool ok = co_await m_services.store->clearAll();
    if (!self) {
        co_return;
    }
    if (!ok) {
        message(labels::tr(LabelKey::snackOpFailed));
        co_return;
    }
    afterChange();
    AppSnackBar::warn(this, plural(count, LabelKey::qsoClearedOne, LabelKey::qsoClearedMany), kMessageMs);
}
