/*
 * Finds the application's satellite name for an AMSAT row identifier. The constructor indexes the
 * names in three tables; resolve splits the identifier and tries full names, then the text in
 * parentheses, then the text before it, and stops at the first hit. Names and designations both
 * pass through key(), so case and outer blanks do not matter, while the mode is returned as it was
 * written.
 */
#include "amsat/amsat_resolver.h"

#include <QRegularExpression>

namespace {
QString key(const QString& text) {
    return text.trimmed().toUpper();
}
} // namespace

AmsatResolver::AmsatResolver(const QStringList& selectableSatellites) {
    static const QRegularExpression parenthesised(QStringLiteral(R"(\(([^)]+)\))"));
    for (const QString& name : selectableSatellites) {
        m_exact.insert(key(name), name);
        const auto match = parenthesised.match(name);
        if (match.hasMatch()) {
            // insert() overwrites, so if two names share the text in parentheses, the later one is
            // found.
            m_alias.insert(key(match.captured(1)), name);
            // The designation before the parentheses ("TO-108" of "TO-108 (CAS-6)"); the first
            // satellite of the catalogue keeps it if two ever shared one.
            const QString leading = key(name.left(match.capturedStart()));
            if (!leading.isEmpty() && !m_leading.contains(leading)) {
                m_leading.insert(leading, name);
            }
        }
    }
}

std::optional<std::pair<QString, QString>> AmsatResolver::splitAmsatId(const QString& amsatId) {
    // "RS40S_[SSTV]" splits into "RS40S" and "SSTV". Both parts need at least one character, and
    // nothing may follow the bracket.
    static const QRegularExpression split(QStringLiteral(R"(^(.+?)_\[([^\]]+)\]$)"));
    const auto match = split.match(amsatId);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return std::make_pair(match.captured(1), match.captured(2));
}

std::optional<AmsatResolved> AmsatResolver::resolve(const QString& amsatId) const {
    const auto split = splitAmsatId(amsatId);
    if (!split) {
        return std::nullopt;
    }
    const auto& [designation, mode] = *split;
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    static const QRegularExpression letterDigit(QStringLiteral(R"(([A-Za-z])(\d)$)"));
    QString underscoresAsBlanks = designation;
    underscoresAsBlanks.replace(QLatin1Char('_'), QLatin1Char(' '));
    QString collapsed = underscoresAsBlanks;
    collapsed = collapsed.replace(blanks, QStringLiteral(" ")).trimmed();
    QString spacedDigit = designation;
    // A blank goes in only between a letter and a single final digit: "AO7" becomes "AO 7", while
    // "AO73" stays as it is.
    spacedDigit.replace(letterDigit, QStringLiteral("\\1 \\2"));

    // The designation as written is tried first, so a rewritten form counts only when the original
    // is no full name.
    for (const QString& candidate : {designation, underscoresAsBlanks, collapsed, spacedDigit}) {
        const auto hit = m_exact.constFind(key(candidate));
        if (hit != m_exact.cend()) {
            return AmsatResolved{hit.value(), mode};
        }
    }
    const auto alias = m_alias.constFind(key(designation));
    if (alias != m_alias.cend()) {
        return AmsatResolved{alias.value(), mode};
    }
    // AMSAT may use the leading designation of a name with parentheses ("TO-108_[V/u]").
    const auto leading = m_leading.constFind(key(designation));
    if (leading != m_leading.cend()) {
        return AmsatResolved{leading.value(), mode};
    }
    // AMSAT lists this one under a name the catalogue does not use.
    if (key(designation) == QLatin1String("LUCA")) {
        return AmsatResolved{QStringLiteral("Luca (RS90S)"), mode};
    }
    return std::nullopt;
}
