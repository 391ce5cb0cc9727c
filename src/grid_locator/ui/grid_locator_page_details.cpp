#include "grid_locator/ui/grid_locator_page.h"

#include "core/global_data.h"
#include "geo/grid_converter.h"
#include "geo/maidenhead_grid_formatter.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/ui/satellite_tracker.h"
#include "i18n/globallables.h"
#include "map/ui/map_view.h"
#include "shell/app_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// One line of the details panel, added to `into` when given.
QLabel* panelLabel(QWidget* parent, const char* name, QBoxLayout* into = nullptr,
                   int weight = QFont::Normal) {
    auto* label = AppStyle::wrappedLabel(QString(), 13, weight, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    if (into != nullptr) {
        into->addWidget(label);
    }
    return label;
}

QString locator8(const GeoPoint& point) {
    return GridConverter::latLngToMaidenhead(point, 8);
}
} // namespace

void GridLocatorPage::buildDetailsPanel() {
    // Details panel along the top edge.
    m_panel = new QFrame(m_mapArea);
    m_panel->setObjectName(QStringLiteral("mapDetailsPanel"));
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(10, 6, 10, 8);
    panel->setSpacing(2);
    m_panelTitle = panelLabel(m_panel, "mapPanelTitle", panel, QFont::Bold);
    auto* currentRow = new QHBoxLayout();
    m_currentLine = panelLabel(m_panel, "mapCurrentLine");
    m_zoomLine = panelLabel(m_panel, "mapZoomLine");
    m_zoomLine->setWordWrap(false);
    currentRow->addWidget(m_currentLine, 1);
    currentRow->addWidget(m_zoomLine, 0, Qt::AlignTop);
    panel->addLayout(currentRow);
    m_youLine = panelLabel(m_panel, "mapYouLine", panel);
    m_qthLine = panelLabel(m_panel, "mapQthLine", panel);
    m_workedLine = panelLabel(m_panel, "mapWorkedLine", panel);

    m_clickedBox = new QFrame(m_panel);
    m_clickedBox->setObjectName(QStringLiteral("mapClickedGridBox"));
    auto* clicked = new QVBoxLayout(m_clickedBox);
    clicked->setContentsMargins(8, 4, 4, 6);
    clicked->setSpacing(2);
    auto* clickedHead = new QHBoxLayout();
    m_clickedTitle = panelLabel(m_clickedBox, "mapClickedGridTitle", nullptr, QFont::Bold);
    m_clickedClose = AppStyle::iconButton(QStringLiteral("close"), QString(),
                                          QStringLiteral("clickedGridClose"), m_clickedBox);
    connect(m_clickedClose, &QToolButton::clicked, this, [this] { clickWorkedGrid(QString()); });
    clickedHead->addWidget(m_clickedTitle, 1);
    clickedHead->addWidget(m_clickedClose, 0, Qt::AlignTop);
    clicked->addLayout(clickedHead);
    m_clickedCalls = panelLabel(m_clickedBox, "mapClickedGridCalls", clicked);
    m_clickedFacts = panelLabel(m_clickedBox, "mapClickedGridFacts", clicked);
    panel->addWidget(m_clickedBox);

    m_pinLine = panelLabel(m_panel, "mapPinLine", panel);
    m_distanceLine = panelLabel(m_panel, "mapDistanceLine", panel);
    m_satelliteLine = panelLabel(m_panel, "mapSatelliteLine", panel);
    m_observerLine = panelLabel(m_panel, "mapObserverLine", panel);
    m_alertBanner = panelLabel(m_panel, "mapPassAlert", panel, QFont::Bold);
    m_alertBanner->setAlignment(Qt::AlignCenter);
}

