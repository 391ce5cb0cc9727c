#pragma once

#include "orbit/pass_finder.h"

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPolygonF>
#include <QWidget>

#include <optional>

// The sky seen from the station during one pass: horizon as the outer circle, zenith in the
// centre, north up and east right (in every language: it is a map of the sky, not text). It draws
// the whole path, a dot for every minute since AOS, the satellite where it is now and, when a
// rotator reports, where the antenna points. Angles are degrees: azimuth clockwise from true
// north, elevation above the horizon. The part of the path in the Earth's shadow is dashed.
class LiveSkyPlot : public QWidget {
    Q_OBJECT
public:
    struct SkyPoint {
        double azimuthDeg = 0;
        double elevationDeg = 0;
        bool shadowed = false; // in the Earth's shadow: that part of the path is drawn dashed
    };

    explicit LiveSkyPlot(QWidget* parent = nullptr);

    // The pass: its path from AOS to LOS and one point for each whole minute after AOS.
    void setPass(QList<SkyPoint> path, QList<SkyPoint> minuteMarks);
    void clearPass();
    // Where the satellite is now; none below the horizon.
    void setSatellite(std::optional<SkyPoint> position);
    // Where the antenna points; none without a rotator.
    void setAntenna(std::optional<SkyPoint> position);

    const std::optional<SkyPoint>& satellite() const { return m_satellite; }
    const std::optional<SkyPoint>& antenna() const { return m_antenna; }
    int pathPointCount() const { return static_cast<int>(m_path.size()); }
    const QList<SkyPoint>& path() const { return m_path; }
    int minuteMarkCount() const { return static_cast<int>(m_minutes.size()); }
    // The path as drawn: its pieces in sunlight and in the shadow, each continuing the last.
    const QList<QPolygonF>& sunlitLines() const { return m_sunlitLines; }
    const QList<QPolygonF>& shadowLines() const { return m_shadowLines; }

    // The points of `track` (times UTC seconds) at each whole minute after `aos` and before `los`,
    // interpolated between the track's samples the short way round in azimuth.
    static QList<SkyPoint> minuteMarks(const QList<orbit::PassPoint>& track, double aos, double los);
    // Where a point of the sky lands in a disc of `radius` around `centre`.
    static QPointF project(const SkyPoint& point, const QPointF& centre, double radius);

    QSize sizeHint() const override { return {320, 320}; }
    QSize minimumSizeHint() const override { return {200, 200}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    // The horizon, rings, letters, path and minute dots, drawn again only when they change: the
    // markers move every second and repaint just the squares they leave and enter.
    void paintSky(QPainter& painter) const;
    QRect markerArea(const std::optional<SkyPoint>& position, double radius) const;
    void moveMarker(std::optional<SkyPoint>& marker, const std::optional<SkyPoint>& position, double radius);

    QList<SkyPoint> m_path;
    QList<SkyPoint> m_minutes;
    std::optional<SkyPoint> m_satellite;
    std::optional<SkyPoint> m_antenna;

    // Worked out when the size or the pass changes, not at every paint.
    QPointF m_centre;
    double m_radius = 0;
    QList<QPolygonF> m_sunlitLines;
    QList<QPolygonF> m_shadowLines;
    QList<QPointF> m_minuteDots;
    QPixmap m_sky;
    bool m_skyValid = false;
    bool m_skyDark = false;
    QFont m_skyFont;
};
