#include "grid_locator/ui/grid_locator_page.h"

#include "aprs/ui/aprs_layer_controller.h"
#include "aprs/ui/aprs_widgets.h"
#include "core/async.h"
#include "core/global_data.h"
#include "grid_locator/ui/grid_input_dialog.h"
#include "grid_locator/ui/satellite_tracker.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "map/ui/map_view.h"
#include "platform/clock.h"
#include "shell/icon_font.h"
#include "shell/round_button.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Zoom of a jump to the home location or the operator's position.
constexpr double kGoToZoom = 10.0;
constexpr int kPanelMargin = 8;
constexpr int kButtonSize = 40;

// A button's icon is set only when it changes: a new icon repaints the button and the map under it,
// and the buttons are refreshed at every tracking cycle.
void setButtonIcon(QToolButton* button, const QString& icon, const QColor& colour) {
    const QString key = icon + QLatin1Char('|') + colour.name(QColor::HexArgb);
    if (button->property("iconKey").toString() != key) {
        button->setIcon(IconFont::icon(icon, colour, 22));
        button->setProperty("iconKey", key);
    }
}
} // namespace

void GridLocatorPage::buildButtons() {
    // Buttons at the bottom right, top to bottom.
    m_buttons = new QWidget(m_mapArea);
    m_buttons->setObjectName(QStringLiteral("mapButtons"));
    auto* buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    const auto addButton = [this, buttons](const char* id, auto action) {
        auto* button = new RoundButton(m_buttons);
        button->setObjectName(QString::fromLatin1(id));
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIconSize(QSize(22, 22));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, action);
        buttons->addWidget(button);
        return button;
    };
    m_toggleTracking = addButton("toggle_iss", [this] {
        if (m_tracker != nullptr && !m_tracker->updating()) {
            if (!m_tracker->trackingOn()) {
                m_tracker->setObserver(observer(), m_qthText);
                m_tracker->setVisibleBounds(m_bounds);
                m_tracker->setZoom(m_zoom);
            }
            spawn(m_tracker->setTracking(!m_tracker->trackingOn()));
        }
    });
    m_toggleGroundTrack = addButton("toggle_ground_track", [this] {
        if (m_tracker != nullptr) {
            m_tracker->toggleGroundTrack();
        }
    });
    m_openLive = addButton("open_live_view", [this] {
        if (m_tracker != nullptr && !m_tracker->selected().isEmpty()) {
            LivePassWindow::open(m_services.live, m_tracker->selected(), observer(), this);
        }
    });
    m_toggleGrid = addButton("toggle_grid", [this] { toggleGrid(); });
    m_toggleNight = addButton("toggle_night", [this] { toggleNight(); });
    m_enterGrid = addButton("enter_grid", [this] { showGridInputDialog(); });
    m_zoomIn = addButton("zoom_in", [this] { zoomBy(1); });
    m_zoomOut = addButton("zoom_out", [this] { zoomBy(-1); });
    m_aprsToggle = addButton("aprs_toggle", [this] {
        m_aprs->setHome(m_qthLocation);
        m_aprs->setZoom(m_zoom);
        spawn(m_aprs->toggle());
    });
    m_aprsBulletins = addButton("aprs_bulletins", [this] {
        AprsBulletinsPanel::show(this, m_aprs->filteredStations(),
                                 m_services.clock != nullptr ? m_services.clock->nowUtc()
                                                             : QDateTime::currentDateTimeUtc());
    });
    m_centerNorth = addButton("center_north", [this] { centerNorth(); });
    m_goToQth = addButton("go_to_qth", [this] {
        if (m_mapReady && m_qthLocation) {
            moveCamera(*m_qthLocation, kGoToZoom);
        }
    });
    m_goToCurrent = addButton("go_to_current", [this] {
        if (m_mapReady && m_currentLocation) {
            moveCamera(*m_currentLocation, kGoToZoom);
        }
    });
}

