#include "fake_http_server.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

FakeHttpResponse FakeHttpResponse::json(const QByteArray& body, int status) {
    FakeHttpResponse response;
    response.status = status;
    response.reason = status == 200 ? QByteArray("OK") : QByteArray("Error");
    response.headers.append(
        std::pair<QByteArray, QByteArray>("Content-Type", "application/json; charset=utf-8"));
    response.body = body;
    return response;
}

QByteArray FakeHttpRequest::path() const {
    const qsizetype question = target.indexOf('?');
    return question >= 0 ? target.left(question) : target;
}

QUrlQuery FakeHttpRequest::query() const {
    const qsizetype question = target.indexOf('?');
    return QUrlQuery(question >= 0 ? QString::fromLatin1(target.mid(question + 1)) : QString());
}

QByteArray FakeHttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent) {
    m_default.status = 404;
    m_default.reason = "Not Found";
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
                *buffer += socket->readAll();
                const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0) {
                    return;
                }
                const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
                FakeHttpRequest request;
                const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
                request.method = start.value(0);
                request.target = start.value(1);
                qint64 bodyLength = 0;
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines.at(i).indexOf(':');
                    if (colon > 0) {
                        request.headers.append(
                            {lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
                    }
                }
                bodyLength = request.header("Content-Length").toLongLong();
                if (buffer->size() < headEnd + 4 + bodyLength) {
                    return; // the request body is still arriving
                }
                buffer->clear();
                socket->disconnect(this);
                m_requests.append(request);
                Q_EMIT requestReceived();
                answer(socket, request);
            });
        }
    });
}

QString FakeHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs) {
    QSignalSpy spy(this, &FakeHttpServer::requestReceived);
    while (m_requests.size() < count) {
        if (!spy.wait(timeoutMs)) {
            return m_requests.size() >= count;
        }
    }
    return true;
}

void FakeHttpServer::answer(QTcpSocket* socket, const FakeHttpRequest& request) {
    FakeHttpResponse response;
    if (m_handler) {
        response = m_handler(request);
    } else if (!m_queue.isEmpty()) {
        response = m_queue.takeFirst();
    } else {
        response = m_default;
    }
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(response.delay, this, [guard, response, streamed = m_streamed]() {
        if (!guard) {
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
        bool hasLength = false;
        for (const auto& [key, value] : response.headers) {
            hasLength = hasLength || key.compare("Content-Length", Qt::CaseInsensitive) == 0;
            head += key + ": " + value + "\r\n";
        }
        if (response.endless) {
            head += "Transfer-Encoding: chunked\r\n\r\n";
            guard->write(head);
            // Keep a little queued and top it up whenever the network takes some: the sender goes as
            // fast as the reader reads, without end, until the reader closes the connection.
            const QByteArray payload = response.body.isEmpty() ? QByteArray(64 * 1024, 'x') : response.body;
            const QByteArray chunk = QByteArray::number(payload.size(), 16) + "\r\n" + payload + "\r\n";
            QTcpSocket* socket = guard.data();
            auto topUp = [socket, chunk, size = payload.size(), streamed]() {
                while (socket->state() == QAbstractSocket::ConnectedState &&
                       socket->bytesToWrite() < 4 * chunk.size()) {
                    socket->write(chunk);
                    *streamed += size;
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
            topUp();
            return;
        }
        if (!hasLength) {
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        guard->write(head);
        if (response.dripEvery.count() > 0) {
            // A server that never stalls long enough for a transfer time-out, and never finishes.
            auto* drip = new QTimer(guard.data());
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(drip, &QTimer::timeout, guard.data(), [guard, drip, sent, body = response.body] {
                if (*sent >= body.size()) {
                    drip->stop();
                    guard->disconnectFromHost();
                    return;
                }
                guard->write(body.mid((*sent)++, 1));
            });
            drip->start(response.dripEvery);
            return;
        }
        guard->write(response.dropMidBody ? response.body.left(response.body.size() / 2) : response.body);
        guard->flush();
        guard->disconnectFromHost();
    });
}
