#include "platform/ui/dialog_result.h"

#include <QDialog>

#include <qcoro/qcorosignal.h>

QCoro::Task<int> openAndAwaitResult(QDialog* dialog) {
    dialog_detail::ResultLatch latch;
    QObject::connect(dialog, &QDialog::finished, &latch,
                     [&latch](int result) { Q_EMIT latch.fired(result); });
    QObject::connect(dialog, &QObject::destroyed, &latch,
                     [&latch] { Q_EMIT latch.fired(QDialog::Rejected); });
    dialog->open();
    co_return co_await qCoro(&latch, &dialog_detail::ResultLatch::fired);
}
