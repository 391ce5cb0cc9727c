#include "passes/pass_reader.h"

#include "passes/pass_fields.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace passes {

namespace detail {

// The value of the first key present with a non-null value (a JSON null arrives as a null variant).
QVariant firstPresent(const PassRecord& pass, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = pass.constFind(QLatin1String(key));
        if (it != pass.constEnd() && !it->isNull()) {
            return *it;
        }
    }
    return {};
}

const std::initializer_list<const char*> kAosKeys{"start", "start_time", "aos_time", "aos", "time"};
const std::initializer_list<const char*> kLosKeys{"end", "end_time", "los_time", "los"};

// Only real numbers count: a numeric text such as "45" is not an elevation. Infinities and NaN
// would poison every comparison and text after them, so they do not count either.
std::optional<double> numberOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const double number = value.toDouble();
        if (std::isfinite(number)) {
            return number;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool isList(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList;
}

// The "pass"."az_el_time" value, invalid when "pass" is not a map or lacks it.
QVariant azElValue(const PassRecord& pass) {
    const QVariant inner = pass.value(QStringLiteral("pass"));
    if (inner.typeId() != QMetaType::QVariantMap) {
        return {};
    }
    return inner.toMap().value(QStringLiteral("az_el_time"));
}

std::optional<QDateTime> parseIso(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A text without a zone reads as local time, "Z" as UTC and "+hh:mm" as that offset.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

std::optional<QDateTime> timeOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QString) {
        return parseIso(value.toString());
    }
    return std::nullopt;
}

QString rawText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    if (value.typeId() == QMetaType::QDateTime) {
        return value.toDateTime().toString(Qt::ISODateWithMs);
    }
    return value.toString();
}

QString format(const QDateTime& time, bool utc, const char* pattern) {
    return QLocale::c().toString(utc ? time.toUTC() : time.toLocalTime(), QLatin1String(pattern));
}

QString oneDecimal(std::optional<double> value) {
    return value ? QString::number(*value, 'f', 1) : QStringLiteral("N/A");
}

} // namespace detail

using namespace detail;

// ---- readers ----

std::optional<QDateTime> aos(const PassRecord& pass) {
    return timeOf(firstPresent(pass, kAosKeys));
}

std::optional<QDateTime> los(const PassRecord& pass) {
    return timeOf(firstPresent(pass, kLosKeys));
}

QString aosText(const PassRecord& pass) {
    return rawText(firstPresent(pass, kAosKeys));
}

QString losText(const PassRecord& pass) {
    return rawText(firstPresent(pass, kLosKeys));
}

std::optional<double> maxElevation(const PassRecord& pass) {
    const QVariant track = azElValue(pass);
    if (isList(track)) {
        std::optional<double> largest;
        for (const QVariant& pair : track.toList()) {
            if (!isList(pair)) {
                continue;
            }
            const QVariantList values = pair.toList();
            if (values.size() < 2) {
                continue;
            }
            const auto elevation = numberOf(values.at(1));
            if (elevation && (!largest || *elevation > *largest)) {
                largest = elevation;
            }
        }
        if (largest && *largest > 0) {
            return largest;
        }
        return std::nullopt;
    }
    return numberOf(firstPresent(pass, {"max_elevation", "elevation", "max_el", "peak_elevation"}));
}

namespace {
std::optional<double> azimuthOfPair(const QVariant& pair) {
    if (!isList(pair)) {
        return std::nullopt;
    }
    const QVariantList values = pair.toList();
    return values.isEmpty() ? std::nullopt : numberOf(values.first());
}
} // namespace

std::optional<double> aosAzimuth(const PassRecord& pass) {
    const QVariantList track = azElTime(pass);
    return track.isEmpty() ? std::nullopt : azimuthOfPair(track.first());
}

std::optional<double> losAzimuth(const PassRecord& pass) {
    const QVariantList track = azElTime(pass);
    return track.isEmpty() ? std::nullopt : azimuthOfPair(track.last());
}

QVariantList azElTime(const PassRecord& pass) {
    const QVariant track = azElValue(pass);
    return isList(track) ? track.toList() : QVariantList();
}

