#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

class QNetworkAccessManager;

// Reads a response body as Latin-1: one character per byte, so decoding never
// fails whatever charset the server declared. JSON bodies are read through it.
inline QString safeHttpBody(const QByteArray& body) {
    return QString::fromLatin1(body);
}

// How a GET ended when no HTTP answer arrived (or the answer was refused).
enum class HttpFailure {
    none,         // an HTTP answer arrived: see status
    timeout,      // no complete answer within the limit
    hostNotFound, // the server's name could not be resolved
    unreachable,  // refused, reset or no network
    tls,          // the secure handshake or the certificate check failed
    tooLarge,     // the body passed the size cap
    other,        // anything else (protocol errors, a dropped body)
};

struct HttpResult {
    HttpFailure failure = HttpFailure::none;
    int status = 0;  // HTTP status when failure is none
    QString reason;  // the reason phrase
    QByteArray body; // at most the cap
    QString detail;  // Qt's own description of a failure, for logs only
};

// Which redirects a request follows. A request that carries a key in its address
// follows only redirects to the same scheme, host and port, so the key cannot be
// taken to another server.
enum class Redirects { noLessSafe, sameOrigin };

// One GET: waits at most `limit` for the whole answer and stops reading past
// `maxBodyBytes`. Never throws for network trouble: the result says what happened.
// TLS verification stays on.
QCoro::Task<HttpResult> httpGet(QNetworkAccessManager& network, QNetworkRequest request,
                                std::chrono::milliseconds limit, qint64 maxBodyBytes,
                                Redirects redirects = Redirects::noLessSafe);
