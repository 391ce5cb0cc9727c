// Translations still to come; until then every key falls back to English.
#include "shell/labels/tables.h"

namespace labels {
const LanguageTable& tableRu() {
    static const LanguageTable table{"ru", nullptr, 0, nullptr, 0};
    return table;
}
} // namespace labels
