#pragma once

#include "qso/qso_record.h"

#include <QString>

// How the New QSO form turns what was typed into a record.
namespace qsoentry {

// "0930" → "09:30:00", "093015" → "09:30:15", "09:30" → "09:30:00"; other text is kept (trimmed).
QString normaliseTime(const QString& text);

// The ten fields of the form, as typed.
struct FormValues {
    QString callsign;
    QString grid;
    QString date;
    QString time;
    QString satellite;
    QString mode;
    QString txBand;
    QString txFreq;
    QString rxBand;
    QString rxFreq;
};

// The record's text fields: everything trimmed, callsign, mode and bands in upper case, the time
// normalised, grids in their conventional case, and the operator's own callsign and grid.
QsoFields toFields(const FormValues& form, const QString& myCallsign, const QString& myGrid);

// Whether a file of the temporary folder is a statistics image this screen exported.
bool isStatisticsExport(const QString& fileName);

} // namespace qsoentry
