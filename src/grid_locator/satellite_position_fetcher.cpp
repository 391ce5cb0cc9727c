#include "grid_locator/satellite_position_fetcher.h"

#include "catalogue/satellite_defaults.h"
#include "geo/coordinate_utils.h"
#include "n2yo/n2yo_service.h"
#include "orbit/element_store.h"
#include "orbit/local_predictions.h"
#include "orbit/satellite_model.h"
#include "platform/clock.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {
constexpr qint64 kKeyCacheSecs = 5 * 60;
constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kMinuteMs = 60 * 1000;
// The longest wait after failures in a row.
constexpr qint64 kLongestWaitMs = 15 * kMinuteMs;
// Stored element sets fetched longer ago than this are refreshed at start.
constexpr qint64 kOldSetsSecs = 24 * 3600;
// A buffer whose last sample is older than this is fetched again.
constexpr qint64 kBufferGraceMs = 5000;
constexpr qint64 kFarthestSampleMs = 999999;
constexpr double kFastestGroundSpeedKmS = 20;
constexpr int kGroundTrackStepSecs = 10;

// The samples of a positions answer as the map's positions.
QList<TrackedPosition> trackedPositions(const QList<PositionSample>& answer, const QString& name,
                                        std::optional<double> previousLongitude) {
    QList<TrackedPosition> samples;
    std::optional<GeoPoint> previousReported;
    qint64 previousSeconds = 0;
    for (const PositionSample& point : answer) {
        const qint64 seconds = point.unixSeconds;
        const GeoPoint reported{point.latitudeDeg, point.longitudeDeg};
        TrackedPosition sample;
        sample.name = name;
        sample.position = {point.latitudeDeg,
                           CoordinateUtils::normalizeLongitude(previousLongitude, point.longitudeDeg)};
        sample.altitudeKm = tracking::usableAltitudeKm(point.altitudeKm);
        sample.timestamp = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        sample.velocityKmS = tracking::circularSpeedKmS(sample.altitudeKm);
        // Ground speed from the reported points (not the held marker longitude), over the samples' own
        // spacing, which is one second at N2YO.
        if (previousReported && seconds > previousSeconds) {
            const double speed = CoordinateUtils::calculateDistanceWithDateLine(*previousReported, reported) /
                                 double(seconds - previousSeconds);
            if (std::isfinite(speed) && speed <= kFastestGroundSpeedKmS) {
                sample.velocityKmS = speed;
            }
        }
        sample.footprintRadiusDeg = tracking::footprintRadiusDeg(sample.altitudeKm);
        sample.source = PositionSource::n2yo;
        samples.append(sample);
        previousLongitude = sample.position.longitude;
        previousReported = reported;
        previousSeconds = seconds;
    }
    return samples;
}

// The sample nearest to `now`: the walk stops once samples lie ahead and only get farther.
std::optional<TrackedPosition> closestSample(const QList<TrackedPosition>& samples, const QDateTime& now) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const TrackedPosition* best = nullptr;
    qint64 bestDiff = std::numeric_limits<qint64>::max();
    for (const TrackedPosition& sample : samples) {
        const qint64 at = sample.timestamp.toMSecsSinceEpoch();
        const qint64 diff = std::abs(at - nowMs);
        // Relies on samples in time order. With now at 100 s and samples at 98, 99, 101 and 102,
        // the differences start 2, 1, 1: 99 wins, 101 is no closer and lies ahead, so the walk
        // ends. A tie keeps the earlier sample.
        if (diff < bestDiff) {
            best = &sample;
            bestDiff = diff;
        } else if (at > nowMs) {
            break;
        }
    }
    if (best == nullptr || bestDiff > kFarthestSampleMs) {
        return std::nullopt;
    }
    return *best;
}

// A buffer whose last sample is 12:00:10 stays valid until just before 12:00:15; in those last
// seconds closestSample keeps returning that final sample.
bool bufferValid(const QList<TrackedPosition>& samples, const QDateTime& now) {
    return !samples.isEmpty() &&
           samples.last().timestamp.toMSecsSinceEpoch() > now.toMSecsSinceEpoch() - kBufferGraceMs;
}

