/*
 * Sizes and paints a push button whose caption may take several lines. The height calculation and
 * the painting share one caption box, worked out from left to right and mirrored only when it is
 * drawn, so the text wraps on screen as it was measured. Each resize sets the widget's minimum
 * height to what the caption needs at the new width, but not below the minimum in force at the
 * first resize.
 */
#include "shell/wrapping_button.h"

#include "shell/app_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;
}

WrappingButton::WrappingButton(QWidget* parent)
    : QPushButton(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The width is held at 1 or more, so a button narrower than its padding and icon still yields a
// usable box.
QRect WrappingButton::textBox(int width, int height) const {
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + kIconGap;
    return QRect(kPadding + iconRoom, 0, qMax(1, width - 2 * kPadding - iconRoom), height);
}

int WrappingButton::contentHeight(int width) const {
    // The height is only a generous bound; the box's width decides where the lines break.
    const QRect box = textBox(width, 10000);
    const int lines = fontMetrics().boundingRect(box, kTextFlags, AppStyle::shownCaption(text())).height();
    // Text 14 pixels high beside a 20-pixel icon gives 20 + 16 = 36.
    return qMax(lines, icon().isNull() ? 0 : iconSize().height()) + 2 * 8;
}

int WrappingButton::heightForWidth(int width) const {
    return qMax(m_floor < 0 ? minimumHeight() : m_floor, contentHeight(width));
}

QSize WrappingButton::sizeHint() const {
    // On one line where there is room.
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + kIconGap;
    const int width =
        fontMetrics().horizontalAdvance(AppStyle::shownCaption(text())) + iconRoom + 2 * kPadding + 2;
    return {width, heightForWidth(width)};
}

QSize WrappingButton::minimumSizeHint() const {
    // As narrow as the longest word.
    const int widest = AppStyle::widestWord(fontMetrics(), AppStyle::shownCaption(text()));
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + kIconGap;
    return {widest + iconRoom + 2 * kPadding + 2, minimumHeight()};
}

void WrappingButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // Taken once, before the code below changes the minimum. Reading it again later would return a
    // height set for a narrow width, and the button could not become lower again when widened.
    if (m_floor < 0) {
        m_floor = minimumHeight();
    }
    const int needed = qMax(m_floor, contentHeight(width()));
    if (needed != minimumHeight()) {
        setMinimumHeight(needed);
    }
}

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The frame and background as the style draws them, the caption our own way.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect box = textBox(width(), height());
    const QRect used = fontMetrics().boundingRect(box, kTextFlags, AppStyle::shownCaption(text()));
    if (!icon().isNull()) {
        const QSize size = iconSize();
        // The icon follows the measured text, not the button's edge: text starting at x = 60 with
        // a 20-pixel icon puts the icon at 60 - 8 - 20 = 32.
        const QRect iconRect(used.left() - kIconGap - size.width(), (height() - size.height()) / 2,
                             size.width(), size.height());
        painter.drawPixmap(
            QStyle::visualRect(layoutDirection(), rect(), iconRect),
            icon().pixmap(size, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled));
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(QStyle::visualRect(layoutDirection(), rect(), box), kTextFlags,
                     AppStyle::shownCaption(text()));
}
