#include "passes/pass_query.h"

#include "catalogue/satellite_defaults.h"
#include "n2yo/n2yo_service.h"
#include "orbit/element_store.h"
#include "orbit/pass_finder.h"
#include "orbit/satellite_model.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace passes {

namespace {
// The seconds of a duration text of the pass screens ("10m 2s", "9m", "<1m"); 0 when unreadable.
qint64 durationSeconds(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^\s*(?:(\d+)m)?\s*(?:(\d+)s)?\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return 0;
    }
    return match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong();
}

void addLight(QList<PassRecord>& passes, const orbit::ElementSet& elements, const GeoPoint& point,
              double stationHeight) {
    const orbit::SatelliteModel model(elements);
    const orbit::ObserverSite site(orbit::Geodetic{point.latitude, point.longitude, stationHeight / 1000.0});
    for (PassRecord& pass : passes) {
        const auto rise = aos(pass);
        const auto set = los(pass);
        if (!rise || !set || *set <= *rise || pass.contains(QStringLiteral("light_aos"))) {
            continue;
        }
        const double from = static_cast<double>(rise->toMSecsSinceEpoch()) / 1000.0;
        const double to = static_cast<double>(set->toMSecsSinceEpoch()) / 1000.0;
        // N2YO's radio passes give no time of the peak: the middle is near it.
        orbit::addPassLight(pass, orbit::passLight(model, site, from, 0.5 * (from + to), to));
    }
}
} // namespace

std::optional<ScheduledNotification> alertOfPass(const QList<ScheduledNotification>& alerts,
                                                 const QString& satellite, const QDateTime& aos,
                                                 const std::optional<QDateTime>& los) {
    const QDateTime end = los && *los > aos ? *los : aos;
    for (const ScheduledNotification& alert : alerts) {
        if (alert.satelliteName.compare(satellite, Qt::CaseInsensitive) != 0 || !alert.aosTime.isValid()) {
            continue;
        }
        const QDateTime alertEnd = alert.aosTime.addSecs(durationSeconds(alert.duration));
        // Closed intervals: a pass known by its AOS alone still meets the alert it lies in.
        if (alert.aosTime <= end && aos <= alertEnd) {
            return alert;
        }
    }
    return std::nullopt;
}

PassQuery::PassQuery(PassQueryServices services)
    : m_services(std::move(services)) {
    if (m_services.settings != nullptr) {
        m_n2yo = std::make_unique<N2YOService>(*m_services.settings, m_services.apiHitCounter,
                                               m_services.endpoints);
    }
}

PassQuery::~PassQuery() = default;

PassRequest PassQuery::request(GeoPoint point, const QDateTime& start, int hours, const QDateTime& nowLocal,
                               orbit::PredictionSource mode, double minPassAngle, double stationHeight) {
    PassRequest request;
    request.point = point;
    request.window = requestWindow(start, hours, nowLocal);
    request.asked = nowLocal;
    request.serviceEnd = nowLocal.addDays(kServiceDays);
    request.mode = mode;
    request.wholeBeyond = request.window.start >= request.serviceEnd;
    request.minPassAngle = minPassAngle;
    request.stationHeight = stationHeight;
    return request;
}

