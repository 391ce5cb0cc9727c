#pragma once

#include "i18n/label_key.h"
#include "platform/share_sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// How long a shared export stays in the temporary folder: long enough for the receiving program
// to read it.
inline constexpr int kSharedExportLifeMs = 15000;

// Offers the exported file `request.files` through `sheet` and says over `request.origin` how it
// went: `shared` after a share (the file is removed kSharedExportLifeMs later), `dismissed` when
// the sheet is closed (the file is removed at once), "sharing not available" with the file's path
// otherwise (the file stays for the user). When sharing failed the file is removed and the answer
// is the share sheet's error text (empty when it gave none), for the caller to say why; when the
// origin went away meanwhile the file is removed and nothing is said.
// Writes `bytes` as `folder`/`name`, creating the folder. Answers the file's path, or none when the
// file could not be written completely (nothing is left behind then).
std::optional<QString> writeExportFile(const QString& folder, const QString& name, const QByteArray& bytes);

// One file of an export: its name in the export folder and its contents.
struct ExportFile {
    QString name;
    QByteArray bytes;
};

// Writes `files` into `folder` in turn. Answers their paths, or none when one could not be written
// (none of them is left behind then).
std::optional<QStringList> writeExportFiles(const QString& folder, const QList<ExportFile>& files);

// "Could not export" with the reason, said when an export's file cannot be written.
QString exportFileFailedText();

// A dismissed sheet says `dismissed` when given, and nothing otherwise.
QCoro::Task<std::optional<QString>> shareExportedFile(ShareSheet& sheet, ShareRequest request,
                                                      LabelKey shared, std::optional<LabelKey> dismissed);

// Offers exported files with the usual messages (shared / cancelled / where they are), and says
// "could not export" with the reason over `origin` when sharing failed.
QCoro::Task<void> shareExportOrSayWhy(ShareSheet& sheet, QStringList files, QString subject, QWidget* origin,
                                      int messageMs);

// Writes `files` into `folder` and offers them as shareExportOrSayWhy does; when one cannot be
// written, says so over `origin` and offers nothing. Answers whether the files were offered.
QCoro::Task<bool> writeAndShareExport(ShareSheet& sheet, QString folder, QList<ExportFile> files,
                                      QString subject, QWidget* origin, int messageMs);