// A model of the satellite when its elements are current enough to trust: within 14 days of their
// epoch either way (an epoch far ahead means a wrong clock, not fresh elements).
std::optional<orbit::SatelliteModel> currentModel(orbit::ElementStore* store, int noradId,
                                                  const QDateTime& now) {
    if (store == nullptr) {
        return std::nullopt;
    }
    const std::optional<orbit::StoredElements> stored = store->elementsFor(noradId);
    // The negated comparison also rejects an age that is NaN, which a plain "greater than" would
    // let through.
    if (!stored || !(std::abs(stored->ageDays(now)) <= orbit::kOldElementDays)) {
        return std::nullopt;
    }
    orbit::SatelliteModel model(stored->set);
    if (model.initError() != orbit::Sgp4Error::none) {
        return std::nullopt;
    }
    return model;
}

std::optional<TrackedPosition> engineSample(const orbit::SatelliteModel& model, const QString& name,
                                            const QDateTime& at) {
    const orbit::SatellitePosition computed = model.positionAt(at.toMSecsSinceEpoch() / 1000.0);
    if (computed.error != orbit::Sgp4Error::none) {
        return std::nullopt;
    }
    TrackedPosition sample;
    sample.name = name;
    sample.position = {computed.subPoint.latitudeDeg, computed.subPoint.longitudeDeg};
    // The engine's altitude is real at any height: a geostationary satellite keeps its 35,786 km.
    sample.altitudeKm = tracking::positiveAltitudeKm(computed.subPoint.altitudeKm);
    sample.timestamp = at.toUTC();
    // Speed of the sub-satellite point: the horizontal part of the Earth-fixed velocity brought down
    // to the ground, the same quantity N2YO's consecutive samples give.
    const orbit::Vec3& r = computed.earthFixed.position;
    const orbit::Vec3& v = computed.earthFixed.velocity;
    const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double radial = (v[0] * r[0] + v[1] * r[1] + v[2] * r[2]) / radius;
    const double horizontal =
        std::sqrt(std::max(0.0, v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - radial * radial));
    const double ground = horizontal * CoordinateUtils::kEarthRadiusKm / radius;
    sample.velocityKmS = std::isfinite(ground) && ground <= kFastestGroundSpeedKmS
                             ? ground
                             : tracking::circularSpeedKmS(sample.altitudeKm);
    sample.footprintRadiusDeg = tracking::footprintRadiusDeg(sample.altitudeKm);
    sample.source = PositionSource::orbitEngine;
    return sample;
}
} // namespace

SatellitePositionFetcher::SatellitePositionFetcher(N2YOService* n2yo, const Clock& clock,
                                                   orbit::ElementStore* elements, Options options)
    : m_n2yo(n2yo)
    , m_clock(clock)
    , m_elements(elements)
    , m_options(std::move(options)) {}

SatellitePositionFetcher::SatellitePositionFetcher(N2YOService* n2yo, const Clock& clock,
                                                   orbit::ElementStore* elements)
    : SatellitePositionFetcher(n2yo, clock, elements, Options{}) {}

// Waiting coroutines hold their own copy of the pointer, so the flag outlives this object and
// reads false when they resume.
SatellitePositionFetcher::~SatellitePositionFetcher() {
    *m_alive = false;
}

void SatellitePositionFetcher::clearApiKeyCache() {
    m_apiKeyCache.clear();
    m_apiKeyReadAt = QDateTime();
    m_lastKey.clear();
    m_apiEnabled = true;
    m_buffers.clear();
    m_waits.clear();
}

QCoro::Task<void> SatellitePositionFetcher::refreshElements() {
    if (m_elements == nullptr || m_refreshingElements) {
        co_return;
    }
    const auto alive = m_alive;
    m_refreshingElements = true;
    co_await m_elements->refreshFromCelestrak();
    if (*alive) {
        m_refreshingElements = false;
    }
}

