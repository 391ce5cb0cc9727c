#pragma once

// The readers of a pass's loosely typed fields, shared by the pass texts, file names, CSV and
// calendar. Not for use outside them.

#include "passes/pass_record.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace passes::detail {

// The value of the first key present with a non-null value (a JSON null arrives as a null variant).
QVariant firstPresent(const PassRecord& pass, std::initializer_list<const char*> keys);
// The keys that name a pass's start and its end, in order of preference.
extern const std::initializer_list<const char*> kAosKeys;
extern const std::initializer_list<const char*> kLosKeys;
// A real, finite number; none for a numeric text, an infinity or NaN.
std::optional<double> numberOf(const QVariant& value);
bool isList(const QVariant& value);
QVariant azElValue(const PassRecord& pass);
std::optional<QDateTime> parseIso(const QString& raw);
std::optional<QDateTime> timeOf(const QVariant& value);
// The value as the pass holds it, as text (a time in ISO form with milliseconds).
QString rawText(const QVariant& value);
// `time` in UTC or local time, in the C locale's form of `pattern`.
QString format(const QDateTime& time, bool utc, const char* pattern);
// One decimal, or "N/A" for none.
QString oneDecimal(std::optional<double> value);

} // namespace passes::detail
