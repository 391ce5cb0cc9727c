#include "aprs/aprs_location_lookup.h"

#include "core/async.h"
#include "core/diagnostics_service.h"
#include "core/error_sanitizer.h"
#include "core/http_helpers.h"
#include "platform/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <utility>

namespace {

constexpr qint64 kWindowMs = 60 * 1000;
constexpr int kRequestsPerWindow = 25;
constexpr qint64 kFamilyIntervalMs = 15 * 1000;
constexpr int kFamilySsids = 15;

// A JSON member as text whether it came as a string or a number.
std::optional<QString> memberText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', 17);
    }
    return std::nullopt;
}

} // namespace

std::optional<AprsLocation> AprsLocation::fromEntry(const QJsonObject& entry, const QString& requested,
                                                    const QDateTime& fetchedAt) {
    const auto readCoordinate = [&entry](const char* key, double limit) -> std::optional<double> {
        bool ok = false;
        const double value = memberText(entry, QString::fromLatin1(key)).value_or(QString()).toDouble(&ok);
        if (!ok || !(value >= -limit && value <= limit)) {
            return std::nullopt;
        }
        return value;
    };
    const auto latitude = readCoordinate("lat", 90.0);
    const auto longitude = readCoordinate("lng", 180.0);
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    AprsLocation location;
    location.name = memberText(entry, QStringLiteral("name")).value_or(requested).trimmed().toUpper();
    location.latitude = *latitude;
    location.longitude = *longitude;
    location.fetchedAt = fetchedAt;
    bool ok = false;
    const qint64 seconds = memberText(entry, QStringLiteral("lasttime")).value_or(QString()).toLongLong(&ok);
    if (ok) {
        location.lastTime = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    location.comment = memberText(entry, QStringLiteral("comment"));
    location.symbol = memberText(entry, QStringLiteral("symbol"));
    return location;
}

// A lookup under way; later callers of the same callsign wait for its answer.
struct AprsLocationLookup::Pending {
    async_detail::Latch latch;
    bool done = false;
    std::optional<AprsLocation> result;
};

AprsLocationLookup::AprsLocationLookup(QNetworkAccessManager& network, const Clock& clock, Options options,
                                       QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_clock(clock)
    , m_options(std::move(options)) {}

void AprsLocationLookup::clear() {
    m_found.clear();
    m_notFound.clear();
    m_requestTimesMs.clear();
    m_inFlight.clear();
    m_historicalAtMs.clear();
}

bool AprsLocationLookup::takeRequestSlot() {
    const qint64 now = m_clock.nowMs();
    m_requestTimesMs.removeIf([now](qint64 at) { return now - at >= kWindowMs; });
    if (m_requestTimesMs.size() >= kRequestsPerWindow) {
        return false;
    }
    m_requestTimesMs.append(now);
    return true;
}

void AprsLocationLookup::forget(const QString& callsign) {
    const QString name = callsign.trimmed().toUpper();
    m_found.remove(name);
    m_notFound.remove(name);
}

QCoro::Task<std::optional<AprsLocation>> AprsLocationLookup::lookup(QString callsign, QString apiKey) {
    const QString name = callsign.trimmed().toUpper();
    if (name.isEmpty() || apiKey.isEmpty()) {
        co_return std::nullopt;
    }
    if (const auto found = m_found.constFind(name); found != m_found.constEnd()) {
        co_return *found;
    }
    if (m_notFound.contains(name)) {
        co_return std::nullopt;
    }
    if (const auto running = m_inFlight.value(name)) {
        if (!running->done) {
            co_await qCoro(&running->latch, &async_detail::Latch::fired);
        }
        // As a const lvalue: QCoro's promise moves from anything else, which would empty the answer
        // shared with the waiters still to come.
        co_return std::as_const(running->result);
    }
    if (!takeRequestSlot()) {
        co_return std::nullopt;
    }
    auto pending = std::make_shared<Pending>();
    m_inFlight.insert(name, pending);
    QPointer<AprsLocationLookup> self(this);
    std::optional<AprsLocation> result;
    try {
        result = co_await fetchOne(name, apiKey);
    } catch (const std::exception&) {
        result = std::nullopt;
    }
    if (self && m_inFlight.value(name) == pending) {
        m_inFlight.remove(name);
    }
    pending->result = result;
    pending->done = true;
    Q_EMIT pending->latch.fired();
    co_return result;
}

QCoro::Task<std::optional<AprsLocation>> AprsLocationLookup::fetchOne(QString callsign, QString apiKey) {
    QPointer<AprsLocationLookup> self(this);
    const auto answer = co_await fetch(callsign, apiKey);
    if (!self || !answer) {
        co_return std::nullopt; // transport failure or HTTP status: worth asking again later
    }
    const QJsonArray entries = answer->value(QStringLiteral("entries")).toArray();
    std::optional<AprsLocation> location;
    if (answer->value(QStringLiteral("result")).toString() == QStringLiteral("ok") && !entries.isEmpty() &&
        entries.first().isObject()) {
        location = AprsLocation::fromEntry(entries.first().toObject(), callsign, m_clock.nowUtc());
    }
    if (!location) {
        m_notFound.insert(callsign);
        co_return std::nullopt;
    }
    m_found.insert(callsign, *location);
    co_return location;
}

QCoro::Task<AprsLocationLookup::KeyCheck> AprsLocationLookup::checkKey(QString callsign, QString apiKey) {
    const QString name = callsign.trimmed().toUpper();
    if (name.isEmpty() || apiKey.isEmpty() || !takeRequestSlot()) {
        co_return KeyCheck::unreachable;
    }
    std::optional<QJsonObject> answer;
    try {
        answer = co_await fetch(name, apiKey);
    } catch (const std::exception&) {
        answer = std::nullopt;
    }
    const QString result = answer ? answer->value(QStringLiteral("result")).toString() : QString();
    if (result == QStringLiteral("ok")) {
        co_return KeyCheck::accepted;
    }
    co_return result == QStringLiteral("fail") ? KeyCheck::refused : KeyCheck::unreachable;
}

QCoro::Task<QList<AprsLocation>> AprsLocationLookup::lookupHistoricalForCallsign(QString callsign,
                                                                                 QString apiKey) {
    const QString name = callsign.trimmed().toUpper();
    if (name.isEmpty() || apiKey.isEmpty()) {
        co_return {};
    }
    const qint64 now = m_clock.nowMs();
    if (const auto last = m_historicalAtMs.constFind(name);
        last != m_historicalAtMs.constEnd() && now - *last < kFamilyIntervalMs) {
        co_return {};
    }
    if (!takeRequestSlot()) {
        co_return {};
    }
    m_historicalAtMs.insert(name, now);
    QStringList names{name};
    for (int ssid = 1; ssid <= kFamilySsids; ++ssid) {
        names.append(name + u'-' + QString::number(ssid));
    }
    QPointer<AprsLocationLookup> self(this);
    std::optional<QJsonObject> answer;
    try {
        answer = co_await fetch(names.join(u','), apiKey);
    } catch (const std::exception&) {
        answer = std::nullopt;
    }
    if (!self || !answer || answer->value(QStringLiteral("result")).toString() != QStringLiteral("ok")) {
        co_return {};
    }
    QList<AprsLocation> locations;
    const QDateTime fetchedAt = m_clock.nowUtc();
    for (const QJsonValue& entry : answer->value(QStringLiteral("entries")).toArray()) {
        if (!entry.isObject()) {
            continue;
        }
        if (auto location = AprsLocation::fromEntry(entry.toObject(), name, fetchedAt)) {
            m_found.insert(location->name, *location);
            locations.append(std::move(*location));
        }
    }
    co_return locations;
}

QCoro::Task<std::optional<QJsonObject>> AprsLocationLookup::fetch(QString names, QString apiKey) {
    rememberSecret(apiKey);
    QUrl url(m_options.apiBase + QStringLiteral("/api/get"));
    // Values percent-encoded by hand so that "&", "=" or "#" in a typed
    // callsign or key cannot add parameters; "," stays literal between names.
    const QByteArray query = "name=" + QUrl::toPercentEncoding(names, ",") +
                             "&what=loc&apikey=" + QUrl::toPercentEncoding(apiKey) + "&format=json";
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Kestrova/") + DiagnosticsService::appVersionNumber());

    QPointer<AprsLocationLookup> self(this);
    const HttpResult result = co_await httpGet(m_network, request, m_options.requestLimit,
                                               m_options.maxBodyBytes, Redirects::sameOrigin);
    if (!self || result.failure != HttpFailure::none || result.status != 200) {
        co_return std::nullopt;
    }
    // Comments may carry any character: the body is read in the charset the answer declares.
    // Not JSON, or not an object: an empty object, which is no "ok" answer.
    co_return QJsonDocument::fromJson(decodedHttpBody(result.body, result.contentType).toUtf8()).object();
}
