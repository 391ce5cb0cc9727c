#pragma once

// The parts of a widget that its paint events asked to draw, as they come.

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

    // All that was asked since the last call.
    QRegion take() {
        QRegion all;
        for (const QRegion& region : std::as_const(regions)) {
            all += region;
        }
        regions.clear();
        return all;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            regions.append(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
};
