#include "map/ui/map_layers.h"

#include "map/ui/thin_lines.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

QPolygonF projectAtZoom0(const QList<GeoPoint>& points) {
    QPolygonF world;
    world.reserve(points.size());
    for (const GeoPoint& p : points) {
        world.append(MapCamera::project(p, 0));
    }
    return world;
}

QPointF toWholePixel(const QPointF& point, qreal ratio) {
    return {std::round(point.x() * ratio) / ratio, std::round(point.y() * ratio) / ratio};
}

QImage transparentPicture(const QSizeF& size, qreal ratio, const std::function<void(QPainter&)>& draw) {
    QImage picture((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw(painter);
    return picture;
}

QPolygonF projectSinesAtZoom0(const QList<CoordinateUtils::BoundarySine>& points) {
    QPolygonF world;
    world.reserve(points.size());
    for (const CoordinateUtils::BoundarySine& p : points) {
        world.append(MapCamera::projectSine(p.sinLatitude, p.longitude, 0));
    }
    return world;
}

namespace {
// The scale and shift that take zoom-0 points of an outline starting at `first` to the screen, in the
// world copy nearest the camera.
struct ScreenShift {
    double scale;
    double dx;
    double dy;
};
ScreenShift screenShift(const QPointF& first, const MapCamera& camera) {
    const double scale = MapCamera::worldSize(camera.zoom()) / MapCamera::kTileSize;
    const QPointF centre = MapCamera::project(camera.centre(), 0);
    // Whole turns (in zoom-0 pixels) that bring the first point nearest the centre.
    const double turn = std::round((centre.x() - first.x()) / MapCamera::kTileSize) * MapCamera::kTileSize;
    const QPointF half(camera.viewport().width() / 2.0, camera.viewport().height() / 2.0);
    return {scale, (turn - centre.x()) * scale + half.x(), -centre.y() * scale + half.y()};
}

// Where toScreen puts an outline's bounds, without projecting its points: outlines far from the
// part being drawn are left out at this cost.
QRectF screenBounds(const QPolygonF& worldAtZoom0, const QRectF& bounds, const MapCamera& camera) {
    if (worldAtZoom0.isEmpty()) {
        return {};
    }
    const auto [scale, dx, dy] = screenShift(worldAtZoom0.first(), camera);
    return {bounds.left() * scale + dx, bounds.top() * scale + dy, bounds.width() * scale,
            bounds.height() * scale};
}
} // namespace

QPolygonF toScreen(const QPolygonF& worldAtZoom0, const MapCamera& camera) {
    QPolygonF screen;
    if (worldAtZoom0.isEmpty()) {
        return screen;
    }
    const auto [scale, dx, dy] = screenShift(worldAtZoom0.first(), camera);
    screen.resize(worldAtZoom0.size());
    for (qsizetype i = 0; i < worldAtZoom0.size(); ++i) {
        screen[i] = QPointF(worldAtZoom0[i].x() * scale + dx, worldAtZoom0[i].y() * scale + dy);
    }
    return screen;
}

namespace {
// The one-pixel line that lays down the ink of a line up to two pixels wide: its opacity raised by
// the width.
QColor thinColour(const MapLineStyle& style) {
    QColor colour = style.colour;
    if (style.width > 1.0) {
        colour.setAlphaF(std::min(1.0, colour.alphaF() * style.width));
    }
    return colour;
}

QPen linePen(const MapLineStyle& style) {
    // Lines up to two pixels wide are drawn one pixel wide with the same ink: the painter draws
    // one-pixel lines on a fast path, while a 1.5-pixel line goes through the general outline
    // filler, which is over ten times slower for hundreds of long lines.
    if (style.width > 1.0 && style.width <= 2.0) {
        return QPen(thinColour(style), 1.0);
    }
    QPen pen(style.colour, style.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The outline with the points that lie within half a pixel of the last one kept left out (the
// last point always stays): a footprint of thousands of points is a few hundred pixels round when
// zoomed out, and every point costs the painter work whether it shows or not.
QPolygonF toPixelDetail(const QPolygonF& screen) {
    if (screen.size() < 3) {
        return screen;
    }
    QPolygonF kept;
    kept.reserve(screen.size());
    kept.append(screen.first());
    for (qsizetype i = 1; i + 1 < screen.size(); ++i) {
        const QPointF step = screen[i] - kept.constLast();
        if (std::abs(step.x()) >= 0.5 || std::abs(step.y()) >= 0.5) {
            kept.append(screen[i]);
        }
    }
    kept.append(screen.last());
    return kept;
}

bool visible(const ScreenOutline& outline, const QRectF& area, double margin) {
    return outline.inView && outline.bounds.adjusted(-margin, -margin, margin, margin).intersects(area);
}

// Smoothing reaches a pixel past a line's edge.
double lineReach(const MapLineStyle& style) {
    return style.width / 2.0 + 1.0;
}

// The part of a closed outline inside `box` (Sutherland and Hodgman): the painter then fills a few
// points where a small part of a frame is drawn, not the whole outline.
QPolygonF clippedTo(const QPolygonF& outline, const QRectF& box) {
    QPolygonF in = outline;
    QPolygonF out;
    const auto edge = [&](auto inside, auto cross) {
        out.clear();
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF& a = in.at(i);
            const QPointF& b = in.at((i + 1) % in.size());
            if (inside(a)) {
                out.append(a);
                if (!inside(b)) {
                    out.append(cross(a, b));
                }
            } else if (inside(b)) {
                out.append(cross(a, b));
            }
        }
        std::swap(in, out);
    };
    const auto atX = [](double x) {
        return [x](const QPointF& a, const QPointF& b) {
            return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
        };
    };
    const auto atY = [](double y) {
        return [y](const QPointF& a, const QPointF& b) {
            return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
        };
    };
    edge([&box](const QPointF& p) { return p.x() >= box.left(); }, atX(box.left()));
    edge([&box](const QPointF& p) { return p.x() <= box.right(); }, atX(box.right()));
    edge([&box](const QPointF& p) { return p.y() >= box.top(); }, atY(box.top()));
    edge([&box](const QPointF& p) { return p.y() <= box.bottom(); }, atY(box.bottom()));
    return in;
}

// Whether a run comes near `area` (within the pixels a line lights beside it). The run's box is
// grown, not the area: a run straight up or across has a box of no width.
bool runReaches(const QRectF& run, const QRectF& area) {
    return run.adjusted(-2, -2, 2, 2).intersects(area);
}

bool outlineReaches(const ScreenOutline& outline, const QRectF& area) {
    return std::any_of(outline.runs.cbegin(), outline.runs.cend(),
                       [&area](const QRectF& run) { return runReaches(run, area); });
}

// Hands the runs of an outline that reach into `area` to the thin lines.
void addRunsIn(ThinLines& thin, const ScreenOutline& outline, const QRectF& area, const QColor& colour,
               bool closed) {
    const qsizetype segments = closed ? outline.points.size() : outline.points.size() - 1;
    for (qsizetype run = 0; run < outline.runs.size(); ++run) {
        if (runReaches(outline.runs.at(run), area)) {
            const qsizetype first = run * ScreenOutline::kRunPoints;
            thin.addRun(outline.points, first, std::min(first + ScreenOutline::kRunPoints, segments), colour);
        }
    }
}
} // namespace

namespace {
// The outlines of `items` for the frame about to be drawn, unless they are made already.
template <typename Item, typename Make>
void prepareOutlines(FrameOutlines& frame, const MapCamera& camera, quint64 revision,
                     const QList<Item>& items, Make outlineOf) {
    if (frame.madeFor(camera, revision)) {
        return;
    }
    frame.start(camera, revision);
    for (const Item& item : items) {
        frame.outlines().append(outlineOf(item));
    }
}
} // namespace

ScreenOutline screenOutline(const QPolygonF& worldAtZoom0, const QRectF& bounds, const MapCamera& camera,
                            double reach, bool closed) {
    ScreenOutline outline;
    // The box is grown rather than the view: a line straight up or across has a box of no width,
    // which intersects nothing.
    const QRectF view(QPointF(0, 0), camera.viewport());
    const auto reaches = [&view, reach](const QRectF& box) {
        return box.adjusted(-reach, -reach, reach, reach).intersects(view);
    };
    if (!reaches(screenBounds(worldAtZoom0, bounds, camera))) {
        return outline;
    }
    outline.points = toPixelDetail(toScreen(worldAtZoom0, camera));
    outline.bounds = outline.points.boundingRect();
    outline.inView = reaches(outline.bounds);
    if (!outline.inView) {
        return outline;
    }
    const qsizetype count = outline.points.size();
    const qsizetype segments = closed && count > 2 ? count : count - 1;
    for (qsizetype first = 0; first < segments; first += ScreenOutline::kRunPoints) {
        const qsizetype last = std::min(first + ScreenOutline::kRunPoints, segments);
        QPolygonF run;
        for (qsizetype i = first; i <= last; ++i) {
            run.append(outline.points.at(i % count));
        }
        outline.runs.append(run.boundingRect());
    }
    return outline;
}

QRectF paintedArea(const QPainter& painter, const MapCamera& camera) {
    const QRectF view(QPointF(0, 0), camera.viewport());
    const QPaintDevice* device = painter.device();
    if (device == nullptr) {
        return view;
    }
    bool invertible = false;
    const QTransform toLogical = painter.deviceTransform().inverted(&invertible);
    if (!invertible) {
        return view;
    }
    return view & toLogical.mapRect(QRectF(0, 0, device->width(), device->height()));
}

void PolylineLayer::clear() {
    for (const Line& line : std::as_const(m_lines)) {
        changed({line.bounds, lineReach(line.style)});
    }
    m_lines.clear();
}

void PolylineLayer::add(const QList<GeoPoint>& points, const MapLineStyle& style) {
    if (points.size() >= 2) {
        QPolygonF world = projectAtZoom0(points);
        const QRectF bounds = world.boundingRect();
        m_lines.append({std::move(world), style, bounds});
        changed({bounds, lineReach(style)});
    }
}

ScreenOutline PolylineLayer::outlineOf(const Line& line, const MapCamera& camera) const {
    return screenOutline(line.world, line.bounds, camera, line.style.width + 1.0, false);
}

void PolylineLayer::prepare(const MapCamera& camera, const QFont& font, qreal ratio) {
    Q_UNUSED(font)
    Q_UNUSED(ratio)
    prepareOutlines(m_frame, camera, revision(), m_lines,
                    [this, &camera](const Line& line) { return outlineOf(line, camera); });
}

void PolylineLayer::paint(QPainter& painter, const MapCamera& camera) const {
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, m_antialiased);
    const QRectF area = paintedArea(painter, camera);
    const QRectF view = QRectF(QPointF(0, 0), camera.viewport()).adjusted(-4, -4, 4, 4);
    std::optional<ThinLines> thin;
    if (ThinLines::suits(painter)) {
        thin.emplace(painter);
    }
    const bool prepared = m_frame.madeFor(camera, revision());
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines.at(i);
        const double reach = line.style.width + 1.0;
        if (!screenBounds(line.world, line.bounds, camera)
                 .adjusted(-reach, -reach, reach, reach)
                 .intersects(area)) {
            continue;
        }
        const ScreenOutline made = prepared ? ScreenOutline() : outlineOf(line, camera);
        const ScreenOutline& outline = prepared ? m_frame.outlines().at(i) : made;
        const QPolygonF& screen = outline.points;
        if (!visible(outline, area, line.style.width)) {
            continue;
        }
        // A straight line up or across without smoothing is a thin rectangle: far cheaper to fill
        // than to stroke.
        if (!m_antialiased && screen.size() == 2 &&
            (screen[0].x() == screen[1].x() || screen[0].y() == screen[1].y())) {
            const double half = line.style.width / 2.0;
            painter.fillRect(QRectF(screen[0], screen[1]).normalized().adjusted(-half, -half, half, half) &
                                 view,
                             line.style.colour);
            continue;
        }
        if (thin && line.style.width <= 2.0) {
            addRunsIn(*thin, outline, area, thinColour(line.style), false);
            continue;
        }
        painter.setPen(linePen(line.style));
        painter.drawPolyline(screen);
    }
    if (thin) {
        thin->finish(painter);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void PolygonLayer::damage(const Shape& shape) {
    changed({shape.bounds, lineReach(shape.border)});
}

void PolygonLayer::clear() {
    for (const Shape& shape : std::as_const(m_shapes)) {
        damage(shape);
    }
    m_shapes.clear();
}

void PolygonLayer::add(const QList<GeoPoint>& outline, const QColor& fill, const MapLineStyle& border) {
    addProjected(projectAtZoom0(outline), fill, border);
}

void PolygonLayer::addProjected(const QPolygonF& worldAtZoom0, const QColor& fill,
                                const MapLineStyle& border) {
    if (worldAtZoom0.size() >= 3) {
        m_shapes.append({worldAtZoom0, fill, border, worldAtZoom0.boundingRect()});
        damage(m_shapes.constLast());
    }
}

void PolygonLayer::replace(qsizetype index, const QPolygonF& worldAtZoom0, const QColor& fill,
                           const MapLineStyle& border) {
    if (index < 0 || index >= m_shapes.size() || worldAtZoom0.size() < 3) {
        return;
    }
    Shape& shape = m_shapes[index];
    const Shape before = std::exchange(shape, Shape{worldAtZoom0, fill, border, worldAtZoom0.boundingRect()});
    if (before.world.size() != shape.world.size() || before.fill != shape.fill ||
        before.border.colour != shape.border.colour || before.border.width != shape.border.width) {
        damage(before);
        damage(shape);
        return;
    }
    // The same outline moved a little: point for point, what changed lies between the old edge and
    // the new, so only boxes along the edge are drawn again, not the whole shape (a footprint is
    // hundreds of pixels across, its move a pixel).
    constexpr qsizetype kPointsPerBox = 2;
    // A point the painter leaves out lies within half a pixel of one it draws.
    const double reach = lineReach(shape.border) + 1.0;
    const QPolygonF& now = shape.world;
    const qsizetype count = now.size();
    for (qsizetype first = 0; first < count; first += kPointsPerBox) {
        QRectF box(now.at(first), now.at(first));
        // Up to the first point of the next box: the edge between them is in this one.
        for (qsizetype i = first; i <= std::min(first + kPointsPerBox, count); ++i) {
            for (const QPolygonF* outline : {&before.world, &now}) {
                const QPointF& p = outline->at(i % count);
                box.setLeft(std::min(box.left(), p.x()));
                box.setRight(std::max(box.right(), p.x()));
                box.setTop(std::min(box.top(), p.y()));
                box.setBottom(std::max(box.bottom(), p.y()));
            }
        }
        changed({box, reach});
    }
}

ScreenOutline PolygonLayer::outlineOf(const Shape& shape, const MapCamera& camera) const {
    return screenOutline(shape.world, shape.bounds, camera, shape.border.width + 1.0, true);
}

void PolygonLayer::prepare(const MapCamera& camera, const QFont& font, qreal ratio) {
    Q_UNUSED(font)
    Q_UNUSED(ratio)
    prepareOutlines(m_frame, camera, revision(), m_shapes,
                    [this, &camera](const Shape& shape) { return outlineOf(shape, camera); });
}

void PolygonLayer::paint(QPainter& painter, const MapCamera& camera) const {
    // Thin outlines are laid down together, over all the fills of the layer.
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF area = paintedArea(painter, camera);
    std::optional<ThinLines> thin;
    if (ThinLines::suits(painter)) {
        thin.emplace(painter);
    }
    const bool prepared = m_frame.madeFor(camera, revision());
    for (qsizetype i = 0; i < m_shapes.size(); ++i) {
        const Shape& shape = m_shapes.at(i);
        const double reach = shape.border.width + 1.0;
        if (!screenBounds(shape.world, shape.bounds, camera)
                 .adjusted(-reach, -reach, reach, reach)
                 .intersects(area)) {
            continue;
        }
        const ScreenOutline made = prepared ? ScreenOutline() : outlineOf(shape, camera);
        const ScreenOutline& outline = prepared ? m_frame.outlines().at(i) : made;
        const QPolygonF& screen = outline.points;
        if (!visible(outline, area, shape.border.width)) {
            continue;
        }
        // The fill of a large faint area gains nothing from smoothing; its outline does.
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (!outlineReaches(outline, area)) {
            // A small part being drawn again (round a marker that moved) lies wholly inside or
            // wholly outside most shapes: a rectangle is far cheaper than the whole outline.
            if (screen.containsPoint(area.center(), Qt::OddEvenFill)) {
                painter.fillRect(area, shape.fill);
            }
            painter.setRenderHint(QPainter::Antialiasing, true);
            continue;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(shape.fill);
        // A pixel round the part keeps every pixel of it on the same side of the cut outline.
        const QRectF around = area.adjusted(-1, -1, 1, 1);
        painter.drawPolygon(around.contains(outline.bounds) ? screen : clippedTo(screen, around));
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (shape.border.width > 0 && thin && shape.border.width <= 2.0) {
            addRunsIn(*thin, outline, area, thinColour(shape.border), true);
        } else if (shape.border.width > 0) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(linePen(shape.border));
            painter.drawPolygon(screen);
        }
    }
    if (thin) {
        thin->finish(painter);
    }
}

namespace {
QRectF markerBox(const MapMarker& marker, const MapCamera& camera) {
    const QPointF at = camera.geoToScreenNearest(marker.point);
    return {at.x() - marker.size.width() / 2.0, at.y() - marker.size.height() / 2.0, marker.size.width(),
            marker.size.height()};
}
} // namespace

void MarkerLayer::damage(const MapMarker& marker) {
    const QPointF at = MapCamera::project(marker.point, 0);
    // The part of its box drawn on, with a pixel for smoothing and rounding to whole pixels.
    const QRectF box(QPointF(0, 0), marker.size);
    const QRectF ink = marker.ink.isEmpty() ? box : marker.ink & box;
    changed({QRectF(at, at), 0,
             ink.translated(-marker.size.width() / 2.0, -marker.size.height() / 2.0).adjusted(-1, -1, 1, 1)});
}

void MarkerLayer::clear() {
    for (const MapMarker& marker : std::as_const(m_markers)) {
        damage(marker);
    }
    m_markers.clear();
    m_frame.clear();
    m_previousPictures = std::exchange(m_pictures, {});
}

void MarkerLayer::add(MapMarker marker) {
    m_markers.append(std::move(marker));
    damage(m_markers.constLast());
}

void MarkerLayer::replace(qsizetype index, MapMarker marker) {
    if (index < 0 || index >= m_markers.size()) {
        return;
    }
    damage(m_markers.at(index));
    m_markers[index] = std::move(marker);
    if (index < m_frame.size()) {
        m_frame[index] = QImage();
    }
    damage(m_markers.at(index));
}

QString MarkerLayer::pictureKey(const MapMarker& marker, qreal ratio, const QString& fontKey) {
    return QStringLiteral("%1|%2x%3|%4|%5")
        .arg(marker.look)
        .arg(marker.size.width())
        .arg(marker.size.height())
        .arg(ratio)
        .arg(fontKey);
}

void MarkerLayer::prepare(const MapCamera& camera, const QFont& font, qreal ratio) {
    const QRectF view(QPointF(0, 0), camera.viewport());
    // The text size is part of a picture's look.
    m_frameFontKey = font.key();
    m_frameRatio = ratio;
    m_frame.resize(m_markers.size());
    for (qsizetype i = 0; i < m_markers.size(); ++i) {
        const MapMarker& marker = m_markers.at(i);
        m_frame[i] = QImage();
        if (!marker.paint || marker.look.isEmpty() || !markerBox(marker, camera).intersects(view)) {
            continue;
        }
        const QString key = pictureKey(marker, ratio, m_frameFontKey);
        if (const auto made = m_pictures.constFind(key); made != m_pictures.cend()) {
            m_frame[i] = *made;
            continue;
        }
        if (const auto kept = m_previousPictures.constFind(key); kept != m_previousPictures.cend()) {
            m_frame[i] = *m_pictures.insert(key, *kept);
            continue;
        }
        m_frame[i] = *m_pictures.insert(key, transparentPicture(marker.size, ratio, [&](QPainter& into) {
                                            into.setFont(font);
                                            marker.paint(into, QRectF(QPointF(0, 0), marker.size));
                                        }));
    }
}

void MarkerLayer::paint(QPainter& painter, const MapCamera& camera) const {
    const QRectF view = paintedArea(painter, camera);
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const bool prepared =
        m_frame.size() == m_markers.size() && ratio == m_frameRatio && painter.font().key() == m_frameFontKey;
    for (qsizetype i = 0; i < m_markers.size(); ++i) {
        const MapMarker& marker = m_markers.at(i);
        const QRectF box = markerBox(marker, camera);
        if (!marker.paint || !box.intersects(view)) {
            continue;
        }
        if (prepared && !m_frame.at(i).isNull()) {
            painter.drawImage(toWholePixel(box.topLeft(), ratio), m_frame.at(i));
            continue;
        }
        painter.save();
        marker.paint(painter, box);
        painter.restore();
    }
}

bool MarkerLayer::click(const QPointF& screen, const MapCamera& camera) {
    for (auto it = m_markers.crbegin(); it != m_markers.crend(); ++it) {
        if (it->onClick && markerBox(*it, camera).contains(screen)) {
            // The handler may rebuild this layer, so it runs on a copy.
            const auto onClick = it->onClick;
            onClick();
            return true;
        }
    }
    return false;
}

QString MarkerLayer::toolTipAt(const QPointF& screen, const MapCamera& camera) const {
    for (auto it = m_markers.crbegin(); it != m_markers.crend(); ++it) {
        if (!it->toolTip.isEmpty() && markerBox(*it, camera).contains(screen)) {
            return it->toolTip;
        }
    }
    return {};
}