QString satelliteName(const PassRecord& pass) {
    const QVariant satellite = pass.value(QStringLiteral("satellite"));
    if (satellite.typeId() == QMetaType::QVariantMap) {
        const QVariant name = satellite.toMap().value(QStringLiteral("name"));
        return name.isNull() ? QString() : name.toString();
    }
    if (satellite.typeId() == QMetaType::QString) {
        return satellite.toString();
    }
    const QVariant name = pass.value(QStringLiteral("satellite_name"));
    if (name.typeId() == QMetaType::QString) {
        return name.toString();
    }
    return {};
}

QString satelliteNameOr(const PassRecord& pass, const QString& fallback) {
    const QString name = satelliteName(pass);
    return name.isEmpty() ? fallback.trimmed().toUpper() : name;
}

std::optional<QDateTime> compassStart(const PassRecord& pass) {
    const QVariant value = firstPresent(pass, {"startUTC", "start_utc", "aos", "start"});
    // N2YO's own "startUTC" is seconds since 1970; the record's keys carry ISO texts.
    if (const auto seconds = numberOf(value)) {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*seconds), Qt::UTC);
        return time.isValid() ? std::optional<QDateTime>(time.toLocalTime()) : std::nullopt;
    }
    const auto time = timeOf(value);
    return time ? std::optional<QDateTime>(time->toLocalTime()) : std::nullopt;
}

QString notificationKey(const QString& satellite, const QDateTime& aos) {
    return satellite + QLatin1Char('_') + QString::number(aos.toMSecsSinceEpoch());
}

// ---- quality and direction ----

Quality passQuality(std::optional<double> maxElevation) {
    if (!maxElevation) {
        return Quality::unknown;
    }
    if (*maxElevation >= 50) {
        return Quality::excellent;
    }
    if (*maxElevation >= 30) {
        return Quality::good;
    }
    if (*maxElevation >= 15) {
        return Quality::fair;
    }
    return Quality::poor;
}

QString qualityName(Quality quality) {
    switch (quality) {
    case Quality::excellent:
        return QStringLiteral("Excellent");
    case Quality::good:
        return QStringLiteral("Good");
    case Quality::fair:
        return QStringLiteral("Fair");
    case Quality::poor:
        return QStringLiteral("Poor");
    case Quality::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QColor qualityBackground(Quality quality) {
    switch (quality) {
    case Quality::excellent:
        return QColor::fromRgba(0xFFC8E6C9);
    case Quality::good:
        return QColor::fromRgba(0xFFBBDEFB);
    case Quality::fair:
        return QColor::fromRgba(0xFFFFE0B2);
    case Quality::poor:
        return QColor::fromRgba(0xFFFFCDD2);
    case Quality::unknown:
        break;
    }
    return QColor::fromRgba(0xFFF5F5F5);
}

QColor qualityText(Quality quality) {
    switch (quality) {
    case Quality::excellent:
        return QColor::fromRgba(0xFF388E3C);
    case Quality::good:
        return QColor::fromRgba(0xFF1976D2);
    case Quality::fair:
        return QColor::fromRgba(0xFFF57C00);
    case Quality::poor:
        return QColor::fromRgba(0xFFD32F2F);
    case Quality::unknown:
        break;
    }
    return QColor::fromRgba(0xFF616161);
}

std::optional<int> directionIndex(std::optional<double> azimuth) {
    if (!azimuth || !std::isfinite(*azimuth)) {
        return std::nullopt;
    }
    double turned = std::fmod(*azimuth + 22.5, 360.0);
    if (turned < 0) {
        turned += 360.0;
    }
    return std::clamp(static_cast<int>(std::floor(turned / 45.0)), 0, 7);
}

QString azimuthToDirection(std::optional<double> azimuth) {
    static const std::array<const char*, 8> points{"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    const std::optional<int> index = directionIndex(azimuth);
    return index ? QLatin1String(points[static_cast<size_t>(*index)]) : QStringLiteral("N/A");
}

} // namespace passes
