#pragma once

// One pass query for every screen that lists passes: the choice of source (N2YO, this computer,
// or both where a window reaches past N2YO's ten days), its fall-backs and the merging of the two.

#include "geo/geo_point.h"
#include "notifications/notification_model.h"
#include "orbit/local_predictions.h"
#include "passes/pass_reader.h"
#include "passes/pass_record.h"
#include "platform/endpoints.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

class ApiHitCounter;
class N2YOService;
class SettingsManager;
namespace orbit {
class ElementStore;
}

namespace passes {

struct PassQueryServices {
    SettingsManager* settings = nullptr;     // N2YO's key; no N2YO when null
    ApiHitCounter* apiHitCounter = nullptr;  // N2YO requests are not counted when null
    orbit::ElementStore* elements = nullptr; // no predictions on this computer when null
    Endpoints endpoints;
};

// How long one request or scan may wait for N2YO in all while this computer could answer with
// current sets: a link that accepts and never answers must not cost N2YO's time-out per
// satellite. Shared by the copies of a request.
class N2yoWait {
public:
    static constexpr std::chrono::milliseconds kBudget{10'000};

    void setBudget(std::chrono::milliseconds budget) { m_budget = budget; }
    std::chrono::milliseconds remaining() const {
        return std::max(m_budget - m_spent, std::chrono::milliseconds(0));
    }
    void spend(std::chrono::milliseconds waited) { m_spent += waited; }
    // N2YO timed out once: the rest is computed here without asking it.
    bool gaveUp = false;

private:
    std::chrono::milliseconds m_budget = kBudget;
    std::chrono::milliseconds m_spent{0};
};

// What is asked: where, when, from which source and above which peak.
struct PassRequest {
    GeoPoint point;
    RequestWindow window;
    QDateTime asked;      // local: when the request was made
    QDateTime serviceEnd; // local: how far N2YO predicts, from now
    orbit::PredictionSource mode = orbit::PredictionSource::automatic;
    bool wholeBeyond = false; // the whole window lies beyond N2YO's reach
    double minPassAngle = 0;  // degrees: passes whose peak stays below it are left out
    double stationHeight = 0; // metres above sea level
    std::shared_ptr<N2yoWait> n2yoWait = std::make_shared<N2yoWait>();
};

// One satellite's passes over a request's window.
struct SatelliteAnswer {
    QList<PassRecord> passes; // inside the window, in no particular order
    bool answered = false;    // from N2YO or this computer
    bool fromN2yo = false;
    std::optional<QDateTime> localFrom; // computed on this computer from then on (local time)
    double elementAgeDays = 0;
    bool elementsOld = false;      // usable, but old enough at the window's end for minutes of error
    bool elementsTooOld = false;   // past their age limit: nothing computed here with them
    bool beyondUnsearched = false; // the part after N2YO's reach could not be searched
    int unreadable = 0;            // entries of N2YO's answer that could not be read (left out)
    QString failure;               // why N2YO did not answer, when it was asked
    bool gone = false;             // the asking object went away meanwhile
    // No passes because the satellite stays in view the whole window (a geostationary one): where
    // it stands, computed here from current sets whichever source answered.
    std::optional<orbit::FixedView> alwaysInView;
};

// The stored alert of the same pass, if any: the same satellite with overlapping AOS-LOS. N2YO and
// this computer give one pass a little apart, and a pass gets one alert whichever list it came
// from. An alert's LOS is read from its duration text; `los` may be unknown (then AOS alone counts).
std::optional<ScheduledNotification> alertOfPass(const QList<ScheduledNotification>& alerts,
                                                 const QString& satellite, const QDateTime& aos,
                                                 const std::optional<QDateTime>& los);

class PassQuery {
public:
    explicit PassQuery(PassQueryServices services);
    ~PassQuery();
    PassQuery(const PassQuery&) = delete;
    PassQuery& operator=(const PassQuery&) = delete;

    // The request for a window of `hours` from `start` (local), as seen at `nowLocal`.
    static PassRequest request(GeoPoint point, const QDateTime& start, int hours, const QDateTime& nowLocal,
                               orbit::PredictionSource mode, double minPassAngle, double stationHeight = 0);

    // The passes of `satellite`: from N2YO and, where it cannot answer or not that far, from this
    // computer, as the request's source says. `context` is the asking object: a warning of the
    // request counter is shown only while it exists, and the answer is "gone" once it is not.
    QCoro::Task<SatelliteAnswer> passesOf(QString satellite, PassRequest request, QObject* context);

private:
    PassQueryServices m_services;
    std::unique_ptr<N2YOService> m_n2yo;
};

} // namespace passes
