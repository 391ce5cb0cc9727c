/*
 * Chains steps through gates: each run() puts its own gate at the tail, waits for the one before
 * it and opens its own once its step has ended or thrown.
 */
#include "core/serial_queue.h"

#include "core/async.h"

#include <qcoro/qcorosignal.h>

struct SerialQueue::Gate {
    async_detail::Latch latch;
    // Remembers the opening, since a signal already emitted cannot be awaited.
    bool open = false;
};

SerialQueue::SerialQueue()
    : m_tail(std::make_shared<Gate>()) {
    m_tail->open = true;
}

SerialQueue::~SerialQueue() = default;

QCoro::Task<bool> SerialQueue::run(std::function<QCoro::Task<bool>()> step) {
    // The gates are owned by the steps themselves, so the chain survives the queue.
    const std::shared_ptr<Gate> previous = m_tail;
    const std::shared_ptr<Gate> mine = std::make_shared<Gate>();
    // Replaced before the first wait, so call order decides the queue.
    m_tail = mine;
    if (!previous->open) {
        co_await qCoro(&previous->latch, &async_detail::Latch::fired);
    }
    bool result = false;
    try {
        result = co_await step();
    } catch (...) {
        result = false;
    }
    mine->open = true;
    Q_EMIT mine->latch.fired();
    co_return result;
}
