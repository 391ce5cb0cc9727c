#pragma once

// The antenna rotator through Hamlib's rotctld (default 127.0.0.1:4533): set and read the
// position, park, and what answered. Angles in degrees.

#include "radio/hamlib_connection.h"
#include "radio/rotator_plan.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace radio {

class RotctldClient : public HamlibConnection {
    Q_OBJECT
public:
    explicit RotctldClient(QObject* parent = nullptr);

    void setPosition(const AntennaPosition& position, ReplyHandler done = {});
    void readPosition(std::function<void(std::optional<AntennaPosition>)> done);
    QCoro::Task<std::optional<AntennaPosition>> getPosition();

    // One sentence of what answered: the rotator's model and maker from dump_caps, or why nothing did.
    QCoro::Task<StatusMessage> test();

    static QByteArray setPositionCommand(const AntennaPosition& position);
};

} // namespace radio
