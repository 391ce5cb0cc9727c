#include "grid_locator/ui/satellite_tracker.h"

#include "i18n/globallables.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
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
