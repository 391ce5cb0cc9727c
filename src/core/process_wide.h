#pragma once

#include <QtGlobal>

// The one instance of a process-wide service: the object created at start-up
// registers itself, and instance() reaches it. A test creates its own with
// fakes; the newest one is the instance until it is destroyed.
template <typename T>
class ProcessWide {
public:
    static T& instance() {
        Q_ASSERT(s_instance != nullptr);
        return static_cast<T&>(*s_instance); // a T by now: the cast waits until it is whole
    }
    static bool hasInstance() { return s_instance != nullptr; }

protected:
    // Only the base is kept here: while this constructor runs the object is not a T yet, and
    // casting it to one would be undefined.
    ProcessWide() { s_instance = this; }
    ~ProcessWide() {
        if (s_instance == this) {
            s_instance = nullptr;
        }
    }
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

private:
    static inline ProcessWide* s_instance = nullptr;
};
