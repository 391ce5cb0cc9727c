#pragma once

// One satellite's element set with its prepared model: positions and look
// angles at UTC instants given as seconds since 1970-01-01T00:00Z (double, so
// fractions of a second survive).

#include "orbit/coordinates.h"
#include "orbit/element_set.h"
#include "orbit/sgp4.h"

namespace orbit {

class SatelliteModel {
public:
    SatelliteModel() = default;
    explicit SatelliteModel(ElementSet elements);

    const ElementSet& elements() const { return m_elements; }
    const Sgp4& model() const { return m_model; }
    Sgp4Error initError() const { return m_model.initError(); }

    double minutesSinceEpoch(double unixSeconds) const { return (unixSeconds - m_epochUnix) / 60.0; }

    Sgp4Error teme(double unixSeconds, TemeState& state) const {
        return m_model.propagate(minutesSinceEpoch(unixSeconds), state);
    }
    // Earth-fixed position only (no velocity), for searches. False when the model fails.
    bool earthFixedPosition(double unixSeconds, Vec3& position) const;
    // Position, sub-satellite point (WGS-84), altitude and footprint.
    SatellitePosition positionAt(double unixSeconds) const;
    // Look angles from `site`; none when the model fails at that instant.
    std::optional<LookAngles> lookFrom(const ObserverSite& site, double unixSeconds) const;

private:
    ElementSet m_elements;
    Sgp4 m_model;
    double m_epochUnix = 0;
};

} // namespace orbit
