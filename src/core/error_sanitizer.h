#pragma once

#include <QByteArray>
#include <QString>

// Every error text shown to the user or shared passes through here: web
// addresses, sandbox paths, credentials in query strings and bearer tokens are
// replaced, and the result is cut to 160 characters plus an ellipsis.
QString sanitiseError(const QString& text);
// A value that must never leave the program (an API key in use): from now on it is redacted
// wherever it stands in a text passed through redactSecrets or sanitiseError, also where no
// pattern would recognise it (a server that echoes the bare key). Short values are ignored.
void rememberSecret(const QString& value);

// The replacements of sanitiseError without the length cut.
QString redactSecrets(const QString& text);
