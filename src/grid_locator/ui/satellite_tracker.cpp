#include "grid_locator/ui/satellite_tracker.h"

#include "core/async.h"
#include "core/settings_manager.h"
#include "geo/coordinate_utils.h"
#include "grid_locator/satellite_position_fetcher.h"
#include "i18n/globallables.h"
#include "n2yo/api_hit_counter.h"
#include "platform/clock.h"
#include "shell/app_snackbar.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
// A ground track is fetched again after this long.
constexpr qint64 kGroundTrackAgeSecs = 180;
// A footprint is drawn again once its outline is this many device pixels from where it was drawn:
// the 77 outlines run round most of the view when zoomed out, and each redraw repaints a strip all
// along one of them, some pixels wider than the move whatever its length, so a few pixels at a time
// cost far less than one; a marker, not its footprint, shows where a satellite is to the pixel.
constexpr double kFootprintRedrawPixels = 4.0;
// Footprints follow the zoom only when it moved this much (their outline width depends on it).
constexpr double kFootprintZoomStep = 0.1;
// Outline points drawn: one in this many of the footprint's bearings (4,320 round the circle), as
// few as keep the outline within a fifth of a pixel of the true circle at the zoom: a footprint is a
// hundred pixels round when zoomed out and every point costs each frame that draws it.
int footprintStrideFor(double zoom, double altitudeKm) {
    constexpr double kStrayPixels = 0.2;
    // The radius on the screen, doubled for the stretch of the map away from the equator.
    const double radius = 2 * tracking::footprintRadiusDeg(altitudeKm) / 360.0 * MapCamera::worldSize(zoom);
    // A chord of a circle of radius r cut into n strays r (1 - cos(pi / n)) ~ r pi^2 / (2 n^2).
    const double points = std::numbers::pi * std::sqrt(radius / (2 * kStrayPixels));
    return std::clamp(static_cast<int>(CoordinateUtils::kCirclePoints / std::max(points, 1.0)), 4, 48);
}

struct MarkerSize {
    double disc;
    double text;
};
MarkerSize markerSizeFor(double zoom) {
    if (zoom >= 10) {
        return {32, 12};
    }
    if (zoom >= 8) {
        return {28, 11};
    }
    if (zoom >= 6) {
        return {24, 10};
    }
    if (zoom >= 4) {
        return {20, 9};
    }
    if (zoom >= 2) {
        return {16, 8};
    }
    return {12, 7};
}

double outlineWidthFor(double zoom) {
    return zoom < 3 ? 0.1 : zoom < 5 ? 0.3 : 0.5;
}

QString shown(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("---");
}

// The label under a satellite's marker: its short name and, zoomed in, altitude and speed.
QStringList satelliteLabelLines(const TrackedPosition& position, bool details) {
    QStringList lines{tracking::shortName(position.name)};
    if (details) {
        if (std::isfinite(position.altitudeKm)) {
            lines << labels::trArgs(LabelKey::trackAltitude,
                                    {{"km", QString::number(position.altitudeKm, 'f', 0)}});
        }
        if (std::isfinite(position.velocityKmS)) {
            lines << labels::trArgs(LabelKey::trackSpeed,
                                    {{"speed", QString::number(position.velocityKmS, 'f', 1)}});
        }
    }
    return lines;
}

// The label's fonts: the name in bold, the figures under it smaller.
struct LabelFonts {
    QFont bold;
    QFont small;
};
LabelFonts labelFonts(const QFont& base, const MarkerSize& size) {
    LabelFonts fonts{base, base};
    fonts.bold.setPointSizeF(size.text);
    fonts.bold.setBold(true);
    fonts.small.setBold(false);
    fonts.small.setPointSizeF(std::max(5.0, size.text - 2));
    return fonts;
}

// The label's size: as wide as its longest line, up to 120 pixels (a longer name is cut short).
QSizeF labelSize(const LabelFonts& fonts, const QStringList& lines) {
    if (lines.isEmpty()) {
        return {}; // a marker whose label was left out
    }
    const QFontMetricsF boldMetrics(fonts.bold);
    const QFontMetricsF smallMetrics(fonts.small);
    double width = boldMetrics.horizontalAdvance(lines.first());
    for (int i = 1; i < lines.size(); ++i) {
        width = std::max(width, smallMetrics.horizontalAdvance(lines.at(i)));
    }
    return {std::min(width + 8, 120.0),
            boldMetrics.height() + (lines.size() - 1) * smallMetrics.height() + 4};
}

// The disc's top, from the marked point (the middle of the marker's box).
double discTop(const MarkerSize& size) {
    return 4 - (35 + size.disc) / 2;
}

// The marker's box: room for the disc and its glow, and for the whole label under it. The box is
// centred on the marked point, so it reaches as far above the point as below it.
QSizeF markerBoxSize(const QSizeF& label, const MarkerSize& size) {
    const double below = discTop(size) + size.disc + 3 + label.height() + 2;
    return {std::max(60 + size.disc, label.width() + 4), 2 * std::max((35 + size.disc) / 2, below)};
}