QCoro::Task<void> SatellitePositionFetcher::refreshElementsIfOld() {
    if (m_elements == nullptr) {
        co_return;
    }
    const QDateTime now = m_clock.nowUtc();
    for (const orbit::StoredElements& stored : m_elements->allElements()) {
        if (stored.fetchedUtc.isValid() && stored.fetchedUtc <= now &&
            stored.fetchedUtc.secsTo(now) < kOldSetsSecs) {
            co_return;
        }
    }
    co_await refreshElements();
}

bool SatellitePositionFetcher::mayAsk(const QString& name, qint64 nowMs) const {
    if (m_inFlight.contains(name)) {
        return false;
    }
    const auto wait = m_waits.constFind(name);
    // A wait far ahead of the clock (a clock set back) ends at once.
    return wait == m_waits.cend() || wait->untilMs <= nowMs || wait->untilMs > nowMs + kHourMs;
}

void SatellitePositionFetcher::noteFailure(const QString& name, qint64 nowMs) {
    Wait& wait = m_waits[name];
    const qint64 delay = std::min(kLongestWaitMs, qint64(m_options.retryAfterFailureSecs) * 1000
                                                      << std::min(wait.failures, 10));
    ++wait.failures;
    wait.untilMs = nowMs + delay;
}

// Counts without removing old entries. A request exactly one hour old no longer counts, the same
// limit underHourlyCap uses.
int SatellitePositionFetcher::requestsInLastHour() const {
    const qint64 since = m_clock.nowMs() - kHourMs;
    int count = 0;
    for (const qint64 at : m_requestTimesMs) {
        if (at > since) {
            ++count;
        }
    }
    return count;
}

bool SatellitePositionFetcher::underHourlyCap() {
    const qint64 now = m_clock.nowMs();
    // Times ahead of the clock (a clock set back) would otherwise block requests for up to an hour.
    std::erase_if(m_requestTimesMs, [now](qint64 at) { return at <= now - kHourMs || at > now; });
    // The hour's budget spread over its minutes: a fresh install with dozens of satellites without
    // elements must not spend it in a few seconds.
    const int perMinute = m_options.minuteRequestCap;
    const auto lastMinute = std::count_if(m_requestTimesMs.cbegin(), m_requestTimesMs.cend(),
                                          [now](qint64 at) { return at > now - kMinuteMs; });
    return int(m_requestTimesMs.size()) < m_options.hourlyRequestCap && lastMinute < perMinute;
}

QCoro::Task<QString> SatellitePositionFetcher::apiKey(bool forceRefresh) {
    const QDateTime now = m_clock.nowUtc();
    if (!forceRefresh && m_apiKeyReadAt.isValid() && m_apiKeyReadAt <= now &&
        m_apiKeyReadAt.secsTo(now) < kKeyCacheSecs) {
        // A copy: QCoro's return_value moves out of any non-const lvalue, the cache included.
        co_return QString(m_apiKeyCache);
    }
    const auto alive = m_alive;
    const QString key = m_n2yo ? co_await m_n2yo->apiKey() : QString();
    if (!*alive) {
        co_return key;
    }
    m_apiKeyCache = key;
    m_apiKeyReadAt = now;
    co_return key;
}

std::optional<TrackedPosition> SatellitePositionFetcher::fromEngine(const QString& name, int noradId,
                                                                    const QDateTime& at) const {
    if (m_elements == nullptr) {
        return std::nullopt;
    }
    // The model is set up once per element set: twice a second for every satellite adds up.
    const std::optional<orbit::StoredElements> stored = m_elements->elementsFor(noradId);
    if (!stored) {
        return std::nullopt;
    }
    auto cached = m_models.find(noradId);
    // The model is rebuilt when either element line differs. Otherwise only the age is checked
    // again, since a model that was current when cached grows too old as time passes.
    if (cached == m_models.end() || cached->line1 != stored->set.line1 ||
        cached->line2 != stored->set.line2) {
        const std::optional<orbit::SatelliteModel> model = currentModel(m_elements, noradId, at);
        if (!model) {
            return std::nullopt;
        }
        cached = m_models.insert(noradId, CachedModel{stored->set.line1, stored->set.line2, *model});
    } else if (!(std::abs(stored->ageDays(at)) <= orbit::kOldElementDays)) {
        return std::nullopt;
    }
    return engineSample(cached->model, name, at);
}

