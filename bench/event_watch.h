#pragma once

// The screen benchmarks' application times every event it delivers while asked to: the longest
// single delivery is the longest the screen was held up, since input waits for at most the event
// being handled.

namespace EventWatch {
void start();
// The longest delivery since start(), in milliseconds; watching ends.
double stop();
} // namespace EventWatch