// Where a marker's disc and label (of size `label`, empty for none) go in its box.
struct SatelliteGeometry {
    QRectF disc;
    QRectF label;
};
SatelliteGeometry satelliteGeometry(const QRectF& box, const QSizeF& label, const MarkerSize& size) {
    const double d = size.disc;
    const QRectF disc(box.center().x() - d / 2, box.center().y() + discTop(size), d, d);
    return {disc, QRectF(QPointF(box.center().x() - label.width() / 2, disc.bottom() + 3), label)};
}

// The part of the box a marker draws on: the disc with its glow and outline, and the label.
QRectF satelliteInk(const QSizeF& box, const QSizeF& label, const MarkerSize& size) {
    const SatelliteGeometry at = satelliteGeometry(QRectF(QPointF(0, 0), box), label, size);
    const QRectF disc = at.disc.adjusted(-9, -9, 9, 9); // three rings 2.5 pixels apart, and the pen
    return label.isEmpty() ? disc : disc.united(at.label.adjusted(-1, -1, 1, 1));
}

// A satellite's marker: a disc with the satellite icon and a glow, and under it a label with the
// label lines.
void paintSatellite(QPainter& painter, const QRectF& box, const QString& name, const QStringList& lines,
                    bool selected, bool shadowed, const MarkerSize& size) {
    // In the Earth's shadow the satellite keeps its hue, darker.
    const quint32 own = tracking::satelliteColour(name);
    const QColor colour = QColor::fromRgba(shadowed ? tracking::shadowedColour(own) : own);
    const double d = size.disc;
    const QRectF disc = satelliteGeometry(box, {}, size).disc;
    // The glow: a few widening rings fading out.
    const QColor glow = selected ? QColor(255, 235, 59) : colour;
    for (int ring = 3; ring >= 1; --ring) {
        QColor faded = glow;
        faded.setAlphaF((selected ? 0.8 : 0.6) / (ring + 1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded);
        painter.drawEllipse(disc.adjusted(-ring * 2.5, -ring * 2.5, ring * 2.5, ring * 2.5));
    }
    painter.setBrush(colour);
    painter.setPen(QPen(selected ? QColor(255, 235, 59) : QColor(Qt::white), selected ? 3 : 2));
    painter.drawEllipse(disc);
    const int iconSize = qMax(6, qRound(d * 0.65));
    painter.drawPixmap(QPointF(disc.center().x() - iconSize / 2.0, disc.center().y() - iconSize / 2.0),
                       IconFont::pixmap(QStringLiteral("satellite_alt"), iconSize, Qt::white,
                                        painter.device()->devicePixelRatioF()));

    if (lines.isEmpty()) {
        return;
    }
    const auto [bold, small] = labelFonts(painter.font(), size);
    const QFontMetricsF boldMetrics(bold);
    const QFontMetricsF smallMetrics(small);
    const QRectF label = satelliteGeometry(box, labelSize({bold, small}, lines), size).label;
    painter.setPen(selected ? QPen(QColor(255, 152, 0), 2) : QPen(Qt::white, 1));
    painter.setBrush(selected ? QColor::fromRgbF(1.0, 0.92, 0.23, 0.9)
                              : ThemeColors::withOpacity(colour.rgba(), 0.9));
    painter.drawRoundedRect(label, 6, 6);
    painter.setPen(selected ? Qt::black : Qt::white);
    QRectF line(label.left() + 2, label.top() + 2, label.width() - 4, boldMetrics.height());
    painter.setFont(bold);
    painter.drawText(line, Qt::AlignCenter,
                     boldMetrics.elidedText(lines.first(), Qt::ElideRight, line.width()));
    painter.setFont(small);
    for (int i = 1; i < lines.size(); ++i) {
        line = QRectF(line.left(), line.bottom(), line.width(), smallMetrics.height());
        painter.drawText(line, Qt::AlignCenter, lines.at(i));
    }
}
} // namespace

SatelliteTracker::SatelliteTracker(SatelliteTrackerServices services, QWidget* context)
    : QObject(context)
    , m_services(services)
    , m_context(context) {
    m_poll = new QTimer(this);
    m_poll->setSingleShot(true);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, [this] {
        // The enabled satellites are read again when the settings say they changed, not here.
        spawn([](SatelliteTracker* self) -> QCoro::Task<void> {
            const auto alive = self->m_alive;
            co_await self->updateSatellitePositions();
            if (*alive) {
                self->scheduleNextCycle();
            }
        }(this));
    });
    m_groundTrackTimer = new QTimer(this);
    m_groundTrackTimer->setInterval(kGroundTrackRefreshMs);
    connect(m_groundTrackTimer, &QTimer::timeout, this, [this] {
        if (!m_tracking || !m_groundTrackShown || m_selected.isEmpty()) {
            m_groundTrackTimer->stop();
            return;
        }
        m_groundTrackFetchedAt = QDateTime();
        spawn(updateGroundTrack());
    });
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(kBlinkMs);
    connect(m_blinkTimer, &QTimer::timeout, this, [this] {
        if (!m_alertActive) {
            m_blinkTimer->stop();
            return;
        }
        m_blink = !m_blink;
        Q_EMIT changed();
    });
}

