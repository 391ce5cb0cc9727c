#include "orbit/element_store.h"

#include "core/http_helpers.h"
#include "core/iso_time.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

#include <algorithm>

namespace orbit {

namespace {
const QString kCacheFile = QStringLiteral("orbit_elements_cache.json");
constexpr int kCacheVersion = 1;

QString sourceName(ElementSource source) {
    return source == ElementSource::n2yo ? QStringLiteral("n2yo") : QStringLiteral("celestrak");
}

ElementRefresh failure(ElementFetch outcome, QString detail) {
    return {outcome, 0, std::move(detail)};
}

ElementRefresh failure(const ElementSetAnswer& answer) {
    return failure(answer.outcome, answer.detail);
}
} // namespace

ElementStore::ElementStore(Paths& paths, const Clock& clock, Endpoints endpoints, ElementSetService* n2yo,
                           QObject* parent)
    : QObject(parent)
    , m_paths(paths)
    , m_clock(clock)
    , m_endpoints(std::move(endpoints))
    , m_n2yo(n2yo)
    , m_network(new QNetworkAccessManager(this)) {}

ElementStore::~ElementStore() = default;

QString ElementStore::cachePath() const {
    return m_paths.documents() + QLatin1Char('/') + kCacheFile;
}

std::optional<StoredElements> ElementStore::elementsFor(int noradId) {
    ensureLoaded();
    const auto it = m_sets.constFind(noradId);
    if (it == m_sets.constEnd() || fromTheFuture(it->set)) {
        return std::nullopt;
    }
    return *it;
}

QList<StoredElements> ElementStore::allElements() {
    ensureLoaded();
    QList<StoredElements> sets;
    for (const StoredElements& stored : std::as_const(m_sets)) {
        if (!fromTheFuture(stored.set)) {
            sets.append(stored);
        }
    }
    return sets;
}

bool ElementStore::fromTheFuture(const ElementSet& set) const {
    // An epoch year 56 is read as 2056: such a set would stay "newest" for decades and keep every
    // correct one out. A day of room is for a clock a little behind.
    return set.epochUnixSeconds() >
           static_cast<double>(m_clock.nowUtc().toSecsSinceEpoch()) + kMaxEpochAheadSecs;
}

bool ElementStore::due(const QDateTime& last, qint64 intervalSecs) const {
    // A request time in the future (a clock set back) does not block for ever.
    const QDateTime now = m_clock.nowUtc();
    return !last.isValid() || last > now || last.secsTo(now) >= intervalSecs;
}

bool ElementStore::store(const ElementSet& set, ElementSource source) {
    if (fromTheFuture(set)) {
        return false;
    }
    const auto it = m_sets.constFind(set.noradId);
    if (it != m_sets.constEnd() && !fromTheFuture(it->set) &&
        it->set.epochUnixSeconds() > set.epochUnixSeconds()) {
        return false; // what we hold is newer
    }
    m_sets.insert(set.noradId, StoredElements{set, source, m_clock.nowUtc()});
    return true;
}

QCoro::Task<ElementRefresh> ElementStore::refreshFromCelestrak() {
    ensureLoaded();
    if (!due(m_celestrakRequested, kCelestrakIntervalSecs)) {
        co_return failure(ElementFetch::notDue, QStringLiteral("CelesTrak asked less than 2 hours ago"));
    }
    m_celestrakRequested = m_clock.nowUtc();
    writeCache();
    QNetworkRequest request(
        QUrl(m_endpoints.celestrakBase + QStringLiteral("/NORAD/elements/gp.php?GROUP=amateur&FORMAT=tle")));
    request.setRawHeader("User-Agent", appUserAgent());
    QPointer<ElementStore> self(this);
    const HttpResult result = co_await httpGet(*m_network, request, m_timeout, kMaxCelestrakBytes);
    if (!self) {
        co_return failure(ElementFetch::network, QStringLiteral("closed"));
    }
    if (auto problem = unreadableAnswer(result, "CelesTrak", kMaxCelestrakBytes)) {
        co_return failure(*problem);
    }
    const ElementFile file = parseElementText(QString::fromLatin1(result.body));
    // Text without a single line 1 and 2 ("No GP data found") is no element file at all.
    const bool anySet =
        std::any_of(file.rejected.begin(), file.rejected.end(),
                    [](const ElementFile::Rejected& r) { return r.error != ElementError::missingLine; });
    if (file.sets.isEmpty()) {
        co_return failure(!anySet ? ElementFetch::malformed : ElementFetch::invalidSet,
                          !anySet ? QStringLiteral("CelesTrak answer holds no element set")
                                  : QStringLiteral("CelesTrak: every set refused, first: %1")
                                        .arg(QLatin1String(elementErrorText(file.rejected.first().error))));
    }
    ElementRefresh done;
    for (const ElementSet& set : file.sets) {
        if (store(set, ElementSource::celestrak)) {
            ++done.setsStored;
        }
    }
    if (!file.rejected.isEmpty()) {
        done.detail = QStringLiteral("%1 sets refused, first at line %2: %3")
                          .arg(file.rejected.size())
                          .arg(file.rejected.first().line)
                          .arg(file.rejected.first().detail);
    }
    writeCache();
    if (done.setsStored > 0) {
        Q_EMIT changed();
    }
    co_return done;
}

QCoro::Task<ElementRefresh> ElementStore::refreshFromN2yo(int noradId, QObject* context) {
    ensureLoaded();
    if (!due(m_n2yoRequested.value(noradId), kN2yoIntervalSecs)) {
        co_return failure(ElementFetch::notDue,
                          QStringLiteral("N2YO asked for %1 less than a day ago").arg(noradId));
    }
    if (m_n2yo == nullptr) {
        co_return failure(ElementFetch::noKey, QStringLiteral("N2YO is not set up"));
    }
    QPointer<ElementStore> self(this);
    const bool keyStored = co_await m_n2yo->hasApiKey();
    if (!self) {
        co_return failure(ElementFetch::network, QStringLiteral("closed"));
    }
    if (!keyStored) {
        co_return failure(ElementFetch::noKey, QStringLiteral("no N2YO API key"));
    }
    m_n2yoRequested.insert(noradId, m_clock.nowUtc());
    writeCache();
    const ElementSetAnswer answer = co_await m_n2yo->elementSetOf(noradId, context, m_timeout);
    if (!self) {
        co_return failure(ElementFetch::network, QStringLiteral("closed"));
    }
    if (!answer.set) {
        co_return failure(answer);
    }
    ElementRefresh done;
    if (store(*answer.set, ElementSource::n2yo)) {
        done.setsStored = 1;
    }
    writeCache();
    if (done.setsStored > 0) {
        Q_EMIT changed();
    }
    co_return done;
}

QCoro::Task<QList<ElementRefresh>> ElementStore::refresh(QList<int> noradIds, QObject* context) {
    QPointer<ElementStore> self(this);
    QList<ElementRefresh> results;
    results.append(co_await refreshFromCelestrak());
    if (!self) {
        co_return results;
    }
    for (const int id : noradIds) {
        const auto held = elementsFor(id);
        if (held && held->source == ElementSource::celestrak) {
            continue;
        }
        results.append(co_await refreshFromN2yo(id, context));
        if (!self) {
            co_return results;
        }
    }
    co_return results;
}

void ElementStore::writeCache() const {
    QJsonArray sets;
    for (const StoredElements& stored : m_sets) {
        sets.append(QJsonObject{{QStringLiteral("name"), stored.set.name},
                                {QStringLiteral("line1"), stored.set.line1},
                                {QStringLiteral("line2"), stored.set.line2},
                                {QStringLiteral("source"), sourceName(stored.source)},
                                {QStringLiteral("fetched"), isoUtcMillis(stored.fetchedUtc)}});
    }
    QJsonObject requested;
    for (auto it = m_n2yoRequested.constBegin(); it != m_n2yoRequested.constEnd(); ++it) {
        requested.insert(QString::number(it.key()), isoUtcMillis(it.value()));
    }
    const QJsonObject root{{QStringLiteral("version"), kCacheVersion},
                           {QStringLiteral("celestrak_requested"), isoUtcMillis(m_celestrakRequested)},
                           {QStringLiteral("n2yo_requested"), requested},
                           {QStringLiteral("sets"), sets}};
    const QString path = cachePath();
    const QString temporary = path + QStringLiteral(".tmp");
    if (!durable::writeFile(temporary, QJsonDocument(root).toJson(QJsonDocument::Compact))) {
        QFile::remove(temporary);
        return;
    }
    QFile::remove(path);
    QFile::rename(temporary, path);
    durable::syncFolder(QFileInfo(path).absolutePath());
}

void ElementStore::ensureLoaded() {
    if (m_loaded) {
        return;
    }
    m_loaded = true;
    QFile file(cachePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * kMaxCelestrakBytes) {
        return;
    }
    // Everything is read into locals first: one bad entry refuses the whole file.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("version")).toInt() != kCacheVersion ||
        !root.value(QStringLiteral("sets")).isArray() ||
        !root.value(QStringLiteral("n2yo_requested")).isObject()) {
        return;
    }
    const auto time = [](const QJsonValue& value) {
        return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
    };
    QHash<int, StoredElements> sets;
    for (const QJsonValue& value : root.value(QStringLiteral("sets")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString source = entry.value(QStringLiteral("source")).toString();
        if (source != QLatin1String("n2yo") && source != QLatin1String("celestrak")) {
            return;
        }
        const QString name = entry.value(QStringLiteral("name")).toString();
        ElementParse parsed = parseElementSet(entry.value(QStringLiteral("line1")).toString(),
                                              entry.value(QStringLiteral("line2")).toString(), name);
        const QDateTime fetched = time(entry.value(QStringLiteral("fetched")));
        if (!parsed.set || !fetched.isValid() || sets.contains(parsed.set->noradId)) {
            return;
        }
        // The name was stored as it was read from its title line: read again as a title line it
        // would lose a leading "0 " at every start ("0 0 NAME" becoming "NAME").
        parsed.set->name = name;
        sets.insert(
            parsed.set->noradId,
            StoredElements{*parsed.set,
                           source == QLatin1String("n2yo") ? ElementSource::n2yo : ElementSource::celestrak,
                           fetched});
    }
    QHash<int, QDateTime> requested;
    const QJsonObject n2yo = root.value(QStringLiteral("n2yo_requested")).toObject();
    for (auto it = n2yo.constBegin(); it != n2yo.constEnd(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        const QDateTime when = time(it.value());
        if (!ok || !when.isValid()) {
            return;
        }
        requested.insert(id, when);
    }
    m_sets = std::move(sets);
    m_n2yoRequested = std::move(requested);
    m_celestrakRequested = time(root.value(QStringLiteral("celestrak_requested")));
}

} // namespace orbit
