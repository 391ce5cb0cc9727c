#include "n2yo/n2yo_service.h"

#include "i18n/globallables.h"

#include "catalogue/satellite_defaults.h"
#include "core/error_sanitizer.h"
#include "core/http_helpers.h"
#include "core/iso_time.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {
const QString kNoKey = QStringLiteral("N2YO API key not configured. Please add your API key in Settings.");
const QString kTimedOut = QStringLiteral("Request timed out. Please check your internet connection.");
const QString kBadKey = QStringLiteral("Invalid N2YO API key. Please check your API key in Settings.");
const QString kRateLimited = QStringLiteral("N2YO API rate limit exceeded. Please try again later.");

// Failures of the network itself, worded so that mapErrorMessage files each
// under its own row: a name that cannot be resolved, a server that cannot be
// reached, a secure link that cannot be set up.
QString networkFailureText(HttpFailure failure) {
    switch (failure) {
    case HttpFailure::timeout:
        return kTimedOut;
    case HttpFailure::hostNotFound:
        return QStringLiteral("Failed host lookup: the N2YO server name could not be resolved.");
    case HttpFailure::unreachable:
        return QStringLiteral("SocketException: the N2YO server could not be reached.");
    case HttpFailure::tls:
        return QStringLiteral("HandshakeException: Certificate or secure handshake failed.");
    case HttpFailure::tooLarge:
        return QStringLiteral("The N2YO answer was larger than any pass list can be.");
    case HttpFailure::other:
    case HttpFailure::none:
        break;
    }
    return QStringLiteral("The N2YO answer arrived incomplete.");
}

// An integer number of seconds since 1970, or nothing.
std::optional<qint64> integerSeconds(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 1e12) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

// A number, 0 when absent; nothing when present with another type.
std::optional<double> numberOrZero(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return 0.0;
    }
    if (!value.isDouble()) {
        return std::nullopt;
    }
    return value.toDouble();
}

QVariantMap durationMap(qint64 seconds) {
    return {{QStringLiteral("days"), 0},
            {QStringLiteral("seconds"), seconds},
            {QStringLiteral("microseconds"), 0}};
}

QVariantList pair(double azimuth, double elevation) {
    return {azimuth, elevation};
}

void setAll(PassRecord& record, std::initializer_list<const char*> keys, const QVariant& value) {
    for (const char* key : keys) {
        record.insert(QString::fromLatin1(key), value);
    }
}
} // namespace

N2YOService::N2YOService(SettingsManager& settings, const Clock& clock, Endpoints endpoints, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_endpoints(std::move(endpoints)) {}

QString N2YOService::coordinateText(double value) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString N2YOService::radioPassesPath(int noradId, double latitude, double longitude, int days,
                                     int minElevation, const QString& apiKey, double altitudeMetres) {
    // The key goes in as typed; characters that would end the path (?, #, /, spaces)
    // are escaped so a stray one cannot turn the request into another.
    const qint64 altitude = std::isfinite(altitudeMetres) ? qRound64(altitudeMetres) : 0;
    return QStringLiteral("/rest/v1/satellite/radiopasses/%1/%2/%3/%4/%5/%6/&apiKey=%7")
        .arg(noradId)
        .arg(coordinateText(latitude), coordinateText(longitude))
        .arg(altitude)
        .arg(days)
        .arg(minElevation)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(apiKey, "-._~")));
}

