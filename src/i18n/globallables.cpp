#include "i18n/globallables.h"

#include "core/global_data.h"
#include "i18n/tables.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace labels {
namespace {

struct Language {
    const char* code;
    const char* menuName;
    const LanguageTable& (*table)();
};

// The picker's order.
const std::array<Language, 10> kLanguages{{
    {"en", "English", &tableEn},
    {"ar", "العربية", &tableAr},
    {"es", "Español", &tableEs},
    {"fr", "Français", &tableFr},
    {"de", "Deutsch", &tableDe},
    {"ja", "日本語", &tableJa},
    {"zh", "中文", &tableZh},
    {"pt", "Português", &tablePt},
    {"ru", "Русский", &tableRu},
    {"it", "Italiano", &tableIt},
}};

struct Loaded {
    QHash<int, QString> texts;
    QStringList features;
};

// Decoded once per language, when it is first asked for.
const Loaded* loaded(const QString& code) {
    static std::array<std::optional<Loaded>, kLanguages.size()> cache;
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        if (code != QLatin1String(kLanguages[i].code)) {
            continue;
        }
        if (!cache[i]) {
            const LanguageTable& table = kLanguages[i].table();
            Loaded entry;
            entry.texts.reserve(table.count);
            for (int n = 0; n < table.count; ++n) {
                entry.texts.insert(static_cast<int>(table.entries[n].key),
                                   QString::fromUtf8(table.entries[n].text));
            }
            for (int n = 0; n < table.featureCount; ++n) {
                entry.features.append(QString::fromUtf8(table.features[n]));
            }
            cache[i] = std::move(entry);
        }
        return &*cache[i];
    }
    return nullptr;
}
} // namespace

QString tr(LabelKey key, const QString& languageCode) {
    for (const QString& code : {languageCode, QStringLiteral("en")}) {
        if (const Loaded* table = loaded(code)) {
            const auto it = table->texts.constFind(static_cast<int>(key));
            if (it != table->texts.constEnd()) {
                return directed(it.value(), languageCode);
            }
        }
    }
    return keyName(key);
}

QString directed(const QString& text, const QString& languageCode) {
    // A right-to-left mark first: a text that opens with a Latin word ("APRS عبر محطة ISS")
    // still runs right to left, wherever it is drawn.
    // Each line is a paragraph of its own for the layout, so each line gets one.
    static const QChar rightToLeftMark(0x200F);
    if (!isRtlLang(languageCode) || text.isEmpty() || text.front() == rightToLeftMark) {
        return text;
    }
    QString out = rightToLeftMark + text;
    return out.replace(QLatin1Char('\n'), QStringLiteral("\n") + rightToLeftMark);
}

QString tr(LabelKey key) {
    return tr(key, GlobalData::languageCode);
}

QString trArgs(LabelKey key, std::initializer_list<std::pair<const char*, QString>> values) {
    QString text = tr(key);
    // In a right-to-left text each value is isolated, so that "LL93eo33", "10°" or an address
    // keeps its own order and does not reorder the words around it.
    const bool isolate = isRtlLang(GlobalData::languageCode);
    for (const auto& [name, value] : values) {
        text.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'),
                     isolate ? QChar(0x2068) + value + QChar(0x2069) : value);
    }
    return text;
}

QString quantity(const QString& numberAndUnit) {
    if (!isRtlLang(GlobalData::languageCode) || numberAndUnit.isEmpty()) {
        return numberAndUnit;
    }
    return QChar(0x2066) + numberAndUnit + QChar(0x2069);
}

QString compassPointOf(int index) {
    static constexpr std::array<LabelKey, 8> kPoints = {LabelKey::dirN,  LabelKey::dirNE, LabelKey::dirE,
                                                        LabelKey::dirSE, LabelKey::dirS,  LabelKey::dirSW,
                                                        LabelKey::dirW,  LabelKey::dirNW};
    return tr(kPoints[static_cast<std::size_t>(std::clamp(index, 0, 7))]);
}

QString compassPoint(double bearingDeg) {
    if (!std::isfinite(bearingDeg)) {
        return QString();
    }
    double turned = std::fmod(bearingDeg + 22.5, 360.0);
    if (turned < 0.0) {
        turned += 360.0;
    }
    return compassPointOf(static_cast<int>(turned / 45.0) % 8);
}

bool isRtlLang(const QString& languageCode) {
    return languageCode == QLatin1String("ar");
}

QStringList aboutFeaturesFor(const QString& languageCode) {
    const Loaded* table = loaded(languageCode);
    if (table == nullptr || table->features.isEmpty()) {
        table = loaded(QStringLiteral("en"));
    }
    return table->features;
}

QString keyName(LabelKey key) {
    const int index = static_cast<int>(key);
    if (index < 0 || index >= kLabelKeyCount) {
        return QString();
    }
    return QString::fromLatin1(kKeyNames[index]);
}

QStringList languageCodes() {
    QStringList codes;
    for (const Language& language : kLanguages) {
        codes.append(QString::fromLatin1(language.code));
    }
    return codes;
}

QString languageMenuName(const QString& code) {
    for (const Language& language : kLanguages) {
        if (code == QLatin1String(language.code)) {
            return QString::fromUtf8(language.menuName);
        }
    }
    return QString();
}

bool hasOwnText(const QString& code, LabelKey key) {
    const Loaded* table = loaded(code);
    return table != nullptr && table->texts.contains(static_cast<int>(key));
}
} // namespace labels
