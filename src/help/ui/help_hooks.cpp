#include "help/ui/help_hooks.h"

#include "help/tips_service.h"
#include "help/ui/first_time_dialog.h"
#include "help/ui/tips_dialog.h"
#include "shell/shell_hooks.h"

#include <QPointer>

namespace {
QCoro::Task<void> maybeShowTip(QWidget* shell, TipsService& tips, PreferencesProvider& provider) {
    QPointer<QWidget> self(shell);
    try {
        // The first-run guide comes first; the first tip waits for the next start
        // rather than being swept away by the guide a moment later.
        const bool firstRun = co_await FirstTimeDialog::isFirstTime(provider);
        if (firstRun || !self) {
            co_return;
        }
        const bool due = co_await tips.shouldShowTip();
        if (!due || !self) {
            co_return;
        }
        const std::optional<AppTip> tip = co_await tips.getNextTip();
        if (!tip || !self) {
            co_return;
        }
        co_await tips.markTipShown(tip->id);
        if (!self) {
            co_return;
        }
        co_await showTipDialog(shell, *tip, tips);
    } catch (const std::exception&) {
        // A tip is a courtesy: a store that cannot be read just means no tip this time.
    }
}
QCoro::Task<bool> isFirstTime(PreferencesProvider& provider) {
    try {
        const bool first = co_await FirstTimeDialog::isFirstTime(provider);
        co_return first;
    } catch (const std::exception&) {
        co_return false; // without a store the acknowledgement could not be kept either
    }
}
} // namespace

void addHelpHooks(ShellHooks& hooks, PreferencesProvider& provider, UrlLauncher& launcher,
                  const Endpoints& endpoints, TipsService& tips) {
    // The hooks are plain lambdas handing over to coroutines, so no coroutine
    // frame depends on the lifetime of a lambda object.
    hooks.isFirstTime = [&provider] { return isFirstTime(provider); };
    hooks.showFirstRun = [&provider, &launcher, endpoints](QWidget* context) {
        FirstTimeDialog::present(context, provider, launcher, endpoints);
    };
    hooks.maybeShowTip = [&tips, &provider](QWidget* shell) { return maybeShowTip(shell, tips, provider); };
}
