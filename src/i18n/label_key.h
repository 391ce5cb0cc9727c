#pragma once

// Every translated text of the user interface, in declaration order.
// The identifier doubles as the text of last resort.
enum class LabelKey {
#define LABEL(name) name,
#include "i18n/label_keys.def"
#undef LABEL
};

inline constexpr int kLabelKeyCount = 0
#define LABEL(name) +1
#include "i18n/label_keys.def"
#undef LABEL
    ;
