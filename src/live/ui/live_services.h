#pragma once

struct Platform;
class SettingsManager;
namespace orbit {
class ElementStore;
}

// What a live window works with; everything must outlive the windows. Screens that open one hold
// it as it is.
struct LiveServices {
    orbit::ElementStore* elements = nullptr; // no live window without element sets
    const Platform* platform = nullptr;      // clock, preferences
    SettingsManager* settings = nullptr;     // home location and station height
};
