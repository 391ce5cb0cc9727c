#pragma once

#include <QString>

#include <optional>

// Process-wide state read by every screen. Written only by start-up, the
// settings screen and the settings store.
struct GlobalData {
    static inline QString languageCode = QStringLiteral("en");
    static inline bool isDarkMode = false;
    static inline double fontScale = 1.0; // linear text scale of the whole UI
    static inline bool collapsibleQsoList = true;
    static inline bool aprsEnabled = false;
    static inline QString aprsFiApiKey;
    static inline QString aprsCallsign;
    // Text of the last start-up failure; cleared once shown.
    static inline std::optional<QString> initError;
    // Something the user must hear about once the window is up (a damaged settings file kept
    // aside, say); cleared once shown.
    static inline std::optional<QString> startupNotice;

    // Back to the values a fresh process starts with.
    static void resetToInitial() {
        languageCode = QStringLiteral("en");
        isDarkMode = false;
        fontScale = 1.0;
        collapsibleQsoList = true;
        aprsEnabled = false;
        aprsFiApiKey.clear();
        aprsCallsign.clear();
        initError.reset();
        startupNotice.reset();
    }
};
