#pragma once

// Runs a coroutine to its end in a nested event loop and hands back its result,
// rethrowing what it threw. (QCoro::waitFor of this QCoro version never returns
// when the awaited task throws.)

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

template <typename T>
T runTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<T> value;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            value = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}
