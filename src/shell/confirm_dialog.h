#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

// A window-modal question with a cancel and a confirm button. Answers true only for the confirm
// button; Escape, closing the window and Cancel answer false, and Enter gives the safe answer.
struct ConfirmRequest {
    QString objectName; // of the dialog; its buttons are "btnCancel" and "btnConfirm"
    QString icon;       // Material icon name before the title; none when empty
    QString title;
    QString text;
    QString cancelText;
    QString confirmText;
    bool destructive = false; // the confirm button in red
};
QCoro::Task<bool> askToConfirm(QWidget* context, ConfirmRequest request);

// Opens `dialog` (window-modal) and answers whether it was accepted, also when it deletes itself on
// closing.
QCoro::Task<bool> openAndAwaitAccepted(QDialog* dialog);
