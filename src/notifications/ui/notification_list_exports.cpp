#include "notifications/ui/notification_list_page.h"

#include "amsat/ui/amsat_status_dot.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "notifications/notification_service.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/pass_card.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/card_text.h"
#include "shell/confirm_dialog.h"
#include "shell/icon_font.h"
#include "shell/image_export_helper.h"
#include "shell/list_body.h"
#include "shell/message_panel.h"
#include "shell/placeholder_page.h"
#include "shell/share_export.h"
#include "shell/theme_colors.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

using notifexport::Conflict;

// ---- exports ----

std::optional<QList<ScheduledNotification>> NotificationListPage::exportableAlerts() {
    const QList<ScheduledNotification> alerts = notifications();
    if (alerts.isEmpty()) {
        message(labels::tr(LabelKey::notifListEmptyState));
        return std::nullopt;
    }
    if (m_services.platform == nullptr || m_services.platform->shareSheet == nullptr) {
        return std::nullopt;
    }
    return alerts;
}

QCoro::Task<void> NotificationListPage::shareFile(FileExport format) {
    const std::optional<QList<ScheduledNotification>> exportable = exportableAlerts();
    if (!exportable) {
        co_return;
    }
    const QList<ScheduledNotification>& alerts = *exportable;
    const bool csv = format == FileExport::csv;
    const QString subject = QStringLiteral("Scheduled Notifications %1 - %2 Passes")
                                .arg(QLatin1String(csv ? "CSV" : "JSON"))
                                .arg(alerts.size());
    const QList<ExportFile> files{
        {csv ? notifexport::kCsvFileName : notifexport::kJsonFileName,
         csv ? notifexport::generateCsvContent(alerts) : notifexport::generateJsonContent(alerts)}};
    co_await writeAndShareExport(*m_services.platform->shareSheet, temporaryFolder(), files, subject, this,
                                 kMessageMs);
}

QCoro::Task<void> NotificationListPage::shareViaEmail() {
    const std::optional<QList<ScheduledNotification>> exportable = exportableAlerts();
    if (!exportable) {
        co_return;
    }
    const QList<ScheduledNotification>& alerts = *exportable;
    const QString subject = QStringLiteral("Scheduled Notifications - %1 Passes").arg(alerts.size());
    const QList<ExportFile> files{{notifexport::kCsvFileName, notifexport::generateCsvContent(alerts)},
                                  {notifexport::kJsonFileName, notifexport::generateJsonContent(alerts)}};
    co_await writeAndShareExport(*m_services.platform->shareSheet, temporaryFolder(), files, subject, this,
                                 kMessageMs);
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
