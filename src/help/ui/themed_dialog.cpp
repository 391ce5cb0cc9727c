#include "help/ui/themed_dialog.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/theme_colors.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
constexpr qreal kRadius = 16;
}

ThemedDialog::ThemedDialog(QWidget* parent, bool dismissable)
    : QDialog(parent, (dismissable ? Qt::Popup : Qt::Dialog) | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(!dismissable);
    setWindowModality(dismissable ? Qt::NonModal : Qt::WindowModal);
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    setFont(AppStyle::textFont(AppStyle::kBaseTextSize));
}

QColor ThemedDialog::textColor() {
    return ThemeColors::dialogTextColor();
}

QLabel* ThemedDialog::makeLabel(const QString& text, double size, int weight, QWidget* parent) {
    QLabel* label = AppStyle::wrappedLabel(text, size, weight, parent);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(AppStyle::css(textColor())));
    return label;
}

QPushButton* ThemedDialog::makeLink(const QString& text, const QColor& color, QWidget* parent) {
    auto* link = new QPushButton(text, parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFocusPolicy(Qt::TabFocus); // a click on a link leaves the focus where it was
    AppStyle::setTextRole(link, 13);
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; "
                                       "background: transparent; padding: 4px 2px; text-align: left; }"
                                       "QPushButton:focus { outline: none; border-bottom: 2px solid %1; }")
                            .arg(AppStyle::css(color)));
    return link;
}

QPushButton* ThemedDialog::makeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    AppStyle::setTextRole(button, 14, QFont::Bold);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                         "border-radius: 8px; padding: 10px 18px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:focus { border: 2px solid white; }")
                              .arg(AppStyle::css(QColor::fromRgba(ThemeColors::blue700)),
                                   AppStyle::css(QColor::fromRgba(ThemeColors::blue))));
    return button;
}

void ThemedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0, ThemeColors::dialogGradientStart());
    gradient.setColorAt(1, ThemeColors::dialogGradientEnd());
    painter.setBrush(gradient);
    painter.setPen(QPen(ThemeColors::dialogBorderColor(), 1.5));
    painter.drawRoundedRect(card, kRadius, kRadius);
}

void ThemedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centre on the window that asked for the dialog.
    if (QWidget* host = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
        const QRect frame = host->geometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
}

int ThemedDialog::cardWidth(int preferred) const {
    const QWidget* host = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    return host != nullptr ? qMax(260, qMin(preferred, host->width() - 32)) : preferred;
}
