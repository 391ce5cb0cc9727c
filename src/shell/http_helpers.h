#pragma once

#include <QByteArray>
#include <QString>

// Reads a response body as Latin-1: one character per byte, so decoding never
// fails whatever charset the server declared. JSON bodies are read through it.
inline QString safeHttpBody(const QByteArray& body) {
    return QString::fromLatin1(body);
}