SatelliteTracker::~SatelliteTracker() {
    *m_alive = false;
}

QDateTime SatelliteTracker::nowUtc() const {
    return nowUtcOr(m_services.clock);
}

int SatelliteTracker::groundTrackPoints() const {
    return static_cast<int>(m_groundTrack.size());
}

void SatelliteTracker::setObserver(const std::optional<GeoPoint>& current, const QString& homeText) {
    // Taken in by the next cycle (within a second): recomputing here would also feed the
    // elevation filter an extra value for every position the map hears of.
    m_current = current;
    m_homeText = homeText;
}

void SatelliteTracker::setZoom(double zoom) {
    m_zoom = zoom;
    if (!m_tracking) {
        return;
    }
    rebuildMarkers();
    rebuildFootprints(std::abs(zoom - m_footprintZoom) > kFootprintZoomStep);
    rebuildArrow();
    // Closer in the markers cross pixels sooner than the cycle planned for the old zoom.
    if (m_poll->isActive() && msUntilNextCycle() < m_poll->remainingTime()) {
        m_poll->start(msUntilNextCycle());
    }
}

void SatelliteTracker::setVisibleBounds(const std::optional<GeoBounds>& bounds) {
    m_visible = bounds;
}

QCoro::Task<void> SatelliteTracker::reloadEnabled() {
    if (m_services.settings == nullptr) {
        co_return;
    }
    const auto alive = m_alive;
    const QStringList names = co_await m_services.settings->getEnabledSatellites();
    if (*alive) {
        applyEnabled(names);
    }
}

void SatelliteTracker::applyEnabled(const QStringList& names) {
    if (names == m_enabled) {
        return;
    }
    m_enabled = names;
    if (!m_selected.isEmpty() && (!m_enabled.contains(m_selected) || !m_positions.contains(m_selected))) {
        m_selected.clear();
        selectDefault();
    }
}

QCoro::Task<void> SatelliteTracker::setTracking(bool on) {
    const auto alive = m_alive;
    if (!on) {
        stopTimers();
        m_tracking = false;
        m_positions.clear();
        m_selected.clear();
        m_groundTrack.clear();
        m_groundTrackFetchedAt = QDateTime();
        m_groundTrackShown = false;
        m_slantRangeKm = m_elevationDeg = m_azimuthDeg = 0;
        m_filter.reset();
        m_groundTrackLayer.clear();
        m_arrowLayer.clear();
        m_footprintLayer.clear();
        m_footprints.clear();
        m_markerLayer.clear();
        m_drawnMarkers.clear();
        m_arrowDrawnFor.clear();
        m_groundTrackDrawnFor.clear();
        if (m_viewBeforeTracking) {
            Q_EMIT cameraWanted(m_viewBeforeTracking->first, m_viewBeforeTracking->second);
            m_viewBeforeTracking.reset();
        }
        Q_EMIT changed();
        co_return;
    }
    co_await reloadEnabled();
    if (!*alive) {
        co_return;
    }
    if (m_services.fetcher != nullptr) {
        m_services.fetcher->clearApiKeyCache();
        // Fresh element sets first: positions computed here cost no N2YO requests. The cycles go on
        // meanwhile and ask N2YO for nothing until the sets are in.
        spawn(m_services.fetcher->refreshElements());
    }
    m_tracking = true;
    m_previousPositions.clear();
    m_failures = 0;
    m_noSatellitesWarned = false;
    m_filter.reset();
    m_initialZoomPending = true;
    m_initialZoomDone = false;
    m_paused = false;
    Q_EMIT changed();
    stopTimers();
    m_poll->start(kPollMs);
    m_groundTrackTimer->start();
    co_await updateSatellitePositions();
}

void SatelliteTracker::stopTimers() {
    m_poll->stop();
    m_groundTrackTimer->stop();
    m_blinkTimer->stop();
    m_alertActive = false;
    m_blink = false;
    m_groundTrackFetchedAt = QDateTime();
}

void SatelliteTracker::pause() {
    if (!m_tracking || m_paused) {
        return;
    }
    m_paused = true;
    stopTimers();
    Q_EMIT changed();
}

void SatelliteTracker::resume() {
    if (!m_paused) {
        return;
    }
    m_paused = false;
    if (m_tracking && !m_enabled.isEmpty()) {
        m_previousPositions.clear(); // a speed over the pause says nothing
        m_poll->start(kPollMs);
        m_groundTrackTimer->start();
        spawn(updateSatellitePositions());
    }
}

QCoro::Task<void> SatelliteTracker::settingsChanged() {
    if (!m_tracking) {
        co_return;
    }
    const auto alive = m_alive;
    if (m_services.fetcher != nullptr) {
        m_services.fetcher->clearApiKeyCache();
    }
    m_counterCheckedOn = QDate();
    co_await reloadEnabled();
    if (*alive) {
        co_await updateSatellitePositions();
    }
}

