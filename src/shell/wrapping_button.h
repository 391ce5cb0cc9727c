#pragma once

#include <QPushButton>

// A push button whose caption wraps onto further lines when the button is narrow,
// instead of making the window wider (a long translation at a large text scale).
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingButton(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Layouts do not always ask a button for its height at its width; it asks for it itself.
    void resizeEvent(QResizeEvent* event) override;

private:
    // The caption's box inside a button of `width` x `height`, left to right.
    QRect textBox(int width, int height) const;
    int contentHeight(int width) const;
    int m_floor = -1; // the minimum height set by the owner
    static constexpr int kPadding = 12;
    static constexpr int kIconGap = 8;
};
