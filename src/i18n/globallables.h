#pragma once

// globallables: the translated user texts, looked up by LabelKey in the chosen language.

#include "i18n/label_key.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// Translated texts. Kept in a namespace so that the calls never clash with QObject::tr.
namespace labels {

struct LabelEntry {
    LabelKey key;
    const char* text; // UTF-8
};

struct LanguageTable {
    const char* code;
    const LabelEntry* entries;
    int count;
    const char* const* features; // the About page's feature lines
    int featureCount;
};

// The text of `key` in `languageCode`; falls back to English, then to the key's name.
QString tr(LabelKey key, const QString& languageCode);
// The text in the current UI language (GlobalData::languageCode).
QString tr(LabelKey key);
// tr() with every "{name}" replaced by its value. Texts that name an address of the
// build use "{url}", "{host}" or "{email}", filled by the caller from Endpoints.
QString trArgs(LabelKey key, std::initializer_list<std::pair<const char*, QString>> values);

bool isRtlLang(const QString& languageCode);
// `text` as a text of `languageCode` should be shown: in a right-to-left language it
// starts with a right-to-left mark, so its direction never depends on its first word.
QString directed(const QString& text, const QString& languageCode);
QStringList aboutFeaturesFor(const QString& languageCode);
// A number with its unit ("250.0°", "145.880 MHz", "916.2 km") as one left-to-right run in a
// right-to-left language, so Arabic words around it never split the unit from its number
// ("°250.0", "MHz 145.880"); unchanged in the other languages.
QString quantity(const QString& numberAndUnit);
// The language's name of one of the eight compass points, 0 = north, counted clockwise.
QString compassPointOf(int index);
// The language's name of the compass point nearest to `bearingDeg`; empty for a bearing that is
// not a number.
QString compassPoint(double bearingDeg);

// The identifier of a key, e.g. "navOneSat".
QString keyName(LabelKey key);

// Codes of the languages that have a table, in the picker's order.
QStringList languageCodes();
// The name a language is shown under in the picker ("English", "العربية", ...).
QString languageMenuName(const QString& code);
// True when the table of `code` holds `key` itself (no fallback).
bool hasOwnText(const QString& code, LabelKey key);

} // namespace labels
