#pragma once

#include "help/tips_service.h"
#include "shell/themed_dialog.h"

#include <qcoro/qcorotask.h>

// "Tip of the Week": one tip with "Never show again" and "Got it". Closes on a
// click outside it or Escape as well.
class TipDialog : public ThemedDialog {
    Q_OBJECT
public:
    TipDialog(const AppTip& tip, TipsService& service, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitHeight();
};

// Shows the tip over the window of `context`; completes when it is closed.
QCoro::Task<void> showTipDialog(QWidget* context, AppTip tip, TipsService& service);