QCoro::Task<void> SatelliteTracker::updateSatellitePositions() {
    if (!m_tracking || m_updating || m_paused || m_services.fetcher == nullptr) {
        co_return;
    }
    const auto alive = m_alive;
    m_updating = true;
    // The button shows the wait for the first positions; later cycles keep the map as it is.
    if (m_positions.isEmpty()) {
        Q_EMIT changed();
    }
    // The day's count starts afresh once a day (or after the key changed), not at every cycle.
    if (m_services.counter != nullptr && m_counterCheckedOn != nowUtc().date()) {
        m_counterCheckedOn = nowUtc().date();
        co_await m_services.counter->checkAndResetIfNeeded();
        if (!*alive) {
            co_return;
        }
    }
    const bool force = m_positions.isEmpty();
    const SatellitePositionFetcher::Cycle cycle =
        co_await m_services.fetcher->fetchCurrentPositions(m_enabled, m_homeText, force, m_context);
    if (!*alive) {
        co_return;
    }
    m_updating = false;
    if (!m_tracking) {
        Q_EMIT changed();
        co_return;
    }
    if (!cycle.positions.isEmpty()) {
        m_failures = 0;
        for (const TrackedPosition& position : cycle.positions) {
            m_predictor.addPosition(position);
        }
        m_previousPositions = std::exchange(m_positions, cycle.positions);
    } else if (!m_services.fetcher->refreshingElements()) {
        ++m_failures;
        if (m_positions.isEmpty() && m_failures > kMaxFailures && !m_noSatellitesWarned) {
            m_noSatellitesWarned = true;
            // Offline, the settings and the key are not what is wrong.
            AppSnackBar::info(m_context, labels::tr(m_services.fetcher->serviceUnreachable()
                                                        ? LabelKey::trackServicesUnreachable
                                                        : LabelKey::trackNoSatellites));
            co_await setTracking(false);
            co_return;
        }
    }
    selectDefault();
    rebuildFeatures();
    runInitialZoom();
    Q_EMIT changed();
}

void SatelliteTracker::selectDefault() {
    if (!m_selected.isEmpty() && m_positions.contains(m_selected)) {
        return;
    }
    if (m_positions.contains(QStringLiteral("ISS"))) {
        m_selected = QStringLiteral("ISS");
        return;
    }
    m_selected.clear();
    for (const QString& name : std::as_const(m_enabled)) {
        if (m_positions.contains(name)) {
            m_selected = name;
            return;
        }
    }
}

void SatelliteTracker::select(const QString& name) {
    if (!m_positions.contains(name)) {
        return;
    }
    m_selected = name;
    m_filter.reset();
    m_groundTrack.clear();
    m_groundTrackFetchedAt = QDateTime();
    m_predictor.clear();
    rebuildFeatures();
    rebuildGroundTrack();
    if (m_groundTrackShown) {
        QTimer::singleShot(300, this, [this] { spawn(updateGroundTrack()); });
    }
    Q_EMIT changed();
}

void SatelliteTracker::toggleGroundTrack() {
    m_groundTrackShown = !m_groundTrackShown;
    if (m_groundTrackShown) {
        m_groundTrackFetchedAt = QDateTime();
        QTimer::singleShot(300, this, [this] { spawn(updateGroundTrack()); });
        m_groundTrackTimer->start();
    } else {
        m_groundTrack.clear();
        rebuildGroundTrack();
    }
    Q_EMIT changed();
}

QCoro::Task<void> SatelliteTracker::updateGroundTrack() {
    if (m_selected.isEmpty() || !m_tracking || !m_groundTrackShown || m_services.fetcher == nullptr) {
        m_groundTrack.clear();
        rebuildGroundTrack();
        co_return;
    }
    const QDateTime now = nowUtc();
    if (m_groundTrackOf == m_selected && m_groundTrackFetchedAt.isValid() &&
        m_groundTrackFetchedAt.secsTo(now) <= kGroundTrackAgeSecs) {
        co_return;
    }
    const auto alive = m_alive;
    const QString name = m_selected;
    const GeoPoint observer = m_current.value_or(GeoPoint{});
    const std::optional<QList<GeoPoint>> track =
        co_await m_services.fetcher->fetchGroundTrack(name, observer.latitude, observer.longitude);
    if (!*alive || name != m_selected) {
        co_return;
    }
    if (track && !track->isEmpty()) {
        m_groundTrack = *track;
        m_groundTrackOf = name;
        m_groundTrackFetchedAt = now;
    }
    rebuildGroundTrack();
    Q_EMIT changed();
}

