#pragma once

#include "passes/pass_record.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <qcoro/qcorotask.h>

class Platform;
class QToolButton;

// The details of one pass as label/value rows, with a button that shares them as a small card.
class PassDetailsDialog : public QDialog {
    Q_OBJECT
public:
    PassDetailsDialog(int number, PassRecord pass, const QString& fallbackName, const Platform* platform,
                      QWidget* parent = nullptr);

    // The rows shown: (label, value).
    const QList<QPair<QString, QString>>& rows() const { return m_rows; }
    QString title() const { return m_title; }
    // Shares the rows as a pass information card.
    QCoro::Task<void> share();

private:
    int m_number;
    PassRecord m_pass;
    QString m_satellite;
    const Platform* m_platform;
    QString m_title;
    QList<QPair<QString, QString>> m_rows;
    QToolButton* m_share = nullptr;
    bool m_sharing = false;
};