QCoro::Task<SatellitePositionFetcher::Cycle>
SatellitePositionFetcher::fetchCurrentPositions(QStringList names, QString observerText, bool forceRefresh,
                                                QObject* context) {
    const auto alive = m_alive;
    const QString key = co_await apiKey(forceRefresh);
    if (!*alive) {
        co_return Cycle{};
    }
    if (key != m_lastKey) {
        m_lastKey = key;
        m_buffers.clear();
        m_apiEnabled = true;
    }
    names.removeDuplicates();
    for (auto it = m_buffers.begin(); it != m_buffers.end();) {
        it = names.contains(it.key()) ? std::next(it) : m_buffers.erase(it);
    }
    const GeoPoint observer = CoordinateUtils::parseGridOrCoordinates(observerText).value_or(GeoPoint{});
    const QDateTime now = m_clock.nowUtc();

    struct Pending {
        QString name;
        QCoro::Task<std::optional<TrackedPosition>> task;
        std::unique_ptr<bool> requested;
    };
    Cycle cycle;
    std::vector<Pending> pending;
    for (const QString& name : names) {
        const std::optional<int> noradId = SatelliteData::getNoradId(name);
        if (!noradId) {
            continue;
        }
        if (std::optional<TrackedPosition> computed = fromEngine(name, *noradId, now)) {
            // The engine's positions are exact, so its crossing of the antimeridian is a move like any
            // other: the jump filter for reported samples would hold the marker at the line for some
            // ten minutes.
            m_buffers[name].lastLongitude = computed->position.longitude;
            cycle.positions.insert(name, *computed);
            continue;
        }
        if (m_refreshingElements) {
            continue; // its elements may be on their way
        }
        // Each request starts here and runs to its first wait, so all of them are in flight together.
        auto requested = std::make_unique<bool>(false);
        auto task = fromN2yo(name, *noradId, observer, key, forceRefresh, context, requested.get());
        pending.push_back(Pending{name, std::move(task), std::move(requested)});
    }
    for (Pending& each : pending) {
        const std::optional<TrackedPosition> sample = co_await std::move(each.task);
        if (!*alive) {
            co_return Cycle{};
        }
        if (*each.requested) {
            ++cycle.apiCallCount;
        }
        if (sample) {
            cycle.positions.insert(each.name, *sample);
        }
    }
    co_return cycle;
}