void SatelliteTracker::rebuildGroundTrack() {
    const bool wanted =
        m_tracking && m_groundTrackShown && !m_groundTrack.isEmpty() && m_groundTrackOf == m_selected;
    const QString drawnFor =
        wanted ? m_selected + QLatin1Char('|') + m_groundTrackFetchedAt.toString(Qt::ISODateWithMs)
               : QString();
    if (drawnFor == m_groundTrackDrawnFor && (wanted || m_groundTrackLayer.count() == 0)) {
        return;
    }
    m_groundTrackDrawnFor = drawnFor;
    m_groundTrackLayer.clear();
    if (!wanted) {
        return;
    }
    const QColor colour = ThemeColors::withOpacity(tracking::satelliteColour(m_selected), 0.7);
    for (const QList<GeoPoint>& piece :
         tracking::splitGroundTrack(tracking::thinGroundTrack(m_groundTrack))) {
        m_groundTrackLayer.add(piece, {colour, 2.5});
    }
}

void SatelliteTracker::rebuildFeatures() {
    if (!m_tracking) {
        return;
    }
    rebuildFootprints();
    rebuildMarkers();
    calculateLookAngles();
    rebuildArrow();
    checkPassAlert();
    rebuildGroundTrack();
}

double SatelliteTracker::pixelRatio() const {
    return m_context != nullptr ? m_context->devicePixelRatioF() : 1.0;
}

double SatelliteTracker::pixelsMoved(const GeoPoint& drawn, const GeoPoint& now, double stretch) const {
    const double world = MapCamera::worldSize(m_zoom);
    QPointF moved = MapCamera::project(now, m_zoom) - MapCamera::project(drawn, m_zoom);
    moved.rx() -= std::round(moved.x() / world) * world; // across the antimeridian
    return std::max(std::abs(moved.x()), std::abs(moved.y())) * stretch * pixelRatio();
}

namespace {
// Room for a timer that fires late and for a path that bends between two cycles.
constexpr double kSpeedMargin = 1.25;
// A marker is drawn where its satellite will be once it has crossed this much of a device pixel
// (at the speed with room): a little ahead at first, a little behind at the end, it stays within a
// pixel for nearly twice as long as one drawn where the satellite is now.
constexpr double kLeadPixels = 0.9;
} // namespace

std::optional<double> SatelliteTracker::pixelSpeed(const QString& name) const {
    const auto now = m_positions.constFind(name);
    const auto before = m_previousPositions.constFind(name);
    if (now == m_positions.cend() || before == m_previousPositions.cend()) {
        return std::nullopt;
    }
    const double elapsed = before->timestamp.msecsTo(now->timestamp) / 1000.0;
    if (!(elapsed > 0)) {
        return std::nullopt;
    }
    return pixelsMoved(before->position, now->position) / elapsed * kSpeedMargin;
}

GeoPoint SatelliteTracker::aheadBy(const QString& name, double seconds) const {
    const auto now = m_positions.constFind(name);
    const auto before = m_previousPositions.constFind(name);
    if (now == m_positions.cend()) {
        return {};
    }
    const double elapsed =
        before != m_previousPositions.cend() ? before->timestamp.msecsTo(now->timestamp) / 1000.0 : 0.0;
    if (!(elapsed > 0) || seconds == 0) {
        return now->position;
    }
    // On the straight line through the last two positions: over a second or two a satellite's
    // path on the map bends far less than a pixel.
    const double share = seconds / elapsed;
    double east = now->position.longitude - before->position.longitude;
    east -= std::round(east / 360.0) * 360.0; // across the antimeridian
    double longitude = now->position.longitude + east * share;
    longitude -= std::round(longitude / 360.0) * 360.0;
    const double latitude = std::clamp(
        now->position.latitude + (now->position.latitude - before->position.latitude) * share, -90.0, 90.0);
    return {latitude, longitude};
}

GeoPoint SatelliteTracker::pointToDraw(const QString& name) const {
    const std::optional<double> speed = pixelSpeed(name);
    return aheadBy(name, speed && *speed > 0 ? kLeadPixels / *speed : 0.0);
}

bool SatelliteTracker::markerDue(const GeoPoint& drawn, const QString& name, const GeoPoint& now,
                                 int cycleMs) const {
    const double moved = pixelsMoved(drawn, now);
    const std::optional<double> speed = pixelSpeed(name);
    if (!speed || !(*speed > 0)) {
        return moved >= kRedrawPixels;
    }
    // Drawn again in the last cycle before it would be a whole pixel off, going at the speed with
    // room.
    return moved >= 1.0 || pixelsMoved(drawn, aheadBy(name, cycleMs / 1000.0 * kSpeedMargin)) >= 1.0;
}

