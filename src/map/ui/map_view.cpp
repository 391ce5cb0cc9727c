#include "map/ui/map_view.h"

#include "map/ui/map_layers.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Qt's raster engine hands a fill or copy of about a hundred rows or more, drawn from a thread
// outside its pool, to that pool in pieces and waits for them: for the small parts of a repaint that
// is a dozen thread wake-ups where drawing them here costs less.
constexpr int kStripeRows = 64; // device pixels

// The rectangles of `region` cut into stripes that the raster engine draws on this thread.
QList<QRect> stripes(const QRegion& region, qreal ratio) {
    const int rows = std::max(1, static_cast<int>(kStripeRows / ratio));
    QList<QRect> cut;
    for (const QRect& part : region) {
        for (int top = part.top(); top <= part.bottom(); top += rows) {
            cut.append(QRect(part.left(), top, part.width(), std::min(rows, part.bottom() + 1 - top)));
        }
    }
    return cut;
}

// Parts of a repaint closer than this (logical pixels) across a stripe are drawn as one box.
constexpr int kJoinGap = 24;

// The rectangles of `region` gathered, stripe by stripe, into boxes of the parts near one another.
QList<QRect> gathered(const QRegion& region, qreal ratio) {
    const int rows = std::max(1, static_cast<int>(kStripeRows / ratio));
    const QRect bounds = region.boundingRect();
    QList<QRect> boxes;
    for (int top = bounds.top(); top <= bounds.bottom(); top += rows) {
        const QRegion inStripe = region & QRect(bounds.left(), top, bounds.width(), rows);
        QList<QRect> parts(inStripe.begin(), inStripe.end());
        std::sort(parts.begin(), parts.end(),
                  [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
        const qsizetype first = boxes.size();
        for (const QRect& part : std::as_const(parts)) {
            if (boxes.size() > first && part.left() - boxes.constLast().right() <= kJoinGap) {
                boxes.last() |= part;
            } else {
                boxes.append(part);
            }
        }
    }
    return boxes;
}

// Pointer travel below which a press and release is a click, not a drag.
constexpr double kClickSlop = 4.0;
// Zoom levels per wheel notch, and per key press.
constexpr double kWheelStep = 0.5;
constexpr double kKeyZoomStep = 1.0;
// Ancestor tiles tried, scaled up, while a tile is missing.
constexpr int kAncestorLevels = 6;
} // namespace

MapView::MapView(TileFetcher* tiles, QWidget* parent)
    : QWidget(parent)
    , m_tiles(tiles) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_settle, &QTimer::timeout, this, [this] {
        // The tiles of the level the zoom settled on, not of every level it passed through.
        if (std::exchange(m_tilesAfterSettle, false)) {
            updateWantedTiles();
        }
        Q_EMIT moveEnded();
    });
    if (m_tiles != nullptr) {
        connect(m_tiles, &TileFetcher::tileReady, this, [this](const TileKey& key) {
            if (key.dark == m_dark) {
                update();
            }
        });
    }
}

MapCamera MapView::camera() const {
    // A widget resized while hidden hears of it only when shown; its size is right at once.
    MapCamera current = m_camera;
    current.setViewport(QSizeF(size()));
    return current;
}

void MapView::syncViewport() {
    m_camera.setViewport(QSizeF(size()));
}

void MapView::moveCamera(const GeoPoint& centre, double zoom) {
    syncViewport();
    m_camera.moveTo(centre, zoom);
    cameraMoved();
}

void MapView::fitCamera(const GeoBounds& box, const QMarginsF& padding) {
    syncViewport();
    m_camera.fitBounds(box, padding);
    cameraMoved();
}

void MapView::addLayer(MapLayer* layer) {
    m_layers.append(layer);
    layer->setChangeListener([this](const MapDamage* damage) { layerChanged(damage); });
    update();
}

