#include "map/ui/thin_lines.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {
// Every channel of a premultiplied pixel times a / 256.
inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ffu) * a;
    t = (t >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    return (x & 0xff00ff00u) | t;
}

// Source-over of `colour` at `coverage` / 256.
inline void blend(quint32* pixel, quint32 colour, quint32 coverage) {
    const quint32 source = byteMul(colour, coverage);
    *pixel = source + byteMul(*pixel, 256 - (source >> 24));
}

// Cuts the segment to the box (Liang–Barsky); false when nothing of it is inside.
bool clipTo(QPointF& from, QPointF& to, double right, double bottom) {
    double enter = 0;
    double leave = 1;
    const QPointF delta = to - from;
    const std::array<double, 4> p{-delta.x(), delta.x(), -delta.y(), delta.y()};
    const std::array<double, 4> q{from.x(), right - from.x(), from.y(), bottom - from.y()};
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
        if (enter > leave) {
            return false;
        }
    }
    const QPointF start = from;
    from = start + enter * delta;
    to = start + leave * delta;
    return true;
}

QImage& scratch() {
    // Drawing happens on the GUI thread only; one picture serves every layer and frame.
    static QImage image;
    return image;
}
} // namespace

bool ThinLines::suits(const QPainter& painter) {
    return painter.device() != nullptr && painter.device()->devicePixelRatioF() == 1.0 &&
           painter.worldTransform().isIdentity() && painter.testRenderHint(QPainter::Antialiasing);
}

ThinLines::ThinLines(const QSize& view)
    : m_image(scratch())
    , m_width(view.width())
    , m_height(view.height()) {
    const QSize padded = view + QSize(2, 2);
    if (m_image.size() != padded) {
        m_image = QImage(padded, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
    }
    m_stride = m_image.bytesPerLine() / 4;
    m_origin = reinterpret_cast<quint32*>(m_image.bits()) + m_stride + 1;
    m_left = m_width;
    m_top = m_height;
}

void ThinLines::add(const QPolygonF& points, const QColor& colour, bool closed) {
    if (points.size() < 2 || colour.alpha() == 0 || m_width <= 0 || m_height <= 0) {
        return;
    }
    const quint32 premultiplied = qPremultiply(colour.rgba());
    for (qsizetype i = 1; i < points.size(); ++i) {
        segment(points[i - 1], points[i], premultiplied);
    }
    if (closed && points.size() > 2) {
        segment(points.last(), points.first(), premultiplied);
    }
}

void ThinLines::segment(QPointF from, QPointF to, quint32 premultiplied) {
    // Pixel centres sit at half pixels on the painter and at whole ones here.
    from -= QPointF(0.5, 0.5);
    to -= QPointF(0.5, 0.5);
    if (!clipTo(from, to, m_width - 1, m_height - 1)) {
        return;
    }
    // Both pixels beside the line may be touched: one more to the right and below.
    m_left = std::min(m_left, static_cast<int>(std::min(from.x(), to.x())));
    m_top = std::min(m_top, static_cast<int>(std::min(from.y(), to.y())));
    m_right = std::max(m_right, static_cast<int>(std::max(from.x(), to.x())) + 1);
    m_bottom = std::max(m_bottom, static_cast<int>(std::max(from.y(), to.y())) + 1);

    // Walked along its longer direction, one step a pixel, lighting the two pixels beside it.
    const bool steep = std::abs(to.y() - from.y()) > std::abs(to.x() - from.x());
    double x0 = steep ? from.y() : from.x();
    double y0 = steep ? from.x() : from.y();
    double x1 = steep ? to.y() : to.x();
    double y1 = steep ? to.x() : to.y();
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double length = x1 - x0;
    const int first = static_cast<int>(std::ceil(x0));
    const int last = static_cast<int>(std::floor(x1));
    if (last < first) {
        // Shorter than a pixel step: a dot, as strong as the piece is long.
        const int x = static_cast<int>(std::lround(steep ? y0 : x0));
        const int y = static_cast<int>(std::lround(steep ? x0 : y0));
        blend(m_origin + y * m_stride + x, premultiplied, static_cast<quint32>(std::min(1.0, length) * 256));
        return;
    }
    const double gradient = length < 1e-9 ? 0.0 : (y1 - y0) / length;
    auto y = static_cast<qint64>((y0 + gradient * (first - x0)) * 65536.0 + 0.5);
    const auto step = static_cast<qint64>(gradient * 65536.0);
    const qsizetype across = steep ? 1 : m_stride; // from a pixel to its neighbour beside the line
    for (int x = first; x <= last; ++x, y += step) {
        const auto row = static_cast<qsizetype>(y >> 16);
        const auto fraction = static_cast<quint32>((y >> 8) & 0xff);
        quint32* pixel = steep ? m_origin + qsizetype(x) * m_stride + row : m_origin + row * m_stride + x;
        blend(pixel, premultiplied, 256 - fraction);
        blend(pixel + across, premultiplied, fraction);
    }
}

void ThinLines::finish(QPainter& painter) {
    if (m_left > m_right) {
        return;
    }
    const QRect drawn =
        QRect(QPoint(m_left, m_top), QPoint(m_right, m_bottom)) & QRect(0, 0, m_width, m_height);
    painter.drawImage(drawn.topLeft(), m_image, drawn.translated(1, 1));
    // Cleared for the next user over the part that was drawn, the border pixels included.
    const QRect padded = drawn.adjusted(0, 0, 1, 1).translated(1, 1);
    for (int row = padded.top(); row <= padded.bottom(); ++row) {
        quint32* line = reinterpret_cast<quint32*>(m_image.scanLine(row));
        std::fill(line + padded.left(), line + padded.right() + 1, 0u);
    }
    m_left = m_width;
    m_top = m_height;
    m_right = m_bottom = -1;
}
