#include "shell/single_instance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {
// A later start's command line is a few paths at most.
constexpr qint64 kMaxMessageBytes = 64 * 1024;
// An unreadable lock (empty: its owner was killed while creating it) older than this is left over.
constexpr qint64 kUnreadableLockMs = 2000;
} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , m_name(serverNameFor(dataFolder))
    , m_lock(QDir(dataFolder).absoluteFilePath(QStringLiteral("kestrova.instance.lock"))) {
    QDir().mkpath(dataFolder);
    // Held for the whole run: it is stale only when its owner is gone, never by its age.
    m_lock.setStaleLockTime(0);
    m_primary = takeLock();
    if (m_primary) {
        listen();
    }
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverNameFor(const QString& dataFolder) {
    const QString folder = QFileInfo(dataFolder).absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("kestrova-") + QString::fromLatin1(hash.left(24));
}

bool SingleInstance::takeLock() {
    if (m_lock.tryLock(0)) {
        return true;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        return true; // no lock can be made here
    }
    qint64 pid = 0;
    QString host;
    QString application;
    const QFileInfo file(m_lock.fileName());
    if (!m_lock.getLockInfo(&pid, &host, &application) &&
        file.lastModified().msecsTo(QDateTime::currentDateTime()) > kUnreadableLockMs) {
        // Without an owner written in it, Qt would never take it as stale.
        return m_lock.removeStaleLockFile() && m_lock.tryLock(0);
    }
    return false;
}

void SingleInstance::listen() {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, no other copy answers on this name: a socket file left by a crash goes.
    QLocalServer::removeServer(m_name);
    if (!m_server.listen(m_name)) {
        return; // later starts then cannot reach us; the stores' own locks still keep the files safe
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            auto message = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, message] {
                message->append(socket->readAll());
                if (message->size() > kMaxMessageBytes) {
                    message->clear();
                    socket->abort();
                }
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
                message->append(socket->readAll());
                socket->deleteLater();
                const QJsonDocument document = QJsonDocument::fromJson(*message);
                if (!document.isArray()) {
                    return;
                }
                QStringList arguments;
                for (const QJsonValue& value : document.array()) {
                    arguments.append(value.toString());
                }
                Q_EMIT startedAgain(arguments);
            });
        }
    });
}

bool SingleInstance::passOn(const QStringList& arguments, int timeoutMs) {
    QJsonArray array;
    for (const QString& argument : arguments) {
        // The first copy runs elsewhere: a file named relative to here is named in full.
        array.append(argument.startsWith(u'-') ? argument : QFileInfo(argument).absoluteFilePath());
    }
    const QByteArray message = QJsonDocument(array).toJson(QJsonDocument::Compact);
    const QDeadlineTimer deadline(timeoutMs);
    // The first copy may still be starting: its socket appears a moment after its lock.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500)))) {
            socket.write(message);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(static_cast<int>(
                                                    std::max<qint64>(deadline.remainingTime(), 1)))) {
            }
            const bool sent = socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) {
                socket.waitForDisconnected(1000);
            }
            return sent;
        }
        QThread::msleep(50);
    }
    return false;
}
