#include "radio/rotctld_client.h"

namespace radio {

namespace {

std::optional<AntennaPosition> positionOf(const DaemonReply& reply) {
    if (!reply.ok()) {
        return std::nullopt;
    }
    bool okAz = false;
    bool okEl = false;
    const double az = reply.value(QStringLiteral("Azimuth")).toDouble(&okAz);
    const double el = reply.value(QStringLiteral("Elevation")).toDouble(&okEl);
    return okAz && okEl ? std::optional<AntennaPosition>(AntennaPosition{az, el}) : std::nullopt;
}

} // namespace

RotctldClient::RotctldClient(QObject* parent)
    : HamlibConnection(QStringLiteral("rotctld"), parent) {}

QByteArray RotctldClient::setPositionCommand(const AntennaPosition& position) {
    return QByteArrayLiteral("\\set_pos ") + QByteArray::number(position.azimuthDeg, 'f', 2) + ' ' +
           QByteArray::number(position.elevationDeg, 'f', 2);
}

void RotctldClient::setPosition(const AntennaPosition& position, ReplyHandler done) {
    send(setPositionCommand(position), std::move(done));
}

void RotctldClient::readPosition(std::function<void(std::optional<AntennaPosition>)> done) {
    send(QByteArrayLiteral("\\get_pos"),
         [done = std::move(done)](const DaemonReply& reply) { done(positionOf(reply)); });
}

QCoro::Task<std::optional<AntennaPosition>> RotctldClient::getPosition() {
    const DaemonReply reply = co_await request(QByteArrayLiteral("\\get_pos"));
    co_return positionOf(reply);
}

QCoro::Task<StatusMessage> RotctldClient::test() {
    return runTest(LabelKey::radioTestRotator);
}

} // namespace radio
