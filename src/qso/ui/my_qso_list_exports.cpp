#include "qso/ui/my_qso_list_page.h"

#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "qso/qsl_card.h"
#include "qso/qso_exchange_formats.h"
#include "qso/qso_import_file.h"
#include "qso/qso_storage_manager.h"
#include "qso/ui/home_page2.h"
#include "qso/ui/qsl_card_share.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/share_export.h"
#include "shell/theme_colors.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <exception>

QCoro::Task<void> MyQsoListPage::shareFiles(QStringList files, QString subject) {
    co_await shareExportOrSayWhy(*m_services.platform->shareSheet, files, subject, this, kMessageMs);
}

QCoro::Task<void> MyQsoListPage::exportFile(FileExport format) {
    if (m_shown.isEmpty()) {
        message(labels::tr(LabelKey::qsoListEmptyState));
        co_return;
    }
    const QPointer<MyQsoListPage> self(this);
    const QList<QsoRecord> records = shownRecords();
    // ADIF leaves out contacts without a readable date or time; the count in the subject is that of
    // the file, and the operator is told which were left out and why.
    qsizetype written = records.size();
    if (format == FileExport::adif || format == FileExport::adifLotw) {
        written = std::count_if(records.begin(), records.end(), &qsoexchange::isAdifWritable);
    }
    const int leftOut = static_cast<int>(records.size() - written);
    if (written == 0) {
        message(plural(leftOut, LabelKey::qsoAdifLeftOutOne, LabelKey::qsoAdifLeftOutMany));
        co_return;
    }
    QByteArray text;
    QString name;
    QString kind;
    switch (format) {
    case FileExport::csv:
        text = qsoexchange::generateCsvContent(records);
        name = QStringLiteral("kestrova_qso_log.csv");
        kind = QStringLiteral("CSV");
        break;
    case FileExport::json:
        text = qsoexchange::generateJsonContent(records);
        name = QStringLiteral("kestrova_qso_log.json");
        kind = QStringLiteral("JSON");
        break;
    case FileExport::adif:
        text = qsoexchange::generateAdifContent(records, nowUtc());
        name = QStringLiteral("kestrova_qso_log.adi");
        kind = QStringLiteral("ADIF");
        break;
    case FileExport::adifLotw:
        text = qsoexchange::generateAdifContent(records, nowUtc(), qsoexchange::AdifFlavour::lotw);
        name = QStringLiteral("kestrova_qso_log_lotw.adi");
        kind = QStringLiteral("ADIF (LoTW)");
        break;
    }
    const QString subject = labels::trArgs(LabelKey::qsoListSubjectFormat,
                                           {{"format", kind}, {"count", QString::number(written)}});
    const QList<ExportFile> files{{name, text}};
    const bool offered = co_await writeAndShareExport(*m_services.platform->shareSheet, temporaryFolder(),
                                                      files, subject, this, kMessageMs);
    if (offered && self && leftOut > 0) {
        AppSnackBar::warn(this, plural(leftOut, LabelKey::qsoAdifLeftOutOne, LabelKey::qsoAdifLeftOutMany),
                          kMessageMs * 3);
    }
}

QCoro::Task<void> MyQsoListPage::emailShare() {
    if (m_shown.isEmpty()) {
        message(labels::tr(LabelKey::qsoListEmptyState));
        co_return;
    }
    const QList<QsoRecord> records = shownRecords();
    const QString subject =
        labels::trArgs(LabelKey::qsoListSubject, {{"count", QString::number(records.size())}});
    const QList<ExportFile> files{
        {QStringLiteral("kestrova_qso_log.csv"), qsoexchange::generateCsvContent(records)},
        {QStringLiteral("kestrova_qso_log.json"), qsoexchange::generateJsonContent(records)}};
    co_await writeAndShareExport(*m_services.platform->shareSheet, temporaryFolder(), files, subject, this,
                                 kMessageMs);
}