void MapView::removeLayer(MapLayer* layer) {
    if (m_layers.removeAll(layer) > 0) {
        layer->setChangeListener({});
        update();
    }
}

void MapView::layerChanged(const MapDamage* damage) {
    // A hidden view draws all of itself when it shows.
    if (!isVisible() || m_wholeDue) {
        return;
    }
    if (damage == nullptr || ++m_damages > kMaxDamages) {
        m_wholeDue = true;
        update();
        return;
    }
    syncViewport();
    const double zoom = m_camera.zoom();
    const double scale = MapCamera::worldSize(zoom) / MapCamera::kTileSize;
    const QPointF origin = MapCamera::project(m_camera.centre(), zoom) -
                           QPointF(m_camera.viewport().width() / 2.0, m_camera.viewport().height() / 2.0);
    const double reach = damage->reach + 1.0;
    const QRectF at(damage->world.left() * scale - origin.x(), damage->world.top() * scale - origin.y(),
                    damage->world.width() * scale, damage->world.height() * scale);
    const QRectF screen = damage->around.isEmpty()
                              ? at.adjusted(-reach, -reach, reach, reach)
                              : damage->around.translated(at.topLeft()).adjusted(-1, -1, 1, 1);
    // Every copy of it round the world that reaches into the view.
    const double world = MapCamera::worldSize(zoom);
    const int first = static_cast<int>(std::ceil(-screen.right() / world));
    const int last = static_cast<int>(std::floor((width() - screen.left()) / world));
    for (int turn = first; turn <= last && turn - first < 64; ++turn) {
        // Widened to a grid of whole cells: the parts of hundreds of changes then join into a few
        // dozen boxes instead of splitting into thousands of slivers.
        const QRect exact = screen.translated(turn * world, 0).toAlignedRect();
        const auto down = [](int v) {
            return v >= 0 ? v / kDamageCell * kDamageCell
                          : -((-v + kDamageCell - 1) / kDamageCell) * kDamageCell;
        };
        const QRect part =
            QRect(QPoint(down(exact.left()), down(exact.top())),
                  QPoint(down(exact.right()) + kDamageCell - 1, down(exact.bottom()) + kDamageCell - 1)) &
            rect();
        if (!part.isEmpty()) {
            markDamaged(part);
        }
    }
}

void MapView::markDamaged(const QRect& part) {
    const int columns = (width() + kDamageCell - 1) / kDamageCell;
    const int rows = (height() + kDamageCell - 1) / kDamageCell;
    if (m_damageColumns != columns || m_damageCells.size() != static_cast<std::size_t>(columns) * rows) {
        m_damageColumns = columns;
        m_damageCells.assign(static_cast<std::size_t>(columns) * rows, false);
    }
    const int right = std::min(columns - 1, part.right() / kDamageCell);
    const int bottom = std::min(rows - 1, part.bottom() / kDamageCell);
    for (int y = std::max(0, part.top() / kDamageCell); y <= bottom; ++y) {
        for (int x = std::max(0, part.left() / kDamageCell); x <= right; ++x) {
            m_damageCells[static_cast<std::size_t>(y) * columns + x] = true;
        }
    }
    // Hundreds of changes in one go (every marker and outline strip of a tracking cycle) are asked
    // for as one region once they are all in: each repaint asked for on its own is added to the
    // window's changed region one by one, at a cost that grows with the region.
    if (!m_damageFlushDue) {
        m_damageFlushDue = true;
        QMetaObject::invokeMethod(this, &MapView::flushDamage, Qt::QueuedConnection);
    }
}

