#include "help/release_notes.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Any JSON value as text: numbers without a trailing ".0", strings as they are.
QString asText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}
} // namespace

QString Release::title() const {
    QString text = QStringLiteral("v") + version;
    if (build && !build->isEmpty()) {
        text += QStringLiteral("  (build ") + *build + u')';
    }
    return text;
}

QString Release::headline() const {
    const QStringList lines = whatsNew.split(u'\n');
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            return trimmed.size() > 80 ? trimmed.left(80) + QStringLiteral("…") : trimmed;
        }
    }
    return QString();
}

QString Release::shownDate() const {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QDate day = QDate::fromString(date.left(10), Qt::ISODate);
    if (!day.isValid() || (date.size() > 10 && !QDateTime::fromString(date, Qt::ISODateWithMs).isValid())) {
        return date;
    }
    return QStringLiteral("%1 %2, %3")
        .arg(QLatin1String(kMonths[day.month() - 1]))
        .arg(day.day())
        .arg(day.year());
}

namespace releasenotes {

std::variant<QList<Release>, QString> parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        return error.errorString();
    }
    const QJsonValue releases = document.object().value(QLatin1String("releases"));
    if (!document.isObject() || !releases.isArray()) {
        return QStringLiteral("no \"releases\" list");
    }
    QList<Release> out;
    for (const QJsonValue& element : releases.toArray()) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject o = element.toObject();
        Release release;
        release.version = asText(o.value(QLatin1String("version")));
        if (o.contains(QLatin1String("build"))) {
            release.build = asText(o.value(QLatin1String("build")));
        }
        release.date = asText(o.value(QLatin1String("date")));
        release.whatsNew = asText(o.value(QLatin1String("whatsNew")));
        out.append(release);
    }
    return out;
}

} // namespace releasenotes
