#include "aprs/ui/aprs_map_layers.h"

#include "geo/coordinate_utils.h"
#include "shell/icon_font.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace AprsSymbols {
const QList<std::pair<QString, QString>>& table() {
    static const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("#"), QStringLiteral("cell_tower")},
        {QStringLiteral("r"), QStringLiteral("cell_tower")},
        {QStringLiteral("&"), QStringLiteral("router")},
        {QStringLiteral("?"), QStringLiteral("dns")},
        {QStringLiteral("I"), QStringLiteral("public")},
        {QStringLiteral("D"), QStringLiteral("foggy")},
        {QStringLiteral(">"), QStringLiteral("directions_car")},
        {QStringLiteral("j"), QStringLiteral("directions_car")},
        {QStringLiteral("k"), QStringLiteral("local_taxi")},
        {QStringLiteral("v"), QStringLiteral("airport_shuttle")},
        {QStringLiteral("R"), QStringLiteral("rv_hookup")},
        {QStringLiteral("T"), QStringLiteral("local_shipping")},
        {QStringLiteral("U"), QStringLiteral("directions_bus")},
        {QStringLiteral("="), QStringLiteral("train")},
        {QStringLiteral("<"), QStringLiteral("two_wheeler")},
        {QStringLiteral("b"), QStringLiteral("pedal_bike")},
        {QStringLiteral("P"), QStringLiteral("local_police")},
        {QStringLiteral("'"), QStringLiteral("flight")},
        {QStringLiteral("^"), QStringLiteral("airplanemode_active")},
        {QStringLiteral("O"), QStringLiteral("air")},
        {QStringLiteral("g"), QStringLiteral("nightlight")},
        {QStringLiteral("X"), QStringLiteral("flight_takeoff")},
        {QStringLiteral("C"), QStringLiteral("kayaking")},
        {QStringLiteral("s"), QStringLiteral("directions_boat")},
        {QStringLiteral("Y"), QStringLiteral("sailing")},
        {QStringLiteral("J"), QStringLiteral("directions_run")},
        {QStringLiteral("["), QStringLiteral("directions_walk")},
        {QStringLiteral("_"), QStringLiteral("cloud")},
        {QStringLiteral("@"), QStringLiteral("cyclone")},
        {QStringLiteral("*"), QStringLiteral("ac_unit")},
        {QStringLiteral("B"), QStringLiteral("message")},
        {QStringLiteral("H"), QStringLiteral("hotel")},
        {QStringLiteral("h"), QStringLiteral("local_hospital")},
        {QStringLiteral("K"), QStringLiteral("school")},
        {QStringLiteral("+"), QStringLiteral("business")},
        {QStringLiteral(";"), QStringLiteral("park")},
        {QStringLiteral(":"), QStringLiteral("local_fire_department")},
        {QStringLiteral("-"), QStringLiteral("home")},
        {QStringLiteral("L"), QStringLiteral("lightbulb")},
        {QStringLiteral("E"), QStringLiteral("visibility")},
        {QStringLiteral("F"), QStringLiteral("agriculture")},
        {QStringLiteral("$"), QStringLiteral("phone")},
        {QStringLiteral("%"), QStringLiteral("lan")},
        {QStringLiteral("N"), QStringLiteral("navigation")},
        {QStringLiteral("\\"), QStringLiteral("thunderstorm")},
    };
    return entries;
}

std::optional<QString> iconFor(const std::optional<QString>& symbolCode) {
    if (!symbolCode) {
        return std::nullopt;
    }
    static const QHash<QString, QString> byCode = [] {
        QHash<QString, QString> map;
        for (const auto& [code, icon] : table()) {
            map.insert(code, icon);
        }
        return map;
    }();
    const auto it = byCode.constFind(*symbolCode);
    if (it == byCode.cend()) {
        return std::nullopt;
    }
    return *it;
}
} // namespace AprsSymbols

namespace {
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return colour;
}

