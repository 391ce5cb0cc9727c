#pragma once

// A scripted APRS-IS server on 127.0.0.1 (any free port): records the login
// line of each connection and, on the latest connection, sends lines,
// keep-alive comments or raw bytes, stays silent, closes or resets.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class FakeAprsIsServer : public QObject {
    Q_OBJECT
public:
    explicit FakeAprsIsServer(QObject* parent = nullptr);

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_server.serverPort(); }

    // Sent to every new connection before anything else, like a real server's banner.
    void setBanner(const QByteArray& line) { m_banner = line; }

    int connectionCount() const { return m_connections; }
    // The first line each connection sent, CRLF included.
    const QList<QByteArray>& loginLines() const { return m_logins; }
    // Waits until `count` logins arrived; false after `timeoutMs`.
    bool waitForLogins(int count, int timeoutMs = 5000);

    void sendLine(const QByteArray& line) { sendRaw(line + "\r\n"); }
    void sendKeepAlive() {
        sendLine("# aprsc 2.1.14-g5e22b37 15 Dec 2026 12:00:00 GMT FAKE 127.0.0.1:14580");
    }
    void sendRaw(const QByteArray& bytes);
    // An orderly close (FIN).
    void closeConnection();
    // An abortive close (RST).
    void resetConnection();

Q_SIGNALS:
    void loginReceived();

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_banner;
    QByteArray m_buffer;
    QList<QByteArray> m_logins;
    int m_connections = 0;
};
