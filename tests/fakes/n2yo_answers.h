#pragma once

// Answers of N2YO's radio-pass request, as its stand-in sends them.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One pass of an N2YO answer, `startIn` seconds from `now`.
inline QByteArray passJson(const QDateTime& now, qint64 startIn, qint64 length = 600, double maxEl = 42.5) {
    const qint64 start = now.toSecsSinceEpoch() + startIn;
    return QStringLiteral(
               R"({"startAz":350.2,"startAzCompass":"N","startUTC":%1,"maxAz":80.1,"maxAzCompass":"E",)"
               R"("maxEl":%2,"maxUTC":%3,"endAz":170.4,"endAzCompass":"S","endUTC":%4})")
        .arg(start)
        .arg(maxEl)
        .arg(start + length / 2)
        .arg(start + length)
        .toUtf8();
}

inline QByteArray answer(const QList<QByteArray>& passes) {
    QByteArray list;
    for (const QByteArray& pass : passes) {
        list += (list.isEmpty() ? "" : ",") + pass;
    }
    return R"({"info":{"satid":44909,"satname":"RS-44","transactionscount":1,"passescount":)" +
           QByteArray::number(passes.size()) + R"(},"passes":[)" + list + "]}";
}
