#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

// The one writer of CSV cells for every export (contacts, passes, alerts). Cells are quoted as
// RFC 4180 asks, and text that came from outside the program (a server, an imported file, or typed
// by the user) is made safe for spreadsheets: one that starts like a formula is opened as text.
namespace csv {

// Where a cell's text came from. The program's own numbers, dates and times never start a formula
// on their own (a negative number is still a number); anything else may.
enum class Source { ours, outside };

// One cell. Control characters other than tab and line breaks are dropped (a NUL or an escape has no
// place in a spreadsheet); text from outside that starts with "=", "+", "-", "@", a tab or a
// carriage return gets a leading apostrophe, as spreadsheet-safe writers do; a cell holding a comma,
// a quote or a line break is quoted, its quotes doubled.
QString cell(const QString& text, Source source);
// One line of cells joined by ",", without the line break; the columns in `outside` (0-based) hold
// text from outside, the others the program's own.
QString row(const QStringList& fields, std::initializer_list<qsizetype> outside);

} // namespace csv
