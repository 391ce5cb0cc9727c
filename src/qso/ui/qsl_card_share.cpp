#include "qso/ui/qsl_card_share.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/confirm_dialog.h"

#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

QByteArray encodePng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        fail(QStringLiteral("The QSL card could not be encoded as PNG."));
    }
    return png;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        // Never leave half a card for the share target or the next sweep to find.
        file.remove();
        fail(QStringLiteral("The QSL card could not be written: ") + why);
    }
    file.close();
}

} // namespace

QCoro::Task<void> shareQslCard(QWidget* screen, QslSpec content, ShareSheet& sheet, Paths& paths) {
    const QPointer<QWidget> self(screen);
    if (content.ownCallsign.trimmed().isEmpty() || content.ownGrid.trimmed().isEmpty()) {
        AppSnackBar::warn(screen, labels::tr(LabelKey::qslNeedDefaults));
        co_return;
    }
    const QByteArray png = encodePng(renderQslCard(content, GlobalData::isDarkMode));
    const QString path = paths.temporary() + QLatin1Char('/') + content.filename();
    writeFile(path, png);

    ShareRequest request;
    request.files = {path};
    request.origin = screen;
    const ShareResult result = co_await sheet.share(request);
    if (!self) {
        co_return;
    }
    switch (result) {
    case ShareResult::shared:
        AppSnackBar::success(self, labels::tr(LabelKey::qslCardSharedToast));
        break;
    case ShareResult::unavailable:
        AppSnackBar::warn(self, labels::tr(LabelKey::snackSharingNotAvailable));
        break;
    case ShareResult::dismissed:
        break;
    }
}

bool printQslCard(QPrinter& printer, const QImage& card) {
    printer.setFullPage(true);
    const QPageSize card140x90(QSizeF(kQslCardWidthMm, kQslCardHeightMm), QPageSize::Millimeter,
                               QStringLiteral("QSL card"));
    printer.setPageLayout(QPageLayout(card140x90, QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(printer.width(), printer.height())), card);
    return painter.end();
}

QCoro::Task<void> previewQslCard(QWidget* screen, QslSpec content, ShareSheet& sheet, Paths& paths) {
    const QPointer<QWidget> self(screen);
    if (content.ownCallsign.trimmed().isEmpty() || content.ownGrid.trimmed().isEmpty()) {
        AppSnackBar::warn(screen, labels::tr(LabelKey::qslNeedDefaults));
        co_return;
    }
    const QImage card = renderQslCard(content, GlobalData::isDarkMode);
    auto* dialog = new QDialog(screen);
    dialog->setObjectName(QStringLiteral("qslPreview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(labels::trArgs(LabelKey::qslPreviewTitle, {{"call", content.workedCallsign}}));
    auto* column = new QVBoxLayout(dialog);
    auto* picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("qslPreviewCard"));
    // The card as it will look, at a size that fits a small screen; its shape is the card's.
    constexpr int kPreviewWidth = 560;
    const qreal ratio = dialog->devicePixelRatioF();
    QImage shown = card.scaledToWidth(qRound(kPreviewWidth * ratio), Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    picture->setPixmap(QPixmap::fromImage(shown));
    picture->setAccessibleName(dialog->windowTitle());
    column->addWidget(picture);
    auto* buttons = new QHBoxLayout();
    const auto button = [dialog, buttons](const char* name, LabelKey text) {
        auto* b = new QPushButton(labels::tr(text), dialog);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* print = button("qslPrint", LabelKey::qslPrint);
    buttons->addStretch();
    QPushButton* close = button("qslClose", LabelKey::btnClose);
    QPushButton* share = button("qslShare", LabelKey::qslShareButton);
    share->setDefault(true);
    column->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(share, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(print, &QPushButton::clicked, dialog, [dialog, card] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog chooser(&printer, dialog);
        if (chooser.exec() == QDialog::Accepted) {
            printQslCard(printer, card);
        }
    });
    share->setFocus();
    const bool toShare = co_await openAndAwaitAccepted(dialog);
    if (!self || !toShare) {
        co_return;
    }
    co_await shareQslCard(self, std::move(content), sheet, paths);
}
