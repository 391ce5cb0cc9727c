/*
 * Turns requests for frequencies, modes and tones into rigctld text commands and reads frequencies
 * back out of the replies. The VFO mode decides the form of the uplink commands: split has
 * commands of its own for the transmit side, while the second VFO is selected, set and left again.
 * Downlink commands name no VFO, so each excursion to Sub has to end on Main. Setters that need
 * several commands pass them as one batch and get a single answer.
 */
#include "radio/rigctld_client.h"

#include <cmath>
#include <memory>

namespace radio {

namespace {

// Rounds to whole hertz and prints an integer; QByteArray::number on the double itself would give
// 145800000 as 1.458e+08.
QByteArray hzText(double hz) {
    return QByteArray::number(static_cast<qint64>(std::llround(hz)));
}

std::optional<double> frequencyOf(const DaemonReply& reply, const QString& key) {
    if (!reply.ok()) {
        return std::nullopt;
    }
    bool ok = false;
    const double hz = reply.value(key).toDouble(&ok);
    return ok ? std::optional<double>(hz) : std::nullopt;
}

} // namespace

RigctldClient::RigctldClient(QObject* parent)
    : HamlibConnection(QStringLiteral("rigctld"), parent) {
    // The split flag holds for one connection only. Clearing it on loss makes the next setUplink()
    // switch split on again, as the radio or daemon may have restarted.
    connect(this, &HamlibConnection::stateChanged, this, [this] {
        if (!isConnected()) {
            m_splitOn = false;
        }
    });
}

QByteArray RigctldClient::setFrequencyCommand(double hz) {
    return QByteArrayLiteral("\\set_freq ") + hzText(hz);
}

QByteArray RigctldClient::setSplitFrequencyCommand(double hz) {
    return QByteArrayLiteral("\\set_split_freq ") + hzText(hz);
}

// Sends every command even after one has failed, and calls `done` once, when the last reply is in.
// With an empty list `done` is not called.
void RigctldClient::sendAll(const QList<QByteArray>& commands, ReplyHandler done) {
    if (commands.isEmpty()) {
        return;
    }
    struct Collect {
        std::optional<DaemonReply> failure;
        qsizetype left = 0;
        ReplyHandler done;
    };
    // Shared ownership, because the reply handlers can run long after this function has returned;
    // the last one to go frees it.
    auto collect = std::make_shared<Collect>();
    // The full count is set before the first send, so a handler that runs early cannot bring it to
    // zero too soon.
    collect->left = commands.size();
    collect->done = std::move(done);
    for (const QByteArray& command : commands) {
        send(command, [collect](const DaemonReply& reply) {
            if (!reply.ok() && !collect->failure) {
                collect->failure = reply;
            }
            if (--collect->left == 0 && collect->done) {
                // Hands over the first failure, or the last reply if there was none. Of three
                // commands with the second refused, `done` gets the second's reply, after the
                // third has been answered.
                collect->done(collect->failure.value_or(reply));
            }
        });
    }
}

// Main is selected again last because setDownlink() and readDownlink() act on whichever VFO is
// current.
void RigctldClient::onSubVfo(QList<QByteArray> commands, ReplyHandler done) {
    commands.prepend(QByteArrayLiteral("\\set_vfo Sub"));
    commands.append(QByteArrayLiteral("\\set_vfo Main"));
    sendAll(commands, std::move(done));
}

void RigctldClient::setDownlink(double hz, ReplyHandler done) {
    sendAll({setFrequencyCommand(hz)}, std::move(done));
}

void RigctldClient::setUplink(double hz, ReplyHandler done) {
    if (m_vfoMode == VfoMode::secondVfo) {
        onSubVfo({setFrequencyCommand(hz)}, std::move(done));
        return;
    }
    QList<QByteArray> commands;
    // Split is switched on once per connection, ahead of the first split frequency; later calls
    // send the frequency alone.
    if (!m_splitOn && isConnected()) {
        commands.append(QByteArrayLiteral("\\set_split_vfo 1 VFOB"));
        m_splitOn = true;
    }
    commands.append(setSplitFrequencyCommand(hz));
    sendAll(commands, std::move(done));
}

// The trailing 0 is the passband and asks Hamlib for the mode's normal width. With two VFOs the
// uplink batch goes first and ends on Main, where the downlink mode then belongs.
void RigctldClient::setModes(const QString& downlinkMode, const QString& uplinkMode, ReplyHandler done) {
    const QByteArray down = QByteArrayLiteral("\\set_mode ") + downlinkMode.toLatin1() + " 0";
    if (m_vfoMode == VfoMode::secondVfo) {
        onSubVfo({QByteArrayLiteral("\\set_mode ") + uplinkMode.toLatin1() + " 0"}, {});
        sendAll({down}, std::move(done));
        return;
    }
    sendAll({down, QByteArrayLiteral("\\set_split_mode ") + uplinkMode.toLatin1() + " 0"}, std::move(done));
}

// rigctld takes the tone in tenths of a hertz, so 88.5 is sent as 885. The tone belongs to the
// uplink and therefore goes to Sub when there are two VFOs.
void RigctldClient::setCtcssTone(double hz, ReplyHandler done) {
    const QList<QByteArray> commands{QByteArrayLiteral("\\set_ctcss_tone ") +
                                         QByteArray::number(static_cast<int>(std::lround(hz * 10))),
                                     QByteArrayLiteral("\\set_func TONE 1")};
    if (m_vfoMode == VfoMode::secondVfo) {
        onSubVfo(commands, std::move(done));
    } else {
        sendAll(commands, std::move(done));
    }
}

// `done` must hold a function, as it is called unchecked; an error or an unreadable number reaches
// it as no value, not as 0.
void RigctldClient::readDownlink(std::function<void(std::optional<double>)> done) {
    send(QByteArrayLiteral("\\get_freq"), [done = std::move(done)](const DaemonReply& reply) {
        done(frequencyOf(reply, QStringLiteral("Frequency")));
    });
}

QCoro::Task<std::optional<double>> RigctldClient::getDownlink() {
    const DaemonReply reply = co_await request(QByteArrayLiteral("\\get_freq"));
    co_return frequencyOf(reply, QStringLiteral("Frequency"));
}

QCoro::Task<std::optional<double>> RigctldClient::getUplink() {
    if (m_vfoMode == VfoMode::split) {
        const DaemonReply reply = co_await request(QByteArrayLiteral("\\get_split_freq"));
        co_return frequencyOf(reply, QStringLiteral("TX Frequency"));
    }
    send(QByteArrayLiteral("\\set_vfo Sub"));
    const DaemonReply reply = co_await request(QByteArrayLiteral("\\get_freq"));
    // Main is selected again before the reply is looked at, so this also happens when no frequency
    // came back.
    send(QByteArrayLiteral("\\set_vfo Main"));
    co_return frequencyOf(reply, QStringLiteral("Frequency"));
}

QCoro::Task<StatusMessage> RigctldClient::test() {
    return runTest(LabelKey::radioTestRig);
}

} // namespace radio
