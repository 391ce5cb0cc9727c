#include "notifications/write_chain.h"

#include <qcoro/qcorosignal.h>

WriteChain::WriteChain(QObject* parent)
    : QObject(parent)
    , m_alive(std::make_shared<bool>(true)) {}

WriteChain::~WriteChain() {
    *m_alive = false;
}

QCoro::Task<void> WriteChain::append(Step step) {
    m_queue.push_back(std::move(step));
    const quint64 ticket = ++m_next;
    if (!m_running) {
        // Runs detached; it stops touching the chain if the chain is destroyed meanwhile.
        pump().then([] {});
    }
    co_await waitFor(ticket);
}

QCoro::Task<void> WriteChain::drain() {
    co_await waitFor(m_next);
}

QCoro::Task<void> WriteChain::waitFor(quint64 ticket) {
    while (m_done < ticket) {
        co_await qCoro(this, &WriteChain::stepDone);
    }
}

QCoro::Task<void> WriteChain::pump() {
    m_running = true;
    const std::shared_ptr<bool> alive = m_alive;
    while (!m_queue.empty()) {
        Step step = std::move(m_queue.front());
        m_queue.pop_front();
        try {
            co_await step();
        } catch (...) {
            // The next write still runs; each step reports its own failure.
        }
        if (!*alive) {
            co_return;
        }
        ++m_done;
        Q_EMIT stepDone();
        if (!*alive) { // a waiter resumed by the signal may have destroyed the chain
            co_return;
        }
    }
    m_running = false;
}
