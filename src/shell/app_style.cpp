#include "shell/app_style.h"

#include "core/global_data.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

namespace AppStyle {
namespace {
const char* const kSizeProperty = "kestrovaTextSize";
const char* const kWeightProperty = "kestrovaTextWeight";
const char* const kTitleProperty = "kestrovaTextTitle";

int scaledPixels(double size) {
    return qMax(1, qRound(size * GlobalData::fontScale));
}

QPalette paletteFor(bool dark) {
    QPalette p;
    const QColor window = ThemeColors::scaffoldBackground();
    if (dark) {
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor::fromRgba(0xFF14283C));
        p.setColor(QPalette::AlternateBase, QColor::fromRgba(0xFF1E2D3C));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor::fromRgba(0xFF1E3A5A));
        p.setColor(QPalette::ButtonText, Qt::white);
        p.setColor(QPalette::ToolTipBase, QColor::fromRgba(0xFF1E2D3C));
        p.setColor(QPalette::ToolTipText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFF96AABE));
        p.setColor(QPalette::Link, QColor::fromRgba(0xFF64B4FF));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(0xFF6A7A8A));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(0xFF6A7A8A));
    } else {
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, Qt::black);
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::AlternateBase, QColor::fromRgba(ThemeColors::blue50));
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Button, QColor::fromRgba(ThemeColors::blue50));
        p.setColor(QPalette::ButtonText, Qt::black);
        p.setColor(QPalette::ToolTipBase, Qt::white);
        p.setColor(QPalette::ToolTipText, Qt::black);
        p.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFF757575));
        p.setColor(QPalette::Link, QColor::fromRgba(ThemeColors::blue700));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(0xFF9E9E9E));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(0xFF9E9E9E));
    }
    p.setColor(QPalette::Highlight, QColor::fromRgba(ThemeColors::blue));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

void applyRole(QWidget* widget) {
    const QVariant size = widget->property(kSizeProperty);
    if (!size.isValid()) {
        return;
    }
    QFont font =
        widget->property(kTitleProperty).toBool() ? titleFont(size.toDouble()) : textFont(size.toDouble());
    font.setWeight(static_cast<QFont::Weight>(widget->property(kWeightProperty).toInt()));
    widget->setFont(font);
}
} // namespace

bool registerFonts() {
    static const bool ok = [] {
        const int title = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/RozFontStyleMaster.ttf"));
        const int icons =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        return title >= 0 && icons >= 0;
    }();
    return ok;
}

QFont titleFont(double size) {
    QFont font(titleFamily);
    font.setPixelSize(scaledPixels(size));
    font.setWeight(QFont::Bold);
    return font;
}

QFont textFont(double size, int weight) {
    QFont font = QApplication::font();
    font.setPixelSize(scaledPixels(size));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

void setTextRole(QWidget* widget, double size, int weight, bool title) {
    widget->setProperty(kSizeProperty, size);
    widget->setProperty(kWeightProperty, weight);
    widget->setProperty(kTitleProperty, title);
    applyRole(widget);
}

namespace {
// Fusion, with the edge of a check box in the theme's side colour: Fusion darkens the
// window colour for it, which vanishes on the dark panels.
class KestrovaStyle : public QProxyStyle {
public:
    KestrovaStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_IndicatorCheckBox) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(ThemeColors::checkboxSideColor(), 1.2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            painter->restore();
        }
    }
};
} // namespace

namespace {
// Watches every button's focus for the keyboard ring: style sheets cannot tell how the focus came.
class KeyboardFocusMarker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && watched->isWidgetType() &&
            qobject_cast<QAbstractButton*>(watched) != nullptr) {
            auto* button = static_cast<QWidget*>(watched);
            bool keyboard = false;
            if (type == QEvent::FocusIn) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                           reason == Qt::ShortcutFocusReason ||
                           (reason != Qt::MouseFocusReason &&
                            button->window()->testAttribute(Qt::WA_KeyboardFocusChange));
            }
            if (button->property(kKeyboardFocusProperty).toBool() != keyboard) {
                button->setProperty(kKeyboardFocusProperty, keyboard);
                // A style sheet reads dynamic properties only when it polishes the widget.
                button->style()->unpolish(button);
                button->style()->polish(button);
                button->update();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void markKeyboardFocus() {
    static KeyboardFocusMarker* marker = nullptr;
    if (marker == nullptr && qApp != nullptr) {
        marker = new KeyboardFocusMarker(qApp);
        qApp->installEventFilter(marker);
    }
}

void applyTheme() {
    markKeyboardFocus();
    if (dynamic_cast<KestrovaStyle*>(QApplication::style()) == nullptr) {
        QApplication::setStyle(new KestrovaStyle());
    }
    QApplication::setPalette(paletteFor(GlobalData::isDarkMode));
    QFont base = QApplication::font();
    base.setPixelSize(scaledPixels(kBaseTextSize));
    QApplication::setFont(base);
    const auto widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        applyRole(widget);
    }
}

QString css(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}
QString barSheet(const QString& barName) {
    return QStringLiteral(
               "#%1 { background: %2; } "
               "#%1 QToolButton { border: none; border-radius: 6px; background: transparent; } "
               "#%1 QToolButton:hover, #%1 QToolButton[keyboardFocus=\"true\"] { background: %3; }")
        .arg(barName, css(ThemeColors::appBarColor()), css(ThemeColors::barButtonHoverColor()));
}

QLabel* wrappedLabel(const QString& text, double size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextRole(label, size, weight);
    return label;
}

QToolButton* iconButton(const QString& icon, const QString& tip, const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(IconFont::icon(icon, ThemeColors::infoIconColor(), 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QScrollArea* verticalScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

QString shownCaption(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text[i]);
    }
    return shown;
}

int widestWord(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widest = qMax(widest, metrics.horizontalAdvance(word));
    }
    return widest;
}

bool showsFocusFrame(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace AppStyle
