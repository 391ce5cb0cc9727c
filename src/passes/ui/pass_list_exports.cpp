#include "passes/ui/pass_list_screen.h"

#include "core/async.h"
#include "core/image_size.h"
#include "core/preference_keys.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"
#include "passes/ui/always_in_view_card.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/pass_card.h"
#include "passes/ui/pass_details_dialog.h"
#include "passes/ui/pass_summary_sheet.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"
#include "shell/form_fields.h"
#include "shell/image_export_helper.h"
#include "shell/share_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

#include <qcoro/qcorotimer.h>

QCoro::Task<void> PassListScreen::exportCalendar(PassRecord pass) {
    const QString satellite = passes::satelliteNameOr(pass, fallbackSatellite());
    const QPointer<PassListScreen> self(this);
    const std::optional<QDateTime> aos = passes::aos(pass);
    int lead = NotificationSettingsManager::kDefaultMinutesBefore;
    if (m_services.notificationSettings != nullptr) {
        lead = co_await m_services.notificationSettings->getMinutesBefore();
        if (!self) {
            co_return;
        }
    }
    const QDateTime nowUtc = nowLocal().toUTC();
    const std::optional<QString> text = passes::calendarText(pass, satellite, locationText(), nowUtc, lead);
    if (!text || !aos) {
        showMessage(labels::tr(LabelKey::snackInvalidInput));
        co_return;
    }
    const QString folder = m_services.platform != nullptr && m_services.platform->paths != nullptr
                               ? m_services.platform->paths->downloads()
                               : QString();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        showMessage(labels::tr(LabelKey::manualUnableToAccessDownloads));
        co_return;
    }
    const QString name = passes::calendarFileName(satellite, *aos);
    QSaveFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit()) {
        showMessage(labels::tr(LabelKey::snackOpFailed));
        co_return;
    }
    showMessage(labels::trArgs(LabelKey::calendarSaved, {{"file", name}}));
}

bool PassListScreen::canExport(LabelKey failure) {
    if (m_state.passes.isEmpty() && m_state.alwaysInView.isEmpty()) {
        showMessage(labels::tr(LabelKey::passesNoPassesToDisplay));
        return false;
    }
    const Platform* platform = m_services.platform;
    if (platform == nullptr || platform->paths == nullptr || platform->shareSheet == nullptr) {
        showMessage(labels::tr(failure));
        return false;
    }
    return true;
}

QCoro::Task<void> PassListScreen::exportCsv() {
    const QPointer<PassListScreen> self(this);
    if (!canExport(LabelKey::snackExportFailedRetry)) {
        co_return;
    }
    const Platform* platform = m_services.platform;
    const QDateTime now = nowLocal();
    const ExportNames names = exportNames(now);
    const QList<PassRecord> list = m_state.passes;
    const QString path = platform->paths->temporary() + QLatin1Char('/') + names.csvFile;
    QString failure;
    {
        QDir().mkpath(platform->paths->temporary());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(passes::csvText(list, names.csvSatellite, now, m_state.alwaysInView).toUtf8()) < 0 ||
            !file.commit() || QFileInfo(path).size() == 0) {
            failure = file.errorString();
        }
    }
    if (!failure.isEmpty()) {
        QFile::remove(path);
        showMessage(labels::tr(LabelKey::exportFileCreationFailed));
        co_return;
    }
    QStringList inView;
    for (const passes::SatelliteInView& satellite : std::as_const(m_state.alwaysInView)) {
        inView << satellite.satellite;
    }
    const QString text =
        passes::csvShareMessage(names.shareName, m_location->text(), static_cast<int>(list.size()), now,
                                passes::qualityBreakdown(list), inView);
    co_await shareExport(path, names.subject, text, LabelKey::snackExportCancelled);
}

QCoro::Task<void> PassListScreen::shareExport(QString path, QString subject, QString text,
                                              LabelKey dismissed) {
    ShareRequest request;
    request.files = QStringList{path};
    request.subject = subject;
    request.text = text;
    request.origin = this;
    const std::optional<QString> failure = co_await shareExportedFile(
        *m_services.platform->shareSheet, request, LabelKey::snackImageShared, dismissed);
    if (failure) {
        showMessage(labels::tr(LabelKey::snackExportFailedRetry));
    }
}

QCoro::Task<void> PassListScreen::exportImage() {
    const QPointer<PassListScreen> self(this);
    if (!canExport(LabelKey::imageShareFailed)) {
        co_return;
    }
    const Platform* platform = m_services.platform;
    PassSummarySheet::Data data;
    data.localNow = nowLocal();
    const ExportNames names = exportNames(data.localNow);
    data.satellite = names.sheetSatellite;
    data.passes = m_state.passes;
    data.alwaysInView = m_state.alwaysInView;
    data.windowStart = formStart();
    data.durationHours = m_state.durationHours;
    data.amsat = m_services.amsat;
    // Laid out and painted, never seen; gone whichever way the export ends.
    auto sheet = std::make_unique<PassSummarySheet>(data);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->move(-10000, 0);
    sheet->show();
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    if (!self) {
        co_return;
    }
    // Sharp at 3 device pixels per pixel where the list allows; a long list gets fewer, so the image
    // stays one that viewers can open, and one too long to read even at 1 is not made at all.
    const qreal ratio = cappedPixelRatio(QSizeF(sheet->size()), kSheetRatio, kSheetMaxSide, kSheetMaxPixels);
    if (ratio < 1.0) {
        sheet.reset();
        showMessage(
            labels::trArgs(LabelKey::imageListTooLong, {{"count", QString::number(data.passes.size())}}));
        co_return;
    }
    const auto png = captureBoundaryToPng(QPointer<QWidget>(sheet.get()), ratio);
    sheet.reset();
    if (!png || png->isEmpty()) {
        showMessage(labels::tr(LabelKey::imageConversionFailed));
        co_return;
    }
    QDir().mkpath(platform->paths->temporary());
    const QString path = platform->paths->temporary() + QLatin1Char('/') + names.imageFile;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
        QFile::remove(path);
        showMessage(labels::tr(LabelKey::imageShareFailed));
        co_return;
    }
    co_await shareExport(path, names.subject, QString(), LabelKey::snackShareCancelled);
}
