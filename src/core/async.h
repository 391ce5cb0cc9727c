#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// An awaited step that did not finish in time.
class TimeoutError : public std::runtime_error {
public:
    explicit TimeoutError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

namespace async_detail {
// Fires once when the raced task ends, whether it succeeded or threw.
class Latch : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired();
};
} // namespace async_detail

// Runs a task that nobody awaits. An exception it ends with is recorded by the
// diagnostics service with the source tag "zone" instead of vanishing.
void spawn(QCoro::Task<void>&& task);

// Awaits a task for at most `limit`. Throws TimeoutError when the limit passes
// first; the task itself runs on to its end and its late result is dropped.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString timeoutMessage) {
    struct State {
        async_detail::Latch latch;
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    task.then(
        [state](T value) {
            state->value = std::move(value);
            state->done = true;
            Q_EMIT state->latch.fired();
        },
        [state](const std::exception&) {
            state->error = std::current_exception();
            state->done = true;
            Q_EMIT state->latch.fired();
        });
    if (!state->done) {
        const auto fired = co_await qCoro(&state->latch, &async_detail::Latch::fired, limit);
        if (!fired.has_value()) {
            throw TimeoutError(timeoutMessage);
        }
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    co_return std::move(*state->value);
}

// Runs `work`, one self-contained call that reads only what it owns (reading and parsing a file the
// operator picked, say), on a thread of the pool. `co_await` the answer for its result without
// holding up this thread, so the window keeps answering; what `work` throws is thrown there. (Not a
// coroutine itself: g++ 12 destroys a lambda handed to a coroutine by value twice. For the same
// reason, make the future in a statement of its own, not inside the co_await.)
template <typename Work>
QFuture<std::invoke_result_t<Work>> onPoolThread(Work work) {
    using T = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work]() {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}
