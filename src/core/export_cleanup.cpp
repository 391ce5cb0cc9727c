#include "core/export_cleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int removeOldExports(const QString& folder, const std::function<bool(const QString& fileName)>& isOwnExport,
                     const QDateTime& now) {
    if (folder.isEmpty()) {
        return 0;
    }
    const QDateTime cutoff = now.addSecs(-3600);
    int removed = 0;
    // Files only: a folder or link that happens to carry an export's name is left alone.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!isOwnExport(entry.fileName())) {
            continue;
        }
        const QDateTime modified = entry.lastModified();
        if (modified.isValid() && modified <= cutoff && QFile::remove(entry.absoluteFilePath())) {
            ++removed;
        }
    }
    return removed;
}
