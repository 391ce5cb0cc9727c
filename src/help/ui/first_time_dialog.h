#pragma once

#include "platform/endpoints.h"
#include "shell/themed_dialog.h"

#include <qcoro/qcorotask.h>

class PreferencesProvider;
class UrlLauncher;

// The setup guide shown at start until its button has been pressed once.
// Only that button closes it: not a click outside, not Escape.
class FirstTimeDialog : public ThemedDialog {
    Q_OBJECT
public:
    FirstTimeDialog(PreferencesProvider& provider, UrlLauncher& launcher, const Endpoints& endpoints,
                    QWidget* parent);

    // "first_time_launch", true when absent.
    static QCoro::Task<bool> isFirstTime(PreferencesProvider& provider);
    static QCoro::Task<void> setNotFirstTime(PreferencesProvider& provider);
    // Opens the dialog over the window of `context`; it deletes itself when closed.
    static FirstTimeDialog* present(QWidget* context, PreferencesProvider& provider, UrlLauncher& launcher,
                                    const Endpoints& endpoints);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> acknowledge();

    PreferencesProvider& m_provider;
    QPushButton* m_gotIt = nullptr;
};
