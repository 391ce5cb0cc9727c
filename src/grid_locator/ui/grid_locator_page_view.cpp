#include "grid_locator/ui/grid_locator_page.h"

#include "aprs/ui/aprs_layer_controller.h"
#include "core/async.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "geo/grid_converter.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/ui/map_markers.h"
#include "grid_locator/ui/satellite_tracker.h"
#include "map/ui/map_view.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"

#include <QFrame>
#include <QTimer>

#include <cmath>

namespace {
constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 15.0;
// Padding around the worked grids when the view is fitted to them.
constexpr double kFitPadding = 60.0;
} // namespace

// The view keeps every worked square in sight, as at start.
void GridLocatorPage::workedGridsChanged() {
    rebuildWorkedGrids();
    if (m_services.hunters->showWorkedGrids() && !m_services.hunters->workedGrids().isEmpty()) {
        fitToWorkedGrids();
    }
    refreshDetails();
}

void GridLocatorPage::onMapReady() {
    m_mapReady = true;
    m_map->moveCamera(m_centre, m_zoom);
    forceUpdateBoundsFromController();
    if (m_currentLocation && !m_userMoved) {
        m_map->moveCamera(*m_currentLocation, m_zoom);
        forceUpdateBoundsFromController();
    }
    generateGridLines();
    refreshDetails();
}

void GridLocatorPage::onMoveEnded() {
    const MapCamera& camera = m_map->camera();
    if (!std::isfinite(camera.zoom()) || !std::isfinite(camera.centre().latitude) ||
        !std::isfinite(camera.centre().longitude)) {
        QTimer::singleShot(0, this, [this] { m_map->moveCamera(m_centre, m_zoom); });
        return;
    }
    m_userMoved = true;
    afterProgrammaticMove();
}

void GridLocatorPage::forceUpdateBoundsFromController() {
    if (!m_mapReady) {
        return;
    }
    const MapCamera& camera = m_map->camera();
    m_bounds = camera.visibleBounds();
    m_zoom = camera.zoom();
    m_centre = camera.centre();
    m_centreGrid = GridConverter::latLngToMaidenhead(m_centre, centreLocatorPrecision(m_zoom));
}

// Takes in where the camera now is: a move the user ended, or one of ours (which sends no end).
void GridLocatorPage::afterProgrammaticMove() {
    forceUpdateBoundsFromController();
    if (m_tracker != nullptr) {
        m_tracker->setVisibleBounds(m_bounds);
        m_tracker->setZoom(m_zoom);
    }
    m_aprs->setZoom(m_zoom);
    generateGridLines();
    rebuildWorkedGrids();
    refreshDetails();
}

void GridLocatorPage::moveCamera(const GeoPoint& centre, double zoom) {
    if (!m_mapReady) {
        return;
    }
    m_map->moveCamera(centre, zoom);
    afterProgrammaticMove();
}

void GridLocatorPage::zoomBy(double step) {
    const double newZoom = m_map->camera().zoom() + step;
    if (!m_mapReady || newZoom > kMaxZoom || newZoom < kMinZoom) {
        return;
    }
    moveCamera(m_map->camera().centre(), newZoom);
}

void GridLocatorPage::toggleGrid() {
    m_gridShown = !m_gridShown;
    GridHuntersManager* hunters = m_services.hunters;
    if (m_gridShown) {
        forceUpdateBoundsFromController();
        if (hunters != nullptr && hunters->showWorkedGrids() && !hunters->workedGrids().isEmpty()) {
            m_gridViewZoom = m_zoom;
            m_gridViewCentre = m_centre;
            fitToWorkedGrids();
        }
        generateGridLines();
    } else {
        if (m_gridViewZoom && m_gridViewCentre && m_mapReady) {
            m_map->moveCamera(*m_gridViewCentre, *m_gridViewZoom);
            forceUpdateBoundsFromController();
        }
        m_clickedGrid.clear();
        m_clickedPoint.reset();
        m_clickedCallsigns.clear();
        m_gridViewZoom.reset();
        m_gridViewCentre.reset();
        generateGridLines(); // with the grid off: empties it
    }
    rebuildWorkedGrids();
    refreshButtons();
    refreshDetails();
}

void GridLocatorPage::toggleNight() {
    m_night.setShown(!m_night.isShown());
    refreshNight();
    refreshButtons();
    if (m_services.settings == nullptr) {
        return;
    }
    spawn([](SettingsManager* settings, bool on) -> QCoro::Task<void> {
        PreferencesStore* store = co_await settings->initPrefs();
        if (store == nullptr) {
            co_return;
        }
        try {
            store->setBool(prefkeys::mapNightShown, on);
        } catch (const std::exception&) {
            // Shown or hidden for this session; only not remembered.
        }
    }(m_services.settings, m_night.isShown()));
}

// The night side as of now, and its minute timer running only while it is shown on a shown map.
void GridLocatorPage::refreshNight() {
    const bool running = m_night.isShown() && isVisible();
    if (m_night.isShown()) {
        const QDateTime now =
            m_services.clock != nullptr ? m_services.clock->nowUtc() : QDateTime::currentDateTimeUtc();
        m_night.setTime(static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0);
    }
    if (running && !m_nightTimer->isActive()) {
        m_nightTimer->start();
    } else if (!running) {
        m_nightTimer->stop();
    }
}

void GridLocatorPage::fitToWorkedGrids() {
    GridHuntersManager* hunters = m_services.hunters;
    if (!m_mapReady || hunters == nullptr || hunters->workedGrids().isEmpty()) {
        return;
    }
    QList<GeoPoint> centres;
    for (const QString& square : hunters->workedGrids()) {
        if (const auto centre = GridHuntersManager::getGridCenter(square)) {
            centres.append(*centre);
        }
    }
    if (centres.isEmpty()) {
        return;
    }
    if (centres.size() == 1) {
        m_map->moveCamera(centres.first(), 8);
    } else {
        GeoBounds box{centres.first().latitude, centres.first().latitude, centres.first().longitude,
                      centres.first().longitude};
        for (const GeoPoint& c : centres) {
            box.north = std::max(box.north, c.latitude);
            box.south = std::min(box.south, c.latitude);
            box.east = std::max(box.east, c.longitude);
            box.west = std::min(box.west, c.longitude);
        }
        // The details panel covers the top of the map: the grids go below it.
        const double top = m_panel->isVisible() ? m_panel->geometry().bottom() : 0.0;
        m_map->fitCamera(box, QMarginsF(kFitPadding, top + kFitPadding, kFitPadding, kFitPadding));
    }
    forceUpdateBoundsFromController();
}

void GridLocatorPage::centerNorth() {
    if (m_savedViewZoom && m_savedViewCentre) {
        if (m_mapReady) {
            m_map->moveCamera(*m_savedViewCentre, *m_savedViewZoom);
            m_pin.reset();
            m_savedViewZoom.reset();
            m_savedViewCentre.reset();
            afterProgrammaticMove();
        }
    } else {
        m_pin.reset();
    }
    updateDistanceLine();
    rebuildMarkers();
    refreshButtons();
    refreshDetails();
}
