/*
 * Shows short messages in a bar near the bottom of a window, with one bar reused per window. The
 * static functions turn any widget into its window, find or create the bar there and hand over to
 * present, which replaces whatever was showing; nothing is queued. A message without an action is
 * hidden by a timer, while one with an action stays until it is pressed, clicked away, dismissed
 * or replaced. A window must first be marked with enableFor, otherwise requests for it do nothing.
 */
#include "shell/app_snackbar.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {
const char* const kMessageAreaProperty = "kestrovaMessageArea";
const QColor kBarBackground = QColor::fromRgba(0xDD000000);

QWidget* hostOf(QWidget* context) {
    if (context == nullptr) {
        return nullptr;
    }
    QWidget* window = context->window();
    // An unmarked window gives null, just like a null context, and the callers take that as
    // nowhere to show the message.
    return window != nullptr && window->property(kMessageAreaProperty).toBool() ? window : nullptr;
}

struct ToneLook {
    const char* icon;
    QRgb color;
};

ToneLook lookOf(AppSnackTone tone) {
    switch (tone) {
    case AppSnackTone::success:
        return {"check_circle_outline", 0xFF66BB6A};
    case AppSnackTone::warn:
        return {"warning_amber", 0xFFEF5350};
    case AppSnackTone::info:
        break;
    }
    return {"info_outline", 0xFF42A5F5};
}
} // namespace

AppSnackBar::AppSnackBar(QWidget* host)
    : QFrame(host) {
    setObjectName(QStringLiteral("appSnackBar"));
    // The background is painted in paintEvent, because its colour can differ from one message to
    // the next.
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("appSnackBarText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_action = new QPushButton(this);
    m_action->setObjectName(QStringLiteral("appSnackBarAction"));
    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: bold; border: none; "
                       "padding: 4px 8px; } QPushButton:focus { text-decoration: underline; }"));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &AppSnackBar::dismiss);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // dismiss clears m_onAction, so the callback is copied first. Hiding the bar before the
        // call lets the callback show a new message in the same bar without having it hidden
        // straight afterwards.
        auto callback = m_onAction;
        dismiss();
        if (callback) {
            callback();
        }
    });
    // The bar is not in the window's layout, so it watches the window for resizes and moves itself
    // in eventFilter.
    host->installEventFilter(this);
    hide();
}

void AppSnackBar::enableFor(QWidget* window) {
    window->setProperty(kMessageAreaProperty, true);
}

AppSnackBar* AppSnackBar::barFor(QWidget* context) {
    QWidget* host = hostOf(context);
    if (host == nullptr) {
        return nullptr;
    }
    // Looks among direct children alone, because the bar is created as a child of the window
    // itself. Being a child, it is also deleted with the window.
    auto* bar = host->findChild<AppSnackBar*>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
    return bar != nullptr ? bar : new AppSnackBar(host);
}

AppSnackBar* AppSnackBar::current(QWidget* context) {
    QWidget* host = hostOf(context);
    if (host == nullptr) {
        return nullptr;
    }
    auto* bar = host->findChild<AppSnackBar*>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
    // Unlike barFor this does not create a bar, and a hidden one counts as none.
    return bar != nullptr && bar->isVisible() ? bar : nullptr;
}

void AppSnackBar::show(QWidget* context, const QString& text, int durationMs, AppSnackTone tone,
                       std::optional<SnackAction> action) {
    if (AppSnackBar* bar = barFor(context)) {
        bar->present(text, durationMs, tone, std::move(action), kBarBackground, Qt::white);
    }
}

void AppSnackBar::info(QWidget* context, const QString& text, int durationMs) {
    show(context, text, durationMs, AppSnackTone::info);
}

void AppSnackBar::success(QWidget* context, const QString& text) {
    show(context, text, kDefaultMs, AppSnackTone::success);
}

void AppSnackBar::warn(QWidget* context, const QString& text, int durationMs,
                       std::optional<SnackAction> action) {
    show(context, text, durationMs, AppSnackTone::warn, std::move(action));
}

void AppSnackBar::autoTone(QWidget* context, const QString& text, int durationMs) {
    show(context, text, durationMs, toneFor(text));
}

void AppSnackBar::showColored(QWidget* context, const QString& text, int durationMs, const QColor& background,
                              const QColor& textColor) {
    if (AppSnackBar* bar = barFor(context)) {
        // Without a tone the icon is hidden, and without an action the message ends by its timer.
        bar->present(text, durationMs, std::nullopt, std::nullopt, background, textColor);
    }
}

bool AppSnackBar::showAlert(QWidget* window, const QString& text, int durationMs) {
    show(window, text, durationMs, AppSnackTone::info);
    // show gives no result, so success is read from whether a bar is now visible. That fails for a
    // window that is not enabled and also for one that is itself hidden.
    if (current(window) == nullptr) {
        return false;
    }
    QApplication::alert(window);
    return true;
}

