#pragma once

#include <QString>
#include <QUrl>

// A mailto: link that every mail program reads alike: the address keeps its '@', everything else
// in the subject and body (spaces and line breaks included) is percent-encoded.
inline QUrl mailtoLink(const QString& address, const QString& subject, const QString& body) {
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") +
                               "?subject=" + QUrl::toPercentEncoding(subject) +
                               "&body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}
