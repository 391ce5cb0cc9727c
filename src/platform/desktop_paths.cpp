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
    // A per-user folder of our own; if another account owns one of that name,
    // fall back to our cache folder instead of writing into it.
    const QString user = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("USER"), QProcessEnvironment::systemEnvironment().value(QStringLiteral("USERNAME")));
    const QString candidate =
        QDir::tempPath() + QStringLiteral("/kestrova-") + (user.isEmpty() ? QStringLiteral("user") : user);
    QDir().mkpath(candidate);
    const QFileInfo info(candidate);
    if (info.isDir() && info.isWritable() && !info.isSymLink()) {
        QFile::setPermissions(candidate,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return candidate;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp"));
}

QString DesktopPaths::downloads() const {
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QString DesktopPaths::pictures() const {
    return ensured(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}
