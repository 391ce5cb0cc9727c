#pragma once

// Small helpers shared by the QSO log tests.

#include "platform/paths.h"
#include "qso/qso_record.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

inline QsoRecord makeQso(const QString& callsign, const QString& date, const QString& time,
                         const QString& satellite = QStringLiteral("AO-91"),
                         const QDateTime& stamp = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678),
                                                            Qt::UTC)) {
    QsoFields f;
    f.callsign = callsign;
    f.satellite = satellite;
    f.qsoDate = date;
    f.timeOn = time;
    f.mode = QStringLiteral("FM");
    f.grid = QStringLiteral("JO62");
    f.txBand = QStringLiteral("2M");
    f.txFreq = QStringLiteral("145.850");
    f.rxBand = QStringLiteral("70CM");
    f.rxFreq = QStringLiteral("435.250");
    f.myCallsign = QStringLiteral("QX9ZZZ");
    f.myGrid = QStringLiteral("LL93EO");
    return QsoRecord(f, stamp);
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

// Every folder is one given folder (for child processes that share it with the parent).
class FolderPaths final : public Paths {
public:
    explicit FolderPaths(QString folder)
        : m_folder(std::move(folder)) {
        QDir().mkpath(m_folder);
    }
    QString documents() const override { return m_folder; }
    QString temporary() const override { return m_folder; }
    QString cache() const override { return m_folder; }
    QString downloads() const override { return m_folder; }
    QString pictures() const override { return m_folder; }

private:
    QString m_folder;
};
