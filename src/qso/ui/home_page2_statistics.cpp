#include "qso/ui/home_page2.h"

#include "core/error_sanitizer.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "qso/qso_storage_manager.h"
#include "qso/ui/my_qso_list_page.h"
#include "qso/ui/qso_statistics_card.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/form_fields.h"
#include "shell/image_export_helper.h"
#include "shell/placeholder_page.h"
#include "shell/share_export.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <exception>

QCoro::Task<void> HomePage2::loadStatistics(std::optional<int> year) {
    if (m_services.store == nullptr) {
        co_return;
    }
    const QPointer<HomePage2> self(this);
    const int requested = year.value_or(m_shownYear);
    const QList<QsoRecord> log = co_await m_services.store->loadQsos();
    if (!self) {
        co_return;
    }
    m_stats = qsostats::computeYearStatistics(log, requested);
    m_worked.reset(log);
    updateWorkedNote();
    m_shownYear = m_stats.year;
    m_card->setStatistics(m_stats, nowUtc().toLocalTime().date());
    m_card->setVisible(!m_stats.isEmpty());
    Q_EMIT statisticsLoaded();
}

QCoro::Task<void> HomePage2::exportStatistics() {
    if (m_exporting || m_services.platform == nullptr || m_services.platform->shareSheet == nullptr) {
        co_return;
    }
    const QPointer<HomePage2> self(this);
    m_exporting = true;
    m_card->setExporting(true);
    const auto finish = [this] {
        m_exporting = false;
        m_card->setExporting(false);
    };
    // The image is its own 600-px card, drawn off screen, whatever the window's width.
    auto* exportCard = new QsoStatisticsCard(QsoStatisticsCard::Look::exportImage);
    exportCard->setStatistics(m_stats, nowUtc().toLocalTime().date());
    exportCard->adjustSize();
    const QPointer<QWidget> region(exportCard);
    co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    const std::optional<QByteArray> png = captureBoundaryToPng(region, kStatisticsRatio);
    delete exportCard;
    if (!self) {
        co_return;
    }
    const QString name = QStringLiteral("kestrova_statistics_%1.png")
                             .arg(nowUtc().toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const std::optional<QString> path =
        png ? writeExportFile(m_services.platform->paths->temporary(), name, *png) : std::nullopt;
    if (!path) {
        finish();
        message(labels::tr(LabelKey::qsoListExportFailed) + QStringLiteral(": ") +
                sanitiseError(png ? QStringLiteral("file_creation") : QStringLiteral("image_conversion")));
        co_return;
    }
    ShareRequest request;
    request.files = {*path};
    request.subject = labels::tr(LabelKey::qsoStatsShareSubject);
    request.origin = this;
    const std::optional<QString> failure = co_await shareExportedFile(
        *m_services.platform->shareSheet, request, LabelKey::snackImageShared, LabelKey::snackShareCancelled);
    if (!self) {
        co_return;
    }
    finish();
    if (failure) {
        message(labels::tr(LabelKey::qsoListExportFailed) + QStringLiteral(": ") + sanitiseError(*failure));
    }
}