void MapView::flushDamage() {
    m_damageFlushDue = false;
    if (m_damageColumns <= 0) {
        return;
    }
    // Row by row of cells, left to right: each run is added at the region's end, which costs little.
    QRegion region;
    const int rows = static_cast<int>(m_damageCells.size()) / m_damageColumns;
    for (int y = 0; y < rows; ++y) {
        const auto row = m_damageCells.begin() + static_cast<std::ptrdiff_t>(y) * m_damageColumns;
        for (int x = 0; x < m_damageColumns;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < m_damageColumns && row[x]) {
                row[x++] = false;
            }
            region +=
                QRect(first * kDamageCell, y * kDamageCell, (x - first) * kDamageCell, kDamageCell) & rect();
        }
    }
    if (!region.isEmpty()) {
        m_changed += region;
        update(region);
    }
}

QRegion MapView::unchangedUnderControls() const {
    // Controls over the map (buttons, panels) that repaint themselves, for a new figure or a pulse,
    // have the map under them repainted too, though nothing of it changed.
    QRegion covered;
    if (parentWidget() != nullptr) {
        for (const QObject* child : parentWidget()->children()) {
            const auto* widget = qobject_cast<const QWidget*>(child);
            if (widget != nullptr && widget != this && widget->isVisible()) {
                covered += widget->geometry().translated(-pos());
            }
        }
    }
    return covered - m_changed;
}

void MapView::setDarkTiles(bool dark) {
    if (m_dark != dark) {
        m_dark = dark;
        updateWantedTiles();
        update();
    }
}

void MapView::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

void MapView::setAttribution(const QString& text) {
    m_attribution = text;
    update();
}

void MapView::cameraMoved() {
    updateWantedTiles();
    update();
    Q_EMIT cameraChanged();
}

void MapView::settleLater() {
    m_settle->start();
}

MapView::TileGrid MapView::tileGrid() const {
    TileGrid grid;
    grid.z = std::clamp(static_cast<int>(std::lround(m_camera.zoom())), 0, 19);
    grid.n = 1 << grid.z;
    grid.tileSize = MapCamera::kTileSize * std::exp2(m_camera.zoom() - grid.z);
    const QSizeF view = m_camera.viewport();
    grid.origin = MapCamera::project(m_camera.centre(), m_camera.zoom()) -
                  QPointF(view.width() / 2.0, view.height() / 2.0);
    grid.x0 = static_cast<int>(std::floor(grid.origin.x() / grid.tileSize));
    grid.x1 = static_cast<int>(std::floor((grid.origin.x() + view.width()) / grid.tileSize));
    grid.y0 = std::max(0, static_cast<int>(std::floor(grid.origin.y() / grid.tileSize)));
    grid.y1 =
        std::min(grid.n - 1, static_cast<int>(std::floor((grid.origin.y() + view.height()) / grid.tileSize)));
    return grid;
}

void MapView::updateWantedTiles() {
    if (m_tiles == nullptr || !m_ready) {
        return;
    }
    syncViewport();
    const TileGrid grid = tileGrid();
    const auto [z, n, tileSize, origin, x0, x1, y0, y1] = grid;
    const double cx = (origin.x() + m_camera.viewport().width() / 2.0) / tileSize;
    const double cy = (origin.y() + m_camera.viewport().height() / 2.0) / tileSize;
    struct Wanted {
        TileKey key;
        double distance;
    };
    QList<Wanted> wanted;
    QSet<TileKey> seen;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1 && x - x0 < n; ++x) {
            const TileKey key{z, ((x % n) + n) % n, y, m_dark};
            if (!seen.contains(key)) {
                seen.insert(key);
                wanted.append({key, std::hypot(x + 0.5 - cx, y + 0.5 - cy)});
            }
        }
    }
    // The middle of the view first.
    std::sort(wanted.begin(), wanted.end(),
              [](const Wanted& a, const Wanted& b) { return a.distance < b.distance; });
    QList<TileKey> keys;
    keys.reserve(wanted.size());
    for (const Wanted& w : wanted) {
        keys.append(w.key);
    }
    m_tiles->setWanted(keys);
    m_tilesAskedFor = size();
}

