#pragma once

// The radio through Hamlib's rigctld (default 127.0.0.1:4532). Only what tracking needs:
// frequencies of the receiver and the transmitter (split or second VFO), mode, CTCSS tone, and
// what answered. Nothing here keys the transmitter.
//
// Frequencies in Hz (rigctld takes whole Hz), tones in Hz (rigctld takes tenths: 670 = 67.0 Hz).

#include "radio/hamlib_connection.h"
#include "radio/radio_settings.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace radio {

class RigctldClient : public HamlibConnection {
    Q_OBJECT
public:
    explicit RigctldClient(QObject* parent = nullptr);

    void setVfoMode(VfoMode mode) { m_vfoMode = mode; }
    VfoMode vfoMode() const { return m_vfoMode; }

    // Receiver on the main VFO, transmitter as the VFO mode says: split turns split on once per
    // connection (set_split_vfo 1 VFOB) and sets the transmit frequency with set_split_freq; the
    // second VFO is selected (set_vfo Sub), set and left again (set_vfo Main), as satellite radios
    // with two receivers name them. Each `done` gets the first failure of its commands, else the
    // last answer.
    void setDownlink(double hz, ReplyHandler done = {});
    void setUplink(double hz, ReplyHandler done = {});
    // Mode on both sides ("USB", "LSB", "FM", "CW"), passband left to the radio.
    void setModes(const QString& downlinkMode, const QString& uplinkMode, ReplyHandler done = {});
    // CTCSS encoder tone for the transmitter, Hz (67.0 -> "670"), with the encoder switched on.
    void setCtcssTone(double hz, ReplyHandler done = {});
    // The receiver's dial, Hz; none when it did not answer.
    void readDownlink(std::function<void(std::optional<double>)> done);

    QCoro::Task<std::optional<double>> getDownlink();
    QCoro::Task<std::optional<double>> getUplink();

    // One sentence of what answered at the address: the radio's model and maker from dump_caps
    // ("Hamlib Dummy"), or why nothing did. Opens a connection of its own if needed.
    QCoro::Task<StatusMessage> test();

    // The command lines as sent, for the benchmark and logs.
    static QByteArray setFrequencyCommand(double hz);
    static QByteArray setSplitFrequencyCommand(double hz);

private:
    // Sends the commands in order; `done` as described above.
    void sendAll(const QList<QByteArray>& commands, ReplyHandler done);
    void onSubVfo(QList<QByteArray> commands, ReplyHandler done);

    VfoMode m_vfoMode = VfoMode::split;
    bool m_splitOn = false;
};

} // namespace radio
