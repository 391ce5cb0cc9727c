#include "grid_locator/ui/grid_locator_page.h"

#include "aprs/ui/aprs_layer_controller.h"
#include "core/global_data.h"
#include "geo/coordinate_utils.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/grid_overlay.h"
#include "grid_locator/ui/grid_input_dialog.h"
#include "grid_locator/ui/map_markers.h"
#include "grid_locator/ui/satellite_tracker.h"
#include "i18n/globallables.h"
#include "map/ui/map_view.h"
#include "shell/app_snackbar.h"

#include <QLabel>

#include <cmath>

namespace {
// The grid-input jump keeps both points in view with this margin on their distance.
constexpr double kJumpMargin = 1.4;
const QColor kDistanceLineColour = QColor::fromRgbF(0.0, 140 / 255.0, 1.0, 0.8);
} // namespace

void GridLocatorPage::onMapTap(const GeoPoint& point) {
    // A click beside an open station card only closes the card.
    if (m_aprs->cardContent()) {
        m_aprs->clearSelection();
        return;
    }
    m_pin = point;
    updateDistanceLine();
    rebuildMarkers();
    refreshButtons();
    refreshDetails();
}

bool GridLocatorPage::takeWorkedSquareClick(const GeoPoint& point) {
    // A click beside an open station card is the card's (it closes it).
    if (m_services.hunters == nullptr || m_aprs->cardContent()) {
        return false;
    }
    const QString square = m_services.hunters->workedSquareAt(m_gridShown, point);
    if (square.isEmpty() || square == m_clickedGrid) {
        return false;
    }
    clickWorkedGrid(square);
    return true;
}

void GridLocatorPage::updateDistanceLine() {
    m_distance.clear();
    m_pinDistanceKm = 0;
    const std::optional<GeoPoint> from = observer();
    if (!from || !m_pin) {
        m_map->update();
        return;
    }
    m_pinDistanceKm = CoordinateUtils::calculateDistanceWithDateLine(*from, *m_pin);
    if (!std::isfinite(m_pinDistanceKm)) {
        m_pinDistanceKm = 0;
        return;
    }
    for (const QList<GeoPoint>& piece : CoordinateUtils::greatCircleSegments(*from, *m_pin)) {
        m_distance.add(piece, {kDistanceLineColour, 1.0});
    }
    m_map->update();
}

void GridLocatorPage::setCurrentLocation(const GeoPoint& point, double accuracyM) {
    m_currentAccuracy = accuracyM;
    // The position is asked for every second; while it stays put, nothing drawn from it changes.
    if (m_currentLocation == point) {
        return;
    }
    const bool first = !m_currentLocation;
    m_currentLocation = point;
    if (m_tracker != nullptr) {
        m_tracker->setObserver(observer(), m_qthText);
    }
    updateDistanceLine();
    rebuildWorkedGrids();
    rebuildMarkers();
    if (first) {
        refreshButtons();
    }
    refreshDetails();
}

std::optional<GeoPoint> GridLocatorPage::observer() const {
    return m_currentLocation ? m_currentLocation : m_qthLocation;
}

void GridLocatorPage::handleGridInput(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    const std::optional<GeoPoint> point = CoordinateUtils::parseGridOrCoordinates(trimmed);
    if (!point) {
        AppSnackBar::info(this, labels::tr(LabelKey::mapInvalidGridInput));
        return;
    }
    m_savedViewZoom = m_map->camera().zoom();
    m_savedViewCentre = m_map->camera().centre();
    m_pin = point;
    updateDistanceLine();
    rebuildMarkers();
    refreshButtons();
    refreshDetails();
    if (!m_mapReady) {
        return;
    }
    const std::optional<GeoPoint> from = observer();
    if (!from) {
        moveCamera(*point, std::max(m_map->camera().zoom(), 8.0));
        return;
    }
    const GeoPoint middle{(from->latitude + point->latitude) / 2.0,
                          (from->longitude + point->longitude) / 2.0};
    const double distance = CoordinateUtils::calculateDistanceWithDateLine(*from, *point);
    moveCamera(middle, zoomForJumpDistance(kJumpMargin * distance));
}

void GridLocatorPage::showGridInputDialog() {
    auto* dialog = new GridInputDialog(this);
    connect(dialog, &GridInputDialog::submitted, this, &GridLocatorPage::handleGridInput);
    dialog->open();
}

void GridLocatorPage::clickWorkedGrid(const QString& square) {
    m_clickedGrid = square.toUpper();
    if (m_clickedGrid.isEmpty() || m_services.hunters == nullptr) {
        m_clickedGrid.clear();
        m_clickedPoint.reset();
        m_clickedCallsigns.clear();
    } else {
        m_clickedPoint = GridHuntersManager::getGridCenter(m_clickedGrid);
        m_clickedCallsigns = m_services.hunters->getCallsignsForGrid(m_clickedGrid);
    }
    rebuildWorkedGrids();
    refreshDetails();
}

