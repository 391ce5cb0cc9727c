#pragma once

// Passes computed on this computer, in the form the pass screens read, and the choice between
// N2YO and this computer.

#include "orbit/element_store.h"
#include "orbit/fixed_view.h"
#include "passes/pass_record.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orbit {

// Where predictions come from ("prediction_source": "n2yo", "local", and "auto" for anything else).
enum class PredictionSource { n2yo, local, automatic };
PredictionSource predictionSourceFrom(const QString& stored);

// Elements older than this carry a warning: their times may be off by minutes.
inline constexpr double kOldElementDays = 14;

struct LocalPrediction {
    QList<PassRecord> passes;
    // Above the horizon for the whole window, with its peak (its only height) at or above the
    // minimum: there are no passes then, only this place in the sky, taken at the window's start.
    std::optional<FixedView> alwaysInView;
};

// The passes of one satellite over (latitude, longitude) whose AOS lies in [start, end) and whose
// peak reaches `minElevation` degrees, from `elements`; AOS and LOS are the horizon crossings.
// `heightMetres` is the station's height above sea level. Each record also says "source": "local",
// and carries the pass's light (addPassLight).
LocalPrediction predictLocally(const StoredElements& elements, const QString& satelliteName, double latitude,
                               double longitude, const QDateTime& start, const QDateTime& end,
                               double minElevation, double heightMetres = 0);
// Only the passes of predictLocally.
QList<PassRecord> localPasses(const StoredElements& elements, const QString& satelliteName, double latitude,
                              double longitude, const QDateTime& start, const QDateTime& end,
                              double minElevation, double heightMetres = 0);

} // namespace orbit