void AppSnackBar::dismissAlert(QWidget* window, const QString& text) {
    AppSnackBar* bar = current(window);
    // The text is compared so that a newer message, which has since replaced the alert in the same
    // bar, is left alone.
    if (bar != nullptr && bar->text() == text) {
        bar->dismiss();
    }
}

AppSnackTone AppSnackBar::toneFor(const QString& text) {
    static const QStringList warnWords = {
        QStringLiteral("fail"),          QStringLiteral("error"),        QStringLiteral("unable"),
        QStringLiteral("could not"),     QStringLiteral("couldn't"),     QStringLiteral("invalid"),
        QStringLiteral("please enable"), QStringLiteral("please enter"), QStringLiteral("please select"),
        QStringLiteral("not found"),     QStringLiteral("too soon"),
    };
    static const QStringList successWords = {
        QStringLiteral("success"),
        QStringLiteral("saved"),
        QStringLiteral("added"),
        QStringLiteral("scheduled"),
        QStringLiteral("sent"),
        QStringLiteral("decoded successfully"),
        QStringLiteral("opened"),
        QStringLiteral("downloaded"),
        QStringLiteral("shared successfully"),
        QStringLiteral("deleted successfully"),
    };
    const QString lower = text.toLower();
    const auto containsAny = [&lower](const QStringList& words) {
        return std::any_of(words.begin(), words.end(),
                           [&lower](const QString& w) { return lower.contains(w); });
    };
    // Warning words are tested first because a failure often names the action too: "Could not be
    // saved" contains both "could not" and "saved" and must come out as a warning. Text with
    // neither kind of word is plain information.
    if (containsAny(warnWords)) {
        return AppSnackTone::warn;
    }
    if (containsAny(successWords)) {
        return AppSnackTone::success;
    }
    return AppSnackTone::info;
}

QString AppSnackBar::text() const {
    return m_text->text();
}

bool AppSnackBar::hasAction() const {
    // isHidden asks about the button's own flag; isVisible would also be false whenever the bar
    // around it is hidden.
    return !m_action->isHidden();
}

void AppSnackBar::dismiss() {
    m_timer->stop();
    // Dropping the callback also releases whatever it captured.
    m_onAction = nullptr;
    hide();
}

void AppSnackBar::present(const QString& text, int durationMs, std::optional<AppSnackTone> tone,
                          std::optional<SnackAction> action, const QColor& background,
                          const QColor& textColor) {
    // A timer left over from the previous message would cut this one short, or hide one with an
    // action, which is meant to stay.
    m_timer->stop();
    m_background = background;
    m_tone = tone.value_or(AppSnackTone::info);
    if (tone.has_value()) {
        const ToneLook look = lookOf(*tone);
        m_icon->setPixmap(IconFont::pixmap(QString::fromLatin1(look.icon), 16, QColor::fromRgba(look.color),
                                           devicePixelRatioF()));
        m_icon->show();
    } else {
        m_icon->hide();
    }
    AppStyle::setTextRole(m_text, 12, QFont::Bold, true);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, textColor);
    m_text->setPalette(textPalette);
    m_text->setText(text);
    if (action.has_value()) {
        m_action->setText(action->label);
        m_onAction = std::move(action->onPressed);
        m_action->show();
        setToolTip(QString());
    } else {
        m_onAction = nullptr;
        m_action->hide();
        // The timer runs just for messages without an action. A duration of zero or less is raised
        // to 1 ms, so the bar still goes away.
        m_timer->start(qMax(1, durationMs));
    }
    const bool rtl = labels::isRtlLang(GlobalData::languageCode);
    // The direction is set with each message, so a change of language takes effect from the next
    // one.
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Leading follows the layout direction: the right edge for Arabic.
    m_text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The height depends on the text, the icon and the action button, so placing comes after they
    // are all set.
    place();
    // The qualified name is needed because the static show of this class hides the inherited one.
    QFrame::show();
    raise();
}

void AppSnackBar::place() {
    QWidget* host = parentWidget();
    const int margin = 16;
    // Leaves 16 on both sides, within 200 to 720: a window 1000 wide gives 720, one 400 wide gives
    // 368, and one 200 wide gives 200.
    const int width = qMax(200, qMin(host->width() - 2 * margin, 720));
    // The text wraps, so the height follows from the width. heightForWidth returns -1 when a
    // layout has no such dependence, and the size hint is used then.
    const int height =
        layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    // Centres the bar and keeps its lower edge 16 + 72 = 88 above the window's bottom. In a window
    // 600 high, a bar of 40 starts at 472.
    setGeometry((host->width() - width) / 2, host->height() - height - margin - 72, width, height);
}

void AppSnackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, m_background);
}

void AppSnackBar::mousePressEvent(QMouseEvent*) {
    // Clicking the bar dismisses it.
    dismiss();
}

bool AppSnackBar::eventFilter(QObject* watched, QEvent* event) {
    // A hidden bar can be skipped, since present places it again before showing it. The event is
    // not consumed, so the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}
