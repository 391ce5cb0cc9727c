#include "radio/hamlib_connection.h"

#include "i18n/globallables.h"

#include <memory>

namespace radio {

namespace {

// "\\set_freq 145900000" -> "set_freq".
QString commandName(const QByteArray& command) {
    QByteArray name = command.trimmed();
    const qsizetype space = name.indexOf(' ');
    if (space >= 0) {
        name.truncate(space);
    }
    while (name.startsWith('\\') || name.startsWith('+')) {
        name.remove(0, 1);
    }
    return QString::fromLatin1(name);
}

} // namespace

QString DaemonReply::value(const QString& key) const {
    for (const auto& [k, v] : values) {
        if (key.isEmpty() || k.compare(key, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    return QString();
}

QString StatusMessage::text(const QString& languageCode) const {
    QString out = labels::tr(key, languageCode);
    for (const auto& [name, value] : args) {
        out.replace(QLatin1Char('{') + QString::fromLatin1(name) + QLatin1Char('}'), value);
    }
    return out;
}

HamlibConnection::HamlibConnection(QString program, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program)) {
    m_retryTimer.setSingleShot(true);
    m_replyTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &HamlibConnection::openSocket);
    connect(&m_replyTimer, &QTimer::timeout, this, [this] {
        setStatus(LabelKey::radioStatusNoAnswer);
        failAll(DaemonReply::Outcome::noAnswer);
        if (m_socket != nullptr) {
            m_socket->disconnect(this);
            m_socket->abort();
            m_socket->deleteLater();
            m_socket = nullptr;
        }
        scheduleRetry();
    });
}

HamlibConnection::~HamlibConnection() {
    m_queue.clear();
    if (m_socket != nullptr) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void HamlibConnection::setAddress(const QString& host, quint16 port) {
    if (host == m_host && port == m_port) {
        return;
    }
    m_host = host;
    m_port = port;
    if (m_state != State::off) {
        stop();
        start();
    }
}

void HamlibConnection::start() {
    if (m_state != State::off) {
        return;
    }
    m_backOffMs = m_firstBackOffMs;
    openSocket();
}

void HamlibConnection::stop() {
    m_retryTimer.stop();
    m_replyTimer.stop();
    if (m_socket != nullptr) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_buffer.clear();
    m_refusedCommand.clear();
    setState(State::off);
    setStatus(LabelKey::radioStatusOff);
    failAll(DaemonReply::Outcome::unreachable);
}

int HamlibConnection::retryInMs() const {
    return m_retryTimer.isActive() ? m_retryTimer.remainingTime() : 0;
}

void HamlibConnection::setBackOffMs(int firstMs, int maxMs) {
    m_firstBackOffMs = firstMs;
    m_maxBackOffMs = maxMs;
    m_backOffMs = firstMs;
}

QString HamlibConnection::addressText() const {
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

void HamlibConnection::openSocket() {
    if (m_socket != nullptr) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = new QTcpSocket(this);
    m_buffer.clear();
    m_partial = DaemonReply{};
    connect(m_socket, &QTcpSocket::connected, this, &HamlibConnection::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &HamlibConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HamlibConnection::onSocketGone);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &HamlibConnection::onSocketGone);
    setState(State::connecting);
    setStatus(LabelKey::radioStatusConnecting);
    m_socket->connectToHost(m_host, m_port);
    m_replyTimer.start(m_replyTimeoutMs); // a connection that neither opens nor fails
}

void HamlibConnection::onConnected() {
    m_replyTimer.stop(); // it guarded the connection; writeNext() starts it again for a command
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_backOffMs = m_firstBackOffMs;
    m_refusedCommand.clear();
    setState(State::connected);
    setStatus(LabelKey::radioStatusConnected);
    writeNext();
}

void HamlibConnection::onSocketGone() {
    if (m_socket == nullptr) {
        return;
    }
    const bool wasConnected = m_state == State::connected;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_replyTimer.stop();
    setStatus(wasConnected ? LabelKey::radioStatusLost : LabelKey::radioStatusUnreachable);
    failAll(DaemonReply::Outcome::unreachable);
    scheduleRetry();
}

void HamlibConnection::scheduleRetry() {
    setState(State::waitingToRetry);
    m_retryTimer.start(m_backOffMs);
    m_backOffMs = std::min(m_backOffMs * 2, m_maxBackOffMs);
}

void HamlibConnection::send(const QByteArray& command, ReplyHandler handler) {
    if (m_state != State::connected && m_state != State::connecting) {
        if (handler) {
            handler(DaemonReply{});
        }
        return;
    }
    m_queue.push_back(Pending{command, std::move(handler), false});
    writeNext();
}

void HamlibConnection::writeNext() {
    if (m_state != State::connected) {
        return;
    }
    // Every waiting command goes out at once: the daemon reads line by line and answers in
    // order, and one write and one read a tick keep the program asleep in between.
    QByteArray out;
    for (Pending& p : m_queue) {
        if (!p.written) {
            p.written = true;
            out += '+' + p.command + '\n';
        }
    }
    if (!out.isEmpty()) {
        m_socket->write(out);
        if (!m_replyTimer.isActive()) {
            m_replyTimer.start(m_replyTimeoutMs);
        }
    }
}

void HamlibConnection::onReadyRead() {
    m_buffer.append(m_socket->readAll());
    qsizetype newline = 0;
    while ((newline = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(newline).trimmed();
        m_buffer.remove(0, newline + 1);
        if (m_queue.empty() || !m_queue.front().written) {
            continue; // nothing asked: stray output
        }
        if (line.startsWith("RPRT ")) {
            bool ok = false;
            const int code = line.mid(5).trimmed().toInt(&ok);
            DaemonReply reply = std::move(m_partial);
            m_partial = DaemonReply{};
            reply.code = ok ? code : -1;
            reply.outcome = reply.code == 0 ? DaemonReply::Outcome::done : DaemonReply::Outcome::refused;
            if (!reply.values.isEmpty()) {
                reply.values.removeFirst(); // the command's echo
            }
            finishFront(std::move(reply));
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        const QString key = colon >= 0 ? QString::fromUtf8(line.left(colon)).trimmed() : QString();
        const QString value = QString::fromUtf8(colon >= 0 ? line.mid(colon + 1) : line).trimmed();
        m_partial.values.append({key, value});
    }
}

void HamlibConnection::finishFront(DaemonReply reply) {
    m_replyTimer.stop();
    if (m_queue.size() > 1) {
        m_replyTimer.start(m_replyTimeoutMs); // for the next answer
    }
    Pending done = std::move(m_queue.front());
    m_queue.pop_front();
    const QString name = commandName(done.command);
    if (reply.outcome == DaemonReply::Outcome::refused) {
        m_refusedCommand = name;
        setStatus(LabelKey::radioStatusRefused, {{"command", name}, {"code", QString::number(reply.code)}});
    } else if (!m_refusedCommand.isEmpty() && m_refusedCommand == name) {
        m_refusedCommand.clear();
        setStatus(LabelKey::radioStatusConnected);
    }
    if (done.handler) {
        done.handler(reply);
    }
    if (reply.outcome == DaemonReply::Outcome::refused) {
        Q_EMIT commandRefused(done.command, reply.code);
    }
    writeNext();
}

void HamlibConnection::failAll(DaemonReply::Outcome outcome) {
    std::deque<Pending> dropped;
    dropped.swap(m_queue);
    for (Pending& p : dropped) {
        if (p.handler) {
            DaemonReply reply;
            reply.outcome = outcome;
            p.handler(reply);
        }
    }
}

void HamlibConnection::setState(State state) {
    if (state != m_state) {
        m_state = state;
        Q_EMIT stateChanged();
    }
}

void HamlibConnection::setStatus(LabelKey key, QList<QPair<QByteArray, QString>> extra) {
    StatusMessage status;
    status.key = key;
    status.args = {{"program", m_program}, {"address", addressText()}};
    status.args.append(extra);
    if (status != m_status) {
        m_status = std::move(status);
        Q_EMIT statusChanged();
    }
}

QCoro::Task<StatusMessage> HamlibConnection::runTest(LabelKey answered) {
    const bool wasOff = m_state == State::off;
    if (wasOff) {
        start();
    }
    const DaemonReply reply = co_await request(QByteArrayLiteral("\\dump_caps"));
    if (wasOff) {
        stop();
    }
    StatusMessage message;
    message.args = {{"program", m_program}, {"address", addressText()}};
    switch (reply.outcome) {
    case DaemonReply::Outcome::done: {
        const QString maker = reply.value(QStringLiteral("Mfg name"));
        const QString model = reply.value(QStringLiteral("Model name"));
        message.key = answered;
        message.args.append({"model", (maker + QLatin1Char(' ') + model).trimmed()});
        break;
    }
    case DaemonReply::Outcome::refused:
        message.key = LabelKey::radioStatusRefused;
        message.args.append({"command", QStringLiteral("dump_caps")});
        message.args.append({"code", QString::number(reply.code)});
        break;
    case DaemonReply::Outcome::noAnswer:
        message.key = LabelKey::radioStatusNoAnswer;
        break;
    case DaemonReply::Outcome::unreachable:
        message.key = LabelKey::radioTestNothing;
        break;
    }
    co_return message;
}

bool HamlibConnection::Request::await_suspend(std::coroutine_handle<> handle) {
    struct Flags {
        bool suspended = false;
        bool finished = false;
    };
    auto flags = std::make_shared<Flags>();
    connection->send(command, [this, handle, flags](const DaemonReply& answer) {
        reply = answer;
        flags->finished = true;
        if (flags->suspended) {
            handle.resume();
        }
    });
    if (flags->finished) {
        return false;
    }
    flags->suspended = true;
    return true;
}

} // namespace radio