QList<MapView::TileDraw> MapView::tileDraws() const {
    QList<TileDraw> draws;
    if (m_tiles == nullptr) {
        return draws;
    }
    const auto [z, n, tileSize, origin, x0, x1, y0, y1] = tileGrid();
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const TileKey key{z, ((x % n) + n) % n, y, m_dark};
            // Snapped to whole pixels so that neighbouring tiles leave no hairline between them.
            const QRectF target(
                QPointF(std::floor(x * tileSize - origin.x()), std::floor(y * tileSize - origin.y())),
                QPointF(std::floor((x + 1) * tileSize - origin.x()),
                        std::floor((y + 1) * tileSize - origin.y())));
            if (const QImage* image = m_tiles->tile(key)) {
                draws.append({*image, image->rect(), target});
                continue;
            }
            // While a tile is missing, the nearest lower zoom that has it, scaled up.
            for (int up = 1; up <= kAncestorLevels && key.z - up >= 0; ++up) {
                const TileKey parent{key.z - up, key.x >> up, key.y >> up, key.dark};
                if (const QImage* image = m_tiles->tile(parent)) {
                    const double side = image->width() / static_cast<double>(1 << up);
                    draws.append({*image,
                                  QRectF((key.x - (parent.x << up)) * side, (key.y - (parent.y << up)) * side,
                                         side, side),
                                  target});
                    break;
                }
            }
        }
    }
    return draws;
}

void MapView::paintTiles(QPainter& painter, const QList<TileDraw>& tiles, const QRectF& area) const {
    // Scaled tiles are smoothed only when the scale is far from 1, where it shows.
    const bool exact = std::abs(tileGrid().tileSize - MapCamera::kTileSize) < 0.5;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    for (const TileDraw& tile : tiles) {
        if (!tile.target.intersects(area)) {
            continue;
        }
        if (tile.source.size() == tile.target.size()) {
            painter.drawImage(tile.target.topLeft(), tile.image);
        } else {
            painter.drawImage(tile.target, tile.image, tile.source);
        }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void MapView::paintMap(QPainter& painter) {
    paintMap(painter, rect());
}

void MapView::paintMap(QPainter& painter, const QRect& dirty) {
    paintMap(painter, QRegion(dirty));
}

void MapView::paintMap(QPainter& painter, const QRegion& dirty) {
    syncViewport();
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QFont font = painter.font();
    // What the frame needs from this thread is gathered first: the frame is then drawn in bands on
    // two threads, which only read.
    const QList<TileDraw> tiles = tileDraws();
    const std::optional<QPoint> overlayAt = placeOverlay(ratio, font);
    if (!overlayAt) {
        for (MapLayer* layer : std::as_const(m_layers)) {
            if (layer->isShown()) {
                layer->prepare(m_camera, font, ratio);
            }
        }
    }
    const auto frame = [this, &tiles, &overlayAt](QPainter& band) {
        band.fillRect(rect(), m_background);
        paintTiles(band, tiles, paintedArea(band, m_camera));
        band.setRenderHint(QPainter::Antialiasing, true);
        if (overlayAt) {
            band.drawImage(QPointF(*overlayAt), m_overlay);
            return;
        }
        for (const MapLayer* layer : std::as_const(m_layers)) {
            if (layer->isShown()) {
                layer->paint(band, m_camera);
            }
        }
    };
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    auto* target =
        painter.device()->devType() == QInternal::Image ? static_cast<QImage*>(painter.device()) : nullptr;
    if (target != nullptr && target->size() == pixels && FrameBands::suits(*target) &&
        painter.worldTransform().isIdentity() && !painter.hasClipping()) {
        FrameBands::paint(*target, font, m_frameBalance, frame);
    } else {
        // Drawn into a picture of its own first (a widget's painter cannot be shared by threads).
        if (m_frame.size() != pixels || m_frame.devicePixelRatio() != ratio) {
            m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_frame.setDevicePixelRatio(ratio);
            m_frameWhole = false;
        }
        // The rest of the frame last drawn still holds: every change since asked for its own part.
        const QRect whole(QPoint(0, 0), pixels);
        const auto toDevice = [ratio, &whole](const QRect& r) {
            return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio)
                       .toAlignedRect() &
                   whole;
        };
        if (!m_frameWhole || overlayAt || dirty == QRegion(rect())) {
            FrameBands::paint(m_frame, whole, font, m_frameBalance, frame);
        } else {
            // Parts scattered over the view (markers that moved a pixel each, strips along moved
            // outlines) are gathered into a few boxes a stripe, each drawn as a picture of its own
            // on this thread: every layer draws only what reaches into it. Under the controls only
            // what changed is drawn again; the rest of the frame there is as it was.
            const QRegion render = painter.device() == this ? dirty - unchangedUnderControls() : dirty;
            for (const QRect& box : gathered(render, ratio)) {
                FrameBands::paint(m_frame, toDevice(box), font, m_frameBalance, frame);
            }
        }
        m_frameWhole = true;
        m_changed -= dirty;
        // Opaque throughout (the background is filled first), so blending it is a copy; the
        // raster engine's plain blend of a picture onto the screen is its fast one, where a copy
        // mode sends every row through its generic path and threads.
        painter.save();
        // The widget's own painter keeps the rest of what it showed; another gets the whole frame.
        if (painter.device() == this) {
            for (const QRect& part : stripes(dirty, ratio)) {
                // Held to one rectangle of the repaint: through its many-sided clip the raster
                // engine cuts every row into pieces and hands them to its threads.
                painter.setClipRect(part);
                painter.drawImage(part, m_frame, toDevice(part));
            }
        } else {
            painter.drawImage(QPointF(0, 0), m_frame);
        }
        painter.restore();
    }
    if (!m_attribution.isEmpty()) {
        QFont small = font;
        small.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.8));
        painter.setFont(small);
        const QFontMetricsF metrics(small);
        const QRectF box(4, height() - metrics.height() - 6, metrics.horizontalAdvance(m_attribution) + 8,
                         metrics.height() + 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawRect(box);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(box, Qt::AlignCenter, m_attribution);
        painter.setFont(font);
    }
}

