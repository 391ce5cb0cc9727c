#pragma once

// Dates as the chosen language writes them in short, for what the screens and images show (files
// and stored values keep their own fixed forms): the order and separator of the language's short
// date, with two-digit day and month, a four-digit year and Latin digits, e.g. 01/04/2027 (English),
// 04.01.2027 (German), 2027/01/04 (Japanese).

#include <QDate>
#include <QString>

#include <optional>

namespace dates {

// The QDate pattern of `languageCode`'s short date ("MM/dd/yyyy", "dd.MM.yyyy", "yyyy/MM/dd"...).
QString shortPattern(const QString& languageCode);
// The same without the year ("MM/dd", "dd.MM").
QString dayMonthPattern(const QString& languageCode);
// `date` in the short form of `languageCode` (the current language when empty).
QString shown(const QDate& date, const QString& languageCode = QString());
// A date typed in that form; none when it is not one.
std::optional<QDate> read(const QString& text, const QString& languageCode = QString());

} // namespace dates
