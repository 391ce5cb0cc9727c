#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Runs asynchronous steps one after another in call order, on the one thread.
// A step starts only when every step queued before it has ended, whether that
// one succeeded, failed or threw; each caller gets its own step's result.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();

    // The step's result; a step that throws counts as false.
    QCoro::Task<bool> run(std::function<QCoro::Task<bool>()> step);

private:
    struct Gate;
    std::shared_ptr<Gate> m_tail; // the last queued step; already open when idle
};
