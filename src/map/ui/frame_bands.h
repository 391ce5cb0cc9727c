#pragma once

// Draws a picture in two bands at once on the application's thread pool, so that a map frame uses
// two processor cores; the calling thread waits for both. The drawing function runs once per band
// with a painter cut to that band's rows (the coordinates stay those of the whole picture); it must
// only read what it draws from.
//
// Both bands run on pool threads on purpose: Qt's raster engine hands large drawings from any other
// thread to that pool in parts and waits for them, which with both cores already drawing only adds
// thread switches (a hundred a frame); from a pool thread it draws them itself.

#include <QFont>
#include <QImage>

#include <functional>

class QPainter;

namespace FrameBands {
// Where a kind of picture is cut, moved after each one so that both bands take as long: a map's
// busy half (a coast, a cluster of squares) would otherwise keep the other thread waiting.
struct Balance {
    double split = 0.5; // the share of rows in the upper band
};

// Whether `image` can be drawn in bands: it is not shared with another image.
bool suits(const QImage& image);
void paint(QImage& image, const QFont& font, Balance& balance, const std::function<void(QPainter&)>& draw);
// Only the part `area` (device pixels) of the picture; the rest is left as it was. A small part is
// drawn on the calling thread alone: waking two threads would cost more than it saves.
void paint(QImage& image, const QRect& area, const QFont& font, Balance& balance,
           const std::function<void(QPainter&)>& draw);
// The next cut after bands of `upperRows` and `lowerRows` took `upperNs` and `lowerNs`.
double rebalanced(int upperRows, int lowerRows, qint64 upperNs, qint64 lowerNs);
} // namespace FrameBands
