#include "core/http_helpers.h"

#include "core/diagnostics_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {
// What Qt may hold of an answer that nobody has read yet.
constexpr qint64 kReadChunkBytes = 64 * 1024;

HttpFailure failureOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
        return HttpFailure::none;
    case QNetworkReply::TimeoutError:
        return HttpFailure::timeout;
    case QNetworkReply::HostNotFoundError:
        return HttpFailure::hostNotFound;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpFailure::unreachable;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailure::tls;
    default:
        return HttpFailure::other;
    }
}
// The value of the "charset" parameter of a Content-Type, without quotes; empty when there is none.
QByteArray charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2).trimmed();
        }
        return value;
    }
    return QByteArray();
}
} // namespace

std::optional<std::chrono::seconds> retryAfter(const QByteArray& value, const QDateTime& nowUtc) {
    const QByteArray text = value.trimmed();
    bool number = !text.isEmpty();
    for (const char c : text) {
        number = number && c >= '0' && c <= '9';
    }
    if (number) {
        bool ok = false;
        const qlonglong seconds = text.size() <= 10 ? text.toLongLong(&ok) : 0;
        return ok ? std::optional(std::chrono::seconds(seconds)) : std::nullopt;
    }
    // "Sun, 06 Nov 1994 08:49:37 GMT"; Qt reads the zone only as a number.
    QString date = QString::fromLatin1(text);
    if (date.endsWith(QLatin1String(" GMT"))) {
        date = date.chopped(3) + QLatin1String("+0000");
    }
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid()) {
        return std::nullopt;
    }
    return std::chrono::seconds(std::max<qint64>(0, nowUtc.secsTo(at)));
}

QString decodedHttpBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder declared(charset.constData());
        if (declared.isValid()) {
            return declared.decode(body);
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (utf8.hasError()) {
        return QString::fromLatin1(body);
    }
    return text;
}

std::shared_ptr<BoundedReplyBody> BoundedReplyBody::attach(QNetworkReply* reply, qint64 maxBodyBytes) {
    auto body = std::make_shared<BoundedReplyBody>();
    body->m_max = maxBodyBytes;
    reply->setReadBufferSize(kReadChunkBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        if (body->m_tooLarge) {
            return;
        }
        if (body->m_bytes.size() + reply->bytesAvailable() > body->m_max) {
            body->refuse(reply);
            return;
        }
        body->m_bytes.append(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, body](qint64 received, qint64 total) {
                         if (received > body->m_max || total > body->m_max) {
                             body->refuse(reply);
                         }
                     });
    return body;
}

void BoundedReplyBody::refuse(QNetworkReply* reply) {
    if (!m_tooLarge) {
        m_tooLarge = true;
        m_bytes.clear();
        reply->abort();
    }
}

QByteArray BoundedReplyBody::take(QNetworkReply* reply) {
    if (!m_tooLarge && m_bytes.size() + reply->bytesAvailable() > m_max) {
        refuse(reply);
    }
    if (m_tooLarge) {
        return QByteArray();
    }
    m_bytes.append(reply->readAll());
    return std::exchange(m_bytes, QByteArray());
}

QCoro::Task<HttpResult> httpGet(QNetworkAccessManager& network, QNetworkRequest request,
                                std::chrono::milliseconds limit, qint64 maxBodyBytes, Redirects redirects) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         redirects == Redirects::sameOrigin ? QNetworkRequest::SameOriginRedirectPolicy
                                                            : QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = network.get(request);
    auto timedOut = std::make_shared<bool>(false);
    QTimer limiter;
    limiter.setSingleShot(true);
    QObject::connect(&limiter, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    const std::shared_ptr<BoundedReplyBody> body = BoundedReplyBody::attach(reply, maxBodyBytes);
    limiter.start(limit);
    co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(-1));
    limiter.stop();

    HttpResult result;
    if (!reply) {
        result.failure = HttpFailure::other;
        co_return result;
    }
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QByteArray received = *timedOut ? QByteArray() : body->take(reply);
    if (*timedOut) {
        result.failure = HttpFailure::timeout;
    } else if (body->tooLarge()) {
        result.failure = HttpFailure::tooLarge;
    } else if (status.isValid() && (reply->error() == QNetworkReply::NoError || reply->error() >= 200)) {
        // An HTTP answer, also for error statuses (Qt files those under content and server errors).
        result.status = status.toInt();
        result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.contentType = reply->rawHeader("Content-Type");
        result.body = std::move(received);
        // Qt can report success for a connection reset before the announced length arrived: a
        // body shorter than its Content-Length is a broken transfer, not an answer. (A compressed
        // body is announced at its packed length, so only plain bodies are measured.)
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (announced.isValid() && (encoding.isEmpty() || encoding == "identity") &&
            result.body.size() < announced.toLongLong()) {
            result.status = 0;
            result.body.clear();
            result.failure = HttpFailure::unreachable;
            result.detail = QStringLiteral("the answer was cut short");
            co_return result;
        }
    } else if (status.isValid()) {
        // The headers came, then the connection broke: the body is incomplete.
        result.failure = HttpFailure::other;
    } else {
        result.failure = failureOf(reply->error());
        if (result.failure == HttpFailure::none) {
            result.failure = HttpFailure::other;
        }
    }
    result.detail = reply->errorString();
    co_return result;
}

QByteArray appUserAgent() {
    return QStringLiteral("Kestrova/%1 (Qt Widgets desktop app; amateur radio)")
        .arg(DiagnosticsService::appVersionNumber())
        .toLatin1();
}
