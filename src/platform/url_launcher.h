#pragma once

#include <QUrl>

// Hands web pages, mail links and local files to the desktop.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool canOpen(const QUrl& url) const = 0;
    // True when the desktop accepted the address.
    virtual bool open(const QUrl& url) = 0;
};