int SatelliteTracker::msUntilNextCycle() const {
    double seconds = kLongestCycleMs / 1000.0;
    // The view in world pixels at the zoom, with room for a marker's box.
    std::optional<QRectF> view;
    if (m_visible) {
        constexpr double kMarkerRoom = 64;
        view = QRectF(MapCamera::project({m_visible->north, m_visible->west}, m_zoom),
                      MapCamera::project({m_visible->south, m_visible->east}, m_zoom))
                   .normalized()
                   .adjusted(-kMarkerRoom, -kMarkerRoom, kMarkerRoom, kMarkerRoom);
    }
    const double world = MapCamera::worldSize(m_zoom);
    for (const DrawnMarker& drawn : m_drawnMarkers) {
        if (view) {
            QPointF at = MapCamera::project(drawn.point, m_zoom);
            at.rx() += std::round((view->center().x() - at.x()) / world) * world; // the nearest copy
            if (!view->contains(at)) {
                continue;
            }
        }
        if (!m_positions.contains(drawn.name)) {
            continue;
        }
        // A marker drawn afresh in a cycle stays within a pixel for as long as it takes to cross one:
        // the cycles come at that pace of the fastest, and each draws every marker that would
        // otherwise be a pixel off before the next (markers drawn together cost one repaint).
        const std::optional<double> speed = pixelSpeed(drawn.name);
        if (!speed) {
            seconds = std::min(seconds, kPollMs / 1000.0); // no speed known yet
        } else if (*speed > 0) {
            // From a lead to a pixel behind.
            seconds = std::min(seconds, (1.0 + kLeadPixels / kSpeedMargin) / *speed);
        }
    }
    return std::clamp(static_cast<int>(seconds * 1000), kShortestCycleMs, kLongestCycleMs);
}

void SatelliteTracker::scheduleNextCycle() {
    if (m_tracking && !m_paused && !m_enabled.isEmpty() && !m_poll->isActive()) {
        m_poll->start(m_positions.isEmpty() ? kPollMs : msUntilNextCycle());
    }
}

void SatelliteTracker::rebuildFootprints(bool all) {
    const double width = outlineWidthFor(m_zoom);
    QList<Footprint> wanted;
    for (const QString& name : std::as_const(m_enabled)) {
        const auto it = m_positions.constFind(name);
        if (it != m_positions.cend()) {
            wanted.append({name, it->position, it->altitudeKm, {}});
        }
    }
    bool sameSatellites = !all && wanted.size() == m_footprints.size();
    for (qsizetype i = 0; sameSatellites && i < wanted.size(); ++i) {
        sameSatellites = wanted.at(i).name == m_footprints.at(i).name;
    }
    if (!sameSatellites) {
        m_footprintLayer.clear();
        m_footprintZoom = m_zoom;
    }
    const double footprintWidth = sameSatellites ? outlineWidthFor(m_footprintZoom) : width;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        Footprint& footprint = wanted[i];
        const Footprint* drawn = sameSatellites ? &m_footprints.at(i) : nullptr;
        if (drawn != nullptr) {
            // The outline's edge nearest a pole moves farther on the map than its centre.
            const double edge = std::min(85.0, std::abs(footprint.centre.latitude) +
                                                   tracking::footprintRadiusDeg(footprint.altitudeKm));
            const double stretch =
                std::cos(qDegreesToRadians(std::min(85.0, std::abs(footprint.centre.latitude)))) /
                std::cos(qDegreesToRadians(edge));
            if (std::abs(drawn->altitudeKm - footprint.altitudeKm) <= 1.0 &&
                pixelsMoved(drawn->centre, footprint.centre, stretch) < kFootprintRedrawPixels) {
                footprint = *drawn;
                continue;
            }
        }
        // The stride of the zoom the footprints were made for: a moved outline keeps its number of
        // points, so only the strip between the two is drawn again.
        footprint.world = projectSinesAtZoom0(CoordinateUtils::satelliteFootprintSines(
            footprint.centre, footprint.altitudeKm,
            footprintStrideFor(sameSatellites ? m_footprintZoom : m_zoom, footprint.altitudeKm)));
        const quint32 colour = tracking::satelliteColour(footprint.name);
        const QColor fill = ThemeColors::withOpacity(colour, 0.15);
        const MapLineStyle border{ThemeColors::withOpacity(colour, 0.5), footprintWidth};
        if (drawn != nullptr) {
            m_footprintLayer.replace(i, footprint.world, fill, border);
        } else {
            m_footprintLayer.addProjected(footprint.world, fill, border);
        }
    }
    m_footprints = wanted;
}

