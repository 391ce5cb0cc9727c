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
            m_alias.insert(key(match.captured(1)), name);
        }
    }
}

std::optional<std::pair<QString, QString>> AmsatResolver::splitAmsatId(const QString& amsatId) {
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
    spacedDigit.replace(letterDigit, QStringLiteral("\\1 \\2"));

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
    // AMSAT lists this one under a name the catalogue does not use.
    if (key(designation) == QLatin1String("LUCA")) {
        return AmsatResolved{QStringLiteral("Luca (RS90S)"), mode};
    }
    return std::nullopt;
}
