#pragma once

#include <QByteArray>
#include <QString>

// Every error text shown to the user or shared passes through here: web
// addresses, sandbox paths, credentials in query strings and bearer tokens are
// replaced, and the result is cut to 160 characters plus an ellipsis.
QString sanitiseError(const QString& text);

// The replacements of sanitiseError without the length cut.
QString redactSecrets(const QString& text);
