#pragma once

// One TCP connection to a Hamlib network daemon (rigctld or rotctld), speaking its text protocol
// in the extended answer form: each command goes out prefixed with '+', and the daemon answers
// with the command's echo, "Key: value" lines and a closing "RPRT <code>" (0 = done, negative =
// a Hamlib error):
//
//   > +\get_freq
//   < get_freq:
//   < Frequency: 145900000
//   < RPRT 0
//
// Commands are answered in the order they were sent; those waiting go out together. The
// connection is opened on start(); when it cannot be opened, is closed by the daemon or stops
// answering, every waiting command fails and it is opened again after a back-off (1 s, doubling
// up to 30 s). The state is told in one sentence (a label key with its values) that a screen
// shows as it stands.

#include "i18n/label_key.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>

namespace radio {

// A daemon's answer to one command.
struct DaemonReply {
    enum class Outcome {
        done,        // RPRT 0
        refused,     // RPRT <negative>: the daemon or the device said no
        unreachable, // no connection, or it went away before the answer
        noAnswer,    // no complete answer within the reply timeout
    };
    Outcome outcome = Outcome::unreachable;
    int code = 0; // the RPRT code
    QList<QPair<QString, QString>>
        values; // "Key: value" lines in order; a line without ": " has an empty key

    bool ok() const { return outcome == Outcome::done; }
    // The first value of `key` ("Frequency"), or the first value when `key` is empty.
    QString value(const QString& key = QString()) const;
};

// A sentence for a screen: a label key and its "{name}" values, filled in by labels::trArgs.
struct StatusMessage {
    LabelKey key = LabelKey::radioStatusOff;
    QList<QPair<QByteArray, QString>> args;

    QString text(const QString& languageCode) const;
    bool operator==(const StatusMessage&) const = default;
};

class HamlibConnection : public QObject {
    Q_OBJECT
public:
    enum class State { off, connecting, connected, waitingToRetry };

    // `program` names the daemon in texts ("rigctld", "rotctld").
    HamlibConnection(QString program, QObject* parent = nullptr);
    ~HamlibConnection() override;

    // Where the daemon listens; a change drops the current connection.
    void setAddress(const QString& host, quint16 port);
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }

    // Opens the connection (at once) and keeps it open until stop().
    void start();
    void stop();
    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::connected; }
    // The last sentence about the connection (connected, not answering, refused, lost ...).
    const StatusMessage& status() const { return m_status; }
    // Milliseconds until the next attempt while waiting to retry.
    int retryInMs() const;

    // Time allowed for one answer (default 3 s).
    void setReplyTimeoutMs(int ms) { m_replyTimeoutMs = ms; }
    // First back-off, doubling up to maxMs (defaults 1 s and 30 s).
    void setBackOffMs(int firstMs, int maxMs);

    using ReplyHandler = std::function<void(const DaemonReply&)>;
    // Sends `command` (without '+' and newline, e.g. "\\set_freq 145900000"). While not connected
    // the handler is called at once with "unreachable"; the handler may be empty.
    void send(const QByteArray& command, ReplyHandler handler = {});
    // Commands sent and not yet answered. Destroying the connection drops them unanswered.
    int pending() const { return static_cast<int>(m_queue.size()); }

    // co_await connection.request("\\get_freq") inside a QCoro task.
    struct Request {
        HamlibConnection* connection;
        QByteArray command;
        DaemonReply reply;
        bool await_ready() const noexcept { return false; }
        // Does not suspend when the answer is known at once (not connected).
        bool await_suspend(std::coroutine_handle<> handle);
        DaemonReply await_resume() { return std::move(reply); }
    };
    Request request(const QByteArray& command) { return Request{this, command, {}}; }

    // For texts: "127.0.0.1:4532".
    QString addressText() const;
    const QString& program() const { return m_program; }

protected:
    // "Test": asks dump_caps (opening a connection for it when off) and says in one sentence
    // what answered ("radio Hamlib Dummy", with `answered`) or why nothing did.
    QCoro::Task<StatusMessage> runTest(LabelKey answered);

Q_SIGNALS:
    void stateChanged();
    void statusChanged();
    // Every answer with a negative RPRT, after the command's handler ran.
    void commandRefused(const QByteArray& command, int code);

private:
    struct Pending {
        QByteArray command;
        ReplyHandler handler;
        bool written = false;
    };
    void openSocket();
    void onConnected();
    void onReadyRead();
    void onSocketGone();
    void failAll(DaemonReply::Outcome outcome);
    void writeNext();
    void finishFront(DaemonReply reply);
    void setState(State state);
    void setStatus(LabelKey key, QList<QPair<QByteArray, QString>> extra = {});
    void scheduleRetry();

    QString m_program;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 0;
    QTcpSocket* m_socket = nullptr;
    QTimer m_retryTimer;
    QTimer m_replyTimer;
    State m_state = State::off;
    StatusMessage m_status;
    std::deque<Pending> m_queue;
    QByteArray m_buffer;
    DaemonReply m_partial;
    int m_replyTimeoutMs = 3000;
    int m_firstBackOffMs = 1000;
    int m_maxBackOffMs = 30000;
    int m_backOffMs = 1000;
    QString m_refusedCommand; // the status names this refusal until the command succeeds
};

} // namespace radio
