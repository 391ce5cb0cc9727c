#include "fake_aprs_is_server.h"

#include <QSignalSpy>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

FakeAprsIsServer::FakeAprsIsServer(QObject* parent)
    : QObject(parent) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            if (m_client) {
                m_client->deleteLater();
            }
            m_client = socket;
            m_buffer.clear();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
                if (socket != m_client) {
                    return;
                }
                m_buffer += socket->readAll();
                const qsizetype end = m_buffer.indexOf('\n');
                if (end >= 0 && m_logins.size() < m_connections) {
                    m_logins.append(m_buffer.left(end + 1));
                    m_buffer.remove(0, end + 1);
                    Q_EMIT loginReceived();
                }
            });
            if (!m_banner.isEmpty()) {
                sendLine(m_banner);
            }
        }
    });
}

bool FakeAprsIsServer::waitForLogins(int count, int timeoutMs) {
    QSignalSpy spy(this, &FakeAprsIsServer::loginReceived);
    while (m_logins.size() < count) {
        if (!spy.wait(timeoutMs)) {
            return m_logins.size() >= count;
        }
    }
    return true;
}

void FakeAprsIsServer::sendRaw(const QByteArray& bytes) {
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void FakeAprsIsServer::closeConnection() {
    if (m_client) {
        m_client->flush();
        m_client->disconnectFromHost();
    }
}

void FakeAprsIsServer::resetConnection() {
    if (!m_client) {
        return;
    }
    // Linger with a zero timeout turns the close into a reset.
    struct linger option = {1, 0};
    ::setsockopt(static_cast<decltype(::socket(0, 0, 0))>(m_client->socketDescriptor()), SOL_SOCKET,
                 SO_LINGER, reinterpret_cast<const char*>(&option), sizeof(option));
    m_client->abort();
}
