#pragma once

#include "amsat/amsat_models.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Takes AMSAT's live status page apart. Pure: the same text and time give the
// same result, and no text makes it throw.
namespace AmsatStatusParser {

// `nowUtc` decides the year of the day headers, which carry only month and day.
AmsatParseResult parse(const QString& page, const QDateTime& nowUtc);

// Pieces of parse(), open for tests of their own rules.
QList<QDateTime> parseDayHeaders(const QString& page, const QDateTime& nowUtc);
// The reports of one pop-up text ("Heard<br>W1AW<br>FN31<br>2026-08-02<br>14:16-:30 UTC<br><br>...").
QList<AmsatReport> splitReports(QStringView popupHtml);

} // namespace AmsatStatusParser
