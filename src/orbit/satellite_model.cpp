#include "orbit/satellite_model.h"

#include <cmath>

namespace orbit {

SatelliteModel::SatelliteModel(ElementSet elements)
    : m_elements(std::move(elements))
    , m_model(m_elements.toSgp4())
    , m_epochUnix(m_elements.epochUnixSeconds()) {}

bool SatelliteModel::earthFixedPosition(double unixSeconds, Vec3& position) const {
    TemeState state;
    if (teme(unixSeconds, state) != Sgp4Error::none) {
        return false;
    }
    const double g = gmstIau82AtUnix(unixSeconds);
    const double c = std::cos(g);
    const double s = std::sin(g);
    const Vec3& r = state.position;
    position = {c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2]};
    return true;
}

SatellitePosition SatelliteModel::positionAt(double unixSeconds) const {
    SatellitePosition out;
    out.error = teme(unixSeconds, out.teme);
    if (out.error != Sgp4Error::none) {
        return out;
    }
    out.earthFixed = temeToEarthFixed(out.teme, gmstIau82AtUnix(unixSeconds));
    out.subPoint = earthFixedToGeodetic(out.earthFixed.position);
    out.footprintKm = footprintRadiusKm(out.subPoint.altitudeKm);
    return out;
}

std::optional<LookAngles> SatelliteModel::lookFrom(const ObserverSite& site, double unixSeconds) const {
    TemeState state;
    if (teme(unixSeconds, state) != Sgp4Error::none) {
        return std::nullopt;
    }
    return site.look(temeToEarthFixed(state, gmstIau82AtUnix(unixSeconds)));
}

} // namespace orbit
