#pragma once

// The world map: tiles under a stack of layers, with the usual desktop handling. A left drag pans,
// the wheel zooms around the pointer, a double click zooms in there, and with the keyboard focus
// + / - zoom and the arrow keys pan. A move counts as ended when the drag is released, after a
// double click, and a short pause after the last wheel step or key.

#include "map/map_camera.h"
#include "map/tile_fetcher.h"
#include "map/ui/frame_bands.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <vector>

class MapLayer;
struct MapDamage;
class QTimer;

class MapView : public QWidget {
    Q_OBJECT
public:
    // `tiles` may be null (no base map); it is not owned.
    explicit MapView(TileFetcher* tiles, QWidget* parent = nullptr);

    // The camera always has the view's current size, even while a resize is still on its way.
    MapCamera camera() const;
    bool isReady() const { return m_ready; }
    // Programmatic moves; they send no moveEnded.
    void moveCamera(const GeoPoint& centre, double zoom);
    void fitCamera(const GeoBounds& box, const QMarginsF& padding);

    // Layers are drawn in the order added, above the tiles; not owned. A change of a layer repaints
    // the part of the view it touched, so a layer that changes after the view is gone is taken out
    // first.
    void addLayer(MapLayer* layer);
    void removeLayer(MapLayer* layer);
    void setDarkTiles(bool dark);
    void setBackground(const QColor& colour);
    void setAttribution(const QString& text);

    // How long after the last wheel step or key a move counts as ended.
    static constexpr int kSettleMs = 300;

    // The whole frame (tiles, layers, attribution) at the widget's size.
    void paintMap(QPainter& painter);
    // The frame where `dirty` (logical pixels) asks: a widget's painter keeps the frame last drawn
    // and draws only that part of it again.
    void paintMap(QPainter& painter, const QRect& dirty);
    void paintMap(QPainter& painter, const QRegion& dirty);
    // While the map is dragged, the layers are drawn once into a picture with a margin of this many
    // pixels around the view, and frames shift that picture instead of drawing every layer again.
    // It is drawn afresh when a layer changes, the zoom changes or the drag leaves the margin;
    // outside a drag the layers are drawn straight onto the view.
    static constexpr int kOverlayMargin = 128;
    // How often the layers' picture was made (for tests and measurements).
    int overlayRenders() const { return m_overlayRenders; }
    // Changed parts of layers gathered for one repaint before it becomes a repaint of the whole.
    static constexpr int kMaxDamages = 2048;
    // The grid (logical pixels) that changed parts are widened to.
    static constexpr int kDamageCell = 8;

    QSize sizeHint() const override { return {800, 600}; }

Q_SIGNALS:
    // Once, when the view first has a size.
    void ready();
    // A click that no layer took, with its place on the globe; not sent for a click that brought
    // the keyboard focus to the view from elsewhere (that click only does so).
    void tapped(const GeoPoint& point);
    void moveEnded();
    // Every change of the camera, as it happens.
    void cameraChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Gives the camera the widget's size, which a widget resized while hidden learns only when shown.
    void syncViewport();
    void layerChanged(const MapDamage* damage);
    // A changed part (logical pixels, on the grid of damage cells), asked to be repainted together
    // with the others of the same pass of the event loop.
    void markDamaged(const QRect& part);
    void flushDamage();
    // The parts of the view under the controls over it where no layer changed since the last frame.
    QRegion unchangedUnderControls() const;
    void cameraMoved();
    void settleLater();
    void updateWantedTiles();
    // The tiles that cover the view: their zoom, count per side, size on screen (pixels), the
    // view's top left in world pixels, and the first and last column and row (columns unwrapped).
    struct TileGrid {
        int z;
        int n;
        double tileSize;
        QPointF origin;
        int x0, x1, y0, y1;
    };
    TileGrid tileGrid() const;
    // Where the layers' picture goes in this frame, drawing it afresh if needed; none when the
    // layers are drawn straight onto the frame.
    std::optional<QPoint> placeOverlay(qreal ratio, const QFont& font);
    quint64 layersRevision() const;
    // One tile of a frame: the picture, the part of it and where that goes on the view.
    struct TileDraw {
        QImage image;
        QRectF source;
        QRectF target;
    };
    QList<TileDraw> tileDraws() const;
    // Only the tiles that reach into `area` (logical pixels).
    void paintTiles(QPainter& painter, const QList<TileDraw>& tiles, const QRectF& area) const;

    MapCamera m_camera;
    TileFetcher* m_tiles;
    QList<MapLayer*> m_layers;
    QColor m_background{0x4D, 0x8F, 0xD1};
    QString m_attribution;
    bool m_dark = false;
    bool m_ready = false;
    bool m_dragging = false;
    bool m_dragMoved = false;
    bool m_focusByMouse = false; // the focus came with the press now being delivered
    bool m_pressGaveFocus = false;
    QPointF m_dragLast;
    QPointF m_pressAt;
    QTimer* m_settle = nullptr;
    QSize m_tilesAskedFor;           // the size of the view when its tiles were last asked for
    bool m_tilesAfterSettle = false; // a wheel zoom asks for its tiles when it rests

    FrameBands::Balance m_frameBalance;
    FrameBands::Balance m_overlayBalance;
    QImage m_frame;            // the frame, when the painter is not an image's
    bool m_frameWhole = false; // m_frame holds a whole frame, so a part of it can be drawn again
    // The parts of layers changed since the last repaint, and whether all of the view waits for it.
    int m_damages = 0;
    bool m_wholeDue = false;
    // The damage cells changed since the last flush, row by row.
    std::vector<bool> m_damageCells;
    int m_damageColumns = 0;
    bool m_damageFlushDue = false;
    QRegion m_changed; // the parts layers changed since the frame was last drawn there

    // The layers' picture and what it was drawn for.
    QImage m_overlay;
    QPointF m_overlayOrigin; // world pixel of its top left
    double m_overlayZoom = -1;
    QSize m_overlayView;
    quint64 m_overlayRevision = 0;
    int m_overlayRenders = 0;
};
