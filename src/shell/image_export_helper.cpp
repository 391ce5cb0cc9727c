#include "shell/image_export_helper.h"

#include <QBuffer>
#include <QImage>
#include <QLayout>
#include <QPainter>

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
        // A widget that fills its own background needs no alpha channel, which makes the image a
        // quarter smaller and spares the PNG writer a conversion of every pixel.
        const bool opaque = widget->autoFillBackground();
        QImage image(widget->size() * pixelRatio,
                     opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            image.setDevicePixelRatio(pixelRatio);
            image.fill(opaque ? widget->palette().color(widget->backgroundRole()) : QColor(Qt::transparent));
            {
                QPainter painter(&image);
                widget->render(&painter, QPoint(), QRegion(),
                               QWidget::DrawWindowBackground | QWidget::DrawChildren);
            }
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // Light compression: a long sheet at ratio 3 is tens of millions of pixels.
            if (image.save(&buffer, "PNG", 80) && !bytes.isEmpty()) {
                result = bytes;
            }
        }
    } // the rendered image is released here in every case
    if (offScreen) {
        widget->hide();
        widget->setAttribute(Qt::WA_DontShowOnScreen, hadDontShow);
    }
    return result;
}
