#pragma once

#include "i18n/globallables.h"

#include <iterator>

namespace labels {
// One function per language; each returns its constant table.
const LanguageTable& tableEn();
const LanguageTable& tableAr();
const LanguageTable& tableEs();
const LanguageTable& tableFr();
const LanguageTable& tableDe();
const LanguageTable& tableJa();
const LanguageTable& tableZh();
const LanguageTable& tablePt();
const LanguageTable& tableRu();
const LanguageTable& tableIt();

extern const char* const kKeyNames[kLabelKeyCount];
} // namespace labels
