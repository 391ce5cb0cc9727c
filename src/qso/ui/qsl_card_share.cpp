#include "qso/ui/qsl_card_share.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"

#include <QBuffer>
#include <QFile>
#include <QPointer>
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