void GridLocatorPage::refreshDetails() {
    m_currentLine->setText(labels::trArgs(LabelKey::mapCurrent, {{"grid", m_centreGrid}}));
    m_zoomLine->setText(labels::trArgs(LabelKey::mapZoom, {{"zoom", QString::number(m_zoom, 'f', 1)}}));
    m_youLine->setVisible(m_currentLocation.has_value());
    if (m_currentLocation) {
        m_youLine->setText(labels::trArgs(LabelKey::mapYouAreHere, {{"grid", locator8(*m_currentLocation)}}));
    }
    m_qthLine->setVisible(m_qthLocation.has_value());
    if (m_qthLocation) {
        m_qthLine->setText(labels::trArgs(LabelKey::mapSavedQth, {{"grid", locator8(*m_qthLocation)}}));
    }
    GridHuntersManager* hunters = m_services.hunters;
    const bool workedShown = m_gridShown && hunters != nullptr && hunters->huntingEnabled() &&
                             hunters->showWorkedGrids() && !hunters->workedGrids().isEmpty();
    m_workedLine->setVisible(workedShown);
    if (workedShown) {
        m_workedLine->setText(labels::trArgs(LabelKey::mapWorkedGrids,
                                             {{"count", QString::number(hunters->workedGrids().size())}}));
    }
    const bool clickedShown = workedShown && !m_clickedGrid.isEmpty();
    m_clickedBox->setVisible(clickedShown);
    if (clickedShown) {
        m_clickedTitle->setText(labels::trArgs(LabelKey::mapClickedGrid,
                                               {{"grid", MaidenheadGridFormatter::format(m_clickedGrid)}}));
        m_clickedCalls->setVisible(!m_clickedCallsigns.isEmpty());
        m_clickedCalls->setText(m_clickedCallsigns.join(QStringLiteral(", ")));
        std::optional<GridHuntersManager::ClickedDetails> details;
        if (const std::optional<GeoPoint> from = observer()) {
            details = hunters->clickedDetails(m_clickedGrid, *from);
        }
        m_clickedFacts->setVisible(details.has_value());
        if (details) {
            m_clickedFacts->setText(
                labels::trArgs(LabelKey::mapBearing,
                               {{"degrees", QString::number(details->bearingDeg, 'f', 0)},
                                {"point", labels::compassPoint(details->bearingDeg)}}) +
                QStringLiteral("   ") +
                labels::trArgs(LabelKey::mapFurthest,
                               {{"km", QString::number(details->furthestKm, 'f', 0)}}) +
                QStringLiteral("   ") +
                labels::trArgs(LabelKey::mapQsoCount, {{"count", QString::number(details->qsoCount)}}));
        }
    }
    m_pinLine->setVisible(m_pin.has_value());
    if (m_pin) {
        m_pinLine->setText(labels::trArgs(LabelKey::mapPinpoint, {{"grid", locator8(*m_pin)}}));
    }
    const bool distanceShown = m_pin && observer() && m_pinDistanceKm > 0;
    const QString satelliteLine = m_tracker != nullptr ? m_tracker->detailsLine() : QString();
    m_satelliteLine->setVisible(!satelliteLine.isEmpty());
    m_satelliteLine->setText(satelliteLine);
    // Which place the distances and look angles are from, whenever some are shown.
    const bool observerShown = observer() && (distanceShown || !satelliteLine.isEmpty());
    m_observerLine->setVisible(observerShown);
    if (observerShown) {
        m_observerLine->setText(
            labels::tr(m_currentLocation ? LabelKey::mapObserverYou : LabelKey::mapObserverQth));
    }
    const QString banner = m_tracker != nullptr ? m_tracker->alertBanner() : QString();
    m_alertBanner->setVisible(!banner.isEmpty());
    m_alertBanner->setText(banner);
    if (!banner.isEmpty()) {
        // The green fades between full and a third as the warning blinks; on the faded green the
        // words take the colour that still reads over the map (dark on light tiles, light on dark).
        const bool on = m_tracker->blinkOn();
        const QString faded = GlobalData::isDarkMode ? QStringLiteral("#A5D6A7") : QStringLiteral("#0A500A");
        m_alertBanner->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: rgba(20,120,20,%2); "
                           "border: 1px solid rgba(10,80,10,%2); border-radius: 6px; padding: 4px; }")
                .arg(on ? QStringLiteral("white") : faded)
                .arg(qRound(255 * (on ? 0.95 : 0.3))));
    }
    m_distanceLine->setVisible(distanceShown);
    if (distanceShown) {
        m_distanceLine->setText(
            labels::trArgs(LabelKey::mapBearingDistance, {{"km", QString::number(m_pinDistanceKm, 'f', 2)}}));
    }
    placeOverlays();
}
