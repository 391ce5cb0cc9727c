#include "platform/ui/desktop_file_picker.h"

#include "platform/ui/dialog_result.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

QCoro::Task<std::optional<QString>> DesktopFilePicker::pickFile(QWidget* parent, QString title,
                                                                QStringList extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    QPointer<QFileDialog> dialog = new QFileDialog(
        parent, title, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        patterns.isEmpty() ? QString() : title + QStringLiteral(" (") + patterns.join(u' ') + u')');
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    // The choice is read while the dialog still exists: it deletes itself once closed.
    QString chosen;
    QObject::connect(dialog.data(), &QFileDialog::fileSelected, dialog.data(),
                     [&chosen](const QString& file) { chosen = file; });
    const int result = co_await openAndAwaitResult(dialog.data());
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen;
}
