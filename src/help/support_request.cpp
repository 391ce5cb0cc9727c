#include "help/support_request.h"

#include "core/diagnostics_service.h"
#include "core/mailto.h"

#include <QSysInfo>

namespace supportrequest {

namespace {
const QString kSubject = QStringLiteral("Support Request from Kestrova App");

QString orNotProvided(const std::optional<QString>& value) {
    return value && !value->trimmed().isEmpty() ? *value : QStringLiteral("Not provided");
}
} // namespace

QString utcStamp(const QDateTime& utc) {
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
}

QString body(const std::optional<QString>& email, const std::optional<QString>& callsign,
             const QDateTime& utc, const QString& request) {
    return kSubject + QStringLiteral("\n\nUser Information:\nEmail: ") + orNotProvided(email) +
           QStringLiteral("\nCallsign: ") + orNotProvided(callsign) + QStringLiteral("\nDate and Time: ") +
           utcStamp(utc) + QStringLiteral("\nProgram: Kestrova ") + DiagnosticsService::appVersion() +
           QStringLiteral("\nSystem: ") + QSysInfo::prettyProductName() + QStringLiteral(" (") +
           QSysInfo::currentCpuArchitecture() + QStringLiteral(")\n\nSupport Request Details:\n") +
           request.trimmed();
}

QUrl mailto(const QString& address, const QString& text) {
    return mailtoLink(address, kSubject, text);
}

} // namespace supportrequest
