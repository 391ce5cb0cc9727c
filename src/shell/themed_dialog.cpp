#include "shell/themed_dialog.h"

#include <QApplication>
#include <QEvent>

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
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_dismissable(dismissable) {
    // A dismissable card is an ordinary dialog window that closes when it loses the focus, not a
    // popup: popups are left out of the accessibility tree, so a screen reader could not read it.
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
    if (m_dismissable) {
        qApp->installEventFilter(this);
    }
    // Centre on the window that asked for the dialog, and stay there as it is resized or moved.
    if (QWidget* host = hostWindow()) {
        host->installEventFilter(this);
    }
    centreOnHost();
}

QWidget* ThemedDialog::hostWindow() const {
    return parentWidget() != nullptr ? parentWidget()->window() : nullptr;
}

void ThemedDialog::centreOnHost() {
    if (QWidget* host = hostWindow(); host != nullptr && host != this) {
        const QRect frame = host->geometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
}

void ThemedDialog::open() {
    if (!m_dismissable) {
        QDialog::open();
        return;
    }
    show();
    raise();
    activateWindow();
}

void ThemedDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    qApp->removeEventFilter(this);
    if (QWidget* host = hostWindow()) {
        host->removeEventFilter(this);
    }
}

bool ThemedDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hostWindow() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        centreOnHost();
    }
    // A press on another of the program's windows dismisses the card, as a click outside a
    // popup does, also where the platform does not move the focus on a click.
    if (m_dismissable && event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() != this && isVisible()) {
        reject();
    }
    return QDialog::eventFilter(watched, event);
}

void ThemedDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (!m_dismissable || event->type() != QEvent::ActivationChange) {
        return;
    }
    if (isActiveWindow()) {
        m_wasActive = true;
    } else if (m_wasActive && isVisible()) {
        // A click outside the card (or another window taking the focus) dismisses it.
        reject();
    }
}

int ThemedDialog::cardWidth(int preferred) const {
    const QWidget* host = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    return host != nullptr ? qMax(260, qMin(preferred, host->width() - 32)) : preferred;
}
