#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QWidget;

enum class ShareResult { shared, dismissed, unavailable };

struct ShareRequest {
    QStringList files; // absolute paths of the files to share
    QString subject;
    QString text;
    QWidget* origin = nullptr; // the widget the share was asked from (for placement)
};

// Offers files to the user: save elsewhere, copy, open the folder, e-mail.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual QCoro::Task<ShareResult> share(ShareRequest request) = 0;
};
