#include "n2yo/n2yo_service.h"

#include "i18n/globallables.h"

#include "catalogue/satellite_defaults.h"
#include "core/error_sanitizer.h"
#include "core/http_helpers.h"
#include "core/iso_time.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "n2yo/api_hit_counter.h"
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

std::optional<double> finiteNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        return std::nullopt;
    }
    return value.toDouble();
}

// The samples of a positions answer in order; elements that cannot be read are left out.
QList<PositionSample> positionSamples(const QByteArray& body) {
    QList<PositionSample> samples;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(safeHttpBody(body).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return samples;
    }
    const QJsonValue list = document.object().value(QStringLiteral("positions"));
    if (!list.isArray()) {
        return samples;
    }
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject element = value.toObject();
        const auto latitude = finiteNumber(element, QStringLiteral("satlatitude"));
        const auto longitude = finiteNumber(element, QStringLiteral("satlongitude"));
        const auto altitude = finiteNumber(element, QStringLiteral("sataltitude"));
        const auto timestamp = finiteNumber(element, QStringLiteral("timestamp"));
        if (!latitude || !longitude || !altitude || !timestamp || std::abs(*latitude) > 90 ||
            std::abs(*longitude) > 180 || *timestamp != std::trunc(*timestamp) ||
            std::abs(*timestamp) > 1e12) {
            continue;
        }
        samples.append({*latitude, *longitude, *altitude, static_cast<qint64>(*timestamp)});
    }
    return samples;
}

orbit::ElementSetAnswer elementFailure(orbit::ElementFetch outcome, QString detail) {
    return {outcome, std::nullopt, std::move(detail)};
}

// The key as the last part of a path: characters that would end the path (?, #, /, spaces) are
// escaped so a stray one cannot turn the request into another.
QString keyPart(const QString& apiKey) {
    return QStringLiteral("&apiKey=") + QString::fromLatin1(QUrl::toPercentEncoding(apiKey, "-._~"));
}

void setAll(PassRecord& record, std::initializer_list<const char*> keys, const QVariant& value) {
    for (const char* key : keys) {
        record.insert(QString::fromLatin1(key), value);
    }
}
} // namespace

N2YOService::N2YOService(SettingsManager& settings, ApiHitCounter* counter, Endpoints endpoints,
                         QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_counter(counter)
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
    const qint64 altitude = std::isfinite(altitudeMetres) ? qRound64(altitudeMetres) : 0;
    return QStringLiteral("/rest/v1/satellite/radiopasses/%1/%2/%3/%4/%5/%6/")
               .arg(noradId)
               .arg(coordinateText(latitude), coordinateText(longitude))
               .arg(altitude)
               .arg(days)
               .arg(minElevation) +
           keyPart(apiKey);
}

QString N2YOService::positionsPath(int noradId, GeoPoint observer, int seconds, const QString& apiKey) {
    return QStringLiteral("/rest/v1/satellite/positions/%1/%2/%3/0/%4/")
               .arg(noradId)
               .arg(coordinateText(observer.latitude), coordinateText(observer.longitude))
               .arg(seconds) +
           keyPart(apiKey);
}

QString N2YOService::elementSetPath(int noradId, const QString& apiKey) {
    return QStringLiteral("/rest/v1/satellite/tle/%1").arg(noradId) + keyPart(apiKey);
}

QCoro::Task<QString> N2YOService::apiKey() {
    QString key;
    try {
        PreferencesStore* store = co_await m_settings.initPrefs();
        key = store->stringOr(prefkeys::n2yoApiKey, QString());
    } catch (const std::exception&) {
        key.clear(); // an unreadable store counts as no key
    }
    rememberSecret(key);
    co_return key;
}

QCoro::Task<bool> N2YOService::hasApiKey() {
    const QString key = co_await apiKey();
    co_return !key.trimmed().isEmpty();
}