// The screen transform of zoom-0 world points for a camera: x * scale + dx (plus whole turns that
// bring a point nearest the centre), y * scale + dy.
struct ScreenTransform {
    double scale;
    double centreX;
    double dx;
    double dy;

    explicit ScreenTransform(const MapCamera& camera) {
        scale = MapCamera::worldSize(camera.zoom()) / MapCamera::kTileSize;
        const QPointF centre = MapCamera::project(camera.centre(), 0);
        centreX = centre.x();
        dx = -centre.x() * scale + camera.viewport().width() / 2.0;
        dy = -centre.y() * scale + camera.viewport().height() / 2.0;
    }
    // Whole turns (zoom-0 pixels) that bring `x` nearest the centre.
    double turnFor(double x) const {
        return std::round((centreX - x) / MapCamera::kTileSize) * MapCamera::kTileSize;
    }
    QPointF map(const QPointF& world, double turn) const {
        return {(world.x() + turn) * scale + dx, world.y() * scale + dy};
    }
};

QPointF screenOf(const QPointF& world, const MapCamera& camera) {
    const ScreenTransform transform(camera);
    return transform.map(world, transform.turnFor(world.x()));
}
} // namespace

namespace AprsMarkerBuilder {
int baseSize(double zoom) {
    if (zoom >= 10) {
        return 20;
    }
    if (zoom >= 8) {
        return 18;
    }
    if (zoom >= 6) {
        return 16;
    }
    if (zoom >= 4) {
        return 14;
    }
    if (zoom >= 2) {
        return 12;
    }
    return 10;
}

double opacity(const AprsStation& station, bool selected, const QDateTime& now) {
    // In steps of a hundredth (one in every 51 seconds of an hour's fading), so that a station
    // drawn a second later looks the same and is not drawn again.
    return selected ? 1.0 : std::round(station.opacityForAge(now) * 100.0) / 100.0;
}

QList<AprsStationLayer::Item> build(const QList<const AprsStation*>& stations, const QString& selected,
                                    double zoom, const QDateTime& now) {
    const int base = baseSize(zoom);
    const int selectedSize = std::max(7, static_cast<int>(std::floor(0.7 * base)));
    QList<AprsStationLayer::Item> items;
    items.reserve(stations.size());
    std::optional<AprsStationLayer::Item> chosen;
    for (const AprsStation* station : stations) {
        AprsStationLayer::Item item;
        item.world = MapCamera::project({station->latitude, station->longitude}, 0);
        item.callsign = station->callsign;
        item.icon = AprsSymbols::iconFor(station->symbol);
        item.kind = station->kind;
        item.selected = !selected.isEmpty() && station->callsign == selected;
        item.size = item.selected ? selectedSize : base;
        item.opacity = opacity(*station, item.selected, now);
        if (item.selected) {
            chosen = std::move(item);
        } else {
            items.append(std::move(item));
        }
    }
    // The selected station is drawn last, over its neighbours.
    if (chosen) {
        items.append(std::move(*chosen));
    }
    return items;
}

void paint(QPainter& painter, const QRectF& box, const std::optional<QString>& icon, AprsPacketKind kind,
           bool selected) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre = box.center();
    double size = box.width();
    painter.save();
    painter.translate(centre);
    if (kind == AprsPacketKind::object) {
        painter.rotate(45);
    } else if (kind == AprsPacketKind::item) {
        const QRectF square(-size / 2.0, -size / 2.0, size, size);
        painter.setPen(QPen(AprsColours::kPurple, 1.2));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(square, 3, 3);
        size *= 0.7;
    }
    const QRectF disc(-size / 2.0, -size / 2.0, size, size);
    if (icon) {
        const double border = selected ? 2.5 : 1.8;
        painter.setPen(QPen(withAlpha(AprsColours::kPurple, selected ? 1.0 : 0.85), border));
        painter.setBrush(withAlpha(Qt::white, 0.92));
        painter.drawEllipse(disc.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        QFont font(IconFont::family());
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(0.62 * size))));
        painter.setFont(font);
        painter.setPen(AprsColours::kPurple);
        painter.drawText(disc, Qt::AlignCenter, *icon);
    } else {
        const double border = selected ? 2.0 : 1.0;
        painter.setPen(QPen(withAlpha(Qt::white, selected ? 1.0 : 0.6), border));
        painter.setBrush(withAlpha(AprsColours::kPurple, 0.85));
        painter.drawEllipse(disc.adjusted(border / 2, border / 2, -border / 2, -border / 2));
    }
    painter.restore();
}
} // namespace AprsMarkerBuilder

