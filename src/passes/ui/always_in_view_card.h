#pragma once

#include "passes/pass_query.h"

#include <QFrame>

// The card of a satellite that stays in view for the whole search (a geostationary one): no rise,
// set or countdown, only where to point the antenna.
class AlwaysInViewCard : public QFrame {
    Q_OBJECT
public:
    explicit AlwaysInViewCard(const passes::SatelliteInView& satellite, QWidget* parent = nullptr);

    // The sentence the card shows, in the chosen language.
    static QString text(const passes::SatelliteInView& satellite);

protected:
    void paintEvent(QPaintEvent* event) override;
};
