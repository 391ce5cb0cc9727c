/*
 * Paints the chips, dots and buttons by hand and colours the panel and tool buttons through style
 * sheets, icons and palettes. In the painted classes a setter stores the state and asks for a
 * repaint, and paintEvent works out shapes and colours from that state, the widget's size and the
 * current theme. A theme change therefore needs only a repaint there, while the panel needs
 * applyTheme() and the tool buttons restyle() again, because their colours were baked in when last
 * set. Sizes in the sizeHint methods and offsets in the matching paintEvent belong together and
 * must change together.
 */
#include "settings/ui/settings_widgets.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// Blends each channel, alpha included, in a straight line: t = 0 gives `a` and t = 1 gives `b`. t
// isn't clamped, so callers keep it within 0 to 1.
QColor mix(const QColor& a, const QColor& b, double t) {
    const auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    QColor c;
    c.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
              lerp(a.alphaF(), b.alphaF()));
    return c;
}

// Leaves a dotted pen and no brush on the painter, so callers draw the ring as their last step.
void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    painter.setPen(QPen(color, 1.5, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radius, radius);
}
} // namespace

// ---------------------------------------------------------------------------

SettingsPanel::SettingsPanel(const QString& objectName, QWidget* parent)
    : QFrame(parent) {
    // applyTheme() builds its "#name" selectors from this name, so it must be usable as a style
    // sheet id.
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    // With no outer margins the header's fill reaches the panel's edges; the header and the body
    // bring their own padding instead.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("panelHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground, true);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(14, 8, 8, 8);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("panelTitle"));
    // Keeps a title holding markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(m_title, 16, QFont::Bold, true);
    // The stretch of 1 gives the title all the spare width, which pushes a widget added by
    // setHeaderAction() to the end of the bar.
    header->addWidget(m_title, 1);
    layout->addWidget(m_header);
    auto* bodyHost = new QWidget(this);
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(14, 10, 14, 14);
    m_body->setSpacing(8);
    layout->addWidget(bodyHost);
}

void SettingsPanel::setTitle(const QString& title) {
    m_title->setText(title);
}

// Adds to the header without removing what is there, so a second call puts another widget beside
// the first. The header becomes the parent and thus the owner of `action`, which must not be null.
// The cast holds because the constructor gives the header a QHBoxLayout.
void SettingsPanel::setHeaderAction(QWidget* action) {
    action->setParent(m_header);
    static_cast<QHBoxLayout*>(m_header->layout())->addWidget(action);
}

void SettingsPanel::applyTheme() {
    const QString name = objectName();
    // The header repeats the 12px top corners because its own fill would otherwise cover the
    // panel's rounded ones with square ones. The title is reached by a descendant selector, not
    // ">", since it sits inside the header and isn't a direct child of the panel. Passing all the
    // values to one arg() call fills them in a single pass, so a "%" inside a value is never taken
    // as a placeholder.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"
                                 "#%1 > #panelHeader { background: %4; border-top-left-radius: 12px;"
                                 " border-top-right-radius: 12px; }"
                                 "#%1 #panelTitle { color: %5; background: transparent; }")
                      .arg(name, AppStyle::css(ThemeColors::panelBackgroundColor()),
                           AppStyle::css(ThemeColors::dialogBorderColor()),
                           AppStyle::css(ThemeColors::panelHeaderColor()),
                           AppStyle::css(ThemeColors::panelTitleColor())));
}

// ---------------------------------------------------------------------------

LegendChip::LegendChip(SatelliteType type, bool fmInTextColor, QWidget* parent)
    : QAbstractButton(parent)
    , m_type(type)
    , m_fmInTextColor(fmInTextColor) {
    setObjectName(QStringLiteral("legend_") + QLatin1String(SatelliteTypes::info(type).legend));
    // A click doesn't change the chip's look by itself: the selected state lives in m_selected and
    // changes only through setFilterState().
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    AppStyle::setTextRole(this, 12, QFont::DemiBold);
    retranslate();
}

