#include "aprs/aprs_is_source.h"

#include "aprs/aprs_parser.h"
#include "core/async.h"
#include "core/diagnostics_service.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/endpoints.h"

#include <QStringDecoder>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace {

const char* const kAppName = "Kestrova";

} // namespace

QString AprsIsSource::textNeedsCallsign() {
    return labels::tr(LabelKey::aprsIsNeedsCallsign);
}
QString AprsIsSource::textUnreachable() {
    return labels::tr(LabelKey::aprsIsUnreachable);
}
QString AprsIsSource::textLoginFailed() {
    return labels::tr(LabelKey::aprsIsLoginFailed);
}
QString AprsIsSource::textConnectionLost() {
    return labels::tr(LabelKey::aprsIsConnectionLost);
}
QString AprsIsSource::textClosedByServer() {
    return labels::tr(LabelKey::aprsIsClosedByServer);
}

namespace {
AprsIsSource::Options serverAt(const Endpoints& endpoints) {
    AprsIsSource::Options options;
    options.host = endpoints.aprsIsHost;
    options.port = endpoints.aprsIsPort;
    return options;
}
} // namespace

AprsIsSource::AprsIsSource(const Endpoints& endpoints, QObject* parent)
    : AprsIsSource(serverAt(endpoints), parent) {}

AprsIsSource::AprsIsSource(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options)) {
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(m_options.idleLimit);
    connect(&m_watchdog, &QTimer::timeout, this, &AprsIsSource::onIdle);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &AprsIsSource::retryNow);
    m_nextRetry = m_options.firstRetry;
}

AprsIsSource::~AprsIsSource() {
    dispose();
}

QString AprsIsSource::normalize(const QString& callsign) {
    const QString upper = callsign.trimmed().toUpper();
    const qsizetype slash = upper.indexOf(u'/');
    return slash >= 0 ? upper.left(slash) : upper;
}

QByteArray AprsIsSource::loginLine(const QString& callsign) {
    // Passcode -1: receive only. The buddy filter takes the callsign and every SSID of it.
    return QByteArrayLiteral("user ") + callsign.toUtf8() + QByteArrayLiteral(" pass -1 vers ") + kAppName +
           ' ' + DiagnosticsService::appVersionNumber().toLatin1() + QByteArrayLiteral(" filter b/") +
           callsign.toUtf8() + QByteArrayLiteral("*\r\n");
}

QCoro::Task<bool> AprsIsSource::connectSocket(QTcpSocket* socket) {
    // Settles once: connected, a socket error, the time limit, or the socket
    // destroyed by close() meanwhile.
    struct Gate {
        async_detail::Latch latch;
        std::optional<bool> outcome;
        void settle(bool ok) {
            if (!outcome) {
                outcome = ok;
                Q_EMIT latch.fired();
            }
        }
    };
    auto gate = std::make_unique<Gate>();
    Gate* g = gate.get();
    connect(socket, &QTcpSocket::connected, &g->latch, [g]() { g->settle(true); });
    connect(socket, &QTcpSocket::errorOccurred, &g->latch, [g]() { g->settle(false); });
    connect(socket, &QObject::destroyed, &g->latch, [g]() { g->settle(false); });
    QTimer::singleShot(m_options.connectLimit, &g->latch, [g]() { g->settle(false); });
    socket->connectToHost(m_options.host, m_options.port);
    if (!g->outcome) {
        co_await qCoro(&g->latch, &async_detail::Latch::fired);
    }
    co_return *g->outcome;
}

QCoro::Task<QIODevice*> AprsIsSource::openDevice() {
    if (m_options.openStream) {
        QIODevice* device = m_options.openStream(this);
        m_device = device;
        co_return device != nullptr && device->isOpen() ? device : nullptr;
    }
    auto* socket = new QTcpSocket(this);
    m_device = socket;
    const bool reached = co_await connectSocket(socket);
    co_return reached ? socket : nullptr;
}

QCoro::Task<void> AprsIsSource::open(QString callsign) {
    if (m_connected || m_device) {
        co_return;
    }
    const QString login = normalize(callsign);
    if (login.isEmpty()) {
        throw AprsIsError(textNeedsCallsign());
    }
    m_callsign = login;
    QPointer<AprsIsSource> self(this);
    const quint64 generation = m_generation;
    QIODevice* device = co_await openDevice();
    if (!self || generation != m_generation) {
        // Closed while connecting: nobody waits for an error text any more.
        throw AprsIsError(textUnreachable());
    }
    if (device == nullptr) {
        m_connected = false;
        dropSocket();
        report(textUnreachable());
        throw AprsIsError(textUnreachable());
    }

    if (device->isWritable()) {
        const QByteArray line = loginLine(login);
        if (device->write(line) != line.size()) {
            closeWithError(QStringLiteral("Login write failed: ") + device->errorString());
            throw AprsIsError(textLoginFailed());
        }
        if (auto* socket = qobject_cast<QTcpSocket*>(device)) {
            socket->flush();
        }
    }

    m_pending.clear();
    m_skipLf = false;
    m_lineSeen = false;
    connect(device, &QIODevice::readyRead, this, &AprsIsSource::onReadyRead);
    if (auto* socket = qobject_cast<QTcpSocket*>(device)) {
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            onSocketEnded(error == QAbstractSocket::RemoteHostClosedError);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this]() { onSocketEnded(true); });
    } else {
        connect(device, &QIODevice::readChannelFinished, this, [this]() { onSocketEnded(true); });
    }
    m_connected = true;
    m_watchdog.start();
    if (device->bytesAvailable() > 0) {
        // After open() has returned, so that a stream ending in its first read ends a connection
        // its caller already knows of.
        QTimer::singleShot(0, device, [this] { onReadyRead(); });
    }
}

