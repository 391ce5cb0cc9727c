#pragma once

// MasterPage is the window's navigation shell that holds the six destinations.

#include "shell/shell_hooks.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;
class NavItem;

// Paints the window's diagonal gradient behind its one child. The gradient is drawn once per size
// and look and then copied: every label that changes over it repaints the gradient beneath, and a
// gradient filled anew spreads each such fill over a pool of threads.
class Background : public QWidget {
    Q_OBJECT
public:
    explicit Background(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_gradient;
    QRgb m_start = 0;
    QRgb m_end = 0;
};

// The navigation shell: application bar, the six destinations kept alive in a
// stack, and the bottom navigation bar.
class MasterPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDestinationCount = 6;

    explicit MasterPage(ShellHooks hooks, QWidget* parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    QWidget* destination(int index) const;

    // Pushes the notifications screen above the shell.
    void openNotifications();

    static QString initErrorMessage() {
        return QStringLiteral("Some app services failed to start. Notifications or settings may not work "
                              "fully — try restarting the app.");
    }

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyTheme();
    void maybeShowInitError();
    void maybeShowTip();
    void tellMapVisibility();

    ShellHooks m_hooks;
    QWidget* m_appBar = nullptr;
    QWidget* m_counterSlot = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_notificationsButton = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_navBar = nullptr;
    QList<NavItem*> m_navItems;
    bool m_firstFrameHooksRegistered = false;
};
