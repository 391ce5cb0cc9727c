#pragma once

#include "passes/pass_reader.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <optional>

class QPainter;

// The large polar chart of one pass: horizon as the outer circle, zenith in the centre, north
// up, east right. Angles are degrees: azimuth clockwise from true north, elevation above the
// horizon. Geometry is worked out once per square and kept until the square changes.
class EnlargedCompassPainter {
public:
    struct Inputs {
        std::optional<double> aosAzimuth;   // degrees
        std::optional<double> losAzimuth;   // degrees
        std::optional<double> maxElevation; // degrees
        QVariantList azElTime;              // samples [azimuth, elevation, ...], degrees
        bool darkMode = false;
        // The track across the sky, where known; its part in the Earth's shadow is drawn dashed.
        QList<passes::SkyPoint> path{};
    };

    // Everything the painter draws, in the coordinates of the square it was worked out for.
    struct Geometry {
        QPointF centre;
        double radius = 0;              // of the horizon circle
        std::optional<QPointF> aos;     // marker centre
        std::optional<QPointF> los;     // marker centre
        std::optional<QPointF> highest; // highest point of the pass
        std::optional<double> highestAzimuth;
        std::optional<QPolygonF> aosArrow; // from the highest point towards the AOS on the horizon
        std::optional<QPolygonF> losArrow;
        QList<QPolygonF> sunlitPath; // pieces of the track in sunlight
        QList<QPolygonF> shadowPath; // and in the Earth's shadow
    };

    static constexpr double kMargin = 10;        // horizon radius = side / 2 - kMargin
    static constexpr double kMarkerInset = 5;    // AOS/LOS markers sit this far inside the horizon
    static constexpr double kArrowTip = 36;      // px from the highest point
    static constexpr double kArrowBase = 18;     // px from the highest point
    static constexpr double kArrowHalfWidth = 6; // px either side of the line
    static constexpr QRgb kAosColour = 0xFF4CAF50;
    static constexpr QRgb kLosColour = 0xFFF44336;
    static constexpr QRgb kSunlitPathColour = 0xFFFFB300;
    static constexpr QRgb kShadowPathColour = 0xFF5C6BC0;

    explicit EnlargedCompassPainter(Inputs inputs);

    const Inputs& inputs() const { return m_inputs; }
    void paint(QPainter& painter, const QRectF& square);
    Geometry geometry(const QRectF& square) const;

    // Where a point of the sky lands: azimuth `azimuth` at angle azimuth - 90° clockwise from +x
    // (screen y grows downwards), elevation `elevation` at (90 - elevation) / 90 of `radius` from
    // `centre`.
    static QPointF pointFor(double azimuth, double elevation, const QPointF& centre, double radius);
    // Azimuth (0..360) of the highest point: the sample of `azElTime` with the greatest elevation
    // above 0, the AOS azimuth when no sample rises above 0; without any readable sample, halfway
    // from AOS to LOS the short way round. None without AOS or LOS.
    static std::optional<double> highestAzimuth(std::optional<double> aosAzimuth,
                                                std::optional<double> losAzimuth,
                                                const QVariantList& azElTime);
    // The filled arrow from `from` towards `target`; none when the two points coincide.
    static std::optional<QPolygonF> arrowTowards(const QPointF& from, const QPointF& target);
    // The colour of the maximum elevation label: >= 50 green, >= 25 blue, >= 10 deep orange, else red.
    static QColor maxElevationColor(double maxElevation);
    // "95.0°": one decimal, as given (not clamped).
    static QString maxElevationText(double maxElevation);
    static QColor letterColour(bool darkMode);

private:
    Inputs m_inputs;
    QRectF m_square;
    Geometry m_geometry;
};
