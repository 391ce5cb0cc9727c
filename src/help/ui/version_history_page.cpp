#include "help/ui/version_history_page.h"

#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/placeholder_page.h"
#include "shell/theme_colors.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

VersionHistoryPage::VersionHistoryPage(const QString& resource, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("VersionHistoryPage"));
    // Release notes are written in English, left to right, whatever the language.
    setLayoutDirection(Qt::LeftToRight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = AppStyle::verticalScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 14, 16, 16);
    m_column->setSpacing(10);
    scroll->setWidget(content);
    content->setMaximumWidth(760);

    QFile file(resource);
    std::variant<QList<Release>, QString> parsed =
        file.open(QIODevice::ReadOnly) ? releasenotes::parse(file.readAll()) : file.errorString();
    QLabel* message = nullptr;
    if (const QString* error = std::get_if<QString>(&parsed)) {
        message = AppStyle::wrappedLabel(labels::trArgs(LabelKey::versionHistoryFailed, {{"error", *error}}),
                                         14, QFont::DemiBold, content);
    } else if (std::get<QList<Release>>(parsed).isEmpty()) {
        message =
            AppStyle::wrappedLabel(labels::tr(LabelKey::versionHistoryNone), 14, QFont::DemiBold, content);
    }
    if (message != nullptr) {
        message->setObjectName(QStringLiteral("versionHistoryMessage"));
        message->setAlignment(Qt::AlignCenter);
        m_column->addStretch();
        m_column->addWidget(message);
        m_column->addStretch();
        return;
    }
    const QList<Release>& releases = std::get<QList<Release>>(parsed);
    for (int i = 0; i < releases.size(); ++i) {
        m_column->addWidget(card(releases[i], i == 0));
    }
    m_column->addStretch();
}

QWidget* VersionHistoryPage::pushed() {
    return new PushedPage(QStringLiteral("VersionHistoryPageFrame"),
                          labels::tr(LabelKey::aboutVersionHistoryLink), new VersionHistoryPage());
}

QWidget* VersionHistoryPage::card(const Release& release, bool open) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("releaseCard"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(
        QStringLiteral("#releaseCard { background: %1; border-radius: 12px; } QLabel { color: %2; }")
            .arg(AppStyle::css(ThemeColors::cardBackgroundColor()),
                 AppStyle::css(ThemeColors::bodyTextColor())));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 10, 10, 12);
    auto* header = new QHBoxLayout();
    QLabel* title = AppStyle::wrappedLabel(release.title(), 16, QFont::Bold, frame);
    title->setObjectName(QStringLiteral("releaseTitle"));
    QLabel* date = AppStyle::wrappedLabel(release.shownDate(), 13, QFont::Normal, frame);
    date->setObjectName(QStringLiteral("releaseDate"));
    date->setWordWrap(false);
    auto* toggle = AppStyle::iconButton(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                        labels::tr(LabelKey::versionHistoryToggle),
                                        QStringLiteral("releaseToggle"), frame);
    header->addWidget(title, 1);
    header->addWidget(date);
    header->addWidget(toggle);
    column->addLayout(header);
    const QString headline = release.headline();
    if (!headline.isEmpty()) {
        QLabel* line = AppStyle::wrappedLabel(headline, 13, QFont::Normal, frame);
        line->setObjectName(QStringLiteral("releaseHeadline"));
        QFont italic = line->font();
        italic.setItalic(true);
        line->setFont(italic);
        column->addWidget(line);
    }
    // The headline stands above the notes already: the notes go on after it.
    QString body = release.whatsNew.trimmed();
    if (!headline.isEmpty() && body.startsWith(headline)) {
        body = body.mid(headline.size()).trimmed();
    }
    QLabel* notes = AppStyle::wrappedLabel(
        body.isEmpty() ? labels::tr(LabelKey::versionHistoryNoNotes) : body, 13, QFont::Normal, frame);
    notes->setObjectName(QStringLiteral("releaseNotes"));
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    notes->setVisible(open);
    column->addWidget(notes);
    connect(toggle, &QToolButton::clicked, frame, [toggle, notes] {
        notes->setVisible(!notes->isVisible());
        toggle->setIcon(
            IconFont::icon(notes->isVisible() ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                           ThemeColors::infoIconColor()));
    });
    return frame;
}
