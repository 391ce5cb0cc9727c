#pragma once

// Finds texts on screen that the language tables do not account for: an English text left in
// a German or Japanese screen, a caption built in code instead of taken from the tables.

#include "catalogue/satellite_defaults.h"
#include "i18n/globallables.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace uitexts {

// Words that stay the same in every language: names of services, programs and satellites,
// keys, units and abbreviations of the trade.
inline QStringList properNames() {
    QStringList names{QStringLiteral("Kestrova"), QStringLiteral("N2YO"),      QStringLiteral("AMSAT"),
                      QStringLiteral("APRS"),     QStringLiteral("ISS"),       QStringLiteral("UTC"),
                      QStringLiteral("API"),      QStringLiteral("Beaconweb"), QStringLiteral("QSO"),
                      QStringLiteral("Ctrl"),     QStringLiteral("Esc"),       QStringLiteral("FM"),
                      QStringLiteral("SSTV"),     QStringLiteral("SSDV"),      QStringLiteral("DIGI"),
                      QStringLiteral("WX"),       QStringLiteral("OSCAR"),     QStringLiteral("PNG"),
                      QStringLiteral("AOS"),      QStringLiteral("LOS"),       QStringLiteral("TX"),
                      QStringLiteral("RX"),       QStringLiteral("MHz"),       QStringLiteral("CSV")};
    names += SatelliteData::selectableSatellites();
    // Band names of the catalogue ("70CM", "2M") are data.
    for (const auto& [name, defaults] : SatelliteDefaultsData::defaults()) {
        names << defaults.txBand << defaults.rxBand;
    }
    names.removeDuplicates();
    for (const QString& code : labels::languageCodes()) {
        names.append(labels::languageMenuName(code));
    }
    // Longest first, so that "TEVEL2-1" goes before "TEVEL".
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return names;
}

// The names of months and days in `language`, as dates show them.
inline QStringList calendarNames(const QString& language) {
    const QLocale locale(language);
    QStringList names;
    for (int i = 1; i <= 12; ++i) {
        names << locale.monthName(i, QLocale::LongFormat) << locale.monthName(i, QLocale::ShortFormat)
              << locale.standaloneMonthName(i, QLocale::ShortFormat);
    }
    for (int i = 1; i <= 7; ++i) {
        names << locale.dayName(i, QLocale::LongFormat) << locale.dayName(i, QLocale::ShortFormat);
    }
    return names;
}

// `text` as a pattern that matches it literally: only the pattern syntax is escaped, so
// that letters of every script stay letters.
inline QString literal(const QString& text) {
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    QString out;
    for (const QChar c : text) {
        if (special.contains(c)) {
            out += QLatin1Char('\\');
        }
        out += c;
    }
    return out;
}

// One pattern per text of the language's table; "{name}" stands for any value.
inline QList<QRegularExpression> tablePatterns(const QString& language) {
    QList<std::pair<qsizetype, QRegularExpression>> sized; // by the length of the text's own pattern
    static const QRegularExpression placeholder(QStringLiteral(R"(\{\w+\})"));
    for (int i = 0; i < kLabelKeyCount; ++i) {
        // Only the language's own texts: an English fallback is exactly what is looked for.
        if (!labels::hasOwnText(language, static_cast<LabelKey>(i))) {
            continue;
        }
        const QString text = labels::tr(static_cast<LabelKey>(i), language);
        static const QRegularExpression bare(QStringLiteral(R"(\{\w+\}|[^\p{L}])"));
        if (QString(text).remove(bare).isEmpty()) {
            continue; // nothing but values: it would explain any text
        }
        // Literal text between the placeholders; a placeholder stands for its value, whatever it holds.
        QString pattern;
        qsizetype from = 0;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            pattern += literal(text.mid(from, match.capturedStart() - from)) + QStringLiteral(".+");
            from = match.capturedEnd();
        }
        pattern += literal(text.mid(from));
        const qsizetype size = pattern.size();
        // A text that begins or ends with a letter explains whole words only ("S" is a compass point,
        // not the start of "SSTV" nor the end of "RS40S"), except in scripts written without spaces.
        static const QRegularExpression spaced(
            QStringLiteral(R"(^(?![\p{Han}\p{Hiragana}\p{Katakana}])\p{L})"));
        if (spaced.match(text).hasMatch()) {
            pattern.prepend(QStringLiteral("(?<![\\p{L}\\p{N}])"));
        }
        if (spaced.match(text.right(1)).hasMatch()) {
            pattern.append(QStringLiteral("(?![\\p{L}\\p{N}])"));
        }
        sized.append({size, QRegularExpression(pattern)});
    }
    for (const QString& line : labels::aboutFeaturesFor(language)) {
        const QString pattern = QRegularExpression::escape(line);
        sized.append({pattern.size(), QRegularExpression(pattern)});
    }
    // Longer texts first, so that a short one never eats part of a longer one.
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QRegularExpression> patterns;
    for (const auto& [size, pattern] : sized) {
        patterns.append(pattern);
    }
    return patterns;
}

