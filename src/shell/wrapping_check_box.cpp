#include "shell/wrapping_check_box.h"

#include "shell/app_style.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// Kept apart from kTextFlags because visualAlignment() takes alignment flags only, without the
// word-wrap flag.
constexpr Qt::Alignment kTextAlignment = Qt::AlignLeft | Qt::AlignTop;

} // namespace

WrappingCheckBox::WrappingCheckBox(QWidget* parent)
    : QCheckBox(parent) {
    // Its height is what its width needs (heightForWidth): a fixed height would keep one line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::indicatorWidth() const {
    // Includes the gap, so paintEvent() takes kGap off again to get the bare indicator.
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + kGap;
}

int WrappingCheckBox::textWidth(int width) const {
    return qMax(1, width - indicatorWidth());
}

int WrappingCheckBox::heightForWidth(int width) const {
    const QRect used = fontMetrics().boundingRect(QRect(0, 0, textWidth(width), 100000), kTextFlags,
                                                  AppStyle::shownCaption(text()));
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // The 4 extra pixels cover the 2 by which paintEvent() moves the caption down.
    return qMax(used.height(), indicator) + 4;
}

QSize WrappingCheckBox::sizeHint() const {
    // On one line where there is room.
    const int width = indicatorWidth() + fontMetrics().horizontalAdvance(AppStyle::shownCaption(text())) + 2;
    return {width, heightForWidth(width)};
}

QSize WrappingCheckBox::minimumSizeHint() const {
    // As narrow as the longest word.
    const int widest = AppStyle::widestWord(fontMetrics(), AppStyle::shownCaption(text()));
    // Its height at a given width comes from heightForWidth; one line is the least.
    return {indicatorWidth() + widest + 2, sizeHint().height()};
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const {
    // The whole widget reacts to a click, including the blank space after a short last line.
    return rect().contains(pos);
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // Centres the indicator on the first line: a 20-pixel line and a 14-pixel indicator give 3, so
    // the box starts at y = 5. An indicator taller than the line gives a negative offset, and the
    // qMax below then holds the box at 2.
    const int lineTop = (fontMetrics().height() - indicatorHeight) / 2;
    // The box stays beside the first line; the caption takes the rest of the width.
    QRect indicator(0, qMax(2, lineTop + 2), indicatorWidth() - kGap, indicatorHeight);
    option.rect = QStyle::visualRect(layoutDirection(), rect(), indicator);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
    const QRect box(indicatorWidth(), 2, textWidth(width()), height() - 2);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QStyle::visualRect(layoutDirection(), rect(), box),
                     QStyle::visualAlignment(layoutDirection(), kTextAlignment) | Qt::TextWordWrap,
                     AppStyle::shownCaption(text()));
    // The frame is drawn only once focus has been moved by keyboard in this window, so a mouse
    // click alone does not bring it up.
    if (option.state & QStyle::State_HasFocus && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QStyle::visualRect(layoutDirection(), rect(), box);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
