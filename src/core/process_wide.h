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
        return *s_instance;
    }
    static bool hasInstance() { return s_instance != nullptr; }

protected:
    ProcessWide() { s_instance = static_cast<T*>(this); }
    ~ProcessWide() {
        if (s_instance == static_cast<T*>(this)) {
            s_instance = nullptr;
        }
    }
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

private:
    static inline T* s_instance = nullptr;
};
