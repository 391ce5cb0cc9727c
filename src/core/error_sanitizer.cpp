/*
 * Removes secrets, addresses and private paths from texts in two passes: first the exact values
 * collected by rememberSecret, then the fixed patterns. The collected values live in one set for
 * the whole process, so a value is caught only in texts processed after it was remembered.
 * sanitiseError adds a length cut on top of redactSecrets.
 */
#include "core/error_sanitizer.h"

#include <QRegularExpression>
#include <QSet>

namespace {
constexpr int kMaxChars = 160;
// Shorter values are too likely to be ordinary words or numbers of a message.
constexpr int kMinSecretChars = 6;

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

// Built once on first use and applied in list order. A full web address is replaced whole first,
// so the parameter rules serve query strings standing without one: "?key=abc&x=1" loses only
// "abc".
const QList<Rule>& rules() {
    // A "stop" character ends a path or an address: white space, a double quote, ')' or ']'.
    static const QList<Rule> list = [] {
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        const auto none = QRegularExpression::NoPatternOption;
        return QList<Rule>{
            {QRegularExpression(QStringLiteral(R"(https?://[^\s")\]]+)"), none), QStringLiteral("<url>")},
            {QRegularExpression(QStringLiteral(R"(/var/mobile/Containers/[^\s")\]]*)"), none),
             QStringLiteral("<sandbox>")},
            {QRegularExpression(QStringLiteral(R"(/private/var/[^\s")\]]*)"), none),
             QStringLiteral("<sandbox>")},
            {QRegularExpression(QStringLiteral(R"(/data/data/[^\s")\]]*)"), none),
             QStringLiteral("<sandbox>")},
            {QRegularExpression(
                 QStringLiteral(R"((?<=[?&])(apikey|api_key|password|key|token)\s*=\s*[^\s&"]+)"), ci),
             QStringLiteral("\\1=<redacted>")},
            {QRegularExpression(QStringLiteral(R"((?<=[?&])([psu])\s*=\s*[^\s&"]+)"), none),
             QStringLiteral("\\1=<redacted>")},
            {QRegularExpression(QStringLiteral(R"(Bearer\s+\S+)"), ci), QStringLiteral("Bearer <redacted>")},
        };
    }();
    return list;
}

QSet<QString>& rememberedSecrets() {
    static QSet<QString> secrets;
    return secrets;
}
} // namespace

void rememberSecret(const QString& value) {
    const QString trimmed = value.trimmed();
    // The length is measured after trimming: " abc12 " counts as 5 characters and is ignored.
    if (trimmed.size() >= kMinSecretChars) {
        rememberedSecrets().insert(trimmed);
    }
}

QString redactSecrets(const QString& text) {
    QString out = text;
    for (const QString& secret : rememberedSecrets()) {
        out.replace(secret, QStringLiteral("<redacted>"));
    }
    for (const Rule& rule : rules()) {
        out.replace(rule.pattern, rule.replacement);
    }
    return out;
}

QString sanitiseError(const QString& text) {
    // Cutting first could leave the start of a secret that no longer matches anything.
    QString out = redactSecrets(text);
    if (out.size() > kMaxChars) {
        out = out.left(kMaxChars) + QChar(0x2026);
    }
    return out;
}
