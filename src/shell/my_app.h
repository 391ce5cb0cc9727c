#pragma once

#include "shell/navigator.h"
#include "shell/shell_hooks.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class DiagnosticsService;
class MasterPage;
class PreferencesStore;

// Shows its child unchanged and, once after the first frame, the first-run
// dialog when this is the first launch.
class HomeWrapper : public QWidget {
    Q_OBJECT
public:
    HomeWrapper(QWidget* child, ShellHooks hooks, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> firstRunCheck();

    ShellHooks m_hooks;
    bool m_checked = false;
};

// The application object: builds the window around the shell, keeps the theme
// and text scale applied, and starts the heavy services after two frames.
class MyApp : public QObject {
    Q_OBJECT
public:
    // `prefs` may be null when the store failed to open; the window's geometry is then not kept.
    // `diagnostics`, when given, has its messages shown in this window.
    MyApp(ShellHooks hooks, PreferencesStore* prefs, DiagnosticsService* diagnostics = nullptr,
          QObject* parent = nullptr);
    ~MyApp() override;

    AppWindow* window() const { return m_window; }
    MasterPage* shell() const { return m_shell; }
    void show();
    // Starts the services as show() does, without showing the window (a start in the tray).
    void startWithoutWindow();

private:
    void applyTheme();
    void restoreGeometry();
    void saveGeometry();

    ShellHooks m_hooks;
    PreferencesStore* m_prefs = nullptr;
    QPointer<AppWindow> m_window;
    MasterPage* m_shell = nullptr;
    bool m_heavyScheduled = false;
};
