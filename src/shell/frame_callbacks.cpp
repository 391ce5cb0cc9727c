#include "shell/frame_callbacks.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
constexpr int kFallbackMs = 1500;

// One queue per window, so callbacks run in the order they were registered.
class FrameQueue : public QObject {
public:
    explicit FrameQueue(QWidget* window)
        : QObject(window) {
        setObjectName(QStringLiteral("kestrovaFrameQueue"));
        window->installEventFilter(this);
        m_fallback.setSingleShot(true);
        connect(&m_fallback, &QTimer::timeout, this, [this] { flush(); });
    }

    void add(QObject* context, std::function<void()> callback) {
        m_pending.append({QPointer<QObject>(context), std::move(callback)});
        if (!m_fallback.isActive()) {
            m_fallback.start(kFallbackMs);
        }
        static_cast<QWidget*>(parent())->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Paint && !m_pending.isEmpty() && !m_flushQueued) {
            // Let the paint finish, then run what waited for it.
            m_flushQueued = true;
            QTimer::singleShot(0, this, [this] { flush(); });
        }
        return false;
    }

private:
    struct Pending {
        QPointer<QObject> context;
        std::function<void()> callback;
    };

    void flush() {
        m_flushQueued = false;
        m_fallback.stop();
        const QList<Pending> due = std::exchange(m_pending, {});
        for (const Pending& item : due) {
            if (item.context) {
                item.callback();
            }
        }
    }

    QList<Pending> m_pending;
    QTimer m_fallback;
    bool m_flushQueued = false;
};
} // namespace

void afterNextFrame(QWidget* window, QObject* context, std::function<void()> callback) {
    // FrameQueue has no meta-object of its own; its object name identifies it.
    auto* queue = static_cast<FrameQueue*>(
        window->findChild<QObject*>(QStringLiteral("kestrovaFrameQueue"), Qt::FindDirectChildrenOnly));
    if (queue == nullptr) {
        queue = new FrameQueue(window);
    }
    queue->add(context, std::move(callback));
}