void AprsStationLayer::setItems(QList<Item> items) {
    // The layer is built again every second and after every packet, but most stations look as they
    // did: only the places of those that changed are drawn again, while the drawing order stays.
    bool sameOrder = items.size() == m_items.size();
    for (qsizetype i = 0; sameOrder && i < items.size(); ++i) {
        sameOrder = items.at(i).callsign == m_items.at(i).callsign;
    }
    const QList<Item> before = std::exchange(m_items, std::move(items));
    m_frame.clear();
    if (!sameOrder) {
        changed();
        return;
    }
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& was = before.at(i);
        const Item& now = m_items.at(i);
        if (was.world != now.world || was.icon != now.icon || was.kind != now.kind ||
            was.selected != now.selected || was.size != now.size || was.opacity != now.opacity) {
            // A sprite reaches `size` pixels from its point, with one for smoothing.
            changed({QRectF(was.world, was.world), was.size + 1.0});
            changed({QRectF(now.world, now.world), now.size + 1.0});
        }
    }
}

void AprsStationLayer::setOpacities(const std::function<double(const Item&)>& opacityOf) {
    for (Item& item : m_items) {
        const double opacity = opacityOf(item);
        if (opacity != item.opacity) {
            item.opacity = opacity;
            changed({QRectF(item.world, item.world), item.size + 1.0});
        }
    }
}

AprsStationLayer::SpriteKey AprsStationLayer::spriteKey(const Item& item, qreal ratio) {
    return {item.icon.value_or(QString()), static_cast<int>(item.kind), item.selected, item.size, ratio};
}

bool AprsStationLayer::inView(const QPointF& at, const Item& item, const QRectF& view) {
    const double half = item.size;
    return at.x() + half >= view.left() && at.x() - half <= view.right() && at.y() + half >= view.top() &&
           at.y() - half <= view.bottom();
}

void AprsStationLayer::prepare(const MapCamera& camera, const QFont& font, qreal ratio) {
    Q_UNUSED(font)
    // The sprites chosen for the last frame hold while the stations and the view stay as they were
    // (a repaint round a button or a line of the panel over the map).
    if (m_frame.size() == m_items.size() && m_frameRatio == ratio && m_frameZoom == camera.zoom() &&
        m_frameCentre == camera.centre() && m_frameViewport == camera.viewport()) {
        return;
    }
    const ScreenTransform transform(camera);
    const QRectF view(QPointF(0, 0), camera.viewport());
    m_frameRatio = ratio;
    m_frameZoom = camera.zoom();
    m_frameCentre = camera.centre();
    m_frameViewport = camera.viewport();
    m_frame.resize(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        m_frame[i] = QImage();
        if (!inView(transform.map(item.world, transform.turnFor(item.world.x())), item, view)) {
            continue;
        }
        const SpriteKey key = spriteKey(item, ratio);
        if (const auto made = m_sprites.constFind(key); made != m_sprites.cend()) {
            m_frame[i] = *made;
            continue;
        }
        // Room for the corners of a marker turned by 45 degrees.
        const int side = static_cast<int>(std::ceil(item.size * 1.5)) + 2;
        const double offset = (side - item.size) / 2.0;
        m_frame[i] = *m_sprites.insert(
            key, transparentPicture(QSizeF(side, side), ratio, [&](QPainter& painter) {
                AprsMarkerBuilder::paint(painter, QRectF(offset, offset, item.size, item.size), item.icon,
                                         item.kind, item.selected);
            }));
    }
}

