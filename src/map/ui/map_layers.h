#pragma once

// The objects a map view draws, each kind as one layer with its place in the stack. A layer keeps
// its geometry projected once at zoom 0, so a frame only scales and shifts it.

#include "geo/coordinate_utils.h"
#include "geo/geo_point.h"
#include "map/map_camera.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <utility>

class QPainter;

// A part of a layer's picture that changed: a box in zoom-0 world pixels, and how far past it (in
// logical screen pixels) the drawing reaches, for what keeps its size on the screen whatever the
// zoom (a marker, a line's width).
struct MapDamage {
    QRectF world;
    double reach = 0;
    // For what is drawn at the point world.topLeft() at a fixed screen size: the box it covers, in
    // logical pixels from that point (used instead of `reach` when not empty).
    QRectF around{};
};

class MapLayer {
public:
    virtual ~MapLayer() = default;
    // Called on the GUI thread before a frame, with the camera, font and device pixel ratio that
    // paint() will be given. paint() may then run on two threads at once, each drawing a band of
    // the view, and must only read: layers that keep pictures make them here.
    virtual void prepare(const MapCamera& camera, const QFont& font, qreal ratio) {
        Q_UNUSED(camera)
        Q_UNUSED(font)
        Q_UNUSED(ratio)
    }
    virtual void paint(QPainter& painter, const MapCamera& camera) const = 0;
    // A click at a screen point (logical pixels); true when the layer took it.
    virtual bool click(const QPointF& screen, const MapCamera& camera) {
        Q_UNUSED(screen)
        Q_UNUSED(camera)
        return false;
    }
    // What a resting pointer shows at a screen point; empty for nothing.
    virtual QString toolTipAt(const QPointF& screen, const MapCamera& camera) const {
        Q_UNUSED(screen)
        Q_UNUSED(camera)
        return {};
    }
    bool isShown() const { return m_shown; }
    void setShown(bool shown) {
        if (m_shown != shown) {
            m_shown = shown;
            ++m_revision;
            notify(nullptr);
        }
    }
    // Goes up with every change of what the layer draws, so a view knows when its picture is stale.
    quint64 revision() const { return m_revision; }
    // Told of every change of what a shown layer draws, with the part that changed (null: all of
    // it), so that the view repaints without being asked. One listener: the view the layer is in.
    void setChangeListener(std::function<void(const MapDamage*)> listener) {
        m_listener = std::move(listener);
    }

protected:
    void changed() {
        ++m_revision;
        notify(nullptr);
    }
    void changed(const MapDamage& damage) {
        ++m_revision;
        notify(&damage);
    }

private:
    void notify(const MapDamage* damage) const {
        if (m_listener && (m_shown || damage == nullptr)) {
            m_listener(damage);
        }
    }

    bool m_shown = true;
    quint64 m_revision = 0;
    std::function<void(const MapDamage*)> m_listener;
};

// The part of the camera's view that a painter reaches (a band of a frame, or the part of a frame
// being drawn again), in logical pixels: what lies outside need not be drawn.
QRectF paintedArea(const QPainter& painter, const MapCamera& camera);

// Where a geographic outline lands on the screen: shifted by whole turns so its first point is in
// the world copy nearest the camera (a line already cut at the antimeridian then stays whole).
QPolygonF toScreen(const QPolygonF& worldAtZoom0, const MapCamera& camera);

QPolygonF projectAtZoom0(const QList<GeoPoint>& points);
QPolygonF projectSinesAtZoom0(const QList<CoordinateUtils::BoundarySine>& points);
// A point moved to the nearest whole device pixel: pictures laid there land on the same pixels
// whichever band of a frame draws them.
QPointF toWholePixel(const QPointF& point, qreal ratio);
// A picture of `size` logical pixels at the device pixel ratio, transparent until `draw` (given a
// smoothing painter) draws on it.
QImage transparentPicture(const QSizeF& size, qreal ratio, const std::function<void(QPainter&)>& draw);

struct MapLineStyle {
    QColor colour;
    double width = 1.0; // logical pixels
};

// A line or outline where a frame puts it on the screen, at the detail a pixel shows, with the
// bounds of each run of points: a frame drawn in many small parts then projects it once, and each
// part draws only the runs that reach into it.
struct ScreenOutline {
    static constexpr qsizetype kRunPoints = 8;
    QPolygonF points;
    QRectF bounds;
    QList<QRectF> runs; // run k: points k * kRunPoints up to the first of the next run
    bool inView = false;
};
// The outline of `worldAtZoom0` (with `bounds`) for the camera; not in view when it stays `reach`
// pixels or more outside it.
ScreenOutline screenOutline(const QPolygonF& worldAtZoom0, const QRectF& bounds, const MapCamera& camera,
                            double reach, bool closed);
