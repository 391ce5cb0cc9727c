#include "map/ui/frame_bands.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>

namespace {
// Neither band gets fewer rows than this share.
constexpr double kLeastShare = 0.1;
// A part of a picture up to this many pixels, or this many rows, is drawn in one band: handing two
// thin bands to the pool wakes two threads for less work than the wake-ups cost.
constexpr qint64 kOneBandPixels = 256 * 256;
constexpr int kOneBandRows = 128;
} // namespace

bool FrameBands::suits(const QImage& image) {
    return !image.isNull() && image.isDetached() && image.depth() == 32;
}

double FrameBands::rebalanced(int upperRows, int lowerRows, qint64 upperNs, qint64 lowerNs) {
    const int rows = upperRows + lowerRows;
    if (rows <= 0 || upperRows <= 0 || lowerRows <= 0 || upperNs + lowerNs <= 0) {
        return 0.5;
    }
    // Rows move from the slower band to the other at the slower band's cost per row, half the way
    // to where the two would take the same time: the cost of a row is far from even (all of a dense
    // cluster may lie in a few rows), and the full step would swing back and forth around it.
    const double gap = static_cast<double>(lowerNs - upperNs) / 2.0;
    const double perRow =
        gap > 0 ? static_cast<double>(lowerNs) / lowerRows : static_cast<double>(upperNs) / upperRows;
    const double moved = perRow > 0 ? gap / perRow / 2.0 : 0.0;
    return std::clamp((upperRows + moved) / rows, kLeastShare, 1.0 - kLeastShare);
}

void FrameBands::paint(QImage& image, const QFont& font, Balance& balance,
                       const std::function<void(QPainter&)>& draw) {
    paint(image, image.rect(), font, balance, draw);
}

void FrameBands::paint(QImage& image, const QRect& area, const QFont& font, Balance& balance,
                       const std::function<void(QPainter&)>& draw) {
    const QRect part = area & image.rect();
    if (part.isEmpty()) {
        return;
    }
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits() + part.left() * (image.depth() / 8);
    const qreal ratio = image.devicePixelRatio();
    const auto band = [&](int top, int rows) {
        if (rows <= 0) {
            return;
        }
        // The band's rows of the same memory, seen as a picture of their own.
        QImage piece(bits + (part.top() + top) * stride, part.width(), rows, stride, image.format());
        piece.setDevicePixelRatio(ratio);
        QPainter painter(&piece);
        painter.setFont(font);
        painter.translate(-part.left() / ratio, -(part.top() + top) / ratio);
        draw(painter);
    };
    const int rows = part.height();
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < 2 || pool->contains(QThread::currentThread()) ||
        qint64(part.width()) * rows <= kOneBandPixels || rows <= kOneBandRows) {
        band(0, rows); // one core, already on the pool, or too small a part: nothing to gain
        return;
    }
    // The cut learnt on whole pictures says nothing of a part's rows.
    const bool whole = part == image.rect();
    const int split =
        std::clamp(static_cast<int>(std::lround((whole ? balance.split : 0.5) * rows)), 0, rows);
    QElapsedTimer clock;
    clock.start();
    std::array<qint64, 2> taken{};
    QSemaphore done;
    const auto start = [&](int index, int top, int count) {
        pool->start([&, index, top, count] {
            const qint64 from = clock.nsecsElapsed();
            band(top, count);
            taken.at(index) = clock.nsecsElapsed() - from;
            done.release();
        });
    };
    start(1, split, rows - split);
    start(0, 0, split);
    done.acquire(2);
    if (whole) {
        balance.split = rebalanced(split, rows - split, taken[0], taken[1]);
    }
}
