#pragma once

#include "core/ordered_json.h"
#include "qso/qso_record.h"

#include <QByteArray>
#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The texts contacts are exchanged in: CSV, JSON and ADIF 3.1.4 exports, and
// the reader of imported JSON elements. Every export takes the records in the
// order given and answers UTF-8 text. Contact date and time are those of
// QsoRecord::contactDateTimeMs (UTC).
namespace qsoexchange {

// A header line and one line per record, values written as they are (no quoting); the RST and
// satellite-mode columns come last. A date or time that cannot be read is written as stored.
QByteArray generateCsvContent(const QList<QsoRecord>& records);

// One record of the JSON export: the stored form with the date as "yyyyMMdd"
// and the time as "HHmmss" (as stored when they cannot be read).
OrderedJsonObject qsoToExportJson(const QsoRecord& record);
// The JSON export: a compact array of qsoToExportJson objects.
QByteArray generateJsonContent(const QList<QsoRecord>& records);

// What an ADIF export is for. `lotw` writes SAT_NAME as Logbook of the World spells it
// (LotwNames::lotwSatelliteName), so the file can be signed and uploaded as it is; everything else
// is the same as `standard`.
enum class AdifFlavour { standard, lotw };

// Whether the ADIF export writes the record: an ADIF contact needs its own date and time, and one
// whose stored date or time cannot be read (left by an older version) is left out rather than
// given another moment, which LoTW would never match.
bool isAdifWritable(const QsoRecord& record);

// `created` is written as the file's creation time, in UTC as ADIF defines it. TIME_ON is HHMMSS, or
// HHMM for a time stored without seconds. Records that are not
// isAdifWritable are left out. BAND and BAND_RX are the bands that hold FREQ and FREQ_RX where
// those lie in an amateur band (adifbands::exportBand), so they can never contradict each other.
QByteArray generateAdifContent(const QList<QsoRecord>& records, const QDateTime& created,
                               AdifFlavour flavour = AdifFlavour::standard);
// "<NAME:n>value " with n the UTF-8 byte count, control characters removed and
// trailing white space cut; empty when nothing is left.
QString adifField(const QString& name, const QString& value);
// `value` without the control characters the ADIF export leaves out (all but tab and line breaks).
QString withoutAdifControls(QString value);

QString exportUtcDate(const QsoRecord& record);     // "yyyyMMdd"
QString exportUtcTimeAdif(const QsoRecord& record); // "HHmmss"

// One element of an imported JSON array as a record, or none when it is not a
// usable contact. Dates and times in the common written forms are brought to
// "YYYYMMDD" and "HH:MM[:SS]"; a missing timestamp becomes `nowUtc`.
std::optional<QsoRecord> readImportElement(const QJsonValue& element, const QDateTime& nowUtc);

} // namespace qsoexchange
