#pragma once

#include "aprs/aprs_station.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// Reads APRS-IS lines in the TNC2 form "SOURCE>DEST,PATH,...:payload".
// Pure functions: a line they do not understand gives no result, never an
// exception, whatever bytes it holds.
namespace AprsParser {

// A station from a position report (plain, compressed, timestamped, Mic-E),
// an object or an item; none for anything else. `nowUtc` becomes lastHeard.
std::optional<AprsStation> parseLine(QStringView line, const QDateTime& nowUtc);

// A status report or a bulletin (addressee BLN0..BLN9 or BLNA..BLNZ, optionally
// with a group: BLN2WX); none for anything else, messages to stations included.
std::optional<AprsAuxiliary> parseAuxiliary(QStringView line);

// Upper-case callsigns of the stations that heard the sender on RF: the
// gateway after a qAR/qAr construct and the digipeaters marked "*" before it,
// without aliases such as WIDE2-1 or TCPIP.
QSet<QString> parseHeaderPathForRfHeardBy(QStringView header);

// Whether the ISS digipeated the packet: RS0ISS in its path, or the ARISS alias
// among the hops already used (those up to the last one marked "*").
bool digipeatedByIss(QStringView header);

} // namespace AprsParser