void LegendChip::retranslate() {
    setText(SatelliteTypes::displayName(m_type));
    setAccessibleName(text());
    // The size hint is measured from the text, so the layout has to ask for it again when the word
    // changes.
    updateGeometry();
}

QColor LegendChip::chipColor() const {
    if (m_fmInTextColor && m_type == SatelliteType::fm) {
        return SatelliteTypes::ordinaryTextColor(GlobalData::isDarkMode);
    }
    return SatelliteTypes::color(m_type, GlobalData::isDarkMode);
}

// Selection is otherwise shown by colour alone, so the description tells it to assistive tools; it
// is cleared again when the chip is not the filter. The text is translated at the time of the
// call.
void LegendChip::setFilterState(bool selected, bool dimmed) {
    m_selected = selected;
    m_dimmed = dimmed;
    setAccessibleDescription(selected ? labels::tr(LabelKey::settingFilterOn) : QString());
    update();
}

QSize LegendChip::sizeHint() const {
    const QFontMetrics metrics(font());
    // The width adds up what paintEvent sets aside: 1 px inset at each side, 9 before the dot, 8
    // for the dot, 4 after it and 6 at the far end, 29 in all, plus 1 spare. A word 60 px wide
    // gives a hint of 90 and a text box of 61.
    return {metrics.horizontalAdvance(text()) + 30, metrics.height() + 12};
}

void LegendChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dimmed) {
        // Opacity multiplies the alpha of everything drawn after it: the 0.45 border of an
        // unselected chip ends up at 0.18.
        painter.setOpacity(0.4);
    }
    const QColor color = chipColor();
    // The border is centred on the outline, so its widest pen of 2 px reaches 1 px outwards; this
    // inset keeps it from being cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = box.height() / 2;
    QColor fill = color;
    fill.setAlphaF(m_selected ? 0.22f : 0.06f);
    QColor border = color;
    border.setAlphaF(m_selected ? 1.0f : 0.45f);
    painter.setPen(QPen(border, m_selected ? 2.0 : 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    const double dot = 8;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Painted coordinates are not mirrored by Qt, so the dot and the text box are swapped by hand
    // for right-to-left languages.
    const double dotX = rtl ? box.right() - 9 - dot : box.left() + 9;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(dotX, box.center().y() - dot / 2, dot, dot));
    painter.setPen(color);
    painter.setFont(font());
    const QRectF textBox = rtl ? box.adjusted(6, 0, -(9 + dot + 4), 0) : box.adjusted(9 + dot + 4, 0, -6, 0);
    painter.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
    if (AppStyle::showsFocusFrame(this)) {
        drawFocusRing(painter, box.adjusted(-0.5, -0.5, 0.5, 0.5), radius, color);
    }
}

// ---------------------------------------------------------------------------

TypeDot::TypeDot(SatelliteType type, QWidget* parent)
    : QWidget(parent)
    , m_type(type) {
    setObjectName(QStringLiteral("dot_") + QLatin1String(SatelliteTypes::info(type).legend));
    setFixedSize(8, 8);
    setToolTip(SatelliteTypes::displayName(type));
}

void TypeDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SatelliteTypes::color(m_type, GlobalData::isDarkMode));
    // The half-pixel inset leaves room for the smoothed edge, making the dot 7 px wide within the
    // 8 px widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---------------------------------------------------------------------------

SaveAllButton::SaveAllButton(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("btnSaveAll"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    AppStyle::setTextRole(this, 15, QFont::Bold);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    // m_progress is where the look is now, while m_changed is where it is heading. paintEvent
    // reads only m_progress, so each animation step stores it and repaints.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
}

// Repeated calls with the same value return early and leave a running blend alone. A reversal
// starts from the current progress, so the colours don't jump: at 0.6, setChanged(false) runs from
// 0.6 down to 0 over the full duration.
void SaveAllButton::setChanged(bool changed) {
    if (changed == m_changed) {
        return;
    }
    m_changed = changed;
    // start() does nothing on an animation that is already running, so it is stopped first to
    // begin again with the new range.
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(changed ? 1.0 : 0.0);
    m_animation->start();
}

QSize SaveAllButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Of the 66 px, 8 are the pill's insets and 28 the icon with its gap, which leaves 15 at each
    // end of the content. The minimum height of 46 gives a pill 38 px high.
    return {metrics.horizontalAdvance(text()) + 66, qMax(46, metrics.height() + 22)};
}

void SaveAllButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green = QColor::fromRgba(0xFF4CAF50);
    const QColor blue = QColor::fromRgba(ThemeColors::blue);
    const auto alpha = [](QColor c, double a) {
        c.setAlphaF(static_cast<float>(a));
        return c;
    };
    const double t = m_progress;
    // The 4 px margin is the room for the glow, which reaches 3 px out, and for the focus ring
    // drawn 2 px out.
    const QRectF pill = QRectF(rect()).adjusted(4, 4, -4, -4);
    const double radius = pill.height() / 2;
    // Glow around the pill, only in the green look.
    if (t > 0) {
        // Goes from the largest ring to the smallest so the filled shapes pile up towards the
        // pill. At t = 1 the alphas are about 0.07, 0.1 and 0.2, and they all fade with t.
        for (int ring = 3; ring >= 1; --ring) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(alpha(green, 0.2 * t / ring));
            painter.drawRoundedRect(pill.adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
        }
    }
    // The translucent pill sits over a solid base so that the form below never shows through the text.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeColors::scaffoldBackground());
    painter.drawRoundedRect(pill, radius, radius);
    // Hue and alpha move together: halfway through, the fill is an even mix of blue and green at
    // alpha 0.4.
    painter.setBrush(mix(alpha(blue, 0.3), alpha(green, 0.5), t));
    painter.setPen(QPen(mix(alpha(blue, 0.5), alpha(green, 0.8), t), 1.5));
    painter.drawRoundedRect(pill, radius, radius);
    const QColor ink = mix(alpha(Qt::white, 0.55), QColor(Qt::white), t);
    const int icon = 20;
    const QFontMetrics metrics(font());
    const int contentWidth = icon + 8 + metrics.horizontalAdvance(text());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Icon, gap and text are centred as one block. In right-to-left layouts the text starts at
    // `left` and the icon takes the last 20 px of the block.
    const double left = pill.center().x() - contentWidth / 2.0;
    const QRectF iconBox(rtl ? left + contentWidth - icon : left, pill.center().y() - icon / 2.0, icon, icon);
    // The pen doesn't colour a pixmap, so the icon is requested already in the ink colour and at
    // the screen's pixel ratio.
    painter.drawPixmap(iconBox.toRect(),
                       IconFont::pixmap(QStringLiteral("save"), icon, ink, devicePixelRatioF()));
    // The condition groups as (dark mode or t above 0.5). Only the light theme's first half blends
    // from the separate dark colour towards the ink; past the midpoint the text uses the ink
    // itself, as it does in dark mode throughout.
    painter.setPen(GlobalData::isDarkMode || t > 0.5 ? ink : mix(QColor::fromRgba(0xFF0D3C61), ink, t));
    painter.setFont(font());
    const QRectF textBox(rtl ? left : left + icon + 8, pill.top(), contentWidth - icon - 8, pill.height());
    painter.drawText(textBox, Qt::AlignCenter, text());
    if (AppStyle::showsFocusFrame(this)) {
        drawFocusRing(painter, pill.adjusted(-2, -2, 2, 2), radius + 2, Qt::white);
    }
}

// ---------------------------------------------------------------------------