QCoro::Task<SatelliteAnswer> PassQuery::passesOf(QString satellite, PassRequest request, QObject* context) {
    const QPointer<QObject> asker(context);
    SatelliteAnswer answer;
    const auto gone = [&answer] {
        answer.gone = true;
        return answer;
    };
    const RequestWindow& window = request.window;
    const QDateTime nowUtc = request.asked.toUTC();
    const std::optional<int> noradId = SatelliteData::getNoradId(satellite);
    std::optional<orbit::StoredElements> elements;
    bool elementsLoaded = false;
    // The sets of this satellite, refreshed first within the store's own limits (offline that just
    // fails); none past their age limit.
    const auto loadElements = [&]() -> QCoro::Task<bool> {
        elementsLoaded = true;
        if (m_services.elements == nullptr || !noradId) {
            co_return true;
        }
        QList<int> ids{*noradId};
        co_await m_services.elements->refresh(ids, context);
        if (!asker) {
            co_return false;
        }
        elements = m_services.elements->elementsFor(*noradId);
        if (elements && elements->ageDays(nowUtc) > orbit::maxElementAgeDays(elements->set)) {
            answer.elementsTooOld = true;
            answer.elementAgeDays = elements->ageDays(nowUtc);
            elements.reset();
        }
        co_return true;
    };
    bool askN2yo = request.mode == orbit::PredictionSource::n2yo ||
                   (request.mode == orbit::PredictionSource::automatic && !request.wholeBeyond);
    if (request.mode == orbit::PredictionSource::local) {
        if (!co_await loadElements()) {
            co_return gone();
        }
        // Sets too old for this computer: N2YO answers instead, where it has a key and reaches.
        askN2yo = answer.elementsTooOld && !request.wholeBeyond && m_n2yo && co_await m_n2yo->hasApiKey();
        if (!asker) {
            co_return gone();
        }
    }
    // With current sets here, Automatic waits for N2YO only within the request's budget.
    std::chrono::milliseconds n2yoTimeout = N2YOService::kTimeout;
    bool canFallBack = false;
    if (askN2yo && request.mode == orbit::PredictionSource::automatic && m_services.elements != nullptr &&
        noradId) {
        const std::optional<orbit::StoredElements> cached = m_services.elements->elementsFor(*noradId);
        canFallBack = cached && cached->ageDays(nowUtc) <= orbit::maxElementAgeDays(cached->set);
        if (canFallBack) {
            n2yoTimeout = std::min(n2yoTimeout, request.n2yoWait->remaining());
            askN2yo = !request.n2yoWait->gaveUp && n2yoTimeout.count() > 0;
        }
    }
    QList<PassRecord> received;
    if (askN2yo) {
        try {
            if (!m_n2yo) {
                throw N2YOError("N2YO is not set up");
            }
            const int minElevation = static_cast<int>(std::trunc(request.minPassAngle));
            m_n2yo->setTimeout(n2yoTimeout);
            QElapsedTimer waited;
            waited.start();
            const auto spend = qScopeGuard([&] {
                const std::chrono::milliseconds spent(waited.elapsed());
                if (canFallBack) {
                    request.n2yoWait->spend(spent);
                    // Timed out: the link is dead for this scan.
                    request.n2yoWait->gaveUp =
                        request.n2yoWait->gaveUp || spent + std::chrono::milliseconds(50) >= n2yoTimeout;
                }
            });
            const RadioPasses fetched = co_await m_n2yo->fetchRadioPasses(
                window.requestDays, request.point.latitude, request.point.longitude, minElevation, satellite,
                request.stationHeight, context);
            received = fetched.passes;
            answer.unreadable = fetched.unreadable;
            answer.fromN2yo = true;
        } catch (const std::exception& error) {
            answer.failure = N2YOService::mapErrorMessage(error);
        }
        if (!asker) {
            co_return gone();
        }
    }
    // This computer: for its own mode, where N2YO could not answer, and beyond N2YO's reach.
    const bool wantLocal =
        request.mode == orbit::PredictionSource::local ||
        (request.mode == orbit::PredictionSource::automatic && (!answer.fromN2yo || window.beyondService));
    if (wantLocal && !elementsLoaded && !co_await loadElements()) {
        co_return gone();
    }
    const auto predict = [&](const orbit::StoredElements& sets, const QDateTime& from) {
        return orbit::predictLocally(sets, satellite, request.point.latitude, request.point.longitude, from,
                                     window.end, request.minPassAngle, request.stationHeight);
    };
    bool searchedWholeWindow = false;
    const auto computeFrom = [&](const QDateTime& from) {
        const orbit::LocalPrediction local = predict(*elements, from);
        if (from == window.start) {
            searchedWholeWindow = true;
            answer.alwaysInView = local.alwaysInView;
        }
        answer.passes += passesInside(local.passes, from.addMSecs(-1), window.end);
        answer.localFrom = from;
        answer.elementAgeDays = elements->ageDays(nowUtc);
        // The model's error grows with the time from the elements' epoch to the pass.
        answer.elementsOld = elements->ageDays(window.end.toUTC()) > orbit::kOldElementDays;
    };
    if (answer.fromN2yo) {
        answer.passes = passesInside(received, window.start, window.end);
        // N2YO says nothing of the Sun: where this computer has the satellite's elements, its
        // passes get their light from them.
        std::optional<orbit::StoredElements> known = elements;
        if (!known && m_services.elements != nullptr && noradId) {
            known = m_services.elements->elementsFor(*noradId);
        }
        if (known && known->ageDays(nowUtc) <= orbit::maxElementAgeDays(known->set)) {
            addLight(answer.passes, known->set, request.point, request.stationHeight);
        }
        if (window.beyondService) {
            if (elements) {
                const QDateTime serviceEnd = request.serviceEnd;
                answer.passes.erase(std::remove_if(answer.passes.begin(), answer.passes.end(),
                                                   [&serviceEnd](const PassRecord& pass) {
                                                       const auto passAos = aos(pass);
                                                       return passAos && *passAos >= serviceEnd;
                                                   }),
                                    answer.passes.end());
                computeFrom(request.serviceEnd);
            } else {
                answer.beyondUnsearched = true;
            }
        }
        answer.answered = true;
    } else if (elements) {
        computeFrom(window.start);
        answer.answered = true;
    }
    // N2YO gives no pass for a satellite that never sets: the current sets here tell whether that
    // is why the list is empty.
    if (answer.answered && answer.passes.isEmpty() && !searchedWholeWindow &&
        m_services.elements != nullptr && noradId) {
        const std::optional<orbit::StoredElements> current =
            elements ? elements : m_services.elements->elementsFor(*noradId);
        if (current && current->ageDays(nowUtc) <= orbit::maxElementAgeDays(current->set)) {
            answer.alwaysInView = predict(*current, window.start).alwaysInView;
        }
    }
    co_return answer;
}

} // namespace passes
