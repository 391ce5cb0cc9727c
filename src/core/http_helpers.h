#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Reads a response body as Latin-1: one character per byte, so decoding never
// fails whatever charset the server declared. JSON bodies of plain ASCII are read through it;
// decodedHttpBody() is for answers that may carry any character.
inline QString safeHttpBody(const QByteArray& body) {
    return QString::fromLatin1(body);
}

// Reads a text body in the charset its Content-Type declares, when Qt knows that charset. Without
// a usable declaration the body is taken as UTF-8 (the default of JSON), or as Latin-1 when its
// bytes are not valid UTF-8, so an answer in an older encoding still reads character for character.
QString decodedHttpBody(const QByteArray& body, const QByteArray& contentType);

// The wait a Retry-After header asks for: whole seconds, or an HTTP date (then counted from
// `nowUtc`, at least zero). None when the value is neither.
std::optional<std::chrono::seconds> retryAfter(const QByteArray& value, const QDateTime& nowUtc);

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
    int status = 0;         // HTTP status when failure is none
    QString reason;         // the reason phrase
    QByteArray body;        // at most the cap
    QString detail;         // Qt's own description of a failure, for logs only
    QByteArray contentType; // the answer's Content-Type header as sent, empty when there was none
};

// The body of a reply, read as it arrives with at most `maxBodyBytes` kept. Qt reads the socket on a
// thread of its own: without a bound its buffer grows as fast as the server sends. The buffer is
// bounded, every read is counted, and past the cap, or announced past it, the reply is aborted at
// once. Attach it right after the request is sent; it lives as long as the reply.
class BoundedReplyBody {
public:
    static std::shared_ptr<BoundedReplyBody> attach(QNetworkReply* reply, qint64 maxBodyBytes);

    // Whether the body passed the cap (the reply was aborted for it).
    bool tooLarge() const { return m_tooLarge; }
    // Once the reply finished: the whole body, with what Qt still held; empty and tooLarge() when
    // that passes the cap.
    QByteArray take(QNetworkReply* reply);

private:
    void refuse(QNetworkReply* reply);

    qint64 m_max = 0;
    QByteArray m_bytes;
    bool m_tooLarge = false;
};

// Which redirects a request follows. A request that carries a key in its address
// follows only redirects to the same scheme, host and port, so the key cannot be
// taken to another server.
enum class Redirects { noLessSafe, sameOrigin };

// One GET: waits at most `limit` for the whole answer and stops reading past
// `maxBodyBytes`. Never throws for network trouble: the result says what happened.
// TLS verification stays on.
// How the program's requests to outside services name it: "Kestrova/<version> (...)".
QByteArray appUserAgent();

QCoro::Task<HttpResult> httpGet(QNetworkAccessManager& network, QNetworkRequest request,
                                std::chrono::milliseconds limit, qint64 maxBodyBytes,
                                Redirects redirects = Redirects::noLessSafe);
