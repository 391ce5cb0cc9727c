#pragma once

// What the map benchmarks share: drawing frames of a map view, and waiting for the screen.
// A frame is drawn on two threads: the frame benchmarks give the time from start to finish ("Time")
// and the processor time of the whole process ("CPU", both threads).

#include "map/ui/map_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <functional>

// Frames of the map into `image`: during a mouse drag (the layers' picture shifted), or each after
// a change (the zoom nudged so that every layer is drawn).
inline void paintFrames(benchmark::State& state, MapView* view, QImage& image, bool dragging,
                        const GeoPoint& centre, double zoom) {
    const auto mouse = [view](QEvent::Type type, QPointF at, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    if (dragging) {
        mouse(QEvent::MouseButtonPress, {800, 500}, Qt::LeftButton, Qt::LeftButton);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (dragging) {
            mouse(QEvent::MouseMove, {800.0 + (frame % 40) * 3, 500.0 - (frame % 40)}, Qt::NoButton,
                  Qt::LeftButton);
        } else {
            view->moveCamera(centre, zoom + (frame % 2) * 1e-6);
        }
        QPainter painter(&image);
        view->paintMap(painter);
    }
    if (dragging) {
        mouse(QEvent::MouseButtonRelease, {800, 500}, Qt::LeftButton, Qt::NoButton);
    }
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}