void AprsStationLayer::paint(QPainter& painter, const MapCamera& camera) const {
    const ScreenTransform transform(camera);
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const bool prepared = m_frame.size() == m_items.size() && ratio == m_frameRatio;
    const QRectF view(QPointF(0, 0), camera.viewport());
    const double previousOpacity = painter.opacity();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        const QPointF at = transform.map(item.world, transform.turnFor(item.world.x()));
        if (!inView(at, item, view)) {
            continue;
        }
        painter.setOpacity(previousOpacity * item.opacity);
        if (prepared && !m_frame.at(i).isNull()) {
            const QImage& sprite = m_frame.at(i);
            const double side = sprite.width() / ratio;
            painter.drawImage(toWholePixel(QPointF(at.x() - side / 2.0, at.y() - side / 2.0), ratio), sprite);
        } else {
            const double half = item.size / 2.0;
            AprsMarkerBuilder::paint(painter, QRectF(at.x() - half, at.y() - half, item.size, item.size),
                                     item.icon, item.kind, item.selected);
        }
    }
    painter.setOpacity(previousOpacity);
}

const AprsStationLayer::Item* AprsStationLayer::itemAt(const QPointF& screen, const MapCamera& camera) const {
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
        const QPointF at = screenOf(it->world, camera);
        const double half = (it->size + 12) / 2.0;
        if (std::abs(screen.x() - at.x()) <= half && std::abs(screen.y() - at.y()) <= half) {
            return &*it;
        }
    }
    return nullptr;
}

bool AprsStationLayer::click(const QPointF& screen, const MapCamera& camera) {
    const Item* item = itemAt(screen, camera);
    if (item == nullptr || !onClick) {
        return false;
    }
    // The handler rebuilds this layer, so it gets its own copy of the callsign.
    const QString callsign = item->callsign;
    const auto handler = onClick;
    handler(callsign);
    return true;
}

QString AprsStationLayer::toolTipAt(const QPointF& screen, const MapCamera& camera) const {
    const Item* item = itemAt(screen, camera);
    return item != nullptr ? item->callsign : QString();
}

double AprsTrackLayer::segmentAlpha(int k, int n) {
    if (n <= 0) {
        return 1.0;
    }
    return std::clamp((1.0 - static_cast<double>(n - k) / n) * 0.85 + 0.1, 0.05, 1.0);
}

void AprsTrackLayer::build(const QList<const AprsStation*>& stations, const QString& selected) {
    QHash<QString, Track> tracks;
    tracks.reserve(stations.size());
    int segments = 0;
    for (const AprsStation* station : stations) {
        if (station->track.isEmpty()) {
            continue;
        }
        Track track;
        const auto previous = m_tracks.constFind(station->callsign);
        if (previous != m_tracks.cend() && previous->lastHeard == station->lastHeard &&
            previous->fixes == station->track.size()) {
            track = *previous;
        } else {
            track.lastHeard = station->lastHeard;
            track.fixes = station->track.size();
            track.world.reserve(station->track.size() + 1);
            track.joinsNext.reserve(station->track.size());
            double previousLongitude = station->track.first().longitude;
            for (const AprsPosition& fix : station->track) {
                track.world.append(MapCamera::project({fix.latitude, fix.longitude}, 0));
                if (track.world.size() > 1) {
                    track.joinsNext.append(std::abs(fix.longitude - previousLongitude) <= 180.0);
                }
                previousLongitude = fix.longitude;
            }
            track.world.append(MapCamera::project({station->latitude, station->longitude}, 0));
            track.joinsNext.append(std::abs(station->longitude - previousLongitude) <= 180.0);
            track.segments =
                static_cast<int>(std::count(track.joinsNext.cbegin(), track.joinsNext.cend(), true));
            track.bounds = track.world.boundingRect();
        }
        track.selected = !selected.isEmpty() && station->callsign == selected;
        segments += track.segments;
        tracks.insert(station->callsign, std::move(track));
    }
    // Only the tracks that are new, gone or changed are drawn again (the selected one is 3 pixels
    // wide).
    const auto damage = [this](const Track& track) { changed({track.bounds, track.selected ? 2.5 : 1.5}); };
    for (auto it = m_tracks.cbegin(); it != m_tracks.cend(); ++it) {
        const auto now = tracks.constFind(it.key());
        if (now == tracks.cend() || now->world != it->world || now->selected != it->selected) {
            damage(*it);
        }
    }
    for (auto it = tracks.cbegin(); it != tracks.cend(); ++it) {
        const auto was = m_tracks.constFind(it.key());
        if (was == m_tracks.cend() || was->world != it->world || was->selected != it->selected) {
            damage(*it);
        }
    }
    m_tracks = std::move(tracks);
    m_segments = segments;
}

