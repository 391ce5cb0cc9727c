#pragma once

// How the map screen's markers look. Sizes are logical pixels; each painter draws inside the box the
// marker layer gives it, which is centred on the marker's point.

#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/grid_overlay.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace MapMarkers {
inline constexpr QSizeF kGridLabelSize{80, 20};
inline constexpr QSizeF kPlaceMarkerSize{25, 35};
inline constexpr QSizeF kPinSize{20, 20};
inline const QColor kQthColour = QColor::fromRgbF(1.0, 0.0, 0.0, 0.7);
inline const QColor kYouColour = QColor::fromRgbF(0x36 / 255.0, 0x65 / 255.0, 0xF4 / 255.0, 0.7);

// A locator label: bold text in the level's colour on a card of the theme's page colour (with a white
// shadow in the light theme, lightened in the dark one).
void paintGridLabel(QPainter& painter, const QRectF& box, const QString& text, const GridLevel& level,
                    bool dark);
// The home ("QTH") and own-position ("You") markers: a disc with a caption at the top of the box.
void paintPlace(QPainter& painter, const QRectF& box, const QString& caption, const QColor& disc);
// The pinned point: an orange disc with a location icon.
void paintPin(QPainter& painter, const QRectF& box);
// A worked square: a red disc with a soft shadow; white-ringed when clicked.
void paintWorkedGrid(QPainter& painter, const QRectF& box, const WorkedGridMarker& marker);
} // namespace MapMarkers