void AprsIsSource::close() {
    ++m_session;
    m_connected = false;
    m_retrying = false;
    m_refreshing = false;
    m_watchdog.stop();
    m_retry.stop();
    m_nextRetry = m_options.firstRetry;
    dropSocket();
}

void AprsIsSource::dispose() {
    close();
    m_disposed = true;
}

void AprsIsSource::report(const QString& text) {
    // While reconnecting a failure only means the next wait.
    if (!m_disposed && !m_retrying) {
        Q_EMIT errorOccurred(text);
    }
}

void AprsIsSource::reconnectLater(const QString& text) {
    m_connected = false;
    m_watchdog.stop();
    dropSocket();
    if (m_lineSeen) {
        m_nextRetry = m_options.firstRetry; // the connection worked: start the waits again
        m_lineSeen = false;
    }
    const std::chrono::milliseconds wait = m_nextRetry;
    m_nextRetry = std::min(m_options.longestRetry, m_nextRetry * 2);
    m_retry.start(wait);
    if (!m_disposed) {
        Q_EMIT reconnecting(text, wait.count());
    }
}

void AprsIsSource::retryNow() {
    if (m_disposed || m_connected || m_device) {
        return;
    }
    m_retrying = true;
    QPointer<AprsIsSource> self(this);
    spawn([](QPointer<AprsIsSource> source, QString callsign, quint64 session) -> QCoro::Task<void> {
        bool ok = true;
        try {
            co_await source->open(callsign);
        } catch (const AprsIsError&) {
            ok = false;
        }
        if (!source || source->m_session != session) {
            co_return; // closed meanwhile: it stays closed
        }
        source->m_retrying = false;
        source->m_refreshing = false;
        if (source->m_disposed) {
            co_return;
        }
        if (ok && source->m_connected) {
            Q_EMIT source->reconnected();
        } else if (!source->m_connected && !source->m_device && !source->m_retry.isActive()) {
            source->reconnectLater(textUnreachable());
        }
    }(self, m_callsign, m_session));
}

void AprsIsSource::closeWithError(const QString& text) {
    report(text);
    close();
}

void AprsIsSource::dropSocket() {
    ++m_generation;
    m_pending.clear();
    if (m_device) {
        QIODevice* device = m_device;
        m_device = nullptr;
        device->disconnect(this);
        if (auto* socket = qobject_cast<QTcpSocket*>(device)) {
            socket->abort();
        } else {
            device->close();
        }
        // Deferred: this may run inside one of the device's own signals.
        device->deleteLater();
    }
}

void AprsIsSource::onReadyRead() {
    if (m_device && m_connected) {
        consume(m_device->readAll());
        // A stream that is not a socket (a recording) has ended once everything in it was read.
        if (m_device && m_connected && !m_device->isSequential() && m_device->atEnd()) {
            onSocketEnded(true);
        }
    }
}

void AprsIsSource::onSocketEnded(bool closedByServer) {
    if (!m_connected || !m_device) {
        return;
    }
    // Lines that arrived before the end still count.
    consume(m_device->readAll());
    if (!m_connected) {
        return;
    }
    if (!m_pending.isEmpty() && !deliverPendingLine()) {
        return;
    }
    reconnectLater(closedByServer ? textClosedByServer() : textConnectionLost());
}

void AprsIsSource::consume(QByteArrayView bytes) {
    const quint64 generation = m_generation;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' && m_skipLf) {
            m_skipLf = false;
            start = i + 1;
            continue;
        }
        m_skipLf = false;
        if (c != '\r' && c != '\n') {
            continue;
        }
        m_pending.append(bytes.sliced(start, i - start));
        m_skipLf = c == '\r';
        start = i + 1;
        if (!deliverPendingLine() || generation != m_generation) {
            return; // stopped by an error, or a listener closed the source
        }
    }
    m_pending.append(bytes.sliced(start));
    if (m_pending.size() > m_options.maxLineBytes) {
        // A line without end is not APRS-IS; do not let it fill the memory.
        reconnectLater(textConnectionLost());
    }
}

bool AprsIsSource::deliverPendingLine() {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString line = decoder(m_pending);
    m_pending.clear();
    if (decoder.hasError()) {
        // One unreadable line (a station's odd encoding) says nothing of the ones after it.
        ++m_skipped;
        m_watchdog.start();
        return true;
    }
    QPointer<AprsIsSource> self(this);
    onLine(line);
    return !self.isNull() && m_connected;
}

void AprsIsSource::onLine(const QString& line) {
    m_watchdog.start(); // every line counts, keep-alive comments included
    m_lineSeen = true;
    if (line.startsWith(u'#')) {
        return;
    }
    const QDateTime now = nowUtcOr(m_options.clock);
    if (auto station = AprsParser::parseLine(line, now)) {
        if (!m_disposed) {
            Q_EMIT stationReceived(*station);
        }
        return;
    }
    if (auto auxiliary = AprsParser::parseAuxiliary(line)) {
        if (!m_disposed) {
            Q_EMIT auxiliaryReceived(*auxiliary);
        }
    }
}

void AprsIsSource::onIdle() {
    if (!m_connected || m_refreshing) {
        return;
    }
    // Quietly, at once: a silent connection is most often one a router forgot.
    m_refreshing = true;
    m_connected = false;
    m_watchdog.stop();
    dropSocket();
    retryNow();
}