// The outlines of a layer for the frame being drawn, made once before the frame.
class FrameOutlines {
public:
    bool madeFor(const MapCamera& camera, quint64 revision) const {
        return m_made && m_revision == revision && m_zoom == camera.zoom() && m_centre == camera.centre() &&
               m_viewport == camera.viewport();
    }
    void start(const MapCamera& camera, quint64 revision) {
        m_made = true;
        m_revision = revision;
        m_zoom = camera.zoom();
        m_centre = camera.centre();
        m_viewport = camera.viewport();
        m_outlines.clear();
    }
    QList<ScreenOutline>& outlines() { return m_outlines; }
    const QList<ScreenOutline>& outlines() const { return m_outlines; }

private:
    bool m_made = false;
    quint64 m_revision = 0;
    double m_zoom = 0;
    GeoPoint m_centre;
    QSizeF m_viewport;
    QList<ScreenOutline> m_outlines;
};

// Open lines, solid with round caps and joins.
class PolylineLayer : public MapLayer {
public:
    // Lines that only ever run straight across or up the screen need no smoothing.
    void setAntialiased(bool on) {
        m_antialiased = on;
        changed();
    }
    // Only the places of the lines that were there are drawn again.
    void clear();
    void add(const QList<GeoPoint>& points, const MapLineStyle& style);
    int count() const { return static_cast<int>(m_lines.size()); }
    void prepare(const MapCamera& camera, const QFont& font, qreal ratio) override;
    void paint(QPainter& painter, const MapCamera& camera) const override;

private:
    struct Line {
        QPolygonF world;
        MapLineStyle style;
        QRectF bounds; // of `world`
    };
    ScreenOutline outlineOf(const Line& line, const MapCamera& camera) const;
    QList<Line> m_lines;
    FrameOutlines m_frame;
    bool m_antialiased = true;
};

// Closed, filled outlines.
class PolygonLayer : public MapLayer {
public:
    void clear();
    void add(const QList<GeoPoint>& outline, const QColor& fill, const MapLineStyle& border);
    // An outline already projected with projectAtZoom0 (kept by a caller that reuses it).
    void addProjected(const QPolygonF& worldAtZoom0, const QColor& fill, const MapLineStyle& border);
    // Puts another outline in the place of shape `index`: only where it was and where it is now
    // are drawn again.
    void replace(qsizetype index, const QPolygonF& worldAtZoom0, const QColor& fill,
                 const MapLineStyle& border);
    int count() const { return static_cast<int>(m_shapes.size()); }
    void prepare(const MapCamera& camera, const QFont& font, qreal ratio) override;
    void paint(QPainter& painter, const MapCamera& camera) const override;

private:
    struct Shape {
        QPolygonF world;
        QColor fill;
        MapLineStyle border;
        QRectF bounds; // of `world`
    };
    void damage(const Shape& shape);
    ScreenOutline outlineOf(const Shape& shape, const MapCamera& camera) const;
    QList<Shape> m_shapes;
    FrameOutlines m_frame;
};

// Things drawn at a point at a fixed screen size, centred on it.
struct MapMarker {
    GeoPoint point;
    QSizeF size;
    // Draws with the painter alone (no pixmaps): it may run on a worker thread.
    std::function<void(QPainter&, const QRectF& box)> paint;
    std::function<void()> onClick; // empty when the marker takes no clicks
    QString toolTip;               // shown when the pointer rests on it; empty for none
    // Markers that look the same (same look, same size) are drawn once into a picture that is laid
    // down at every frame; empty: drawn afresh each frame.
    QString look{};
    // The part of the box the drawing covers (box coordinates), so that a move repaints only that;
    // empty: all of the box.
    QRectF ink{};
};

class MarkerLayer : public MapLayer {
public:
    // The pictures of the markers' looks are kept for the markers added next, so a layer rebuilt
    // with the same looks draws nothing anew.
    void clear();
    void add(MapMarker marker);
    // Puts another marker in the place of marker `index` (the same place in the drawing order):
    // only where it was and where it is now are drawn again.
    void replace(qsizetype index, MapMarker marker);
    int count() const { return static_cast<int>(m_markers.size()); }
    const QList<MapMarker>& markers() const { return m_markers; }
    void prepare(const MapCamera& camera, const QFont& font, qreal ratio) override;
    void paint(QPainter& painter, const MapCamera& camera) const override;
    // The topmost clickable marker under the point takes the click.
    bool click(const QPointF& screen, const MapCamera& camera) override;
    QString toolTipAt(const QPointF& screen, const MapCamera& camera) const override;

private:
    static QString pictureKey(const MapMarker& marker, qreal ratio, const QString& fontKey);
    void damage(const MapMarker& marker);

    QList<MapMarker> m_markers;
    QHash<QString, QImage> m_pictures;
    QHash<QString, QImage> m_previousPictures;
    // Each marker's picture for the frame being drawn (null: drawn afresh), and what for.
    QList<QImage> m_frame;
    qreal m_frameRatio = 0;
    QString m_frameFontKey;
};
