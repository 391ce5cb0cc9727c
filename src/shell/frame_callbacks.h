#pragma once

#include <functional>

class QObject;
class QWidget;

// Calls `callback` once, just after `window` has painted its next frame, or
// after a short fallback delay when the window does not paint (minimised).
// Nothing is called once `context` is gone. Callbacks run in registration order.
void afterNextFrame(QWidget* window, QObject* context, std::function<void()> callback);