QCoro::Task<void> MyQsoListPage::exportImage() {
    if (m_shown.isEmpty()) {
        message(labels::tr(LabelKey::qsoListEmptyState));
        co_return;
    }
    if (m_busy) {
        co_return;
    }
    m_busy = true;
    retranslate();
    const QList<QsoRecord> records = shownRecords();
    const int cards = std::min<int>(static_cast<int>(records.size()), kImageMaxCards);
    const int more = static_cast<int>(records.size()) - cards;
    // The image: a header, one card per contact (the first kImageMaxCards: a larger image would
    // not fit in memory, and the text exports hold any number), and the product line.
    constexpr int kWidth = 600;
    const QFont titleFont = AppStyle::textFont(22, QFont::Bold);
    const QFont textFont = AppStyle::textFont(13);
    const int lineHeight = QFontMetrics(textFont).height() + 6;
    const int headerHeight = 24 + QFontMetrics(titleFont).height() + 3 * lineHeight + 12;
    const int cardHeight = m_delegate->cardHeight();
    const int footer = 24 + lineHeight * (more > 0 ? 3 : 2);
    const int height = headerHeight + cards * cardHeight + footer;
    QImage image(QSize(kWidth, height) * kImageRatio, QImage::Format_ARGB32_Premultiplied);
    QByteArray png;
    if (!image.isNull()) {
        image.setDevicePixelRatio(kImageRatio);
        image.fill(ThemeColors::scaffoldBackground());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QColor text = ThemeColors::bodyTextColor();
        int y = 16;
        painter.drawPixmap(
            16, y + 2,
            IconFont::pixmap(QStringLiteral("radio"), 28, ThemeColors::infoIconColor(), kImageRatio));
        painter.setFont(titleFont);
        painter.setPen(text);
        const int titleHeight = QFontMetrics(titleFont).height();
        painter.drawText(QRect(52, y, kWidth - 68, titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         labels::tr(LabelKey::qsoListImageTitle));
        y += titleHeight + 4;
        painter.setFont(textFont);
        painter.drawText(QRect(16, y, kWidth - 32, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         QsoListModel::countText(static_cast<int>(records.size())));
        y += lineHeight + 4;
        painter.fillRect(QRect(16, y, kWidth - 32, 1), ThemeColors::withOpacity(text.rgba(), 0.3));
        y += 8;
        painter.drawText(QRect(16, y, kWidth - 32, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         labels::trArgs(LabelKey::qsoListImageDate,
                                        {{"date", QLocale(GlobalData::languageCode)
                                                      .toString(nowUtc().toLocalTime(),
                                                                QStringLiteral("MMM dd, yyyy HH:mm"))}}));
        y = headerHeight;
        for (int i = 0; i < cards; ++i) {
            m_delegate->paintCard(&painter, QRect(8, y + 5, kWidth - 16, cardHeight - 10), records[i], false,
                                  Qt::LeftToRight);
            y += cardHeight;
        }
        y += 12;
        if (more > 0) {
            painter.setFont(textFont);
            painter.setPen(text);
            painter.drawText(QRect(16, y, kWidth - 32, lineHeight), Qt::AlignCenter,
                             labels::trArgs(LabelKey::qsoListImageMore, {{"count", QString::number(more)}}));
            y += lineHeight;
        }
        QFont italic = textFont;
        italic.setItalic(true);
        painter.setFont(italic);
        const QString credit = labels::tr(LabelKey::amsatCardGeneratedBy);
        const int creditWidth = QFontMetrics(italic).horizontalAdvance(credit) + 26;
        const int left = (kWidth - creditWidth) / 2;
        painter.drawPixmap(
            left, y + (lineHeight - 18) / 2,
            IconFont::pixmap(QStringLiteral("satellite_alt"), 18, ThemeColors::infoIconColor(), kImageRatio));
        painter.drawText(QRect(left + 24, y, creditWidth, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         credit);
        painter.end();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            png.clear();
        }
    }
    m_busy = false;
    retranslate();
    if (png.isEmpty()) {
        message(labels::tr(LabelKey::qsoListImageCreateFailed));
        co_return;
    }
    const QString name = QStringLiteral("kestrova_qso_log_%1.png")
                             .arg(nowUtc().toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const std::optional<QString> path = writeExportFile(temporaryFolder(), name, png);
    if (!path) {
        message(labels::tr(LabelKey::qsoListImageShareFailed));
        co_return;
    }
    const QString subject =
        labels::trArgs(LabelKey::qsoListSubject, {{"count", QString::number(records.size())}});
    const QStringList files{*path};
    co_await shareFiles(files, subject);
}

QCoro::Task<void> MyQsoListPage::shareQsl(int logIndex) {
    if (logIndex < 0 || logIndex >= m_all.size() || m_services.settings == nullptr) {
        co_return;
    }
    const QPointer<MyQsoListPage> self(this);
    const QslSpec content = co_await qslSpecFromKestrova(m_all[logIndex], *m_services.settings);
    if (!self) {
        co_return;
    }
    co_await previewQslCard(this, content, *m_services.platform->shareSheet, *m_services.platform->paths);
}

QCoro::Task<void> MyQsoListPage::importFile(ImportFormat format) {
    if (m_services.platform == nullptr || m_services.platform->filePicker == nullptr) {
        co_return;
    }
    const QPointer<MyQsoListPage> self(this);
    const bool json = format == ImportFormat::json;
    const QString pickTitle =
        labels::tr(json ? LabelKey::qsoListImportPickJson : LabelKey::qsoListImportPickAdif);
    const QStringList extensions = json ? QStringList{QStringLiteral("json")}
                                        : QStringList{QStringLiteral("adi"), QStringLiteral("adif")};
    const std::optional<QString> path =
        co_await m_services.platform->filePicker->pickFile(this, pickTitle, extensions);
    if (!self || !path) {
        co_return;
    }
    if (!QFileInfo::exists(*path)) {
        message(labels::tr(LabelKey::snackInvalidInput));
        co_return;
    }
    // Read and parsed off the window's thread: a large file must not freeze the window.
    const QString file = *path;
    const QDateTime now = nowUtc();
    // (The lambda is not a temporary inside the co_await: g++ 12 destroys those twice.)
    const auto readFile = [file, json, now] { return qsoexchange::readImportFile(file, json, now); };
    QFuture<qsoexchange::ImportFileRead> reading = onPoolThread(readFile);
    qsoexchange::ImportFileRead read = co_await reading;
    if (!self) {
        co_return;
    }
    using Outcome = qsoexchange::ImportFileRead::Outcome;
    switch (read.outcome) {
    case Outcome::tooLarge:
        message(
            labels::trArgs(LabelKey::qsoImportTooLarge,
                           {{"size", QString::number(qsoexchange::kMaxImportFileBytes / (1024 * 1024))}}));
        co_return;
    case Outcome::cannotOpen:
        message(labels::tr(LabelKey::qsoListImportFailed) + QStringLiteral(": ") + sanitiseError(read.error));
        co_return;
    case Outcome::notAList:
        message(labels::tr(LabelKey::qsoListImportFailed));
        co_return;
    case Outcome::empty:
        message(labels::tr(LabelKey::qsoListEmptyState));
        co_return;
    case Outcome::read:
        break;
    }
    QList<QsoRecord> valid = std::move(read.records);
    const int invalid = read.invalid;
    if (valid.isEmpty()) {
        message(labels::tr(LabelKey::snackOpFailed) + QStringLiteral(" (") + QString::number(invalid) + u')');
        co_return;
    }
    const int validCount = static_cast<int>(valid.size());
    const std::optional<int> written = co_await m_services.store->importQsos(std::move(valid));
    if (!self) {
        co_return;
    }
    if (!written) {
        message(labels::tr(LabelKey::qsoImportWriteFailed));
        co_return;
    }
    const int added = *written;
    QStringList parts;
    if (added == 0) {
        parts.append(labels::tr(LabelKey::qsoImportNoneNew));
        if (invalid > 0) {
            parts.append(labels::trArgs(LabelKey::qsoImportInvalid, {{"count", QString::number(invalid)}}));
        }
        parts.append(plural(validCount, LabelKey::qsoImportDuplicateOne, LabelKey::qsoImportDuplicateMany));
    } else {
        parts.append(plural(added, LabelKey::qsoImportedOne, LabelKey::qsoImportedMany));
        if (invalid > 0) {
            parts.append(labels::trArgs(LabelKey::qsoImportSkipped, {{"count", QString::number(invalid)}}));
        }
        if (const int duplicates = validCount - added; duplicates > 0) {
            parts.append(plural(duplicates, LabelKey::qsoImportDuplicatesIgnoredOne,
                                LabelKey::qsoImportDuplicatesIgnoredMany));
        }
        afterChange();
    }
    message(parts.join(u' '));
}
