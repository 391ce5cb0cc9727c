#include "live/ui/live_sky_plot.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "passes/ui/enlarged_compass_painter.h"
#include "passes/ui/pass_card.h"
#include "shell/app_style.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMargin = 26; // room for the compass letters outside the horizon
constexpr double kSatelliteRadius = 9;
constexpr double kAntennaRadius = 13;
constexpr double kMinuteRadius = 2.5;

struct Palette {
    QColor disc, ring, horizon, letters, path, minute, satellite, antenna;
};

Palette skyPalette() {
    if (GlobalData::isDarkMode) {
        return {QColor::fromRgba(0xFF1E2A36), QColor::fromRgba(0xFF3D5166), QColor::fromRgba(0xFF8FA4B8),
                QColor::fromRgba(0xFF9FC8FF), QColor::fromRgba(0xFF64B5F6), QColor::fromRgba(0xFFE3F2FD),
                QColor::fromRgba(0xFFFFB74D), QColor::fromRgba(0xFF81C784)};
    }
    return {QColor::fromRgba(0xFFF7FAFD), QColor::fromRgba(0xFFD5DEE8), QColor::fromRgba(0xFF78909C),
            QColor::fromRgba(0xFF3319B5), QColor::fromRgba(0xFF1976D2), QColor::fromRgba(0xFF0D47A1),
            QColor::fromRgba(0xFFE65100), QColor::fromRgba(0xFF2E7D32)};
}
} // namespace

LiveSkyPlot::LiveSkyPlot(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("liveSkyPlot"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A map of the sky keeps east on the right in a right-to-left language too.
    setLayoutDirection(Qt::LeftToRight);
}

QPointF LiveSkyPlot::project(const SkyPoint& point, const QPointF& centre, double radius) {
    return EnlargedCompassPainter::pointFor(point.azimuthDeg, std::clamp(point.elevationDeg, 0.0, 90.0),
                                            centre, radius);
}

QList<LiveSkyPlot::SkyPoint> LiveSkyPlot::minuteMarks(const QList<orbit::PassPoint>& track, double aos,
                                                      double los) {
    QList<SkyPoint> marks;
    int i = 0;
    for (double t = aos + 60; t < los; t += 60) {
        while (i + 1 < track.size() && track[i + 1].time < t) {
            ++i;
        }
        if (i + 1 >= track.size() || track[i].time > t) {
            break;
        }
        const orbit::PassPoint& a = track[i];
        const orbit::PassPoint& b = track[i + 1];
        const double span = b.time - a.time;
        const double f = span > 0 ? (t - a.time) / span : 0;
        const double turn = std::fmod(b.azimuthDeg - a.azimuthDeg + 540.0, 360.0) - 180.0;
        const double azimuth = std::fmod(a.azimuthDeg + f * turn + 360.0, 360.0);
        marks.append({azimuth, a.elevationDeg + f * (b.elevationDeg - a.elevationDeg)});
    }
    return marks;
}

void LiveSkyPlot::setPass(QList<SkyPoint> path, QList<SkyPoint> minuteMarks) {
    m_path = std::move(path);
    m_minutes = std::move(minuteMarks);
    rebuild();
    update();
}

void LiveSkyPlot::clearPass() {
    setPass({}, {});
}

QRect LiveSkyPlot::markerArea(const std::optional<SkyPoint>& position, double radius) const {
    if (!position) {
        return {};
    }
    const QPointF at = project(*position, m_centre, m_radius);
    const double half = radius + 6; // the pen and the antenna's cross
    return QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half).toAlignedRect();
}

void LiveSkyPlot::moveMarker(std::optional<SkyPoint>& marker, const std::optional<SkyPoint>& position,
                             double radius) {
    const QRect before = markerArea(marker, radius);
    marker = position;
    const QRect after = markerArea(marker, radius);
    if (before != after) {
        update(QRegion(before) + QRegion(after));
    } else if (!before.isNull()) {
        // A move within the same square.
        update(after);
    }
}

void LiveSkyPlot::setSatellite(std::optional<SkyPoint> position) {
    const auto visible = [](const std::optional<SkyPoint>& p) {
        return p && p->elevationDeg >= 0 ? p : std::nullopt;
    };
    if (visible(position).has_value() == visible(m_satellite).has_value() && position && m_satellite &&
        project(*position, m_centre, m_radius) == project(*m_satellite, m_centre, m_radius)) {
        m_satellite = position;
        return;
    }
    std::optional<SkyPoint> shown = visible(m_satellite);
    moveMarker(shown, visible(position), kSatelliteRadius);
    m_satellite = position;
}

void LiveSkyPlot::setAntenna(std::optional<SkyPoint> position) {
    if (position && m_antenna &&
        project(*position, m_centre, m_radius) == project(*m_antenna, m_centre, m_radius)) {
        m_antenna = position;
        return;
    }
    moveMarker(m_antenna, position, kAntennaRadius);
}

void LiveSkyPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

