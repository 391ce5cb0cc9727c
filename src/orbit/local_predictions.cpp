#include "orbit/local_predictions.h"

#include "orbit/coordinates.h"
#include "orbit/pass_finder.h"
#include "orbit/satellite_model.h"

namespace orbit {

PredictionSource predictionSourceFrom(const QString& stored) {
    if (stored == QLatin1String("n2yo")) {
        return PredictionSource::n2yo;
    }
    if (stored == QLatin1String("local")) {
        return PredictionSource::local;
    }
    return PredictionSource::automatic;
}

LocalPrediction predictLocally(const StoredElements& elements, const QString& satelliteName, double latitude,
                               double longitude, const QDateTime& start, const QDateTime& end,
                               double minElevation, double heightMetres) {
    const SatelliteModel model(elements.set);
    const ObserverSite site(Geodetic{latitude, longitude, heightMetres / 1000.0});
    // AOS and LOS are the horizon crossings; the minimum angle only leaves out the passes whose
    // peak stays below it, as N2YO does.
    const double from = static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0;
    const double to = static_cast<double>(end.toMSecsSinceEpoch()) / 1000.0;
    const PassSearch search = findPasses(model, site, from, to, PassSearchOptions{});
    LocalPrediction prediction;
    for (const SatellitePass& pass : search.passes) {
        // The search also returns a pass already under way at the start, with its real AOS.
        if (pass.maxElevationDeg >= minElevation && pass.aos >= from) {
            PassRecord record = toPassRecord(pass, satelliteName, elements.set);
            addPassLight(record, passLight(model, site, pass.aos, pass.maxTime, pass.los));
            prediction.passes.append(record);
        }
    }
    if (search.visibility == Visibility::alwaysVisible && search.error == Sgp4Error::none) {
        const std::optional<LookAngles> look = model.lookFrom(site, from);
        if (look && look->elevationDeg >= minElevation) {
            prediction.alwaysInView = FixedView{look->azimuthDeg, look->elevationDeg};
        }
    }
    return prediction;
}

QList<PassRecord> localPasses(const StoredElements& elements, const QString& satelliteName, double latitude,
                              double longitude, const QDateTime& start, const QDateTime& end,
                              double minElevation, double heightMetres) {
    return predictLocally(elements, satelliteName, latitude, longitude, start, end, minElevation,
                          heightMetres)
        .passes;
}

} // namespace orbit