void SatelliteTracker::rebuildMarkers(bool all) {
    if (!m_tracking) {
        m_markerLayer.clear();
        m_drawnMarkers.clear();
        m_labelPlacements.clear();
        return;
    }
    const MarkerSize size = markerSizeFor(m_zoom);
    const bool details = m_zoom >= 4;
    // The screen's font, which the map draws its markers with.
    const LabelFonts fonts = labelFonts(m_context != nullptr ? m_context->font() : QFont(), size);
    // Every label is measured at every cycle for the collisions, and its text seldom changes.
    if (m_labelSizes.size() > 4 * m_enabled.size() + 64) {
        m_labelSizes.clear();
    }
    const QString fontKey = fonts.bold.key() + QLatin1Char('|') + fonts.small.key() + QLatin1Char('|');
    const auto measured = [this, &fonts, &fontKey](const QStringList& lines) {
        const QString key = fontKey + lines.join(u'\n');
        const auto known = m_labelSizes.constFind(key);
        return known != m_labelSizes.cend() ? *known : *m_labelSizes.insert(key, labelSize(fonts, lines));
    };

    // The selected satellite last, so that it is drawn over the others.
    QStringList order;
    for (const QString& name : std::as_const(m_enabled)) {
        if (m_positions.contains(name) && name != m_selected) {
            order.append(name);
        }
    }
    if (m_positions.contains(m_selected)) {
        order.append(m_selected);
    }
    // Labels that would cover one another are left out: the selected satellite's first, then those
    // above the observer's horizon, then the rest in the settings' order. The name of one left out
    // stays in its marker's tooltip.
    QStringList byPriority;
    if (m_positions.contains(m_selected)) {
        byPriority.append(m_selected);
    }
    const auto visible = [this](const TrackedPosition& p) {
        return m_current && lookangles::elevationDeg(*m_current, 0, p.position, p.altitudeKm, -90) > 0;
    };
    for (const bool above : {true, false}) {
        for (const QString& name : std::as_const(order)) {
            if (name != m_selected && visible(m_positions.value(name)) == above) {
                byPriority.append(name);
            }
        }
    }
    QList<QRectF> taken;
    if (m_current) {
        // The observer's own marker keeps its place.
        taken.append(QRectF(MapCamera::project(*m_current, m_zoom) - QPointF(14, 14), QSizeF(28, 28)));
    }
    // Nor does a label hide another satellite's disc (with its outline), unless it is the selected
    // satellite's label, which is drawn over the others.
    m_labelPlacements.clear();
    m_labelPlacements.reserve(byPriority.size());
    for (const QString& name : std::as_const(byPriority)) {
        const QPointF at = MapCamera::project(m_positions.value(name).position, m_zoom);
        const QRectF disc(at.x() - size.disc / 2, at.y() + discTop(size), size.disc, size.disc);
        m_labelPlacements.append({name, disc.adjusted(-2, -2, 2, 2), QRectF()});
    }
    QHash<QString, QStringList> labelLines; // of the satellites whose label is shown
    for (LabelPlacement& placement : m_labelPlacements) {
        const QString& name = placement.name;
        QStringList lines = satelliteLabelLines(m_positions.value(name), details);
        const QSizeF label = measured(lines);
        const QRectF box(
            QPointF(placement.disc.center().x() - label.width() / 2, placement.disc.bottom() + 1), label);
        const auto covers = [&box](const QRectF& r) { return r.intersects(box); };
        const bool overDisc =
            name != m_selected && std::any_of(m_labelPlacements.cbegin(), m_labelPlacements.cend(),
                                              [&](const LabelPlacement& other) {
                                                  return other.name != name && covers(other.disc);
                                              });
        if (!overDisc && std::none_of(taken.cbegin(), taken.cend(), covers)) {
            taken.append(box);
            placement.label = box;
            labelLines.insert(name, std::move(lines));
        }
    }

    // The wait before the next cycle, from the speeds alone: the markers that would be a pixel off
    // by then are drawn now.
    const int cycleMs = msUntilNextCycle();
    bool sameOrder = !all && order.size() == m_drawnMarkers.size();
    for (qsizetype i = 0; sameOrder && i < order.size(); ++i) {
        sameOrder = order.at(i) == m_drawnMarkers.at(i).name;
    }
    if (!sameOrder) {
        m_markerLayer.clear();
        m_drawnMarkers.clear();
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString& name = order.at(i);
        const TrackedPosition position = m_positions.value(name);
        const bool selected = name == m_selected;
        const QStringList lines = labelLines.value(name);
        // The picture is kept while the marker looks the same: the label changes only when a
        // rounded figure does.
        const bool shadowed = tracking::inEarthShadow(position);
        const QString look = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                 .arg(name, lines.join(u'\n'))
                                 .arg(selected ? 1 : 0)
                                 .arg(shadowed ? 1 : 0)
                                 .arg(size.disc)
                                 .arg(size.text);
        if (sameOrder) {
            const DrawnMarker& drawn = m_drawnMarkers.at(i);
            if (drawn.look == look && !markerDue(drawn.point, name, position.position, cycleMs)) {
                continue;
            }
        }
        MapMarker marker;
        const GeoPoint drawnAt = pointToDraw(name);
        marker.point = drawnAt;
        // The marker is drawn into a picture of its box: the box holds the whole label.
        const QSizeF label = measured(lines);
        marker.size = markerBoxSize(label, size);
        marker.ink = satelliteInk(marker.size, label, size);
        marker.look = look;
        marker.paint = [name, lines, selected, shadowed, size](QPainter& painter, const QRectF& box) {
            paintSatellite(painter, box, name, lines, selected, shadowed, size);
        };
        marker.onClick = [this, name] { select(name); };
        marker.toolTip = labels::trArgs(LabelKey::trackTooltip,
                                        {{"name", name},
                                         {"source", labels::tr(position.source == PositionSource::orbitEngine
                                                                   ? LabelKey::trackSourceEngine
                                                                   : LabelKey::trackSourceN2yo)}});
        if (sameOrder) {
            m_markerLayer.replace(i, std::move(marker));
            m_drawnMarkers[i] = {name, drawnAt, look};
        } else {
            m_markerLayer.add(std::move(marker));
            m_drawnMarkers.append({name, drawnAt, look});
        }
    }
}

