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

inline void takeLookOfRow(FakePreferencesStore& store) {
    const auto [dark, language, scale] = lookOfRow();
    GlobalData::isDarkMode = dark;
    GlobalData::languageCode = language;
    GlobalData::fontScale = scale;
    AppStyle::applyTheme();
    store.putRaw(prefkeys::darkModeEnabled, dark);
    store.putRaw(prefkeys::languageCode, language);
    store.putRaw(prefkeys::fontScale, scale);
}

} // namespace shots