// What is left of `text` once every table text and every name is taken out; empty when the
// rest holds no letter.
inline QString unexplainedRest(QString text, const QList<QRegularExpression>& patterns,
                               const QStringList& names) {
    // Addresses are data.
    static const QRegularExpression address(QStringLiteral(R"(\S+://\S+|\S+@\S+\.\S+)"));
    text.replace(address, QStringLiteral("\u2028"));
    for (const QRegularExpression& pattern : patterns) {
        text.replace(pattern, QStringLiteral("\u2028"));
    }
    for (const QString& name : names) {
        text.replace(name, QStringLiteral("\u2028"), Qt::CaseSensitive);
    }
    static const QRegularExpression letters(QStringLiteral(R"(\p{L}{2,})"));
    QStringList rest;
    auto it = letters.globalMatch(text);
    while (it.hasNext()) {
        rest.append(it.next().captured());
    }
    return rest.join(QLatin1Char(' '));
}

// Every text of `root` and its children that the tables of `language` do not explain, as
// "objectName: text". Widgets whose object name is in `outsideData` show what other people
// wrote (reports, comments) and are skipped.
inline QStringList unexplainedTexts(QWidget* root, const QString& language,
                                    const QSet<QString>& outsideData = {}) {
    const QList<QRegularExpression> patterns = tablePatterns(language);
    QStringList names = properNames() + calendarNames(language);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        bool skip = false;
        for (QWidget* up = widget; up != nullptr && !skip; up = up->parentWidget()) {
            skip = outsideData.contains(up->objectName());
        }
        if (skip) {
            continue;
        }
        QStringList texts{widget->toolTip(), widget->accessibleName(), widget->accessibleDescription()};
        if (widget->isWindow()) {
            texts.append(widget->windowTitle());
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts.append(label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // "&&" is a shown ampersand, a single "&" marks the shortcut letter.
            texts.append(button->text()
                             .replace(QStringLiteral("&&"), QStringLiteral("\u0001"))
                             .remove(QLatin1Char('&'))
                             .replace(QChar(1), QLatin1Char('&')));
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            texts.append(field->placeholderText());
        }
        for (const QString& text : texts) {
            const QString rest = unexplainedRest(text, patterns, names);
            if (!rest.isEmpty()) {
                found.append(widget->objectName() + QStringLiteral(": ") + text + QStringLiteral("  [") +
                             rest + QLatin1Char(']'));
            }
        }
    }
    found.removeDuplicates();
    return found;
}

// The languages a screen is checked in: one of Latin script, one of CJK, one right to left.
inline void addLanguageRows() {
    QTest::addColumn<QString>("language");
    for (const char* code : {"de", "ja", "ar"}) {
        QTest::newRow(code) << QString::fromLatin1(code);
    }
}

} // namespace uitexts
