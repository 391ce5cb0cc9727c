#pragma once

// Bounds for images rendered for export: a chart can be far wider than any image viewer, share
// target or graphics card accepts, and an unbounded pixel ratio would ask for gigabytes.

#include <QSize>
#include <QSizeF>
#include <QtGlobal>

// The size in device pixels of an image of `logical` size drawn at `ratio` device pixels per
// logical pixel: each side rounded up, so nothing drawn falls off the edge.
QSize imagePixelSize(QSizeF logical, qreal ratio);

// The largest pixel ratio not above `wanted` at which imagePixelSize(logical, ratio) has no side
// longer than `maxSide` and no more than `maxPixels` pixels. `wanted` itself when that already
// fits; `wanted` also for an empty size (nothing to bound); 0 for a `wanted` that is not a
// positive number.
qreal cappedPixelRatio(QSizeF logical, qreal wanted, int maxSide = 16384, qint64 maxPixels = 100'000'000);
