#include "notifications/notification_model.h"

#include "core/json_scanner.h"
#include "core/ordered_json.h"
#include "i18n/date_forms.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The literal text of every number member of a top-level JSON object, by key.
// QJsonDocument keeps a whole-number double such as 45.0 as an integer, so the
// written form is the only way to tell "45.0" from "45".
class NumberLiterals : private JsonScanner {
public:
    explicit NumberLiterals(QByteArrayView utf8)
        : JsonScanner(utf8) {}

    QHash<QString, QByteArray> read() {
        QHash<QString, QByteArray> literals;
        skipSpace();
        readObjectOrSkip([&](std::string_view key) {
            const char* start = m_p;
            const bool number = m_p < m_end && (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'));
            if (!skipValue()) {
                return false;
            }
            if (number) {
                literals.insert(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                                QByteArray(start, m_p - start));
            }
            return true;
        });
        return literals;
    }
};

bool hasFraction(const QByteArray& literal) {
    return literal.contains('.') || literal.contains('e') || literal.contains('E');
}
} // namespace

QString isoDateTime(const QDateTime& time) {
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    switch (time.timeSpec()) {
    case Qt::UTC:
        text += QLatin1Char('Z');
        break;
    case Qt::OffsetFromUTC:
    case Qt::TimeZone: {
        const int offset = time.offsetFromUtc();
        const int minutes = qAbs(offset) / 60;
        text += QStringLiteral("%1%2:%3")
                    .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        break;
    }
    case Qt::LocalTime:
        break;
    }
    return text;
}

QDateTime parseIsoDateTime(const QString& text) {
    return QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
}

QString ScheduledNotification::formattedAosTime() const {
    return aosTime.toLocalTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
}

QString ScheduledNotification::shownAosTime() const {
    const QDateTime local = aosTime.toLocalTime();
    return dates::shown(local.date()) + QLatin1Char(' ') + local.toString(QStringLiteral("HH:mm"));
}

QByteArray ScheduledNotification::toJson() const {
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id)
        .insert(QStringLiteral("satelliteName"), satelliteName)
        .insert(QStringLiteral("aosTime"), isoDateTime(aosTime))
        .insert(QStringLiteral("notificationTime"), isoDateTime(notificationTime))
        .insertDecimal(QStringLiteral("maxElevation"), maxElevation)
        .insertDecimal(QStringLiteral("aosAzimuth"), aosAzimuth)
        .insertDecimal(QStringLiteral("losAzimuth"), losAzimuth)
        .insert(QStringLiteral("duration"), duration)
        .insert(QStringLiteral("minutesBefore"), minutesBefore);
    return json.toJson();
}

std::optional<ScheduledNotification> ScheduledNotification::fromJson(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    const auto str = [&o](const char* key) { return o.value(QLatin1String(key)); };
    for (const char* key : {"id", "satelliteName", "aosTime", "notificationTime", "duration"}) {
        if (!str(key).isString()) {
            return std::nullopt;
        }
    }
    const QHash<QString, QByteArray> numbers = NumberLiterals(utf8).read();
    for (const char* key : {"maxElevation", "aosAzimuth", "losAzimuth"}) {
        if (!str(key).isDouble() || !hasFraction(numbers.value(QLatin1String(key)))) {
            return std::nullopt;
        }
    }
    const QJsonValue minutes = str("minutesBefore");
    if (!minutes.isDouble() || hasFraction(numbers.value(QStringLiteral("minutesBefore")))) {
        return std::nullopt;
    }
    ScheduledNotification n;
    n.id = str("id").toString();
    n.satelliteName = str("satelliteName").toString();
    n.aosTime = parseIsoDateTime(str("aosTime").toString());
    n.notificationTime = parseIsoDateTime(str("notificationTime").toString());
    if (!n.aosTime.isValid() || !n.notificationTime.isValid()) {
        return std::nullopt;
    }
    n.maxElevation = str("maxElevation").toDouble();
    n.aosAzimuth = str("aosAzimuth").toDouble();
    n.losAzimuth = str("losAzimuth").toDouble();
    n.duration = str("duration").toString();
    n.minutesBefore = minutes.toInt();
    return n;
}
