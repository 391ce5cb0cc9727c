#pragma once

#include "platform/share_sheet.h"

#include <QString>

#include <functional>

class UrlLauncher;

// The desktop's share sheet: a small dialog offering Save as…, Copy to
// clipboard and Open containing folder. Closing it without using any of them
// is "dismissed".
class DesktopShareSheet final : public ShareSheet {
public:
    // The dialog's words; the program installs its translated ones.
    struct Texts {
        QString title = QStringLiteral("Share");
        QString saveAs = QStringLiteral("Save as…");
        QString copy = QStringLiteral("Copy to clipboard");
        QString openFolder = QStringLiteral("Open containing folder");
        QString close = QStringLiteral("Close");
    };
    using TextSource = std::function<Texts()>;

    explicit DesktopShareSheet(UrlLauncher& launcher)
        : m_launcher(launcher) {}
    void setTextSource(TextSource source) { m_texts = std::move(source); }
    QCoro::Task<ShareResult> share(ShareRequest request) override;

private:
    UrlLauncher& m_launcher;
    TextSource m_texts;
};
