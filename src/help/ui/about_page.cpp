#include "help/ui/about_page.h"

#include "core/diagnostics_service.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "help/ui/support_page.h"
#include "help/ui/user_manual_page.h"
#include "help/ui/version_history_page.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"
#include "shell/icon_font.h"
#include "shell/navigator.h"
#include "shell/theme_colors.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QPushButton* link(QString text, const QString& name, QWidget* parent) {
    // "Hilfe & Support": a button takes "&" for a keyboard mnemonic and hides it.
    auto* button = new QPushButton(text.replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    AppStyle::setTextRole(button, 14, QFont::DemiBold);
    QFont font = button->font();
    font.setUnderline(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 6px; }")
                              .arg(AppStyle::css(ThemeColors::infoIconColor())));
    return button;
}
} // namespace

AboutPage::AboutPage(HelpServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(QStringLiteral("AboutPage"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    build();
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, &AboutPage::build);
}

void AboutPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_content != nullptr) {
        build();
    }
    QWidget::changeEvent(event);
}

void AboutPage::build() {
    // Rebuilt from scratch: every text, the direction and the feature list follow the language.
    delete m_content;
    const QString language = GlobalData::languageCode;
    setLayoutDirection(labels::isRtlLang(language) ? Qt::RightToLeft : Qt::LeftToRight);
    m_content = new QWidget(this);
    m_outer->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    auto* icon = new QLabel(m_content);
    icon->setFixedSize(72, 72);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconFont::pixmap(QStringLiteral("satellite_alt"), 44, Qt::white, devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 36px;")
                            .arg(AppStyle::css(QColor::fromRgba(ThemeColors::blue700))));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    QLabel* title = AppStyle::wrappedLabel(labels::tr(LabelKey::appTitle), 24, QFont::Bold, m_content);
    AppStyle::setTextRole(title, 24, QFont::Bold, true);
    QLabel* version = AppStyle::wrappedLabel(
        labels::trArgs(LabelKey::aboutVersionLine,
                       {{"version", QChar(0x2066) + DiagnosticsService::appVersionNumber()},
                        {"build", DiagnosticsService::appVersion().section(u'+', 1) + QChar(0x2069)}}),
        13, QFont::Normal, m_content);
    version->setObjectName(QStringLiteral("aboutVersion"));
    titles->addWidget(title);
    titles->addWidget(version);
    // The links wrap onto more lines where the window is too narrow for them (long German words at
    // a large text size), instead of each being squeezed and cut at both ends.
    auto* links = new FlowLayout(nullptr, 4);
    QPushButton* manual =
        link(labels::tr(LabelKey::aboutUserManualLink), QStringLiteral("aboutManual"), m_content);
    QPushButton* support =
        link(labels::tr(LabelKey::aboutSupportLink), QStringLiteral("aboutSupport"), m_content);
    QPushButton* history =
        link(labels::tr(LabelKey::aboutVersionHistoryLink), QStringLiteral("aboutVersionHistory"), m_content);
    links->addWidget(manual);
    links->addWidget(support);
    links->addWidget(history);
    titles->addLayout(links);
    header->addLayout(titles, 1);
    column->addLayout(header);
    connect(manual, &QPushButton::clicked, this, &AboutPage::openManual);
    connect(support, &QPushButton::clicked, this, &AboutPage::openSupport);
    connect(history, &QPushButton::clicked, this, &AboutPage::openVersionHistory);

    auto* scroll = AppStyle::verticalScrollArea(m_content);
    auto* body = new QWidget(scroll);
    auto* text = new QVBoxLayout(body);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(10);
    const QString indent = QStringLiteral("       ");
    QLabel* intro =
        AppStyle::wrappedLabel(indent + labels::tr(LabelKey::aboutIntroParagraph), 14, QFont::Normal, body);
    intro->setObjectName(QStringLiteral("aboutIntro"));
    intro->setAlignment(Qt::AlignJustify);
    text->addWidget(intro);
    text->addWidget(
        AppStyle::wrappedLabel(labels::tr(LabelKey::aboutKeyFeatures) + u':', 15, QFont::Bold, body));
    auto* features = new QGridLayout();
    features->setHorizontalSpacing(16);
    const QStringList list = labels::aboutFeaturesFor(language);
    for (int i = 0; i < list.size(); ++i) {
        QLabel* line = AppStyle::wrappedLabel(QStringLiteral("• ") + list[i], 13, QFont::Normal, body);
        line->setObjectName(QStringLiteral("aboutFeature"));
        features->addWidget(line, i < 8 ? i : i - 8, i < 8 ? 0 : 1);
    }
    features->setColumnStretch(0, 1);
    features->setColumnStretch(1, 1);
    text->addLayout(features);
    QLabel* credits =
        AppStyle::wrappedLabel(indent + labels::tr(LabelKey::aboutCreditsParagraph), 13, QFont::Normal, body);
    credits->setAlignment(Qt::AlignJustify);
    text->addWidget(credits);
    text->addWidget(
        AppStyle::wrappedLabel(labels::tr(LabelKey::aboutCreditsLine), 12, QFont::DemiBold, body));
    text->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    QLabel* footer = AppStyle::wrappedLabel(
        labels::trArgs(LabelKey::aboutFooterNotice,
                       {{"year", QString::number(nowUtcOr(m_services.clock).toLocalTime().date().year())}}),
        11, QFont::Normal, m_content);
    footer->setObjectName(QStringLiteral("aboutFooter"));
    footer->setAlignment(Qt::AlignCenter);
    column->addWidget(footer);
}

void AboutPage::openManual() {
    AppWindow* window = AppWindow::of(this);
    if (window != nullptr && m_services.paths != nullptr && m_services.launcher != nullptr) {
        window->push(UserManualPage::pushed(*m_services.paths, *m_services.launcher, m_services.manualPdf,
                                            m_services.manualDarkPdf));
    }
}

void AboutPage::openSupport() {
    AppWindow* window = AppWindow::of(this);
    if (window != nullptr && m_services.preferences != nullptr && m_services.launcher != nullptr) {
        window->push(SupportPage::pushed(*m_services.preferences, *m_services.launcher, m_services.clock,
                                         m_services.endpoints));
    }
}

void AboutPage::openVersionHistory() {
    if (AppWindow* window = AppWindow::of(this)) {
        window->push(VersionHistoryPage::pushed());
    }
}
