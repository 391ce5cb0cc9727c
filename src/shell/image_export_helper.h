#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <optional>

// Renders `region` (with its children) into a PNG at `pixelRatio` device pixels
// per logical pixel: a 600-px-wide widget at ratio 3 gives an 1800-px-wide image.
// Works for a widget that is laid out but never shown. Answers none when the
// region no longer exists or the image could not be encoded.
std::optional<QByteArray> captureBoundaryToPng(const QPointer<QWidget>& region, qreal pixelRatio);