void LiveSkyPlot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange && layoutDirection() != Qt::LeftToRight) {
        setLayoutDirection(Qt::LeftToRight);
    }
}

void LiveSkyPlot::rebuild() {
    const QRectF area = rect();
    m_centre = area.center();
    m_radius = std::max(0.0, std::min(area.width(), area.height()) / 2 - kMargin);
    // Cut where the light changes; each piece starts where the last ended, so the path stays whole.
    m_sunlitLines.clear();
    m_shadowLines.clear();
    QPolygonF piece;
    bool pieceShadowed = false;
    const auto closePiece = [&] {
        if (piece.size() >= 2) {
            (pieceShadowed ? m_shadowLines : m_sunlitLines).append(piece);
        }
    };
    for (const SkyPoint& point : std::as_const(m_path)) {
        const QPointF at = project(point, m_centre, m_radius);
        if (!piece.isEmpty() && point.shadowed != pieceShadowed) {
            closePiece();
            piece = QPolygonF{piece.constLast()};
        }
        pieceShadowed = point.shadowed;
        piece.append(at);
    }
    closePiece();
    m_skyValid = false;
    m_minuteDots.clear();
    m_minuteDots.reserve(m_minutes.size());
    for (const SkyPoint& point : std::as_const(m_minutes)) {
        m_minuteDots.append(project(point, m_centre, m_radius));
    }
}

void LiveSkyPlot::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    const QFont letters = AppStyle::textFont(13, QFont::Bold);
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!m_skyValid || m_sky.size() != pixels || m_sky.devicePixelRatioF() != ratio ||
        m_skyDark != GlobalData::isDarkMode || m_skyFont != letters) {
        m_sky = QPixmap(pixels);
        m_sky.setDevicePixelRatio(ratio);
        m_sky.fill(Qt::transparent);
        QPainter sky(&m_sky);
        paintSky(sky);
        m_skyValid = true;
        m_skyDark = GlobalData::isDarkMode;
        m_skyFont = letters;
    }
    QPainter painter(this);
    for (const QRect& part : event->region()) {
        painter.drawPixmap(part, m_sky, QRectF(QRectF(part).topLeft() * ratio, QSizeF(part.size()) * ratio));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette colours = skyPalette();
    const QPointF c = m_centre;
    const double r = m_radius;
    if (m_antenna) {
        const QPointF at = project(*m_antenna, c, r);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.antenna, 2.5));
        painter.drawEllipse(at, kAntennaRadius, kAntennaRadius);
        painter.drawLine(at - QPointF(kAntennaRadius + 4, 0), at - QPointF(kAntennaRadius - 5, 0));
        painter.drawLine(at + QPointF(kAntennaRadius - 5, 0), at + QPointF(kAntennaRadius + 4, 0));
        painter.drawLine(at - QPointF(0, kAntennaRadius + 4), at - QPointF(0, kAntennaRadius - 5));
        painter.drawLine(at + QPointF(0, kAntennaRadius - 5), at + QPointF(0, kAntennaRadius + 4));
    }
    if (m_satellite && m_satellite->elevationDeg >= 0) {
        const QPointF at = project(*m_satellite, c, r);
        painter.setPen(QPen(colours.disc, 2.0));
        painter.setBrush(colours.satellite);
        painter.drawEllipse(at, kSatelliteRadius, kSatelliteRadius);
    }
}

void LiveSkyPlot::paintSky(QPainter& painter) const {
    const Palette colours = skyPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = m_centre;
    const double r = m_radius;

    painter.setPen(QPen(colours.horizon, 2.0));
    painter.setBrush(colours.disc);
    painter.drawEllipse(c, r, r);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colours.ring, 1.0));
    for (const double elevation : {30.0, 60.0}) {
        const double ring = (90.0 - elevation) / 90.0 * r;
        painter.drawEllipse(c, ring, ring);
    }
    painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));

    painter.setFont(AppStyle::textFont(13, QFont::Bold));
    painter.setPen(colours.letters);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const QPointF at = EnlargedCompassPainter::pointFor(90.0 * quarter, 0, c, r + kMargin / 2);
        painter.drawText(QRectF(at.x() - kMargin, at.y() - kMargin / 2, 2 * kMargin, kMargin),
                         Qt::AlignCenter, passtexts::pointShown(2 * quarter));
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colours.path, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF& line : std::as_const(m_sunlitLines)) {
        painter.drawPolyline(line);
    }
    // In the shadow as the pass compass draws it.
    painter.setPen(QPen(QColor::fromRgba(EnlargedCompassPainter::kShadowPathColour), 3.0, Qt::DashLine,
                        Qt::FlatCap, Qt::RoundJoin));
    for (const QPolygonF& line : std::as_const(m_shadowLines)) {
        painter.drawPolyline(line);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.minute);
    for (const QPointF& dot : std::as_const(m_minuteDots)) {
        painter.drawEllipse(dot, kMinuteRadius, kMinuteRadius);
    }
}
