#pragma once

// A made-up but realistic QSO log for the QSO benchmarks: unique callsigns,
// a few dozen satellites, bands and modes, contacts spread over ten years.

#include "qso/qso_record.h"

#include <QList>
#include <QString>

inline QsoRecord benchQso(int i, int salt = 0) {
    static const char* const kSats[] = {"AO-91", "SO-50",  "ISS",    "RS-44",      "AO-7",
                                        "FO-29", "IO-117", "PO-101", "TEVEL-1",    "CAS-4A",
                                        "XW-2A", "JO-97",  "AO-27",  "LilacSat-2", "HO-113"};
    static const char* const kModes[] = {"FM", "SSB", "CW", "FT4", "APRS"};
    const int day = (i * 7 + salt) % 3650;
    const QDate date = QDate(2016, 1, 1).addDays(day);
    QsoFields f;
    f.callsign = QStringLiteral("Q%1X%2").arg(i % 10).arg(i + salt * 1000003, 0, 36).toUpper();
    f.satellite = QString::fromLatin1(kSats[i % 15]);
    f.qsoDate = date.toString(QStringLiteral("yyyyMMdd"));
    f.timeOn = QTime(0, 0).addSecs((i * 97 + salt) % 86400).toString(i % 3 == 0 ? "HH:mm" : "HH:mm:ss");
    f.mode = QString::fromLatin1(kModes[i % 5]);
    f.grid = QStringLiteral("%1%2%3%4")
                 .arg(QChar('A' + i % 18))
                 .arg(QChar('A' + (i / 18) % 18))
                 .arg(i % 10)
                 .arg((i / 10) % 10);
    f.txBand = QStringLiteral("2M");
    f.txFreq = QStringLiteral("145.850");
    f.rxBand = QStringLiteral("70CM");
    f.rxFreq = QStringLiteral("436.795");
    f.myCallsign = QStringLiteral("QX9ZZZ");
    f.myGrid = QStringLiteral("LL93EO");
    return QsoRecord(f, QDateTime(date, QTime(12, 0), Qt::UTC).addSecs(i % 40000));
}

inline QList<QsoRecord> benchLog(int count, int salt = 0) {
    QList<QsoRecord> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        out.append(benchQso(i, salt));
    }
    return out;
}
