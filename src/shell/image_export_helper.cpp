#include "shell/image_export_helper.h"

#include "core/png_stream.h"

#include <QImage>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Device pixel rows drawn at a time.
constexpr double kStripPixels = 1024;
} // namespace

std::optional<QByteArray> captureBoundaryToPng(const QPointer<QWidget>& region, qreal pixelRatio) {
    QWidget* widget = region.data();
    if (widget == nullptr || pixelRatio <= 0) {
        return std::nullopt;
    }
    // A widget laid out off screen is shown invisibly once, so its layout and
    // fonts are settled exactly as they would be on screen.
    const bool offScreen = widget->isWindow() && !widget->isVisible();
    const bool hadDontShow = widget->testAttribute(Qt::WA_DontShowOnScreen);
    if (offScreen) {
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
    }
    widget->ensurePolished();
    if (widget->layout() != nullptr) {
        widget->layout()->activate();
    }
    std::optional<QByteArray> result;
    {
        // Drawn and encoded a strip at a time: a long sheet at ratio 3 is tens of millions of pixels,
        // which as one picture would cost hundreds of megabytes. A widget that fills its own
        // background needs no alpha channel, which makes the file a quarter smaller.
        const bool opaque = widget->autoFillBackground();
        const QSize logical = widget->size();
        const QSize pixels = logical * pixelRatio;
        PngStream png(pixels.width(), pixels.height(), !opaque);
        // Strip heights in whole logical pixels that are also whole device pixels, so the strips
        // meet without a seam.
        // A fractional ratio is drawn in one piece.
        const bool wholeRatio = std::abs(pixelRatio - std::round(pixelRatio)) < 1e-9;
        const int step = wholeRatio ? std::max(1, static_cast<int>(std::lround(kStripPixels / pixelRatio)))
                                    : std::max(1, logical.height());
        bool drawn = !pixels.isEmpty();
        for (int top = 0; drawn && top < logical.height(); top += step) {
            const int height = std::min(step, logical.height() - top);
            const int firstRow = static_cast<int>(std::lround(top * pixelRatio));
            const int endRow = top + height >= logical.height()
                                   ? pixels.height()
                                   : static_cast<int>(std::lround((top + height) * pixelRatio));
            QImage strip(pixels.width(), endRow - firstRow,
                         opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            if (strip.isNull()) {
                drawn = false;
                break;
            }
            strip.setDevicePixelRatio(pixelRatio);
            strip.fill(opaque ? widget->palette().color(widget->backgroundRole()) : QColor(Qt::transparent));
            {
                QPainter painter(&strip);
                widget->render(&painter, QPoint(0, 0), QRegion(0, top, logical.width(), height),
                               QWidget::DrawWindowBackground | QWidget::DrawChildren);
            }
            drawn = png.addRows(strip);
        }
        if (drawn) {
            QByteArray bytes = png.finish();
            if (!bytes.isEmpty()) {
                result = std::move(bytes);
            }
        }
    }
    if (offScreen) {
        widget->hide();
        widget->setAttribute(Qt::WA_DontShowOnScreen, hadDontShow);
    }
    return result;
}
