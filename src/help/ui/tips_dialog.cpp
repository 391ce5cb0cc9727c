#include "help/ui/tips_dialog.h"

#include "core/async.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {
constexpr QRgb kAmber = 0xFFFFCA28;

// One line of text whose font shrinks until the whole text fits the width.
class FitLabel : public QLabel {
public:
    FitLabel(const QString& text, double size, QWidget* parent)
        : QLabel(text, parent)
        , m_size(size) {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        QFont font = AppStyle::textFont(m_size, QFont::Bold);
        const int room = qMax(1, contentsRect().width());
        while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(text()) > room) {
            font.setPixelSize(font.pixelSize() - 1);
        }
        setFont(font);
    }
    double m_size;
};
} // namespace

TipDialog::TipDialog(const AppTip& tip, TipsService& service, QWidget* parent)
    : ThemedDialog(parent, true) {
    setObjectName(QStringLiteral("TipDialog"));
    const QString lang = GlobalData::languageCode;
    setAccessibleName(labels::tr(LabelKey::tipOfTheWeek));
    setFixedWidth(cardWidth(420));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout();
    auto* bulb = new QLabel(this);
    bulb->setPixmap(
        IconFont::pixmap(QStringLiteral("lightbulb"), 26, QColor::fromRgba(kAmber), devicePixelRatioF()));
    auto* heading = new QLabel(labels::tr(LabelKey::tipOfTheWeek), this);
    heading->setObjectName(QStringLiteral("tipHeading"));
    heading->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(heading, 16, QFont::Bold);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(AppStyle::css(ThemeColors::tipHeadingColor())));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("tipCloseButton"));
    close->setAutoRaise(true);
    close->setIcon(IconFont::icon(QStringLiteral("close"), textColor(), 20));
    close->setAccessibleName(labels::tr(LabelKey::btnClose));
    close->setToolTip(labels::tr(LabelKey::btnClose));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(bulb);
    header->addWidget(heading, 1);
    header->addWidget(close);
    layout->addLayout(header);

    auto* title = new FitLabel(labels::directed(tip.titleFor(lang), lang), 17, this);
    title->setObjectName(QStringLiteral("tipTitle"));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppStyle::css(textColor())));
    layout->addWidget(title);
    QLabel* body = makeLabel(labels::directed(tip.bodyFor(lang), lang), 14, QFont::Normal, this);
    body->setObjectName(QStringLiteral("tipBody"));
    layout->addWidget(body);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(AppStyle::css(ThemeColors::dialogBorderColor())));
    layout->addWidget(divider);

    auto* actions = new QHBoxLayout();
    QPushButton* never = makeLink(labels::tr(LabelKey::tipNeverShowAgain), textColor(), this);
    never->setObjectName(QStringLiteral("tipNeverShowAgain"));
    QPushButton* gotIt = makeButton(labels::tr(LabelKey::tipDialogGotIt), this);
    gotIt->setObjectName(QStringLiteral("tipGotIt"));
    gotIt->setDefault(true);
    actions->addWidget(never);
    actions->addStretch(1);
    actions->addWidget(gotIt);
    layout->addLayout(actions);

    connect(gotIt, &QPushButton::clicked, this, &QDialog::accept);
    connect(never, &QPushButton::clicked, this, [this, &service] {
        spawn(service.disableTips());
        accept();
    });
    gotIt->setFocus();
    fitHeight();
}

void TipDialog::fitHeight() {
    // The body wraps: the card is as tall as its text needs at the card's width, whatever the
    // language and text scale (a layout alone sizes a top-level window for one guessed width).
    layout()->activate();
    if (const int needed = heightForWidth(width()); needed > 0) {
        setFixedHeight(needed);
    }
}

void TipDialog::showEvent(QShowEvent* event) {
    // Again once shown: the style sheets and the window's fonts are applied by then, and they
    // can make the text a line longer than measured at construction.
    ensurePolished();
    fitHeight();
    ThemedDialog::showEvent(event);
}

QCoro::Task<void> showTipDialog(QWidget* context, AppTip tip, TipsService& service) {
    if (context == nullptr) {
        co_return;
    }
    auto* dialog = new TipDialog(tip, service, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show(); // not modal: a click outside closes it
    // Closing deletes it, and so does its window going first. The latch outlives
    // the dialog, so the wake-up is not dropped with it.
    async_detail::Latch latch;
    QObject::connect(dialog, &QObject::destroyed, &latch, [&latch] { Q_EMIT latch.fired(); });
    co_await qCoro(&latch, &async_detail::Latch::fired);
}
