#include "shell/placeholder_page.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/navigator.h"
#include "shell/theme_colors.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& className, const QString& title, QWidget* parent)
    : QWidget(parent) {
    setObjectName(className);
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    AppStyle::setTextRole(m_title, 20, QFont::Bold, true);
    m_note = new QLabel(labels::tr(LabelKey::placeholderComingSoon), this);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    AppStyle::setTextRole(m_note, 14);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_note);
    layout->addStretch();
}

void PlaceholderPage::setTitle(const QString& title) {
    m_title->setText(title);
    m_note->setText(labels::tr(LabelKey::placeholderComingSoon));
}

PushedPage::PushedPage(const QString& className, const QString& title, QWidget* body, QWidget* parent)
    : QWidget(parent) {
    setObjectName(className);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pushedPageBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(AppStyle::barSheet(QStringLiteral("pushedPageBar")));
    bar->setMinimumHeight(56);
    auto* row = new QHBoxLayout(bar);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    // In a right-to-left language the bar reads from the right: the way back points right.
    const bool rtl = labels::isRtlLang(GlobalData::languageCode);
    bar->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    back->setIcon(
        IconFont::icon(rtl ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"), Qt::white));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setToolTip(labels::tr(LabelKey::navBack) + QStringLiteral(" (Esc)"));
    back->setAccessibleName(labels::tr(LabelKey::navBack));
    connect(back, &QToolButton::clicked, this, [this] {
        if (AppWindow* window = AppWindow::of(this)) {
            window->pop();
        }
    });
    auto* heading = new QLabel(title, bar);
    m_heading = heading;
    m_bar = bar;
    m_body = body;
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true); // a long title takes two lines in a narrow window, never cut
    heading->setStyleSheet(QStringLiteral("color: white;"));
    AppStyle::setTextRole(heading, 20, QFont::Bold, true);
    row->addWidget(back);
    row->addWidget(heading, 1);
    layout->addWidget(bar);
    layout->addWidget(body, 1);
}

void PushedPage::setTitle(const QString& title) {
    m_heading->setText(title);
}

void PushedPage::addBarWidget(QWidget* widget) {
    widget->setParent(m_bar);
    m_bar->layout()->addWidget(widget);
}
