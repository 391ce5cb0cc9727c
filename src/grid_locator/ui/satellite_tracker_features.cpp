#include "grid_locator/ui/satellite_tracker.h"

#include "geo/coordinate_utils.h"
#include "grid_locator/satellite_position_fetcher.h"
#include "shell/theme_colors.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// A ground track is fetched again after this long.
constexpr qint64 kGroundTrackAgeSecs = 180;

// A footprint is drawn again once its outline is this many device pixels from where it was drawn:
// the 77 outlines run round most of the view when zoomed out, and each redraw repaints a strip all
// along one of them, some pixels wider than the move whatever its length, so a few pixels at a time
// cost far less than one; a marker, not its footprint, shows where a satellite is to the pixel.
constexpr double kFootprintRedrawPixels = 4.0;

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

double outlineWidthFor(double zoom) {
    return zoom < 3 ? 0.1 : zoom < 5 ? 0.3 : 0.5;
}
} // namespace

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
