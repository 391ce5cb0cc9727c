#include "notifications/notification_exports.h"

#include "catalogue/satellite_defaults.h"
#include "core/csv_writer.h"
#include "core/ordered_json.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QTimeZone>

#include <optional>

namespace notifexport {
namespace {
QString degrees(double value) {
    return QString::number(value, 'f', 1) + QStringLiteral("°");
}

QString mhz(std::optional<double> value) {
    return value ? QString::number(*value, 'f', 3) : QString();
}

QJsonValue mhzJson(std::optional<double> value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QString utcText(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The satellite's catalogue values and extra frequencies, looked up once per alert.
struct CatalogueRow {
    QString tx = QStringLiteral("N/A");
    QString rx = QStringLiteral("N/A");
    QString mode = QStringLiteral("N/A");
    QString tone = QStringLiteral("N/A");
    std::optional<double> sstv;
    std::optional<double> ssdv;
    std::optional<double> digital;
    std::optional<double> weather;
};

CatalogueRow catalogueRow(const QString& satellite) {
    CatalogueRow row;
    const QString name = SatelliteData::normaliseName(satellite);
    if (const std::optional<SatelliteDefaults> d = SatelliteDefaultsData::getDefaults(name)) {
        row.tx = d->txFreq;
        row.rx = d->rxFreq;
        row.mode = d->mode;
        row.tone = d->tone;
    }
    row.sstv = SstvSatelliteData::getSstvFrequency(name);
    row.ssdv = SstvSatelliteData::getSsdvFrequency(name);
    row.digital = DigitalSatelliteData::getDigitalRxFreq(name);
    if (!row.digital) {
        row.digital = DigitalSatelliteData::getDigitalTxFreq(name);
    }
    row.weather = WeatherSatelliteData::getWeatherFrequency(name);
    return row;
}
} // namespace

QDateTime calculateLosTime(const QDateTime& aos, const QString& duration) {
    qint64 seconds = 0;
    for (const QString& part : duration.split(u' ')) {
        if (part.endsWith(u'm')) {
            seconds += 60LL * part.chopped(1).toInt();
        } else if (part.endsWith(u's')) {
            seconds += part.chopped(1).toInt();
        }
    }
    return aos.addSecs(seconds);
}

Conflict detectConflict(const ScheduledNotification* previous, const ScheduledNotification& current) {
    if (previous == nullptr || !previous->aosTime.isValid() || !current.aosTime.isValid()) {
        return Conflict::green;
    }
    const QDateTime previousLos = calculateLosTime(previous->aosTime, previous->duration);
    if (current.aosTime > previous->aosTime && current.aosTime < previousLos) {
        return Conflict::red;
    }
    if (current.aosTime.addSecs(-60LL * current.minutesBefore) < previousLos) {
        return Conflict::yellow;
    }
    return Conflict::green;
}

QList<Conflict> conflicts(const QList<ScheduledNotification>& list) {
    QList<Conflict> result;
    result.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        result.append(detectConflict(i > 0 ? &list[i - 1] : nullptr, list[i]));
    }
    return result;
}

QColor conflictColour(Conflict conflict) {
    QColor colour;
    switch (conflict) {
    case Conflict::red:
        colour = QColor::fromRgba(0xFFF44336);
        break;
    case Conflict::yellow:
        colour = QColor::fromRgba(0xFFFBC02D);
        break;
    case Conflict::green:
        colour = QColor::fromRgba(0xFF4CAF50);
        break;
    }
    colour.setAlphaF(0.6f);
    return colour;
}

QString conflictName(Conflict conflict) {
    switch (conflict) {
    case Conflict::red:
        return QStringLiteral("red");
    case Conflict::yellow:
        return QStringLiteral("yellow");
    case Conflict::green:
        break;
    }
    return QStringLiteral("green");
}

QString timeUntilText(const QDateTime& aos, const QDateTime& now) {
    return passes::timeUntilText(aos.isValid() ? std::optional<QDateTime>(aos) : std::nullopt, now);
}

QString formatTime(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("N/A");
}

QString qualityName(double maxElevation) {
    return passes::qualityName(passes::passQuality(maxElevation));
}

QByteArray generateCsvContent(const QList<ScheduledNotification>& list) {
    QByteArray out("Satellite,AOS Local Time,AOS UTC Time,Duration,Max Elevation,AOS Azimuth,LOS Azimuth,"
                   "Pass Quality,Alert Before,TX,RX,Mode,Tone,SSTV,SSDV,Digital,Weather\n");
    for (const ScheduledNotification& n : list) {
        const CatalogueRow c = catalogueRow(n.satelliteName);
        const QStringList fields{n.satelliteName,
                                 n.formattedAosTime(),
                                 utcText(n.aosTime),
                                 n.duration,
                                 degrees(n.maxElevation),
                                 degrees(n.aosAzimuth),
                                 degrees(n.losAzimuth),
                                 qualityName(n.maxElevation),
                                 QString::number(n.minutesBefore) + QStringLiteral(" min"),
                                 c.tx,
                                 c.rx,
                                 c.mode,
                                 c.tone,
                                 mhz(c.sstv),
                                 mhz(c.ssdv),
                                 mhz(c.digital),
                                 mhz(c.weather)};
        // The satellite's name and the duration text came with the pass from outside.
        out.append(csv::row(fields, {0, 3}).toUtf8());
        out.append('\n');
    }
    return out;
}

QByteArray generateJsonContent(const QList<ScheduledNotification>& list) {
    QByteArray out("[");
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ScheduledNotification& n = list[i];
        const CatalogueRow c = catalogueRow(n.satelliteName);
        OrderedJsonObject o;
        o.insert(QStringLiteral("satellite"), n.satelliteName)
            .insert(QStringLiteral("aosLocalTime"), n.formattedAosTime())
            .insert(QStringLiteral("aosUtcTime"), utcText(n.aosTime))
            .insert(QStringLiteral("duration"), n.duration)
            .insert(QStringLiteral("maxElevation"), n.maxElevation)
            .insert(QStringLiteral("aosAzimuth"), n.aosAzimuth)
            .insert(QStringLiteral("losAzimuth"), n.losAzimuth)
            .insert(QStringLiteral("passQuality"), qualityName(n.maxElevation))
            .insert(QStringLiteral("alertBefore"), n.minutesBefore)
            .insert(QStringLiteral("tx"), c.tx)
            .insert(QStringLiteral("rx"), c.rx)
            .insert(QStringLiteral("mode"), c.mode)
            .insert(QStringLiteral("tone"), c.tone)
            .insert(QStringLiteral("sstv"), mhzJson(c.sstv))
            .insert(QStringLiteral("ssdv"), mhzJson(c.ssdv))
            .insert(QStringLiteral("digital"), mhzJson(c.digital))
            .insert(QStringLiteral("weather"), mhzJson(c.weather));
        if (i > 0) {
            out.append(',');
        }
        out.append(o.toJson());
    }
    out.append(']');
    return out;
}

QString imageFileName(const QDateTime& localNow) {
    return QStringLiteral("kestrova_notifications_") + localNow.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".png");
}

bool isOwnTempExport(const QString& fileName) {
    return (fileName.contains(QLatin1String("Scheduled_Notifications_")) ||
            fileName.contains(QLatin1String("notifications_"))) &&
           (fileName.endsWith(QLatin1String(".png")) || fileName.endsWith(QLatin1String(".csv")));
}

} // namespace notifexport
