#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

class QDialog;

namespace dialog_detail {
// Carries a dialog's answer to the awaiting coroutine. It lives in that coroutine, so it outlives a
// dialog that deletes itself on closing.
class ResultLatch : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired(int result);
};
} // namespace dialog_detail

// Opens `dialog` and answers its result code (QDialog::Accepted or Rejected). Use it instead of
// awaiting the dialog's own `finished`: that wake-up is queued to the dialog, so one that deletes
// itself on closing drops it and the caller waits for ever. A dialog destroyed without finishing
// (its window closed first) answers Rejected.
QCoro::Task<int> openAndAwaitResult(QDialog* dialog);
