#include "shell/wrapping_check_box.h"

#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
constexpr Qt::Alignment kTextAlignment = Qt::AlignLeft | Qt::AlignVCenter;
} // namespace

WrappingCheckBox::WrappingCheckBox(QWidget* parent)
    : QCheckBox(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::indicatorWidth() const {
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + kGap;
}

int WrappingCheckBox::textWidth(int width) const {
    return qMax(1, width - indicatorWidth());
}

int WrappingCheckBox::heightForWidth(int width) const {
    const QRect text =
        fontMetrics().boundingRect(QRect(0, 0, textWidth(width), 100000), kTextFlags, this->text());
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    return qMax(text.height(), indicator) + 4;
}

QSize WrappingCheckBox::sizeHint() const {
    // On one line where there is room.
    const int width = indicatorWidth() + fontMetrics().horizontalAdvance(text()) + 2;
    return {width, heightForWidth(width)};
}

QSize WrappingCheckBox::minimumSizeHint() const {
    // As narrow as the longest word.
    int widest = 0;
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widest = qMax(widest, fontMetrics().horizontalAdvance(word));
    }
    const int width = indicatorWidth() + widest + 2;
    return {width, heightForWidth(width)};
}

void WrappingCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    // Layouts do not always ask for the height at the given width; the box asks for it itself.
    const int needed = heightForWidth(width());
    if (needed != minimumHeight()) {
        setMinimumHeight(needed);
    }
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    const int lineTop = (fontMetrics().height() - indicatorHeight) / 2;
    // The box stays beside the first line; the caption takes the rest of the width.
    QRect indicator(0, qMax(2, lineTop + 2), indicatorWidth() - kGap, indicatorHeight);
    option.rect = QStyle::visualRect(layoutDirection(), rect(), indicator);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
    const QRect text(indicatorWidth(), 0, textWidth(width()), height());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QStyle::visualRect(layoutDirection(), rect(), text),
                     QStyle::visualAlignment(layoutDirection(), kTextAlignment) | Qt::TextWordWrap,
                     this->text());
    if (option.state & QStyle::State_HasFocus && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QStyle::visualRect(layoutDirection(), rect(), text);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