void SatelliteTracker::calculateLookAngles() {
    const auto it = m_positions.constFind(m_selected);
    if (it == m_positions.cend() || !m_current) {
        m_slantRangeKm = m_elevationDeg = m_azimuthDeg = 0;
        return;
    }
    m_slantRangeKm = lookangles::slantRangeKm(*m_current, 0, it->position, it->altitudeKm);
    m_azimuthDeg = CoordinateUtils::calculateBearingWithDateLine(*m_current, it->position);
    m_elevationDeg = m_filter.apply(
        lookangles::elevationDeg(*m_current, 0, it->position, it->altitudeKm, m_filter.last()));
}

void SatelliteTracker::rebuildArrow() {
    // The arrow runs to the selected marker where it is drawn, and is drawn again with it.
    const bool wanted = m_tracking && m_current && !m_drawnMarkers.isEmpty() &&
                        m_drawnMarkers.constLast().name == m_selected && m_positions.contains(m_selected);
    if (!wanted) {
        m_arrowLayer.clear();
        m_arrowDrawnFor.clear();
        return;
    }
    const GeoPoint target = m_drawnMarkers.constLast().point;
    const DirectionArrow arrow = buildDirectionalArrow(*m_current, target, m_elevationDeg);
    const QString drawnFor = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                 .arg(m_selected)
                                 .arg(target.latitude, 0, 'g', 17)
                                 .arg(target.longitude, 0, 'g', 17)
                                 .arg(m_current->latitude, 0, 'g', 17)
                                 .arg(m_current->longitude, 0, 'g', 17)
                                 .arg(arrow.colour);
    if (drawnFor == m_arrowDrawnFor) {
        return;
    }
    m_arrowDrawnFor = drawnFor;
    m_arrowLayer.clear();
    for (const QList<GeoPoint>& line : arrow.lines) {
        m_arrowLayer.add(line, {QColor::fromRgba(arrow.colour), 4});
    }
}

void SatelliteTracker::checkPassAlert() {
    const auto it = m_positions.constFind(m_selected);
    if (it == m_positions.cend() || !m_current) {
        return;
    }
    m_predictor.addPosition(*it);
    ExactPath exact;
    if (it->source == PositionSource::orbitEngine && m_services.fetcher != nullptr) {
        exact = [fetcher = m_services.fetcher, name = it->name, at = it->timestamp](double seconds) {
            return fetcher->engineAt(name, at.addMSecs(qRound64(seconds * 1000)));
        };
    }
    const PassAlertCheck check = checkUpcomingFootprintPass(m_predictor, *it, *m_current, exact);
    if (check.alert && !m_alertActive) {
        m_alertActive = true;
        m_blink = true;
        m_blinkTimer->start();
    } else if (!check.alert && m_alertActive && (check.nowKm > 200 || !check.approaching)) {
        m_alertActive = false;
        m_blink = false;
        m_blinkTimer->stop();
    }
}

void SatelliteTracker::runInitialZoom() {
    if (!m_initialZoomPending || m_initialZoomDone || !m_current) {
        return;
    }
    const auto it = m_positions.constFind(m_selected);
    if (it == m_positions.cend()) {
        return;
    }
    const GeoPoint centre{(m_current->latitude + it->position.latitude) / 2.0,
                          (m_current->longitude + it->position.longitude) / 2.0};
    const double span = 2 * CoordinateUtils::calculateDistanceWithDateLine(*m_current, it->position) +
                        2 * 111 * it->footprintRadiusDeg;
    m_initialZoomDone = true;
    m_initialZoomPending = false;
    Q_EMIT cameraWanted(centre, tracking::initialTrackingZoom(span));
}

QString SatelliteTracker::detailsLine() const {
    const auto it = m_positions.constFind(m_selected);
    if (!m_tracking || it == m_positions.cend()) {
        return {};
    }
    const QString source = labels::tr(it->source == PositionSource::orbitEngine ? LabelKey::trackSourceEngine
                                                                                : LabelKey::trackSourceN2yo);
    if (!m_current) {
        return labels::trArgs(LabelKey::trackRealTime, {{"name", m_selected}, {"source", source}});
    }
    return labels::trArgs(LabelKey::trackDetails, {{"name", m_selected},
                                                   {"distance", shown(m_slantRangeKm, 1)},
                                                   {"elevation", shown(m_elevationDeg, 1)},
                                                   {"bearing", shown(m_azimuthDeg, 0)},
                                                   {"source", source}});
}

QString SatelliteTracker::alertBanner() const {
    if (!m_alertActive || !m_current) {
        return {};
    }
    const QString satellite = QStringLiteral("\U0001F6F0\uFE0F");
    const QString name = m_selected.isEmpty() ? labels::tr(LabelKey::trackSatellite) : m_selected;
    // No-break spaces keep each satellite sign with its word when a narrow panel wraps the line.
    return satellite + QChar(0x00A0) + labels::trArgs(LabelKey::trackBanner, {{"name", name}}) +
           QChar(0x00A0) + satellite;
}
