#pragma once

#include "qso/qso_record.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>

// The reader of imported ADIF (.adi) files, as written by other loggers, by LoTW downloads and by
// this program's own export.
namespace qsoexchange {

struct AdifReadResult {
    QList<QsoRecord> records; // in file order
    int skipped = 0;          // records that were damaged or are not a usable satellite contact
};

// Reads every record of an ADI file. Header text up to <EOH> is optional; tags and type indicators
// may be in any case, and text between fields is ignored, as are fields this log does not keep
// (APP_ and user-defined ones included).
//
// A record becomes a contact when it has CALL, QSO_DATE, TIME_ON and SAT_NAME. The callsign, mode,
// bands and satellite mode are upper-cased and the grid written as the form writes it (JO62qm), as
// the JSON import does; TIME_ON "HHMM"/"HHMMSS" becomes
// "HH:MM"/"HH:MM:SS"; the operator's call comes from STATION_CALLSIGN, else OPERATOR, else
// MY_CALLSIGN (the field this program's export has always written); LoTW satellite names are turned
// back into catalogue names; the timestamp is `nowUtc`. A record without those four fields, with an
// invalid date or time, or with a damaged field (a length that is not a number, runs past the end of
// the data or over the record's <EOR>) is skipped and counted, and reading goes on after the next
// <EOR>. A record holding no field at all is not a contact and is not counted.
AdifReadResult readAdifContent(QByteArrayView bytes, const QDateTime& nowUtc);

} // namespace qsoexchange
