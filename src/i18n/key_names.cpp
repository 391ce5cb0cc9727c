#include "i18n/tables.h"

namespace labels {
const char* const kKeyNames[kLabelKeyCount] = {
#define LABEL(name) #name,
#include "i18n/label_keys.def"
#undef LABEL
};
} // namespace labels
