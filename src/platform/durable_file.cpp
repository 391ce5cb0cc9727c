#include "platform/durable_file.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
bool syncHandle(int handle) {
#ifdef Q_OS_WIN
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}
} // namespace

namespace durable {

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    if (file.write(data) != data.size() || !file.flush()) {
        return false;
    }
    // flush() only empties Qt's buffer into the OS; the sync reaches the disk.
    return syncHandle(file.handle());
}

void rotate(const QString& from, const QString& to) {
    if (!QFile::exists(from)) {
        return;
    }
    if (QFile::exists(to)) {
        QFile::remove(to);
    }
    QFile::rename(from, to);
}

void syncFolder(const QString& folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
#else
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace durable
