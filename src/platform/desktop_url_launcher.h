#pragma once

#include "platform/url_launcher.h"

// Opens addresses with the desktop's default programs.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool canOpen(const QUrl& url) const override;
    bool open(const QUrl& url) override;
};
