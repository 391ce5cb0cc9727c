#pragma once

#include <QCheckBox>

// A check box whose caption wraps onto further lines when it is narrow, instead of
// making the window wider (a long translation at a large text scale).
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    int indicatorWidth() const;
    int textWidth(int width) const;
    static constexpr int kGap = 6;
};
