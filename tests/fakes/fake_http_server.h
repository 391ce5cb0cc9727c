#pragma once

// A small HTTP/1.1 server on 127.0.0.1 (any free port) for service clients.
// Each request is answered by the next queued response (or the default one),
// after an optional delay; a response can drop the connection half-way through
// its body. Every request is recorded with its method, target and headers.
// One request per connection: every answer carries "Connection: close".

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

struct FakeHttpResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<std::pair<QByteArray, QByteArray>> headers; // Content-Length is added unless given
    QByteArray body;
    std::chrono::milliseconds delay{0};
    bool dropMidBody = false; // announce the full length, send half the body, close
    bool endless = false;     // after the head, chunks of `body` without end, as fast as they are taken
    std::chrono::milliseconds dripEvery{0}; // when set: after the head, one byte of `body` each time

    static FakeHttpResponse json(const QByteArray& body, int status = 200);
};

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<std::pair<QByteArray, QByteArray>> headers;

    QByteArray path() const;
    QUrlQuery query() const;
    // The first header of that name, compared case-insensitively.
    QByteArray header(const QByteArray& name) const;
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;

    void enqueue(FakeHttpResponse response) { m_queue.append(std::move(response)); }
    // Answer when the queue is empty; 404 unless set.
    void setDefaultResponse(FakeHttpResponse response) { m_default = std::move(response); }
    // Computes each answer instead of the queue, when set.
    void setHandler(std::function<FakeHttpResponse(const FakeHttpRequest&)> handler) {
        m_handler = std::move(handler);
    }

    const QList<FakeHttpRequest>& requests() const { return m_requests; }
    // Body bytes handed to the network by endless answers so far.
    qint64 streamedBytes() const { return *m_streamed; }
    // Waits until `count` requests arrived in total; false after `timeoutMs`.
    bool waitForRequests(int count, int timeoutMs = 5000);

Q_SIGNALS:
    void requestReceived();

private:
    void answer(class QTcpSocket* socket, const FakeHttpRequest& request);

    QTcpServer m_server;
    QList<FakeHttpResponse> m_queue;
    FakeHttpResponse m_default;
    std::function<FakeHttpResponse(const FakeHttpRequest&)> m_handler;
    QList<FakeHttpRequest> m_requests;
    std::shared_ptr<qint64> m_streamed = std::make_shared<qint64>(0);
};
