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
        QString failed = QStringLiteral("Share failed: {reason}"); // "{reason}": what went wrong
    };
    // Asks where to save a file; empty when the user cancels. Tests answer without a dialog.
    using TargetChooser =
        std::function<QString(QWidget* parent, const QString& caption, const QString& suggested)>;
    using TextSource = std::function<Texts()>;

    explicit DesktopShareSheet(UrlLauncher& launcher)
        : m_launcher(launcher) {}
    void setTextSource(TextSource source) { m_texts = std::move(source); }
    void setTargetChooser(TargetChooser chooser) { m_chooseTarget = std::move(chooser); }
    // "Save as…": each file to the place the user chooses. False, with `failure` set, when a
    // file could not be written; nothing the user had at that place is lost then.
    bool saveAs(const QStringList& files, const QString& caption, QWidget* parent, QString* failure) const;
    QCoro::Task<ShareResult> share(ShareRequest request) override;

private:
    UrlLauncher& m_launcher;
    TextSource m_texts;
    TargetChooser m_chooseTarget;
};
