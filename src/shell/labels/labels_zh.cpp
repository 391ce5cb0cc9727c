// Translations still to come; until then every key falls back to English.
#include "shell/labels/tables.h"

namespace labels {
const LanguageTable& tableZh() {
    static const LanguageTable table{"zh", nullptr, 0, nullptr, 0};
    return table;
}
} // namespace labels
