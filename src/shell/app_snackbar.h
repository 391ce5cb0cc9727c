#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

enum class AppSnackTone { info, success, warn };

struct SnackAction {
    QString label;
    std::function<void()> onPressed;
};

// The one transient message bar of a window: floats above the bottom edge,
// replaced at once by the next message. With an action it stays until the
// action is pressed or the bar is clicked away.
class AppSnackBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 3000;

    static void show(QWidget* context, const QString& text, int durationMs, AppSnackTone tone,
                     std::optional<SnackAction> action = std::nullopt);
    static void info(QWidget* context, const QString& text, int durationMs = kDefaultMs);
    static void success(QWidget* context, const QString& text);
    static void warn(QWidget* context, const QString& text, int durationMs = kDefaultMs,
                     std::optional<SnackAction> action = std::nullopt);
    // Tone chosen from the message's own words.
    static void autoTone(QWidget* context, const QString& text, int durationMs = kDefaultMs);
    // A bar in its own colours and without icon (the start-up failure message).
    static void showColored(QWidget* context, const QString& text, int durationMs, const QColor& background,
                            const QColor& textColor);

    static AppSnackTone toneFor(const QString& text);

    // A due pass alert in the window's bar; also flashes the task bar entry of a
    // window in the background. False when the window has no message area.
    static bool showAlert(QWidget* window, const QString& text, int durationMs);
    // Takes that alert off the window's bar, when the bar still shows it.
    static void dismissAlert(QWidget* window, const QString& text);

    // The bar of the window holding `context`, or null when none is showing.
    static AppSnackBar* current(QWidget* context);
    // Marks a top-level window as having a message area.
    static void enableFor(QWidget* window);

    QString text() const;
    AppSnackTone tone() const { return m_tone; }
    bool hasAction() const;
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AppSnackBar(QWidget* host);
    // The window's bar, created on first use; null when `context` has no message area.
    static AppSnackBar* barFor(QWidget* context);
    void present(const QString& text, int durationMs, std::optional<AppSnackTone> tone,
                 std::optional<SnackAction> action, const QColor& background, const QColor& textColor);
    void place();

    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_action = nullptr;
    QTimer* m_timer = nullptr;
    QColor m_background;
    AppSnackTone m_tone = AppSnackTone::info;
    std::function<void()> m_onAction;
};
