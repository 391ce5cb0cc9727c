#include "shell/round_button.h"

#include <QPainter>

RoundButton::RoundButton(QWidget* parent)
    : QToolButton(parent) {
    setAttribute(Qt::WA_Hover); // repainted on entering and leaving, for the hover colour
}

void RoundButton::setLook(const Look& look) {
    m_look = look;
    m_discKey.reset();
    update();
}

const QPixmap& RoundButton::disc(bool hover, bool focus, qreal ratio) {
    const DiscKey key{size(),
                      ratio,
                      hover,
                      focus,
                      m_look.background.rgba(),
                      m_look.hover.rgba(),
                      m_look.border.rgba(),
                      m_look.focus.rgba()};
    if (key != m_discKey) {
        m_disc = QPixmap((QSizeF(size()) * ratio).toSize());
        m_disc.setDevicePixelRatio(ratio);
        m_disc.fill(Qt::transparent);
        QPainter painter(&m_disc);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal ring = focus ? 2.0 : 1.0;
        painter.setPen(QPen(focus ? m_look.focus : m_look.border, ring));
        painter.setBrush(hover ? m_look.hover : m_look.background);
        painter.drawEllipse(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        m_discKey = key;
        ++m_discRenders;
    }
    return m_disc;
}

const QPixmap& RoundButton::iconPicture(qreal ratio) {
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QString key = QStringLiteral("%1|%2|%3x%4@%5")
                            .arg(icon().cacheKey())
                            .arg(static_cast<int>(mode))
                            .arg(iconSize().width())
                            .arg(iconSize().height())
                            .arg(ratio);
    if (key != m_iconKey) {
        m_icon = icon().pixmap(iconSize(), ratio, mode);
        m_iconKey = key;
    }
    return m_icon;
}

void RoundButton::paintEvent(QPaintEvent* /*event*/) {
    const qreal ratio = devicePixelRatioF();
    const bool hover = isEnabled() && underMouse();
    QPainter painter(this); // held to the repainted part by the widget's own clip
    painter.drawPixmap(0, 0, disc(hover, hasFocus(), ratio));
    const QPixmap& picture = iconPicture(ratio);
    if (!picture.isNull()) {
        const QSizeF shown = QSizeF(picture.size()) / picture.devicePixelRatio();
        painter.drawPixmap(QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0),
                           picture);
    }
}