QCoro::Task<bool> N2YOService::hasApiKey() {
    try {
        PreferencesStore* store = co_await m_settings.initPrefs();
        co_return !store->stringOr(prefkeys::n2yoApiKey, QString()).trimmed().isEmpty();
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<RadioPasses> N2YOService::fetchRadioPasses(int days, double latitude, double longitude,
                                                       int minElevation, QString satelliteName,
                                                       double altitudeMetres) {
    QString key;
    try {
        PreferencesStore* store = co_await m_settings.initPrefs();
        key = store->stringOr(prefkeys::n2yoApiKey, QString());
    } catch (const std::exception&) {
        key.clear(); // an unreadable store counts as no key
    }
    rememberSecret(key);
    if (key.isEmpty()) {
        throw N2YOError(kNoKey.toStdString());
    }
    const std::optional<int> noradId = SatelliteData::getNoradId(satelliteName);
    if (!noradId.has_value()) {
        throw N2YOError(("NORAD ID not found for satellite: " + satelliteName).toStdString());
    }

    const QUrl url(m_endpoints.n2yoApiBase +
                   radioPassesPath(*noradId, latitude, longitude, days, minElevation, key, altitudeMetres));
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", appUserAgent());
    const HttpResult result =
        co_await httpGet(m_network, request, m_timeout, kMaxBodyBytes, Redirects::sameOrigin);
    if (result.failure != HttpFailure::none) {
        throw N2YOError(networkFailureText(result.failure).toStdString());
    }
    if (result.status == 401) {
        throw N2YOError(kBadKey.toStdString());
    }
    if (result.status == 429) {
        throw N2YOError(kRateLimited.toStdString());
    }
    if (result.status != 200) {
        throw N2YOError(
            QStringLiteral("N2YO API Error: %1 - %2").arg(result.status).arg(result.reason).toStdString());
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(safeHttpBody(result.body).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw N2YOError("FormatException: the N2YO answer is not a JSON object.");
    }
    const QJsonObject answer = document.object();
    if (answer.contains(QStringLiteral("error"))) {
        const QJsonValue error = answer.value(QStringLiteral("error"));
        const QString text =
            error.isString()
                ? error.toString()
                : QString::fromUtf8(QJsonDocument(QJsonArray{error}).toJson(QJsonDocument::Compact))
                      .mid(1)
                      .chopped(1);
        // A wrong key comes back as 200 with {"error":"Invalid API Key!"}: the user must hear about the
        // key, not that the service is busy.
        if (text.contains(QLatin1String("api key"), Qt::CaseInsensitive)) {
            throw N2YOError(kBadKey.toStdString());
        }
        throw N2YOError(("N2YO API Error: " + text).toStdString());
    }
    RadioPasses passes;
    const QJsonValue list = answer.value(QStringLiteral("passes"));
    if (list.isArray()) {
        const QJsonArray array = list.toArray();
        for (const QJsonValue& pass : array) {
            std::optional<PassRecord> record =
                pass.isObject() ? toPassRecord(pass.toObject(), satelliteName) : std::nullopt;
            if (record) {
                passes.passes.append(std::move(*record));
            } else {
                ++passes.unreadable;
            }
        }
    }
    co_return passes;
}

std::optional<PassRecord> N2YOService::toPassRecord(const QJsonObject& pass,
                                                    const QString& satelliteName) const {
    const auto start = integerSeconds(pass.value(QStringLiteral("startUTC")));
    const auto end = integerSeconds(pass.value(QStringLiteral("endUTC")));
    const auto max = integerSeconds(pass.value(QStringLiteral("maxUTC")));
    const auto startAz = numberOrZero(pass, QStringLiteral("startAz"));
    const auto maxAz = numberOrZero(pass, QStringLiteral("maxAz"));
    const auto endAz = numberOrZero(pass, QStringLiteral("endAz"));
    const auto maxEl = numberOrZero(pass, QStringLiteral("maxEl"));
    const auto duration = numberOrZero(pass, QStringLiteral("duration"));
    if (!start || !end || !max || !startAz || !maxAz || !endAz || !maxEl || !duration) {
        return std::nullopt;
    }
    // Radio-pass answers carry no "duration": the pass lasts from AOS to LOS. So does a pass whose
    // "duration" no pass can have (negative, beyond a day, not a number), which would not even fit
    // the whole seconds it is kept in.
    constexpr double kLongestPassSeconds = 86400;
    const bool durationUsable = pass.contains(QStringLiteral("duration")) && std::isfinite(*duration) &&
                                *duration >= 0 && *duration <= kLongestPassSeconds;
    const qint64 seconds = durationUsable ? static_cast<qint64>(std::trunc(*duration)) : *end - *start;
    PassRecord record;
    setAll(record, {"satellite", "satellite_name"}, satelliteName);
    setAll(record, {"start", "start_time", "aos_time", "aos", "time"},
           isoUtcMillis(QDateTime::fromSecsSinceEpoch(*start, Qt::UTC)));
    setAll(record, {"end", "end_time", "los_time", "los"},
           isoUtcMillis(QDateTime::fromSecsSinceEpoch(*end, Qt::UTC)));
    setAll(record, {"duration", "pass_duration", "length"}, durationMap(seconds));
    setAll(record, {"max_elevation", "elevation", "max_el", "peak_elevation"}, *maxEl);
    record.insert(QStringLiteral("pass"),
                  QVariantMap{{QStringLiteral("az_el_time"),
                               QVariantList{pair(*startAz, 0.0), pair(*maxAz, *maxEl), pair(*endAz, 0.0)}}});
    return record;
}

QString N2YOService::mapErrorMessage(const QString& text) {
    const auto has = [&text](const char* needle) { return text.contains(QLatin1String(needle)); };
    if (has("N2YO API key") || has("Invalid N2YO API key")) {
        return labels::tr(LabelKey::n2yoErrApiKey);
    }
    if (has("rate limit")) {
        return labels::tr(LabelKey::n2yoErrRateLimit);
    }
    if (has("TimeoutException") || has("timed out") || has("timeout") || has("connection")) {
        return labels::tr(LabelKey::n2yoErrTimeout);
    }
    if (has("SocketException") || has("Failed host lookup")) {
        return labels::tr(LabelKey::n2yoErrNoNetwork);
    }
    if (has("HandshakeException") || has("Certificate")) {
        return labels::tr(LabelKey::n2yoErrTls);
    }
    if (has("NORAD ID not found")) {
        return labels::tr(LabelKey::n2yoErrUnknownSat);
    }
    return labels::tr(LabelKey::n2yoErrGeneric);
}

QString N2YOService::mapErrorMessage(const std::exception& error) {
    return mapErrorMessage(QString::fromUtf8(error.what()));
}
