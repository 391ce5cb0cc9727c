#include "shell/share_export.h"

#include "core/error_sanitizer.h"
#include "i18n/globallables.h"
#include "shell/app_snackbar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <exception>

std::optional<QString> writeExportFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit() ||
        QFileInfo(path).size() != bytes.size()) {
        QFile::remove(path);
        return std::nullopt;
    }
    return path;
}

std::optional<QStringList> writeExportFiles(const QString& folder, const QList<ExportFile>& files) {
    QStringList paths;
    for (const ExportFile& file : files) {
        const std::optional<QString> path = writeExportFile(folder, file.name, file.bytes);
        if (!path) {
            for (const QString& written : paths) {
                QFile::remove(written);
            }
            return std::nullopt;
        }
        paths.append(*path);
    }
    return paths;
}

QString exportFileFailedText() {
    return labels::tr(LabelKey::qsoListExportFailed) + QStringLiteral(": ") +
           sanitiseError(QStringLiteral("file_creation"));
}

QCoro::Task<std::optional<QString>> shareExportedFile(ShareSheet& sheet, ShareRequest request,
                                                      LabelKey shared, std::optional<LabelKey> dismissed) {
    const QPointer<QWidget> origin(request.origin);
    const QStringList files = request.files;
    const auto removeFiles = [files] {
        for (const QString& file : files) {
            QFile::remove(file);
        }
    };
    ShareResult result = ShareResult::unavailable;
    std::optional<QString> failure;
    try {
        result = co_await sheet.share(request);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QString();
    }
    if (failure || !origin) {
        removeFiles();
        co_return origin ? failure : std::nullopt;
    }
    switch (result) {
    case ShareResult::shared:
        AppSnackBar::autoTone(origin, labels::tr(shared));
        // Not tied to the origin: the file goes even when its screen is closed first.
        QTimer::singleShot(kSharedExportLifeMs, removeFiles);
        break;
    case ShareResult::dismissed:
        removeFiles();
        if (dismissed) {
            AppSnackBar::autoTone(origin, labels::tr(*dismissed));
        }
        break;
    case ShareResult::unavailable:
        AppSnackBar::autoTone(origin, labels::tr(LabelKey::snackSharingNotAvailable) + QStringLiteral(": ") +
                                          files.join(QStringLiteral(", ")));
        break;
    }
    co_return std::nullopt;
}

QCoro::Task<void> shareExportOrSayWhy(ShareSheet& sheet, QStringList files, QString subject, QWidget* origin,
                                      int messageMs) {
    const QPointer<QWidget> self(origin);
    ShareRequest request;
    request.files = files;
    request.subject = subject;
    request.origin = origin;
    const std::optional<QString> failure =
        co_await shareExportedFile(sheet, request, LabelKey::snackImageShared, LabelKey::snackShareCancelled);
    if (self && failure) {
        AppSnackBar::autoTone(
            self, labels::tr(LabelKey::qsoListExportFailed) + QStringLiteral(": ") + sanitiseError(*failure),
            messageMs);
    }
}

QCoro::Task<bool> writeAndShareExport(ShareSheet& sheet, QString folder, QList<ExportFile> files,
                                      QString subject, QWidget* origin, int messageMs) {
    const std::optional<QStringList> paths = writeExportFiles(folder, files);
    if (!paths) {
        AppSnackBar::autoTone(origin, exportFileFailedText(), messageMs);
        co_return false;
    }
    co_await shareExportOrSayWhy(sheet, *paths, subject, origin, messageMs);
    co_return true;
}
