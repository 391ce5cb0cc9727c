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
// QsoRecord::getQsoDateTime (UTC).
namespace qsoexchange {

// A header line and one line per record, values written as they are (no quoting).
QByteArray generateCsvContent(const QList<QsoRecord>& records);

// One record of the JSON export: the stored form with the date as "yyyyMMdd"
// and the time as "HHmmss".
OrderedJsonObject qsoToExportJson(const QsoRecord& record);
// The JSON export: a compact array of qsoToExportJson objects.
QByteArray generateJsonContent(const QList<QsoRecord>& records);

// What an ADIF export is for. `lotw` writes SAT_NAME as Logbook of the World spells it
// (LotwNames::lotwSatelliteName), so the file can be signed and uploaded as it is; everything else
// is the same as `standard`.
enum class AdifFlavour { standard, lotw };

// `created` is written as the file's creation time, in UTC as ADIF defines it.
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
