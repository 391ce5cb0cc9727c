#pragma once

#include "platform/share_sheet.h"

class UrlLauncher;

// The desktop's share sheet: a small dialog offering Save as…, Copy to
// clipboard and Open containing folder. Closing it without using any of them
// is "dismissed".
class DesktopShareSheet final : public ShareSheet {
public:
    explicit DesktopShareSheet(UrlLauncher& launcher)
        : m_launcher(launcher) {}
    QCoro::Task<ShareResult> share(ShareRequest request) override;

private:
    UrlLauncher& m_launcher;
};