quint64 MapView::layersRevision() const {
    quint64 sum = 0;
    for (const MapLayer* layer : m_layers) {
        sum += layer->revision();
    }
    return sum;
}

std::optional<QPoint> MapView::placeOverlay(qreal ratio, const QFont& font) {
    const QSizeF view = m_camera.viewport();
    const double world = MapCamera::worldSize(m_camera.zoom());
    const QPointF origin = MapCamera::project(m_camera.centre(), m_camera.zoom()) -
                           QPointF(view.width() / 2.0, view.height() / 2.0);
    QPointF at = m_overlayOrigin - origin;
    at.rx() -= std::round(at.x() / world) * world; // the same place one turn round the world
    // Where the picture lands, to the whole pixel: a part-pixel error lasts only until the move ends.
    const QPoint shift(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
    const bool stale = m_overlay.isNull() || m_overlayZoom != m_camera.zoom() || m_overlayView != size() ||
                       m_overlay.devicePixelRatioF() != ratio || m_overlayRevision != layersRevision() ||
                       std::abs(shift.x() + kOverlayMargin) > kOverlayMargin ||
                       std::abs(shift.y() + kOverlayMargin) > kOverlayMargin;
    if (!stale) {
        return shift;
    }
    if (!m_dragging) {
        // Outside a drag the picture would not be reused before the next change: draw directly.
        m_overlay = QImage();
        return std::nullopt;
    }
    MapCamera wide = m_camera;
    wide.setViewport(view + QSizeF(2.0 * kOverlayMargin, 2.0 * kOverlayMargin));
    const QSize pixels = (wide.viewport() * ratio).toSize();
    if (m_overlay.size() != pixels) {
        m_overlay = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    m_overlay.setDevicePixelRatio(ratio);
    m_overlay.fill(Qt::transparent);
    for (MapLayer* layer : std::as_const(m_layers)) {
        if (layer->isShown()) {
            layer->prepare(wide, font, ratio);
        }
    }
    FrameBands::paint(m_overlay, font, m_overlayBalance, [this, &wide](QPainter& band) {
        band.setRenderHint(QPainter::Antialiasing, true);
        for (const MapLayer* layer : std::as_const(m_layers)) {
            if (layer->isShown()) {
                layer->paint(band, wide);
            }
        }
    });
    m_overlayOrigin = origin - QPointF(kOverlayMargin, kOverlayMargin);
    m_overlayZoom = m_camera.zoom();
    m_overlayView = size();
    m_overlayRevision = layersRevision();
    ++m_overlayRenders;
    return QPoint(-kOverlayMargin, -kOverlayMargin);
}

bool MapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
            if ((*it)->isShown()) {
                if (const QString tip = (*it)->toolTipAt(help->pos(), camera()); !tip.isEmpty()) {
                    QToolTip::showText(help->globalPos(), tip, this);
                    return true;
                }
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void MapView::paintEvent(QPaintEvent* event) {
    m_damages = 0;
    m_wholeDue = false;
    // A view laid out while hidden can be shown at its new size without a resize event: every tile
    // in view is asked for at the latest when it is drawn.
    if (m_ready && m_tilesAskedFor != size()) {
        updateWantedTiles();
    }
    QPainter painter(this);
    paintMap(painter, event->region());
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_camera.setViewport(QSizeF(width(), height()));
    if (!m_ready && width() > 0 && height() > 0) {
        m_ready = true;
        updateWantedTiles();
        Q_EMIT ready();
        return;
    }
    cameraMoved();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragMoved = false;
    m_pressGaveFocus = std::exchange(m_focusByMouse, false);
    m_pressAt = event->position();
    m_dragLast = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    if (!m_dragMoved && (event->position() - m_pressAt).manhattanLength() < kClickSlop) {
        return;
    }
    m_dragMoved = true;
    m_camera.panBy(event->position() - m_dragLast);
    m_dragLast = event->position();
    cameraMoved();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (m_dragMoved) {
        Q_EMIT moveEnded();
        return;
    }
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
        if ((*it)->isShown() && (*it)->click(event->position(), m_camera)) {
            update();
            return;
        }
    }
    if (!m_pressGaveFocus) {
        Q_EMIT tapped(m_camera.screenToGeo(event->position()));
    }
}

void MapView::focusInEvent(QFocusEvent* event) {
    // The application gives the focus before it delivers the press that asked for it.
    m_focusByMouse = event->reason() == Qt::MouseFocusReason;
    QWidget::focusInEvent(event);
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (m_camera.zoom() + 1 <= MapCamera::kMaxZoom) {
        m_camera.zoomAround(event->position(), m_camera.zoom() + 1);
        cameraMoved();
        Q_EMIT moveEnded();
    }
}

void MapView::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    m_camera.zoomAround(event->position(), m_camera.zoom() + notches * kWheelStep);
    // Until the wheel rests the view scales the tiles it has.
    m_tilesAfterSettle = true;
    update();
    Q_EMIT cameraChanged();
    settleLater();
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double panStep = std::min(width(), height()) / 4.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        m_camera.zoomAround(middle, m_camera.zoom() + kKeyZoomStep);
        break;
    case Qt::Key_Minus:
        m_camera.zoomAround(middle, m_camera.zoom() - kKeyZoomStep);
        break;
    case Qt::Key_Left:
        m_camera.panBy({panStep, 0});
        break;
    case Qt::Key_Right:
        m_camera.panBy({-panStep, 0});
        break;
    case Qt::Key_Up:
        m_camera.panBy({0, panStep});
        break;
    case Qt::Key_Down:
        m_camera.panBy({0, -panStep});
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    cameraMoved();
    settleLater();
}
