#include "platform/ui/desktop_share_sheet.h"

#include "platform/ui/dialog_result.h"
#include "platform/url_launcher.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

namespace {
bool copyToClipboard(const QStringList& files) {
    auto* mime = new QMimeData();
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls.append(QUrl::fromLocalFile(file));
    }
    mime->setUrls(urls);
    if (files.size() == 1) {
        const QImage image(files.first());
        if (!image.isNull()) {
            mime->setImageData(image);
        }
    }
    QApplication::clipboard()->setMimeData(mime);
    return true;
}

} // namespace

bool DesktopShareSheet::saveAs(const QStringList& files, const QString& caption, QWidget* parent,
                               QString* failure) const {
    bool saved = false;
    for (const QString& file : files) {
        const QString suggested = QFileInfo(file).fileName();
        const QString target = m_chooseTarget ? m_chooseTarget(parent, caption, suggested)
                                              : QFileDialog::getSaveFileName(parent, caption, suggested);
        if (target.isEmpty()) {
            continue;
        }
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(file).absoluteFilePath()) {
            saved = true;
            continue;
        }
        // Written beside the target and renamed over it only when complete: a file that was there
        // (the dialog has asked before overwriting) stays whole if anything fails.
        QFile source(file);
        QSaveFile out(target);
        if (!source.open(QIODevice::ReadOnly)) {
            *failure = source.errorString();
            continue;
        }
        const QByteArray content = source.readAll();
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
            *failure = out.errorString();
            continue;
        }
        saved = true;
    }
    return saved && failure->isEmpty();
}

QCoro::Task<ShareResult> DesktopShareSheet::share(ShareRequest request) {
    if (request.files.isEmpty()) {
        co_return ShareResult::unavailable;
    }
    const Texts texts = m_texts ? m_texts() : Texts{};
    QPointer<QDialog> dialog = new QDialog(request.origin ? request.origin->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("desktopShareSheet"));
    dialog->setWindowTitle(request.subject.isEmpty() ? texts.title : request.subject);
    auto* column = new QVBoxLayout(dialog);
    QStringList names;
    for (const QString& file : request.files) {
        names.append(QFileInfo(file).fileName());
    }
    auto* what = new QLabel(names.join(QLatin1Char('\n')), dialog);
    what->setTextFormat(Qt::PlainText);
    column->addWidget(what);
    auto shared = std::make_shared<bool>(false);
    auto addAction = [&](const QString& text, const QString& name, std::function<bool()> action) {
        auto* button = new QPushButton(text, dialog);
        button->setObjectName(name);
        column->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, action, shared]() {
            if (action()) {
                *shared = true;
                dialog->accept();
            }
        });
    };
    const QStringList files = request.files;
    auto* status = new QLabel(dialog);
    status->setObjectName(QStringLiteral("shareStatus"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    status->hide();
    addAction(texts.saveAs, QStringLiteral("shareSaveAs"), [this, files, texts, dialog, status]() {
        QString failure;
        if (saveAs(files, texts.saveAs, dialog, &failure)) {
            return true;
        }
        if (!failure.isEmpty()) {
            status->setText(QString(texts.failed).replace(QStringLiteral("{reason}"), failure));
            status->show();
        }
        return false;
    });
    addAction(texts.copy, QStringLiteral("shareCopy"), [files]() { return copyToClipboard(files); });
    UrlLauncher* launcher = &m_launcher;
    addAction(texts.openFolder, QStringLiteral("shareOpenFolder"), [files, launcher]() {
        return launcher->open(QUrl::fromLocalFile(QFileInfo(files.first()).absolutePath()));
    });
    column->addWidget(status);
    auto* close = new QPushButton(texts.close, dialog);
    close->setObjectName(QStringLiteral("shareClose"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(close);
    co_await openAndAwaitResult(dialog.data());
    co_return *shared ? ShareResult::shared : ShareResult::dismissed;
}