void GridLocatorPage::refreshButtons() {
    const QColor iconColour = GlobalData::isDarkMode ? QColor(Qt::white) : QColor(0x1F, 0x3A, 0x5F);
    const QColor onColour(0x43, 0xA0, 0x47);
    const bool tracking = m_tracker != nullptr && m_tracker->trackingOn();
    const bool updating = m_tracker != nullptr && m_tracker->updating();
    m_toggleTracking->setVisible(m_tracker != nullptr);
    // Busy while positions are on their way: the button waits for them.
    m_toggleTracking->setEnabled(!updating);
    setButtonIcon(m_toggleTracking,
                  updating ? QStringLiteral("hourglass_empty") : QStringLiteral("satellite_alt"),
                  tracking ? onColour : iconColour);
    m_toggleTracking->setToolTip(
        labels::tr(tracking ? LabelKey::mapTipTrackingOff : LabelKey::mapTipTrackingOn));
    const bool trackShown = m_tracker != nullptr && m_tracker->groundTrackShown();
    m_toggleGroundTrack->setVisible(tracking && !m_tracker->selected().isEmpty());
    setButtonIcon(m_toggleGroundTrack, QStringLiteral("timeline"), trackShown ? onColour : iconColour);
    m_toggleGroundTrack->setToolTip(
        labels::tr(trackShown ? LabelKey::mapTipGroundTrackOff : LabelKey::mapTipGroundTrackOn));
    m_openLive->setVisible(tracking && !m_tracker->selected().isEmpty());
    setButtonIcon(m_openLive, QStringLiteral("track_changes"), iconColour);
    m_openLive->setToolTip(m_tracker != nullptr
                               ? labels::trArgs(LabelKey::mapTipOpenLive, {{"sat", m_tracker->selected()}})
                               : QString());
    setButtonIcon(m_toggleGrid, m_gridShown ? QStringLiteral("grid_on") : QStringLiteral("grid_off"),
                  iconColour);
    m_toggleGrid->setToolTip(labels::tr(m_gridShown ? LabelKey::mapTipHideGrid : LabelKey::mapTipShowGrid) +
                             QStringLiteral(" (Ctrl+G)"));
    setButtonIcon(m_toggleNight, QStringLiteral("nights_stay"), m_night.isShown() ? onColour : iconColour);
    m_toggleNight->setToolTip(
        labels::tr(m_night.isShown() ? LabelKey::mapTipHideNight : LabelKey::mapTipShowNight));
    setButtonIcon(m_enterGrid, QStringLiteral("search"), iconColour);
    m_enterGrid->setToolTip(labels::tr(LabelKey::mapTipEnterGrid) + QStringLiteral(" (Ctrl+L)"));
    setButtonIcon(m_zoomIn, QStringLiteral("add"), iconColour);
    m_zoomIn->setToolTip(labels::tr(LabelKey::mapTipZoomIn) + QStringLiteral(" (+)"));
    setButtonIcon(m_zoomOut, QStringLiteral("remove"), iconColour);
    m_zoomOut->setToolTip(labels::tr(LabelKey::mapTipZoomOut) + QStringLiteral(" (−)"));
    const bool savedView = m_savedViewZoom.has_value();
    setButtonIcon(m_centerNorth, savedView ? QStringLiteral("undo") : QStringLiteral("location_off"),
                  iconColour);
    m_centerNorth->setToolTip(labels::tr(savedView ? LabelKey::mapTipReturnView : LabelKey::mapTipRemovePin));
    m_centerNorth->setVisible(m_pin.has_value());
    setButtonIcon(m_goToQth, QStringLiteral("home"), iconColour);
    m_goToQth->setToolTip(labels::tr(LabelKey::mapTipGoToQth));
    m_goToQth->setVisible(m_qthLocation.has_value());
    setButtonIcon(m_goToCurrent, QStringLiteral("my_location"), iconColour);
    m_goToCurrent->setToolTip(labels::tr(LabelKey::mapTipGoToCurrent));
    m_goToCurrent->setVisible(m_currentLocation.has_value());
    refreshAprsButton();
    const bool aprsOffered = GlobalData::aprsEnabled || m_aprs->layerShown();
    m_aprsToggle->setVisible(aprsOffered);
    m_aprsToggle->setEnabled(!m_aprs->busy());
    setButtonIcon(m_aprsBulletins, QStringLiteral("campaign"), iconColour);
    m_aprsBulletins->setToolTip(labels::tr(LabelKey::aprsTipBulletins));
    m_aprsBulletins->setVisible(aprsOffered && m_aprs->bulletinsAvailable());
    for (QToolButton* button : m_buttons->findChildren<QToolButton*>()) {
        button->setAccessibleName(button->toolTip());
    }
    m_clickedClose->setToolTip(labels::tr(LabelKey::mapTipCloseClicked));
    m_clickedClose->setAccessibleName(m_clickedClose->toolTip());
    placeOverlays();
}

