#pragma once

// The night side of the map: the part of the Earth where the Sun is below the horizon, shaded, a
// lighter band of civil twilight (the Sun 0° to 6° below the horizon, the grey line) along its
// edge, and a small Sun at the point that has it overhead. The outlines follow the camera: they are
// worked out for the view, a column every few pixels, before each frame that needs them.

#include "map/ui/map_layers.h"
#include "orbit/sun.h"

#include <QColor>
#include <QPainterPath>
#include <QPolygonF>

#include <optional>

class NightLayer : public MapLayer {
public:
    // Civil twilight ends when the Sun is this far below the horizon (degrees).
    static constexpr double kTwilightDeg = -6.0;
    // Columns of the outlines, in logical pixels.
    static constexpr double kColumnStep = 4.0;
    static constexpr QRgb kNightColour = 0x5A000A28;    // the night beyond twilight
    static constexpr QRgb kTwilightColour = 0x32000A28; // the grey line
    static constexpr double kSunSize = 18.0;            // logical pixels

    // The instant shown (UTC seconds since 1970); the whole layer changes with it.
    void setTime(double unixSeconds);
    std::optional<double> time() const { return m_time; }
    // Where the Sun is overhead at that instant.
    orbit::Geodetic subSolarPoint() const { return m_subSolar; }

    void prepare(const MapCamera& camera, const QFont& font, qreal ratio) override;
    void paint(QPainter& painter, const MapCamera& camera) const override;
    QString toolTipAt(const QPointF& screen, const MapCamera& camera) const override;

    // The outlines worked out for a camera, on the screen: the night (Sun below the twilight's
    // end) and the twilight band (below the horizon but not that far), both closed.
    struct Outlines {
        QPolygonF night;
        QPainterPath twilight;
    };
    Outlines outlines(const MapCamera& camera) const;

    // The text of the Sun's tooltip (set by the screen in its language).
    void setSunToolTip(const QString& text) { m_sunToolTip = text; }

private:
    std::optional<double> m_time;
    std::optional<orbit::SunlitEarth> m_earth;
    orbit::Geodetic m_subSolar;
    QString m_sunToolTip;

    // What the outlines in hand were worked out for.
    Outlines m_outlines;
    QSizeF m_forViewport;
    GeoPoint m_forCentre;
    double m_forZoom = -1;
    double m_forTime = 0;
};
