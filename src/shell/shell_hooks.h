#pragma once

#include "shell/startup.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>

class QWidget;

// What the shell asks of the subsystems, filled in at start-up. A hook left
// empty is skipped; a destination without a factory shows a placeholder.
struct ShellHooks {
    // The six destinations, in bar order; each is created once.
    std::array<std::function<QWidget*(QWidget* parent)>, 6> destinations;
    // The daily request gauge in the application bar's leading area.
    std::function<QWidget*(QWidget* parent)> counterBar;
    // The notifications screen pushed by the round button.
    std::function<QWidget*()> notificationsPage;
    // First-run dialog: is this the first launch, and show the dialog.
    std::function<QCoro::Task<bool>()> isFirstTime;
    std::function<void(QWidget* context)> showFirstRun;
    // Shows a tip of the week when one is due.
    std::function<QCoro::Task<void>(QWidget* shell)> maybeShowTip;
    // Prunes expired service events (runs when the shell is created).
    std::function<QCoro::Task<void>()> removeExpiredServiceEvents;
    // Services started after the second frame.
    QList<startup::HeavyStep> heavyServices;
};
