#include "aprs/aprs_parser.h"

#include <QRegularExpression>

#include "aprs/aprs_parser_parts.h"
#include "geo/grid_converter.h"

#include <array>

namespace AprsParser {
using namespace detail;

namespace {

bool isAlias(QStringView element) {
    static const std::array<QStringView, 25> kAliases = {
        u"WIDE1",  u"WIDE2",  u"WIDE3",  u"WIDE4",  u"WIDE5",  u"WIDE6",  u"WIDE7", u"RELAY", u"TRACE",
        u"TRACE2", u"TRACE3", u"TRACE4", u"TRACE5", u"TRACE6", u"TRACE7", u"ECHO",  u"TCPIP", u"TCPXX",
        u"NOGATE", u"GATE",   u"RFONLY", u"IGATE",  u"APRS",   u"APRX",   u"APN"};
    const qsizetype dash = element.indexOf(u'-');
    const QStringView base = dash >= 0 ? element.left(dash) : element;
    for (const QStringView alias : kAliases) {
        if (base.compare(alias, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<AprsStation> parseLine(QStringView line, const QDateTime& nowUtc) {
    const auto framed = frame(line);
    if (!framed) {
        return std::nullopt;
    }
    const QStringView payload = framed->payload;
    AprsPacketKind kind = AprsPacketKind::position;
    QStringView name = framed->source;
    std::optional<PositionData> position;
    switch (payload.front().unicode()) {
    case u'!':
    case u'=':
        position = parsePositionPayload(payload.mid(1));
        break;
    case u'/':
    case u'@':
        if (payload.size() < 8) {
            return std::nullopt;
        }
        position = parsePositionPayload(payload.mid(8)); // after the 7-character timestamp
        break;
    case u';':
        if (payload.size() < 19 || payload.at(10) == u'_') { // "_": a killed object
            return std::nullopt;
        }
        kind = AprsPacketKind::object;
        name = payload.mid(1, 9).trimmed();
        position = parsePositionPayload(payload.mid(18));
        break;
    case u')': {
        // ")NAME!" or ")NAME_" (killed): the name is 3 to 9 characters without "!" or "_".
        qsizetype marker = 1;
        while (marker < payload.size() && marker <= 10 && payload.at(marker) != u'!' &&
               payload.at(marker) != u'_') {
            ++marker;
        }
        if (marker < 4 || marker > 10 || marker >= payload.size() || payload.at(marker) == u'_') {
            return std::nullopt;
        }
        kind = AprsPacketKind::item;
        name = payload.mid(1, marker - 1).trimmed();
        position = parsePositionPayload(payload.mid(marker + 1));
        break;
    }
    case u'\'':
    case u'`':
    case 0x1C:
    case 0x1D:
        position = parseMicE(framed->header, payload);
        break;
    default:
        return std::nullopt;
    }
    if (!position || name.isEmpty()) {
        return std::nullopt;
    }

    AprsStation station;
    station.callsign = name.toString();
    station.latitude = position->latitude;
    station.longitude = position->longitude;
    station.grid = GridConverter::latLonToMaidenhead6(position->latitude, position->longitude);
    station.symbol = QString(position->symbol);
    station.kind = kind;
    station.lastHeard = nowUtc;
    station.courseDeg = position->courseDeg;
    station.speedKt = position->speedKt;
    station.rfHeardBy = parseHeaderPathForRfHeardBy(framed->header);
    station.viaIss = digipeatedByIss(framed->header);
    enrich(station, std::move(position->comment));
    return station;
}

std::optional<AprsAuxiliary> parseAuxiliary(QStringView line) {
    const auto framed = frame(line);
    if (!framed) {
        return std::nullopt;
    }
    const QStringView payload = framed->payload;
    if (payload.front() == u'>') {
        QStringView text = payload.mid(1);
        if (text.size() > 6 && allDigits(text.left(6)) &&
            (text.at(6) == u'z' || text.at(6) == u'/' || text.at(6) == u'h')) {
            text = text.mid(7); // "092345z": when the status was written
        }
        if (auto status = trimmedOrNone(text)) {
            return AprsAuxiliary{AprsAuxiliaryKind::status, framed->source.toString(), std::nullopt,
                                 std::move(*status)};
        }
        return std::nullopt;
    }
    if (payload.front() == u':' && payload.size() > 10 && payload.at(10) == u':') {
        const QString addressee = payload.mid(1, 9).trimmed().toString().toUpper();
        // BLN0 to BLN9 and the announcements BLNA to BLNZ, each optionally for a group of up to five
        // letters or digits (BLN2WX).
        static const QRegularExpression kBulletin(QStringLiteral("^BLN[0-9A-Z][0-9A-Z]{0,5}$"));
        const bool bulletin = kBulletin.match(addressee).hasMatch();
        if (!bulletin) {
            return std::nullopt; // a message to a station
        }
        QStringView text = payload.mid(11);
        const qsizetype messageNumber = text.lastIndexOf(u'{');
        if (messageNumber >= 0) {
            text = text.left(messageNumber);
        }
        if (auto body = trimmedOrNone(text)) {
            return AprsAuxiliary{AprsAuxiliaryKind::bulletin, framed->source.toString(), addressee,
                                 std::move(*body)};
        }
    }
    return std::nullopt;
}

bool digipeatedByIss(QStringView header) {
    const auto elements = header.split(u',');
    qsizetype lastUsed = 0;
    for (qsizetype i = 1; i < elements.size() && !elements.at(i).startsWith(u'q'); ++i) {
        if (elements.at(i).endsWith(u'*')) {
            lastUsed = i;
        }
    }
    for (qsizetype i = 1; i < elements.size() && !elements.at(i).startsWith(u'q'); ++i) {
        QStringView hop = elements.at(i).trimmed();
        if (hop.endsWith(u'*')) {
            hop.chop(1);
        }
        const QStringView call = hop.left(hop.indexOf(u'-') >= 0 ? hop.indexOf(u'-') : hop.size());
        if (call.compare(u"RS0ISS", Qt::CaseInsensitive) == 0 ||
            (i <= lastUsed && call.compare(u"ARISS", Qt::CaseInsensitive) == 0)) {
            return true;
        }
    }
    return false;
}

QSet<QString> parseHeaderPathForRfHeardBy(QStringView header) {
    QSet<QString> heardBy;
    const auto elements = header.split(u',');
    if (elements.size() < 2) {
        return heardBy;
    }
    qsizetype qIndex = -1;
    for (qsizetype i = 1; i < elements.size(); ++i) {
        if (elements.at(i).startsWith(u'q')) {
            qIndex = i;
            break;
        }
    }
    // Only qAR/qAr say that a gateway heard the packet on RF.
    if (qIndex < 0 || (elements.at(qIndex) != u"qAR" && elements.at(qIndex) != u"qAr")) {
        return heardBy;
    }
    if (qIndex + 1 < elements.size()) {
        const QStringView gateway = elements.at(qIndex + 1).trimmed();
        if (!gateway.isEmpty() && !isAlias(gateway)) {
            heardBy.insert(gateway.toString().toUpper());
        }
    }
    for (qsizetype i = 1; i < qIndex; ++i) {
        const QStringView element = elements.at(i);
        if (element.size() >= 2 && element.endsWith(u'*')) {
            const QStringView digipeater = element.chopped(1);
            if (!isAlias(digipeater)) {
                heardBy.insert(digipeater.toString().toUpper());
            }
        }
    }
    return heardBy;
}

} // namespace AprsParser
