#pragma once

// Smooth lines one pixel wide, drawn by hand (Xiaolin Wu's method in fixed point) into a picture of
// the view and laid onto the painter in one go. Qt's own smooth thin lines cost some 40 ns a pixel
// here: every run of pixels is blended on its own, and long batches go to its thread pool and back.
// A map with hundreds of links or footprint outlines across the view spent most of a frame on them;
// drawn here they cost about a third. Used only where the painter draws unscaled at one device
// pixel per logical pixel; elsewhere lines go to the painter as they are.

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QSize>

class QPainter;

class ThinLines {
public:
    // Whether lines for `painter` can be drawn here.
    static bool suits(const QPainter& painter);

    // `view`: the painter's size in pixels; lines are cut to it.
    explicit ThinLines(const QSize& view);
    ThinLines(const ThinLines&) = delete;
    ThinLines& operator=(const ThinLines&) = delete;

    void add(const QPolygonF& points, const QColor& colour, bool closed);
    // Lays what was drawn onto the painter and clears the picture for the next use.
    void finish(QPainter& painter);

private:
    void segment(QPointF from, QPointF to, quint32 premultiplied);

    QImage& m_image;             // one pixel wider than the view on every side; shared on the drawing thread
    quint32* m_origin = nullptr; // the view's top-left pixel in the picture
    qsizetype m_stride = 0;      // pixels per row
    int m_width = 0;
    int m_height = 0;
    // The part drawn on, in view pixels, inclusive; nothing while left > right.
    int m_left = 0;
    int m_top = 0;
    int m_right = -1;
    int m_bottom = -1;
};
