#pragma once

// Smooth lines one pixel wide, drawn by hand (Xiaolin Wu's method in fixed point). Qt's own smooth
// thin lines cost some 40 ns a pixel here: every run of pixels is blended on its own, and long
// batches go to its thread pool and back. A map with hundreds of links or footprint outlines across
// the view spent most of a frame on them; drawn here they cost a fraction.
//
// Used only where the painter draws unscaled at one device pixel per logical pixel (shifted by whole
// pixels at most); elsewhere lines go to the painter as they are. On a premultiplied picture drawn
// plainly (no clipping, no see-through painter) the lines go straight into its pixels; otherwise
// into a picture of the thread's own, laid onto the painter in one go at the end.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPolygonF>

class QPainter;

class ThinLines {
public:
    // Whether lines for `painter` can be drawn here.
    static bool suits(const QPainter& painter);

    // For a painter that suits; lines are cut to its device.
    explicit ThinLines(QPainter& painter);
    ThinLines(const ThinLines&) = delete;
    ThinLines& operator=(const ThinLines&) = delete;

    void add(const QPolygonF& points, const QColor& colour, bool closed);
    // The segments from point `first` to point `last` only; a `last` of points.size() ends with the
    // segment back to the first point.
    void addRun(const QPolygonF& points, qsizetype first, qsizetype last, const QColor& colour);
    // Lays what was drawn onto the painter (when drawn aside) and clears the picture for the next use.
    void finish(QPainter& painter);

private:
    void segment(QPointF from, QPointF to, quint32 premultiplied);
    void plot(int x, int y, quint32 premultiplied, quint32 coverage) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(m_width) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(m_height)) {
            blendPixel(m_origin + y * m_stride + x, premultiplied, coverage);
        }
    }
    static void blendPixel(quint32* pixel, quint32 premultiplied, quint32 coverage);

    bool m_direct = false;       // drawing straight into the painter's picture
    QPoint m_shift;              // the painter's shift to device pixels
    quint32* m_origin = nullptr; // the device's top-left pixel in the picture drawn on
    qsizetype m_stride = 0;      // pixels per row
    int m_width = 0;
    int m_height = 0;
    // The part drawn on, in device pixels, inclusive; nothing while left > right.
    int m_left = 0;
    int m_top = 0;
    int m_right = -1;
    int m_bottom = -1;
};
