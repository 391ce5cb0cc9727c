#include "qso/ui/my_qso_list_page.h"

#include "core/global_data.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "qso/qso_storage_manager.h"
#include "qso/ui/home_page2.h"
#include "shell/app_snackbar.h"
#include "shell/confirm_dialog.h"
#include "shell/form_fields.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {
// The filter's dates in the language's own short form, as the rest of the window shows dates.
QString dateFormat() {
    return dates::shortPattern(GlobalData::languageCode);
}
} // namespace

std::optional<QDate> MyQsoListPage::dateOf(QLineEdit* field) const {
    const QDate date = QDate::fromString(field->text().trimmed(), dateFormat());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

void MyQsoListPage::applyFilters() {
    qsolist::Filter filter;
    filter.callsign = m_callsign->text();
    filter.satellite = m_satellite->text();
    filter.from = dateOf(m_from);
    filter.to = dateOf(m_to);
    const QList<int> before = m_shown;
    m_shown = m_index.apply(filter);
    // The newest month of what is shown opens by itself; nothing is ever closed by this.
    if (const std::optional<int> latest = qsolist::latestYearMonth(m_shown, m_index)) {
        m_openYears.insert(*latest / 100);
        m_openMonths.insert(*latest);
    }
    rebuildRows();
    rebuildMenu();
    showBody();
    // Another set of contacts starts at its top; the same set (a reload after an edit) stays where
    // the operator was.
    if (m_shown != before) {
        m_list->scrollToTop();
        m_table->scrollToTop();
    }
    Q_EMIT titleChanged(title());
}

void MyQsoListPage::clearFilters() {
    m_settingDates = true;
    m_from->clear();
    m_to->clear();
    m_settingDates = false;
    const QSignalBlocker callsign(m_callsign);
    const QSignalBlocker satellite(m_satellite);
    m_callsign->clear();
    m_satellite->clear();
    applyFilters();
}

void MyQsoListPage::setDateFilter(std::optional<QDate> from, std::optional<QDate> to) {
    m_settingDates = true;
    m_from->setText(from ? from->toString(dateFormat()) : QString());
    m_to->setText(to ? to->toString(dateFormat()) : QString());
    m_settingDates = false;
    applyFilters();
}

QCoro::Task<void> MyQsoListPage::pickDate(QLineEdit* field) {
    const QPointer<MyQsoListPage> self(this);
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("qsoDatePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(labels::tr(LabelKey::qsoListPickDate));
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(dateOf(field).value_or(nowUtc().toLocalTime().date()));
    calendar->setLocale(QLocale(GlobalData::languageCode));
    column->addWidget(calendar);
    // The date is kept as it is chosen: the dialog and its calendar are gone once it closes.
    QDate chosen;
    connect(calendar, &QCalendarWidget::activated, dialog.data(), [&chosen, dialog](QDate date) {
        chosen = date;
        dialog->accept();
    });
    const bool accepted = co_await openAndAwaitAccepted(dialog.data());
    if (!self || !accepted || !chosen.isValid()) {
        co_return;
    }
    field->setText(chosen.toString(dateFormat()));
}
