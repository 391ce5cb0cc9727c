#include "settings/settings_rules.h"

#include "geo/grid_converter.h"
#include "i18n/globallables.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace SettingsRules {

std::optional<QString> validateEmail(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || pattern.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    return labels::tr(LabelKey::ruleInvalidEmail);
}

std::optional<QString> validateApiKey(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (trimmed.size() < 10) {
        return labels::tr(LabelKey::ruleApiKeyTooShort);
    }
    if (!trimmed.contains(QLatin1Char('-'))) {
        return labels::tr(LabelKey::ruleApiKeyDashes);
    }
    return std::nullopt;
}

std::optional<QString> validateGrid(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const bool coordinates = trimmed.contains(QLatin1Char(','));
    if ((coordinates && GridConverter::parseLocation(trimmed)) || GridConverter::isLocator(trimmed)) {
        return std::nullopt;
    }
    return labels::tr(LabelKey::ruleInvalidGrid);
}

std::optional<QString> validateStationHeight(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double metres = QLocale::c().toDouble(trimmed, &ok);
    if (ok && std::isfinite(metres) && metres >= kStationHeightMin && metres <= kStationHeightMax) {
        return std::nullopt;
    }
    return labels::tr(LabelKey::ruleInvalidHeight);
}

double stationHeightOf(const QString& text) {
    if (validateStationHeight(text)) {
        return 0;
    }
    return QLocale::c().toDouble(text.trimmed());
}

double clampMinPassAngle(double degrees) {
    return std::isfinite(degrees) ? qBound(0.0, degrees, double(kMinPassAngleMax)) : 0.0;
}

} // namespace SettingsRules

QString AprsCallsignFormatter::format(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        const bool allowed = (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) ||
                             (upper >= QLatin1Char('0') && upper <= QLatin1Char('9')) ||
                             upper == QLatin1Char('-');
        if (allowed && out.size() < SettingsRules::kAprsCallsignMaxLength) {
            out.append(upper);
        }
    }
    return out;
}

QValidator::State AprsCallsignFormatter::validate(QString& input, int& position) const {
    // Keep the cursor after the same typed characters it followed before the clean-up.
    const int kept = static_cast<int>(format(input.left(position)).size());
    input = format(input);
    position = qMin(kept, static_cast<int>(input.size()));
    return Acceptable;
}