QCoro::Task<std::optional<HttpResult>> N2YOService::get(QString path, std::chrono::milliseconds timeout,
                                                        qint64 cap, QObject* context) {
    QPointer<N2YOService> self(this);
    if (m_counter) {
        QPointer<ApiHitCounter> counter = m_counter;
        co_await counter->checkAndResetIfNeeded();
        if (counter) {
            co_await counter->incrementAndCheck(context);
        }
        if (!self) {
            co_return std::nullopt;
        }
    }
    QNetworkRequest request(QUrl(m_endpoints.n2yoApiBase + path));
    request.setRawHeader("User-Agent", appUserAgent());
    HttpResult result = co_await httpGet(m_network, request, timeout, cap, Redirects::sameOrigin);
    if (!self) {
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<PositionsAnswer> N2YOService::fetchPositions(int noradId, GeoPoint observer, int seconds,
                                                         std::chrono::milliseconds timeout,
                                                         QObject* context) {
    QPointer<N2YOService> self(this);
    const QString key = co_await apiKey();
    PositionsAnswer answer;
    if (!self || key.isEmpty()) {
        co_return answer;
    }
    answer.sent = true;
    const std::optional<HttpResult> result =
        co_await get(positionsPath(noradId, observer, seconds, key), timeout, kMaxPositionsBytes, context);
    if (!result) {
        answer.failure = HttpFailure::other;
        co_return answer;
    }
    answer.failure = result->failure;
    answer.status = result->status;
    if (result->failure == HttpFailure::none && result->status == 200) {
        answer.samples = positionSamples(result->body);
    }
    co_return answer;
}

QCoro::Task<orbit::ElementSetAnswer> N2YOService::elementSetOf(int noradId, QObject* context,
                                                               std::chrono::milliseconds timeout) {
    using orbit::ElementFetch;
    QPointer<N2YOService> self(this);
    const QString key = co_await apiKey();
    if (!self || key.isEmpty()) {
        co_return elementFailure(ElementFetch::noKey, QStringLiteral("no N2YO API key"));
    }
    const std::optional<HttpResult> result =
        co_await get(elementSetPath(noradId, key), timeout, kMaxElementSetBytes, context);
    if (!result) {
        co_return elementFailure(ElementFetch::network, QStringLiteral("closed"));
    }
    if (auto problem = orbit::unreadableAnswer(*result, "N2YO", kMaxElementSetBytes)) {
        co_return *problem;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(result->body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        co_return elementFailure(ElementFetch::malformed, QStringLiteral("N2YO answer is not a JSON object"));
    }
    const QJsonObject answer = document.object();
    const QJsonObject info = answer.value(QStringLiteral("info")).toObject();
    const QJsonValue satid = info.value(QStringLiteral("satid"));
    if (!satid.isDouble() || satid.toDouble() != double(noradId)) {
        co_return elementFailure(
            ElementFetch::wrongSatellite,
            QStringLiteral("asked for %1, N2YO answered for %2").arg(noradId).arg(satid.toDouble()));
    }
    const QString tle = answer.value(QStringLiteral("tle")).toString();
    QStringList lines = tle.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    if (lines.size() != 2) {
        co_return elementFailure(
            tle.trimmed().isEmpty() ? ElementFetch::malformed : ElementFetch::invalidSet,
            QStringLiteral("N2YO element set for %1 has %2 lines").arg(noradId).arg(lines.size()));
    }
    orbit::ElementParse parsed =
        orbit::parseElementSet(lines[0], lines[1], info.value(QStringLiteral("satname")).toString());
    if (!parsed.set) {
        co_return elementFailure(ElementFetch::invalidSet, parsed.detail);
    }
    if (parsed.set->noradId != noradId) {
        co_return elementFailure(
            ElementFetch::wrongSatellite,
            QStringLiteral("asked for %1, the set is for %2").arg(noradId).arg(parsed.set->noradId));
    }
    co_return orbit::ElementSetAnswer{ElementFetch::fetched, std::move(parsed.set), QString()};
}

QCoro::Task<RadioPasses> N2YOService::fetchRadioPasses(int days, double latitude, double longitude,
                                                       int minElevation, QString satelliteName,
                                                       double altitudeMetres, QObject* context) {
    QPointer<N2YOService> self(this);
    const QString key = co_await apiKey();
    if (!self) {
        throw N2YOError("closed");
    }
    if (key.isEmpty()) {
        throw N2YOError(kNoKey.toStdString());
    }
    const std::optional<int> noradId = SatelliteData::getNoradId(satelliteName);
    if (!noradId.has_value()) {
        throw N2YOError(("NORAD ID not found for satellite: " + satelliteName).toStdString());
    }

    const std::optional<HttpResult> reply =
        co_await get(radioPassesPath(*noradId, latitude, longitude, days, minElevation, key, altitudeMetres),
                     m_timeout, kMaxBodyBytes, context);
    if (!reply) {
        throw N2YOError("closed");
    }
    const HttpResult& result = *reply;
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
