/*
 * Turns one pass into a polar sky chart and draws it. The inputs given at construction become a
 * Geometry of points, arrows and track pieces, which paint() draws from and keeps until it is
 * handed a different square. Track, markers, peak, arrow targets and letters all go through
 * pointFor(), so a single projection holds the chart together. Absent values leave their part of
 * the chart out, while the horizon, rings and letters are drawn regardless. Later layers cover
 * earlier ones, so the drawing order matters.
 */
#include "passes/ui/enlarged_compass_painter.h"

#include "passes/ui/pass_card.h"

#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr QRgb kHorizon = 0xFFBDBDBD;
constexpr QRgb kRing = 0xFFE0E0E0;
constexpr QRgb kTick = 0xFF757575;
constexpr QRgb kHighestRing = 0xFF2196F3;
constexpr QRgb kCentre = 0xFF616161;
constexpr double kMarkerRadius = 8;
constexpr double kGlowRadius = 12;
constexpr double kGlowSigma = 8;
// Both the peak's disc and the box its label is centred in take their size from this: 26 px
// across.
constexpr double kHighestRadius = 13;

// Folds a finite angle into one turn. std::fmod keeps the sign of its first argument, so -10 needs
// the added 360 to become 350, while 725 gives 5 directly.
double normalised(double degrees) {
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// A number of a sample, when it is one: pass data comes from outside and may hold anything.
std::optional<double> number(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void drawMarker(QPainter& painter, const QPointF& at, QRgb colour) {
    // A soft glow: the blurred disc of the design, as a gradient that fades over about two sigmas.
    QColor glow = QColor::fromRgba(colour);
    // 12 + 2 * 8 = 28 px. The stops below are fractions of this, so the opacity holds at 0.3 out
    // to 7.2 px, falls to 0.12 at 12 px and reaches 0 at the rim.
    const double reach = kGlowRadius + 2 * kGlowSigma;
    QRadialGradient gradient(at, reach);
    glow.setAlphaF(0.3f);
    gradient.setColorAt(0, glow);
    gradient.setColorAt(kGlowRadius / reach * 0.6, glow);
    glow.setAlphaF(0.12f);
    gradient.setColorAt(kGlowRadius / reach, glow);
    glow.setAlphaF(0);
    gradient.setColorAt(1, glow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(at, reach, reach);

    // The disc must follow the glow and the outline must follow the disc, or they would be tinted
    // or covered. The painter is left with a white pen and no brush, so whatever is drawn next
    // sets its own.
    painter.setBrush(QColor::fromRgba(colour));
    painter.drawEllipse(at, kMarkerRadius, kMarkerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2.0));
    painter.drawEllipse(at, kMarkerRadius, kMarkerRadius);
}
} // namespace

EnlargedCompassPainter::EnlargedCompassPainter(Inputs inputs)
    : m_inputs(std::move(inputs)) {}

// Taking 90 off turns a compass angle into a screen angle: north becomes -90°, whose sine of -1
// points up. With centre (150, 150) and radius 140, azimuth 90 and elevation 30 give angle 0 and
// distance 60 / 90 * 140 = 93.3, so the point is (243.3, 150). Elevation is not clamped here:
// below 0 it lands outside the circle, above 90 across the centre, which is why geometry() clamps
// first.
QPointF EnlargedCompassPainter::pointFor(double azimuth, double elevation, const QPointF& centre,
                                         double radius) {
    const double angle = (azimuth - 90.0) * std::numbers::pi / 180.0;
    const double distance = (90.0 - elevation) / 90.0 * radius;
    return centre + QPointF(distance * std::cos(angle), distance * std::sin(angle));
}

std::optional<double> EnlargedCompassPainter::highestAzimuth(std::optional<double> aosAzimuth,
                                                             std::optional<double> losAzimuth,
                                                             const QVariantList& azElTime) {
    if (!aosAzimuth || !losAzimuth) {
        return std::nullopt;
    }
    double best = *aosAzimuth;
    // Starting from 0 with a strict comparison keeps samples on or below the horizon from winning,
    // and the earliest of equal peaks is kept.
    double bestElevation = 0;
    bool readable = false;
    for (const QVariant& sample : azElTime) {
        // A value that is no list converts to an empty one and is dropped by the size check.
        const QVariantList pair = sample.toList();
        if (pair.size() < 2) {
            continue;
        }
        const auto az = number(pair[0]);
        const auto el = number(pair[1]);
        if (!az || !el) {
            continue;
        }
        // Set for samples below the horizon too, so the halfway estimate is used only when nothing
        // could be read.
        readable = true;
        if (*el > bestElevation) {
            bestElevation = *el;
            best = *az;
        }
    }
    if (!readable) {
        // The short way round: AOS 350°, LOS 10° peaks near north, not south.
        double d = std::fmod(*losAzimuth - *aosAzimuth, 360.0);
        if (d > 180) {
            d -= 360;
        } else if (d < -180) {
            d += 360;
        }
        best = *aosAzimuth + d / 2;
    }
    // The halfway sum can leave the range: AOS 350 and LOS 10 give d = -340, then 20, and 350 + 10
    // = 360 becomes 0.
    return normalised(best);
}

std::optional<QPolygonF> EnlargedCompassPainter::arrowTowards(const QPointF& from, const QPointF& target) {
    const QPointF delta = target - from;
    const double length = std::hypot(delta.x(), delta.y());
    // Coinciding points have no direction to divide out. This happens when a peak at elevation 0
    // lies at the AOS or LOS azimuth.
    if (length < 1e-6) {
        return std::nullopt;
    }
    const QPointF direction = delta / length;
    const QPointF across(-direction.y(), direction.x());
    // The arrow's size is fixed; the target only sets its direction. From (150, 150) towards (150,
    // 10) the direction is (0, -1), which puts the tip at (150, 114) and the base corners at (156,
    // 132) and (144, 132).
    const QPointF base = from + direction * kArrowBase;
    return QPolygonF{from + direction * kArrowTip, base + across * kArrowHalfWidth,
                     base - across * kArrowHalfWidth};
}

QColor EnlargedCompassPainter::maxElevationColor(double maxElevation) {
    // Tested from the highest limit down, so the first match decides: 50 is green, 49.9 still
    // blue.
    if (maxElevation >= 50) {
        return QColor::fromRgba(0xFF4CAF50);
    }
    if (maxElevation >= 25) {
        return QColor::fromRgba(0xFF2196F3);
    }
    if (maxElevation >= 10) {
        return QColor::fromRgba(0xFFFF5722);
    }
    return QColor::fromRgba(0xFFF44336);
}

QString EnlargedCompassPainter::maxElevationText(double maxElevation) {
    return QString::number(maxElevation, 'f', 1) + QStringLiteral("°");
}

QColor EnlargedCompassPainter::letterColour(bool darkMode) {
    return QColor::fromRgba(darkMode ? 0xFF64B4FF : 0xFF3319B5);
}

EnlargedCompassPainter::Geometry EnlargedCompassPainter::geometry(const QRectF& square) const {
    Geometry g;
    g.centre = square.center();
    // A 300 px square gives a radius of 140 and markers at 135. The floor of 0 stops the horizon
    // radius going negative on squares under 20 px.
    g.radius = qMax(0.0, qMin(square.width(), square.height()) / 2 - kMargin);
    const double markerRadius = g.radius - kMarkerInset;
    if (m_inputs.aosAzimuth) {
        g.aos = pointFor(*m_inputs.aosAzimuth, 0, g.centre, markerRadius);
    }
    if (m_inputs.losAzimuth) {
        g.los = pointFor(*m_inputs.losAzimuth, 0, g.centre, markerRadius);
    }
    // The track in pieces of one light each; the piece being built when the light changes ends
    // where the next begins (the reader puts a point at each edge of the shadow).
    QPolygonF piece;
    bool pieceShadowed = false;
    // Chooses the list by pieceShadowed, so it has to run before that flag takes the next point's
    // value. A lone point makes no line and is dropped.
    const auto closePiece = [&] {
        if (piece.size() >= 2) {
            (pieceShadowed ? g.shadowPath : g.sunlitPath).append(piece);
        }
        piece.clear();
    };
    for (const passes::SkyPoint& point : m_inputs.path) {
        const QPointF at =
            pointFor(point.azimuthDeg, std::clamp(point.elevationDeg, 0.0, 90.0), g.centre, g.radius);
        if (!piece.isEmpty() && point.shadowed != pieceShadowed) {
            closePiece();
        }
        pieceShadowed = point.shadowed;
        piece.append(at);
    }
    // No change of light follows the last piece, so it is closed here.
    closePiece();
    // With AOS and LOS both present highestAzimuth() has an answer on every path, so it can be
    // dereferenced below.
    if (m_inputs.aosAzimuth && m_inputs.losAzimuth && m_inputs.maxElevation) {
        g.highestAzimuth = highestAzimuth(m_inputs.aosAzimuth, m_inputs.losAzimuth, m_inputs.azElTime);
        // Only the position is clamped: a maximum of 95 is placed at the zenith while its label
        // still reads 95.0°.
        const double elevation = std::clamp(*m_inputs.maxElevation, 0.0, 90.0);
        g.highest = pointFor(*g.highestAzimuth, elevation, g.centre, g.radius);
        g.aosArrow = arrowTowards(*g.highest, pointFor(*m_inputs.aosAzimuth, 0, g.centre, g.radius));
        g.losArrow = arrowTowards(*g.highest, pointFor(*m_inputs.losAzimuth, 0, g.centre, g.radius));
    }
    return g;
}

void EnlargedCompassPainter::paint(QPainter& painter, const QRectF& square) {
    // The square alone is the cache key. That is enough because the inputs are not changed after
    // construction; a setter for them would have to force a new geometry.
    if (square != m_square) {
        m_square = square;
        m_geometry = geometry(square);
    }
    const Geometry& g = m_geometry;
    const QPointF c = g.centre;
    const double r = g.radius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(kHorizon), 2.0));
    painter.drawEllipse(c, r, r);
    painter.setPen(QPen(QColor::fromRgba(kRing), 1.0));
    // Elevation 30 falls at two thirds of the radius and 60 at one third.
    for (const double elevation : {30.0, 60.0}) {
        const double ring = (90.0 - elevation) / 90.0 * r;
        painter.drawEllipse(c, ring, ring);
    }

    QFont letters;
    letters.setPixelSize(32);
    letters.setBold(true);
    painter.setFont(letters);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double azimuth = 90.0 * quarter;
        const QString letter = passtexts::pointShown(2 * quarter);
        painter.setPen(QPen(QColor::fromRgba(kTick), 2.0));
        painter.drawLine(pointFor(azimuth, 0, c, r - 15), pointFor(azimuth, 0, c, r));
        const QPointF at = pointFor(azimuth, 0, c, r - 35);
        painter.setPen(letterColour(m_inputs.darkMode));
        painter.drawText(QRectF(at.x() - 30, at.y() - 30, 60, 60), Qt::AlignCenter, letter);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(QColor::fromRgba(kSunlitPathColour), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF& line : g.sunlitPath) {
        painter.drawPolyline(line);
    }
    // Flat caps keep the gaps open; round ones would lengthen each dash by half the pen's width at
    // both ends.
    painter.setPen(QPen(QColor::fromRgba(kShadowPathColour), 3.0, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin));
    for (const QPolygonF& line : g.shadowPath) {
        painter.drawPolyline(line);
    }

    if (g.aos) {
        drawMarker(painter, *g.aos, kAosColour);
    }
    if (g.los) {
        drawMarker(painter, *g.los, kLosColour);
    }

    // geometry() sets the peak only when a maximum elevation was given, so reading that input in
    // this block is valid.
    if (g.highest) {
        for (const auto& [arrow, colour] :
             {std::pair{g.aosArrow, kAosColour}, std::pair{g.losArrow, kLosColour}}) {
            if (arrow) {
                painter.setBrush(QColor::fromRgba(colour));
                painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPolygon(*arrow);
            }
        }
        // Filled so that the label reads over the rings and arrows beneath it.
        painter.setBrush(m_inputs.darkMode ? QColor::fromRgba(0xFF2D3E50) : QColor(Qt::white));
        painter.setPen(QPen(QColor::fromRgba(kHighestRing), 3.0));
        painter.drawEllipse(*g.highest, kHighestRadius, kHighestRadius);
        QFont label;
        label.setPixelSize(8);
        label.setBold(true);
        painter.setFont(label);
        painter.setPen(maxElevationColor(*m_inputs.maxElevation));
        painter.drawText(QRectF(g.highest->x() - kHighestRadius, g.highest->y() - kHighestRadius,
                                2 * kHighestRadius, 2 * kHighestRadius),
                         Qt::AlignCenter, maxElevationText(*m_inputs.maxElevation));
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kCentre));
    painter.drawEllipse(c, 3.0, 3.0);
    painter.restore();
}