QCoro::Task<std::optional<TrackedPosition>>
SatellitePositionFetcher::fromN2yo(QString name, int noradId, GeoPoint observer, QString key,
                                   bool forceRefresh, QObject* context, bool* requested) {
    if (key.isEmpty() || !m_apiEnabled || !m_n2yo) {
        co_return std::nullopt;
    }
    const QDateTime now = m_clock.nowUtc();
    const QList<TrackedPosition> held = m_buffers.value(name).samples;
    const bool valid = bufferValid(held, now);
    if (valid && !forceRefresh) {
        co_return closestSample(held, now);
    }
    if (!mayAsk(name, now.toMSecsSinceEpoch()) || !underHourlyCap()) {
        // Asked already, waiting after a failure, or over the budget: no request, none queued.
        co_return valid ? closestSample(held, now) : std::nullopt;
    }
    m_requestTimesMs.push_back(now.toMSecsSinceEpoch());
    *requested = true;
    m_inFlight.insert(name);

    const auto alive = m_alive;
    const PositionsAnswer answer =
        co_await m_n2yo->fetchPositions(noradId, observer, m_options.positionSeconds,
                                        std::chrono::milliseconds(m_options.timeoutMs), context);
    if (!*alive) {
        co_return std::nullopt;
    }
    m_inFlight.remove(name);
    *requested = answer.sent;
    const qint64 doneMs = m_clock.nowMs();
    if (!answer.sent) {
        co_return std::nullopt; // the key went meanwhile
    }
    m_unreachable = answer.failure == HttpFailure::timeout || answer.failure == HttpFailure::hostNotFound ||
                    answer.failure == HttpFailure::unreachable;
    if (answer.failure != HttpFailure::none) {
        noteFailure(name, doneMs);
        co_return std::nullopt;
    }
    if (answer.status == 401 || answer.status == 403) {
        m_apiEnabled = false;
        m_buffers.clear();
        co_return std::nullopt;
    }
    // An answer that arrives after a refusal or a change of key belongs to no current cycle.
    if (answer.status != 200 || !m_apiEnabled || key != m_lastKey) {
        if (answer.status != 200) {
            noteFailure(name, doneMs);
        }
        co_return std::nullopt;
    }
    Buffer& buffer = m_buffers[name];
    QList<TrackedPosition> samples = trackedPositions(answer.samples, name, buffer.lastLongitude);
    if (samples.isEmpty()) {
        noteFailure(name, doneMs);
        co_return std::nullopt;
    }
    m_waits.remove(name);
    buffer.lastLongitude = samples.last().position.longitude;
    buffer.samples = std::move(samples);
    co_return closestSample(buffer.samples, m_clock.nowUtc());
}

QCoro::Task<std::optional<QList<GeoPoint>>>
SatellitePositionFetcher::fetchGroundTrack(QString name, double observerLatitude, double observerLongitude) {
    // The track comes from the engine or from the buffer a positions request already filled, so the
    // observer does not matter here.
    Q_UNUSED(observerLatitude);
    Q_UNUSED(observerLongitude);
    const std::optional<int> noradId = SatelliteData::getNoradId(name);
    if (!noradId) {
        co_return std::nullopt;
    }
    const QDateTime now = m_clock.nowUtc();
    QList<GeoPoint> track;
    if (const std::optional<orbit::SatelliteModel> model = currentModel(m_elements, *noradId, now)) {
        // 90 minutes would give 540 points, the last at 5390 s. Times the model cannot compute are
        // left out, so the track may have fewer.
        const int points = m_options.groundTrackMinutes * 60 / kGroundTrackStepSecs;
        track.reserve(points);
        for (int i = 0; i < points; ++i) {
            if (const auto sample =
                    engineSample(*model, name, now.addSecs(qint64(i) * kGroundTrackStepSecs))) {
                track.append(sample->position);
            }
        }
    } else {
        // The sample of the current second counts as "now" though it began a fraction earlier.
        const qint64 from = now.toMSecsSinceEpoch() - 1000;
        // At 12:00:05.4 the limit is 12:00:04.4, so the sample stamped 12:00:05 is kept and
        // 12:00:04 is not. value() gives an empty buffer for an unknown name without adding an
        // entry.
        for (const TrackedPosition& sample : m_buffers.value(name).samples) {
            if (sample.timestamp.toMSecsSinceEpoch() > from) {
                track.append(sample.position);
            }
        }
    }
    if (track.isEmpty()) {
        co_return std::nullopt;
    }
    co_return track;
}

// Never falls back to N2YO samples. The elements' age is measured at the requested time, so a
// moment ahead can give none although the present still gives a position.
std::optional<GeoPoint> SatellitePositionFetcher::engineAt(const QString& name, const QDateTime& at) const {
    const std::optional<int> noradId = SatelliteData::getNoradId(name);
    if (!noradId) {
        return std::nullopt;
    }
    const std::optional<TrackedPosition> position = fromEngine(name, *noradId, at);
    return position ? std::optional<GeoPoint>(position->position) : std::nullopt;
}