void GridLocatorPage::refreshAprsButton() {
    const bool on = m_aprs->layerShown();
    setButtonIcon(m_aprsToggle,
                  m_aprs->busy() ? QStringLiteral("hourglass_empty") : QStringLiteral("cell_tower"),
                  m_aprs->buttonColour());
    m_aprsToggle->setToolTip(labels::tr(on ? LabelKey::aprsTipLayerOn : LabelKey::aprsTipLayerOff));
}

void GridLocatorPage::refreshAprs() {
    const std::optional<AprsCardContent> card = m_aprs->cardContent();
    if (card) {
        m_aprsCard->setContent(*card, m_qthLocation);
    }
    m_aprsCard->setVisible(card.has_value());
    m_aprsChips->setFilter(m_aprs->filter());
    m_aprsChips->setVisible(m_aprs->layerShown());
    // The layer asks for a change after every few packets and every second; the buttons change
    // far more seldom, and the map repaints by itself where its layers changed.
    const QString buttons = QStringLiteral("%1|%2|%3|%4")
                                .arg(m_aprs->layerShown() ? 1 : 0)
                                .arg(m_aprs->busy() ? 1 : 0)
                                .arg(m_aprs->bulletinsAvailable() ? 1 : 0)
                                .arg(GlobalData::aprsEnabled ? 1 : 0);
    if (buttons != m_aprsButtons) {
        m_aprsButtons = buttons;
        refreshButtons();
    } else {
        placeOverlays(); // the card or the chips may have come or gone
    }
}

void GridLocatorPage::placeOverlays() {
    if (m_mapArea == nullptr) {
        return;
    }
    const QRect area = m_mapArea->rect();
    m_map->setGeometry(area);
    const int panelWidth = std::max(0, area.width() - 2 * kPanelMargin);
    const int panelHeight = m_panel->layout()->hasHeightForWidth()
                                ? m_panel->layout()->heightForWidth(panelWidth)
                                : m_panel->sizeHint().height();
    m_panel->setGeometry(kPanelMargin, kPanelMargin, panelWidth, panelHeight);
    const QSize buttons = m_buttons->sizeHint();
    // The map itself does not mirror (east stays on the right), but its controls do, as the rest
    // of the window: in a right-to-left language the buttons stand at the left and the APRS chips
    // and station card at the right. The buttons end above the attribution at the bottom.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const int x = mirrored ? kPanelMargin : area.width() - buttons.width() - kPanelMargin;
    m_buttons->setGeometry(x, area.height() - buttons.height() - 3 * kPanelMargin, buttons.width(),
                           buttons.height());
    // The APRS chips and the station card share the bottom edge with the attribution, beside the
    // buttons.
    const int bottomWidth = std::max(0, area.width() - buttons.width() - 3 * kPanelMargin);
    const auto leading = [&](int width) {
        return mirrored ? area.width() - kPanelMargin - width : kPanelMargin;
    };
    int bottom = area.height() - 3 * kPanelMargin;
    if (m_aprsCard->isVisibleTo(m_mapArea)) {
        const int cardWidth = std::min(bottomWidth, 440);
        const int cardHeight =
            std::min(m_aprsCard->heightForWidth(cardWidth) > 0 ? m_aprsCard->heightForWidth(cardWidth)
                                                               : m_aprsCard->sizeHint().height(),
                     bottom - panelHeight - 2 * kPanelMargin);
        m_aprsCard->setGeometry(leading(cardWidth), bottom - cardHeight, cardWidth, std::max(0, cardHeight));
        bottom -= cardHeight + kPanelMargin;
    }
    if (m_aprsChips->isVisibleTo(m_mapArea)) {
        const QSize chips = m_aprsChips->sizeHint();
        const int chipsWidth = std::min(bottomWidth, chips.width());
        m_aprsChips->setGeometry(leading(chipsWidth), bottom - chips.height(), chipsWidth, chips.height());
    }
}
