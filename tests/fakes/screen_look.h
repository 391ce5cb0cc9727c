#pragma once

// Puts the look of the current screenshot row (shots::addLookRows) into effect for the process and
// into the stored settings a screen reads. For screen tests, which link the UI library.

#include "core/global_data.h"
#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "fakes/screenshots.h"
#include "shell/app_style.h"

namespace shots {

// The look every screen test starts from: English, light, text at 1.0.
inline void resetLook() {
    GlobalData::languageCode = QStringLiteral("en");
    GlobalData::isDarkMode = false;
    GlobalData::fontScale = 1.0;
    AppStyle::applyTheme();
}

// Puts `look` into effect and into `store`.
inline void takeLook(FakePreferencesStore& store, const Look& look) {
    const auto& [dark, language, scale] = look;
    GlobalData::isDarkMode = dark;
    GlobalData::languageCode = language;
    GlobalData::fontScale = scale;
    AppStyle::applyTheme();
    store.putRaw(prefkeys::darkModeEnabled, dark);
    store.putRaw(prefkeys::languageCode, language);
    store.putRaw(prefkeys::fontScale, scale);
}

inline void takeLookOfRow(FakePreferencesStore& store) {
    takeLook(store, lookOfRow());
}

// The look where long German words meet the largest text size.
inline const Look kGermanLargeText{false, QStringLiteral("de"), 1.4};

} // namespace shots
