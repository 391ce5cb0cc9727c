#include "platform/desktop_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {
QString ensured(const QString& path) {
    QDir().mkpath(path);
    return path;
}

void makePrivate(const QString& folder) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A real folder (no link) owned by the same account as `ours` (a folder this program made) and
// writable by nobody else.
bool isPrivateFolderOfOurs(const QString& folder, const QString& ours) {
    const QFileInfo info(folder);
    const QFile::Permissions others = QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.isDir() && !info.isSymLink() && info.isWritable() &&
           info.ownerId() == QFileInfo(ours).ownerId() && (info.permissions() & others) == 0;
}
} // namespace

DesktopPaths::DesktopPaths() {
    const QString overridden =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("KESTROVA_DATA_DIR"));
    m_documents = overridden.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                       : QDir(overridden).absolutePath();
}

QString DesktopPaths::documents() const {
    return ensured(m_documents);
}

QString DesktopPaths::temporary() const {
    // A per-user folder of our own. Exports wait there before they are shared, so a folder of
    // that name that another account made (or opened to others) is never used: on a shared
    // machine that account could read or replace them. Then a fresh private folder in our cache.
    const QString user = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("USER"), QProcessEnvironment::systemEnvironment().value(QStringLiteral("USERNAME")));
    const QString candidate =
        QDir::tempPath() + QStringLiteral("/kestrova-") + (user.isEmpty() ? QStringLiteral("user") : user);
    const QString fallback =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    if (!QFileInfo::exists(candidate) && QDir().mkpath(candidate)) {
        makePrivate(candidate);
    }
    if (isPrivateFolderOfOurs(candidate, ensured(fallback))) {
        return candidate;
    }
    makePrivate(ensured(fallback));
    return fallback;
}

QString DesktopPaths::cache() const {
    // Beside the data folder when that is overridden, so a local run or a test leaves no trace.
    const QString overridden =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("KESTROVA_DATA_DIR"));
    return ensured(overridden.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                        : m_documents + QStringLiteral("/cache"));
}

QString DesktopPaths::downloads() const {
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QString DesktopPaths::pictures() const {
    return ensured(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}
