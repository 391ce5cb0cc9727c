#include "shell/confirm_dialog.h"

#include "platform/ui/dialog_result.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<bool> askToConfirm(QWidget* context, ConfirmRequest request) {
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(request.objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(request.title);
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout();
    if (!request.icon.isEmpty()) {
        auto* icon = new QLabel(dialog);
        icon->setPixmap(IconFont::pixmap(request.icon, 26,
                                         request.destructive ? QColor::fromRgba(0xFFFFA000)
                                                             : ThemeColors::infoIconColor(),
                                         dialog->devicePixelRatioF()));
        titleRow->addWidget(icon);
    }
    QLabel* title = AppStyle::wrappedLabel(request.title, 18, QFont::Bold, dialog);
    title->setObjectName(QStringLiteral("confirmTitle"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    QLabel* text = AppStyle::wrappedLabel(request.text, 14, QFont::Normal, dialog);
    text->setObjectName(QStringLiteral("confirmText"));
    text->setMinimumWidth(320);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(request.cancelText, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* confirm = new QPushButton(request.confirmText, dialog);
    confirm->setObjectName(QStringLiteral("btnConfirm"));
    if (request.destructive) {
        confirm->setStyleSheet(QStringLiteral(
            "QPushButton { background: #D32F2F; color: white; padding: 6px 14px; border-radius: 6px; }"));
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    cancel->setDefault(true);
    cancel->setFocus();
    co_return co_await openAndAwaitAccepted(dialog.data());
}

QCoro::Task<bool> openAndAwaitAccepted(QDialog* dialog) {
    co_return co_await openAndAwaitResult(dialog) == QDialog::Accepted;
}