void AprsTrackLayer::paint(QPainter& painter, const MapCamera& camera) const {
    // Opacities are laid down in steps of 1/24; two widths (the selected track is wider).
    constexpr int kLevels = 24;
    std::array<std::array<QVarLengthArray<QLineF, 64>, kLevels + 1>, 2> buckets;
    const ScreenTransform transform(camera);
    const QRectF view = QRectF(QPointF(0, 0), camera.viewport()).adjusted(-4, -4, 4, 4);
    // A repaint of small parts passes over every track for each part: the ones away from it cost
    // only a look at their bounds.
    const QRectF area = paintedArea(painter, camera).adjusted(-4, -4, 4, 4);
    for (const Track& track : m_tracks) {
        if (track.segments == 0) {
            continue;
        }
        const double turn = transform.turnFor(track.world.first().x());
        if (!QRectF(transform.map(track.bounds.topLeft(), turn),
                    transform.map(track.bounds.bottomRight(), turn))
                 .intersects(area)) {
            continue;
        }
        auto& widths = buckets[track.selected ? 1 : 0];
        QPointF from = transform.map(track.world.first(), turn);
        int k = 0;
        const qsizetype last = track.world.size() - 1;
        for (qsizetype i = 0; i < last; ++i) {
            const QPointF to = transform.map(track.world[i + 1], turn);
            if (!track.joinsNext[i]) {
                from = to;
                continue;
            }
            const int segment = k++;
            // A piece shorter than a pixel joins the next one (the newest always shows).
            if (i + 1 < last && std::abs(to.x() - from.x()) < 1.0 && std::abs(to.y() - from.y()) < 1.0) {
                continue;
            }
            const QRectF bounds = QRectF(from, to).normalized();
            if (bounds.right() >= view.left() && bounds.left() <= view.right() &&
                bounds.bottom() >= view.top() && bounds.top() <= view.bottom()) {
                const int level =
                    static_cast<int>(std::lround(segmentAlpha(segment, track.segments) * kLevels));
                widths[level].append(QLineF(from, to));
            }
            from = to;
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int width = 0; width < 2; ++width) {
        for (int level = 0; level <= kLevels; ++level) {
            const auto& lines = buckets[width][level];
            if (lines.isEmpty()) {
                continue;
            }
            const double alpha = static_cast<double>(level) / kLevels;
            if (width == 1) {
                QPen pen(withAlpha(AprsColours::kPurple, alpha), 3.0);
                pen.setCapStyle(Qt::RoundCap);
                painter.setPen(pen);
            } else {
                // Two-pixel lines are laid down as one-pixel lines with twice the ink: the painter draws
                // those on its fast path, while wider smooth lines with round caps cost several times as
                // much for thousands of short pieces.
                painter.setPen(QPen(withAlpha(AprsColours::kPurple, std::min(1.0, 2.0 * alpha)), 1.0));
            }
            painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
        }
    }
}

namespace AprsHeardByMarkerBuilder {
int size(double zoom, bool selected) {
    int base = 12;
    if (zoom >= 10) {
        base = 28;
    } else if (zoom >= 8) {
        base = 24;
    } else if (zoom >= 6) {
        base = 20;
    } else if (zoom >= 4) {
        base = 16;
    } else if (zoom >= 2) {
        base = 14;
    }
    return selected ? base + 4 : base;
}

QSet<QString> heardByOf(const QHash<QString, HeardByEntry>& heardBy,
                        const QList<const AprsStation*>& stations) {
    QSet<QString> shown;
    for (const AprsStation* station : stations) {
        for (const QString& heard : station->rfHeardBy) {
            const QString callsign = heard.toUpper();
            if (heardBy.contains(callsign)) {
                shown.insert(callsign);
            }
        }
    }
    return shown;
}

void build(MarkerLayer& layer, const QHash<QString, HeardByEntry>& heardBy,
           const QList<const AprsStation*>& stations, const QString& selected, double zoom,
           const std::function<void(const QString&)>& onClick) {
    layer.clear();
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    for (const QString& callsign : heardByOf(heardBy, stations)) {
        const HeardByEntry& entry = heardBy[callsign];
        const bool isSelected = entry.callsign == selected;
        const int side = size(zoom, isSelected);
        MapMarker marker;
        marker.point = {entry.location.latitude, entry.location.longitude};
        // The tap area reaches four pixels past the disc; the box is centred on the disc and holds
        // the callsign under it.
        const QSizeF text(metrics.horizontalAdvance(entry.callsign) + 6, metrics.height() + 2);
        marker.size = QSizeF(std::max(side + 8.0, text.width()), side + 8 + 2 * text.height());
        marker.toolTip = entry.callsign;
        marker.look = QStringLiteral("heard|%1|%2|%3").arg(side).arg(isSelected ? 1 : 0).arg(entry.callsign);
        marker.paint = [side, isSelected, font, text, name = entry.callsign](QPainter& painter,
                                                                             const QRectF& box) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            const double border = isSelected ? 2.0 : 1.0;
            QRectF disc(0, 0, side - border, side - border);
            disc.moveCenter(box.center());
            painter.setPen(QPen(withAlpha(Qt::white, isSelected ? 1.0 : 0.6), border));
            painter.setBrush(withAlpha(AprsColours::kHeardBy, isSelected ? 1.0 : 0.85));
            painter.drawEllipse(disc);
            const QRectF label(box.center().x() - text.width() / 2, disc.bottom() + 3, text.width(),
                               text.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(Qt::white, 0.85));
            painter.drawRoundedRect(label, 3, 3);
            painter.setFont(font);
            painter.setPen(AprsColours::kHeardBy);
            painter.drawText(label, Qt::AlignCenter, name);
        };
        marker.onClick = [onClick, callsign = entry.callsign] { onClick(callsign); };
        layer.add(std::move(marker));
    }
}

void buildLines(PolylineLayer& layer, const QHash<QString, HeardByEntry>& heardBy,
                const QList<const AprsStation*>& stations, const QString& selected) {
    layer.clear();
    const MapLineStyle style{withAlpha(AprsColours::kHeardByLine, 0.5), 1.5};
    const MapLineStyle strong{withAlpha(AprsColours::kHeardByLine, 0.9), 2.5};
    for (const AprsStation* station : stations) {
        const GeoPoint from{station->latitude, station->longitude};
        for (const QString& heard : station->rfHeardBy) {
            const auto entry = heardBy.constFind(heard.toUpper());
            if (entry == heardBy.cend()) {
                continue;
            }
            // From the station that was heard to the station that heard it.
            const GeoPoint to{entry->location.latitude, entry->location.longitude};
            for (const QList<GeoPoint>& piece :
                 CoordinateUtils::greatCircleSegments(from, to, CoordinateUtils::kAprsGreatCircle)) {
                if (piece.size() >= 2) {
                    layer.add(piece, station->callsign == selected ? strong : style);
                }
            }
        }
    }
}
} // namespace AprsHeardByMarkerBuilder
