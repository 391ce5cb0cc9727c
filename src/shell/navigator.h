#pragma once

#include <QWidget>

class QShortcut;
class QStackedLayout;

// The main window: holds the shell and the pages pushed on top of it. Only the
// top page is shown; popping returns to the page below exactly as it was.
class AppWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 560;

    explicit AppWindow(QWidget* parent = nullptr);

    void setRoot(QWidget* root);
    // Shows `page` above everything; the window takes ownership.
    void push(QWidget* page);
    // Removes the top pushed page (never the root).
    void pop();
    int depth() const; // 1 when only the root is shown
    QWidget* top() const;

    // The window holding `widget`, or null.
    static AppWindow* of(const QWidget* widget);

Q_SIGNALS:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Back is on only while a page is pushed: on the root, Escape belongs to the screen (Cancel
    // of a search), and two Escape shortcuts at once would both stay silent.
    void updateBack();

    QStackedLayout* m_stack = nullptr;
    QList<QShortcut*> m_back;
};
