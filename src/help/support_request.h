#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// The support request the operator sends through their own e-mail program.
namespace supportrequest {

// "2026-12-15 14:30:05 UTC".
QString utcStamp(const QDateTime& utc);
// The body: who asks (e-mail and callsign, "Not provided" when absent), when, and the request.
QString body(const std::optional<QString>& email, const std::optional<QString>& callsign,
             const QDateTime& utc, const QString& request);
// "mailto:<address>?subject=…&body=…" with subject and body percent-encoded as URI components.
QUrl mailto(const QString& address, const QString& body);

} // namespace supportrequest
