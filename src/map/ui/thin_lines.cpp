#include "map/ui/thin_lines.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// Every channel of a premultiplied pixel times a / 256.
inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ffu) * a;
    t = (t >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    return (x & 0xff00ff00u) | t;
}

// Cuts the segment to the box (Liang–Barsky); false when nothing of it is inside.
bool clipTo(QPointF& from, QPointF& to, const QRectF& box) {
    double enter = 0;
    double leave = 1;
    const QPointF delta = to - from;
    const std::array<double, 4> p{-delta.x(), delta.x(), -delta.y(), delta.y()};
    const std::array<double, 4> q{from.x() - box.left(), box.right() - from.x(), from.y() - box.top(),
                                  box.bottom() - from.y()};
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
    // One picture serves every layer and frame drawn on a thread; it only grows.
    thread_local QImage image;
    return image;
}

// The painter's shift in whole pixels, when it draws unscaled and only shifted by whole pixels.
std::optional<QPoint> wholeShift(const QPainter& painter) {
    const QTransform& transform = painter.worldTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy())) {
        return std::nullopt;
    }
    return QPoint(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
}
} // namespace

bool ThinLines::suits(const QPainter& painter) {
    return painter.device() != nullptr && painter.device()->devicePixelRatioF() == 1.0 &&
           wholeShift(painter) && painter.testRenderHint(QPainter::Antialiasing);
}

ThinLines::ThinLines(QPainter& painter)
    : m_shift(wholeShift(painter).value_or(QPoint()))
    , m_width(painter.device()->width())
    , m_height(painter.device()->height()) {
    QImage* image =
        painter.device()->devType() == QInternal::Image ? static_cast<QImage*>(painter.device()) : nullptr;
    m_direct = image != nullptr && image->format() == QImage::Format_ARGB32_Premultiplied &&
               image->isDetached() && !painter.hasClipping() && painter.opacity() == 1.0 &&
               painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!m_direct) {
        image = &scratch();
        if (image->width() < m_width || image->height() < m_height) {
            *image = QImage(QSize(m_width, m_height).expandedTo(image->size()),
                            QImage::Format_ARGB32_Premultiplied);
            image->fill(Qt::transparent);
        }
    }
    m_stride = image->bytesPerLine() / 4;
    m_origin = reinterpret_cast<quint32*>(image->bits());
    m_left = m_width;
    m_top = m_height;
}

void ThinLines::blendPixel(quint32* pixel, quint32 premultiplied, quint32 coverage) {
    // Source-over of the colour at `coverage` / 256.
    const quint32 source = byteMul(premultiplied, coverage);
    *pixel = source + byteMul(*pixel, 256 - (source >> 24));
}

void ThinLines::add(const QPolygonF& points, const QColor& colour, bool closed) {
    addRun(points, 0, closed && points.size() > 2 ? points.size() : points.size() - 1, colour);
}

void ThinLines::addRun(const QPolygonF& points, qsizetype first, qsizetype last, const QColor& colour) {
    if (points.size() < 2 || colour.alpha() == 0 || m_width <= 0 || m_height <= 0) {
        return;
    }
    const quint32 premultiplied = qPremultiply(colour.rgba());
    const qsizetype count = points.size();
    for (qsizetype i = std::max<qsizetype>(first, 0); i < std::min(last, count); ++i) {
        segment(points[i], points[(i + 1) % count], premultiplied);
    }
}

void ThinLines::segment(QPointF from, QPointF to, quint32 premultiplied) {
    // Pixel centres sit at half pixels on the painter and at whole device pixels here. The segment
    // is cut a pixel outside the device, so that a line leaving it (at the edge between two bands of
    // a frame, say) still gives the edge pixels their share.
    from += QPointF(m_shift) - QPointF(0.5, 0.5);
    to += QPointF(m_shift) - QPointF(0.5, 0.5);
    if (!clipTo(from, to, QRectF(QPointF(-1, -1), QPointF(m_width, m_height)))) {
        return;
    }
    // Both pixels beside the line may be touched: one more to the right and below.
    m_left = std::max(0, std::min(m_left, static_cast<int>(std::floor(std::min(from.x(), to.x())))));
    m_top = std::max(0, std::min(m_top, static_cast<int>(std::floor(std::min(from.y(), to.y())))));
    m_right = std::min(m_width - 1, std::max(m_right, static_cast<int>(std::max(from.x(), to.x())) + 1));
    m_bottom = std::min(m_height - 1, std::max(m_bottom, static_cast<int>(std::max(from.y(), to.y())) + 1));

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
    // Every pixel column the segment reaches, the end columns lit for the part of them it covers,
    // so that a line ends where it ends and two joined segments light their shared column once.
    const double length = x1 - x0;
    const int first = static_cast<int>(std::floor(x0 + 0.5));
    const int last = static_cast<int>(std::floor(x1 + 0.5));
    const double gradient = length < 1e-9 ? 0.0 : (y1 - y0) / length;
    // In 16.16 fixed point, offset by one so that the pixel before the device's first stays positive.
    auto y = static_cast<qint64>((y0 + 1.0 + gradient * (first - x0)) * 65536.0 + 0.5);
    const auto step = static_cast<qint64>(gradient * 65536.0);
    const auto share = [&](int x) {
        const double covered = std::min(x + 0.5, x1) - std::max(x - 0.5, x0);
        return static_cast<quint32>(std::clamp(covered, 0.0, 1.0) * 256.0 + 0.5);
    };
    for (int x = first; x <= last; ++x, y += step) {
        const auto row = static_cast<int>(y >> 16) - 1;
        const auto fraction = static_cast<quint32>((y >> 8) & 0xff);
        const quint32 part = x == first || x == last ? share(x) : 256;
        const quint32 upper = ((256 - fraction) * part) >> 8;
        const quint32 lower = (fraction * part) >> 8;
        if (steep) {
            plot(row, x, premultiplied, upper);
            plot(row + 1, x, premultiplied, lower);
        } else {
            plot(x, row, premultiplied, upper);
            plot(x, row + 1, premultiplied, lower);
        }
    }
}

void ThinLines::finish(QPainter& painter) {
    if (m_left > m_right || m_top > m_bottom) {
        return;
    }
    if (!m_direct) {
        const QRect drawn(QPoint(m_left, m_top), QPoint(m_right, m_bottom));
        painter.drawImage(drawn.topLeft() - m_shift, scratch(), drawn);
        // Cleared for the next user over the part that was drawn.
        for (int row = drawn.top(); row <= drawn.bottom(); ++row) {
            quint32* line = m_origin + row * m_stride;
            std::fill(line + drawn.left(), line + drawn.right() + 1, 0u);
        }
    }
    m_left = m_width;
    m_top = m_height;
    m_right = m_bottom = -1;
}