KeyTestButton::KeyTestButton(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("aprsKeyTestButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(36, 36);
    m_spin = new QTimer(this);
    m_spin->setInterval(50);
    // 30 degrees every 50 ms makes a full turn in 600 ms; the remainder keeps the angle within 0
    // to 330.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    // Must follow the creation of m_spin, which setState() uses. It also sets the first tooltip
    // and accessible name.
    setState(idle);
}

void KeyTestButton::setState(State state) {
    m_state = state;
    // Indexed by State, so the order must match the enum's values 0 to 3, and a new state needs an
    // entry here as well as a case in paintEvent.
    static constexpr LabelKey tips[] = {LabelKey::keyTestIdle, LabelKey::keyTestRunning,
                                        LabelKey::keyTestValid, LabelKey::keyTestRefused};
    setToolTip(labels::tr(tips[state]));
    setAccessibleName(toolTip());
    // Disabled while testing, so it can't be clicked again during a run; the caller must set
    // another state afterwards to make it usable again.
    setEnabled(state != testing);
    if (state == testing) {
        m_spin->start();
    } else {
        m_spin->stop();
    }
    update();
}

void KeyTestButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    const QColor accent = ThemeColors::infoIconColor();
    const qreal ratio = devicePixelRatioF();
    // The fixed 36 px button gives a circle of 30 px and a glyph of 18 px.
    const QRect glyph = circle.adjusted(6, 6, -6, -6).toRect();
    switch (m_state) {
    case idle:
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        painter.drawPixmap(glyph, IconFont::pixmap(QStringLiteral("check"), glyph.width(), accent, ratio));
        break;
    case testing: {
        QColor tint = accent;
        tint.setAlphaF(0.2f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(circle);
        painter.setPen(QPen(accent, 2.0, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise when positive. Negating the
        // growing angle turns the arc clockwise, and the 270 degree span leaves a quarter open so
        // the turning can be seen.
        painter.drawArc(circle.adjusted(7, 7, -7, -7), -m_angle * 16, 270 * 16);
        break;
    }
    case valid:
    case invalid:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_state == valid ? 0xFF43A047 : 0xFFE53935));
        painter.drawEllipse(circle);
        painter.drawPixmap(
            glyph, IconFont::pixmap(m_state == valid ? QStringLiteral("check") : QStringLiteral("close"),
                                    glyph.width(), Qt::white, ratio));
        break;
    }
    if (AppStyle::showsFocusFrame(this)) {
        drawFocusRing(painter, circle.adjusted(-2, -2, 2, 2), circle.height() / 2 + 2, accent);
    }
}

// ---------------------------------------------------------------------------

namespace SettingsWidgets {

QToolButton* roundButton(const QString& objectName, const QString& symbol, const QString& tip,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    // Must be set before restyle() runs, because restyle() tells the two kinds of button apart by
    // this property.
    button->setProperty("kestrovaRound", true);
    button->setText(symbol);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRepeat(true); // holding it steps on, as a desktop spin button does
    AppStyle::setTextRole(button, 18, QFont::Bold);
    restyle(button);
    return button;
}

// Sets no tooltip or accessible name; those are left to the caller. Without the round property,
// restyle() gives the button its icon.
QToolButton* infoButton(const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    restyle(button);
    return button;
}

// A button without the property yields an invalid variant, which reads as false and takes the icon
// branch. The round style's 16px radius is half of the 32 px side set in roundButton(), so the two
// must change together to keep a circle.
void restyle(QToolButton* button) {
    const QColor accent = ThemeColors::infoIconColor();
    if (button->property("kestrovaRound").toBool()) {
        QColor fill = accent;
        fill.setAlphaF(0.15f);
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %1;"
                           " border-radius: 16px; padding: 0; }"
                           "QToolButton:hover { background: %3; }"
                           "QToolButton:focus { border: 2px solid %1; }")
                .arg(AppStyle::css(accent), AppStyle::css(fill),
                     AppStyle::css(QColor(accent.red(), accent.green(), accent.blue(), 80))));
        return;
    }
    button->setIcon(IconFont::icon(QStringLiteral("info_outline"), accent, 22));
}

// Works on a copy, turning "A & B" into "A && B". Apply it once only: a second pass doubles the
// marks again and the button would show "A && B".
QString buttonText(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Starts from the widget's own palette so its other roles survive. setColor() without a group
// covers the active, inactive and disabled states, so disabled text gets this colour too.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace SettingsWidgets