void GridLocatorPage::generateGridLines() {
    m_gridLines.clear();
    m_gridLabels.clear();
    m_gridLevel.reset();
    const bool linesWanted = m_services.hunters == nullptr || m_services.hunters->showGridLines();
    if (m_mapReady && m_bounds && m_gridShown && linesWanted) {
        const GridOverlay overlay = ::generateGridLines(*m_bounds, m_zoom);
        if (overlay.level != nullptr) {
            m_gridLevel = *overlay.level;
            const MapLineStyle style{QColor::fromRgba(overlay.level->lineColour), overlay.level->lineWidth};
            for (const GridLine& line : overlay.lines) {
                m_gridLines.add({line.from, line.to}, style);
            }
            for (const GridEdges& edges : overlay.coarser) {
                const MapLineStyle heavier{QColor::fromRgba(edges.level->lineColour), edges.lineWidth};
                for (const GridLine& line : edges.lines) {
                    m_gridLines.add({line.from, line.to}, heavier);
                }
            }
            m_gridLabels = overlay.labels;
        }
    }
    rebuildMarkers();
}

void GridLocatorPage::rebuildWorkedGrids() {
    m_coverage.clear();
    m_links.clear();
    m_workedSquares.clear();
    m_workedMarkers.clear();
    GridHuntersManager* hunters = m_services.hunters;
    if (hunters == nullptr) {
        return;
    }
    for (const WorkedSquareShade& shade : hunters->buildWorkedSquareShades(m_gridShown, m_clickedGrid)) {
        m_workedSquares.add(shade.outline, QColor::fromRgba(shade.fill),
                            {QColor::fromRgba(shade.border), shade.borderWidth});
    }
    for (const MapCircle& circle : hunters->buildCoverageCircles(m_gridShown, m_zoom)) {
        m_coverage.add(circle.outline, QColor::fromRgba(circle.fill),
                       {QColor::fromRgba(circle.border), circle.borderWidth});
    }
    if (m_gridShown) {
        for (const MapPolyline& line : hunters->buildWorkedGridPolylines(observer(), m_clickedGrid)) {
            m_links.add(line.points, {QColor::fromRgba(line.colour), line.width});
        }
    }
    // While the grid shows fields, a shaded square is a few pixels across: a disc marks it too. From
    // the squares' level on, the shading is the mark (a disc would sit under the square's label).
    const bool discs = gridLevelForZoom(m_zoom).precision < 4;
    for (const WorkedGridMarker& marker :
         discs ? hunters->buildWorkedGridMarkers(m_gridShown, m_clickedGrid, m_zoom)
               : QList<WorkedGridMarker>()) {
        MapMarker item;
        item.point = marker.centre;
        item.size = QSizeF(marker.diameter + 4, marker.diameter + 4);
        item.paint = [marker](QPainter& painter, const QRectF& box) {
            MapMarkers::paintWorkedGrid(painter, box, marker);
        };
        item.look = QStringLiteral("worked|%1|%2|%3")
                        .arg(marker.diameter)
                        .arg(marker.colour)
                        .arg(marker.clicked ? 1 : 0);
        item.onClick = [this, square = marker.square] { clickWorkedGrid(square); };
        m_workedMarkers.add(std::move(item));
    }
    m_map->update();
}

void GridLocatorPage::rebuildMarkers() {
    m_markers.clear();
    m_labelMarkers.clear();
    if (m_gridLevel) {
        const GridLevel level = *m_gridLevel;
        const bool dark = GlobalData::isDarkMode;
        for (const GridLabel& label : std::as_const(m_gridLabels)) {
            m_labelMarkers.add({label.centre,
                                MapMarkers::kGridLabelSize,
                                [level, dark, text = label.text](QPainter& painter, const QRectF& box) {
                                    MapMarkers::paintGridLabel(painter, box, text, level, dark);
                                },
                                {},
                                {},
                                QStringLiteral("label|%1|%2|%3|%4")
                                    .arg(label.text)
                                    .arg(level.labelColour)
                                    .arg(level.labelSize)
                                    .arg(dark ? 1 : 0)});
        }
    }
    if (m_qthLocation) {
        m_markers.add({*m_qthLocation,
                       MapMarkers::kPlaceMarkerSize,
                       [text = labels::tr(LabelKey::mapMarkerQth)](QPainter& painter, const QRectF& box) {
                           MapMarkers::paintPlace(painter, box, text, MapMarkers::kQthColour);
                       },
                       {},
                       {},
                       QStringLiteral("qth|") + labels::tr(LabelKey::mapMarkerQth)});
    }
    if (m_pin) {
        m_markers.add({*m_pin,
                       MapMarkers::kPinSize,
                       [](QPainter& painter, const QRectF& box) { MapMarkers::paintPin(painter, box); },
                       {},
                       {},
                       QStringLiteral("pin")});
    }
    if (m_currentLocation) {
        m_markers.add({*m_currentLocation,
                       MapMarkers::kPlaceMarkerSize,
                       [text = labels::tr(LabelKey::mapMarkerYou)](QPainter& painter, const QRectF& box) {
                           MapMarkers::paintPlace(painter, box, text, MapMarkers::kYouColour);
                       },
                       {},
                       {},
                       QStringLiteral("you|") + labels::tr(LabelKey::mapMarkerYou)});
    }
    m_map->update();
}
