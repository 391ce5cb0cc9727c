#pragma once

#include "qso/qso_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <optional>

// The log file's JSON: a compact array of record objects in UTF-8.
// Reading goes straight from the file's bytes to records, without a JSON
// document in between, so a large log costs little more memory than its
// records; the reader is still a complete, strict JSON reader.
namespace qsojson {

// The records of a log file, in file order; none when the text is not valid
// JSON, not an array, or holds an element QsoRecord::fromJson would refuse.
// Records without a readable timestamp get `nowMs`.
std::optional<QList<QsoRecord>> decodeLog(QByteArrayView utf8, qint64 nowMs);

// The whole log as the file stores it; `first`, when given, is written before the others.
QByteArray encodeLog(const QList<QsoRecord>& records, const QsoRecord* first = nullptr);
// A compact JSON array with one object per record (`first` before the others
// when given), each written by `write`.
QByteArray encodeArray(const QList<QsoRecord>& records,
                       const std::function<void(QByteArray&, const QsoRecord&)>& write,
                       const QsoRecord* first = nullptr);

// One record's stored form, with the given date and time texts.
void appendRecord(QByteArray& out, const QsoRecord& record, const QString& qsoDate, const QString& timeOn);

} // namespace qsojson
