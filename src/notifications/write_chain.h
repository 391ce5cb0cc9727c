#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>

// Runs asynchronous steps strictly one after another, in the order they were
// appended, so that two read-modify-write steps on one stored value never
// interleave. A step that throws does not stop the ones after it.
class WriteChain : public QObject {
    Q_OBJECT
public:
    using Step = std::function<QCoro::Task<void>()>;

    explicit WriteChain(QObject* parent = nullptr);
    ~WriteChain() override;

    // Completes once `step` has run (after every step appended before it). Never throws.
    QCoro::Task<void> append(Step step);
    // Completes once every step appended so far has run.
    QCoro::Task<void> drain();
    bool idle() const { return m_done == m_next; }

Q_SIGNALS:
    void stepDone();

private:
    QCoro::Task<void> pump();
    QCoro::Task<void> waitFor(quint64 ticket);

    std::deque<Step> m_queue;
    quint64 m_next = 0; // tickets handed out
    quint64 m_done = 0; // tickets finished
    bool m_running = false;
    std::shared_ptr<bool> m_alive;
};
