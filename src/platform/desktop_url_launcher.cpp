#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

bool DesktopUrlLauncher::canOpen(const QUrl& url) const {
    // Only the schemes the program hands out; anything else is refused.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("file")) {
        return QFileInfo::exists(url.toLocalFile());
    }
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
                             scheme == QLatin1String("mailto"));
}

bool DesktopUrlLauncher::open(const QUrl& url) {
    return canOpen(url) && QDesktopServices::openUrl(url);
}
