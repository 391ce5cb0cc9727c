#include "help/ui/user_manual_page.h"

#include "core/global_data.h"
#include "core/notifiers.h"
#include "i18n/globallables.h"
#include "platform/paths.h"
#include "platform/url_launcher.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/placeholder_page.h"
#include "shell/share_export.h"
#include "shell/theme_colors.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

UserManualPage::UserManualPage(Paths& paths, UrlLauncher& launcher, QString lightPdf, QString darkPdf,
                               QWidget* parent)
    : QWidget(parent)
    , m_paths(paths)
    , m_launcher(launcher)
    , m_lightPdf(std::move(lightPdf))
    , m_darkPdf(std::move(darkPdf)) {
    setObjectName(QStringLiteral("UserManualPage"));
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    auto* outer = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack, 0, Qt::AlignHCenter | Qt::AlignTop);
    auto* waiting = new QProgressBar(m_stack);
    waiting->setObjectName(QStringLiteral("manualPreparing"));
    waiting->setRange(0, 0);
    waiting->setTextVisible(false);
    m_stack->addWidget(waiting);
    auto* card = new QFrame(m_stack);
    card->setObjectName(QStringLiteral("manualCard"));
    card->setMaximumWidth(500);
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#manualCard { background: %1; border-radius: 12px; }")
                            .arg(AppStyle::css(ThemeColors::cardBackgroundColor())));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto* icon = new QLabel(card);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconFont::pixmap(QStringLiteral("picture_as_pdf"), 72, QColor::fromRgba(0xFFD32F2F),
                                     devicePixelRatioF()));
    column->addWidget(icon);
    QLabel* heading = AppStyle::wrappedLabel(labels::tr(LabelKey::manualPdfHeading), 18, QFont::Bold, card);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    m_open = new QPushButton(labels::tr(LabelKey::manualOpenInSystemViewer), card);
    m_open->setObjectName(QStringLiteral("manualOpen"));
    m_download = new QPushButton(labels::tr(LabelKey::manualDownloadPdf), card);
    m_download->setObjectName(QStringLiteral("manualDownload"));
    for (QPushButton* button : {m_open, m_download}) {
        button->setMinimumHeight(38);
        AppStyle::setTextRole(button, 14, QFont::DemiBold);
        column->addWidget(button);
    }
    m_stack->addWidget(card);
    outer->addStretch();
    connect(m_open, &QPushButton::clicked, this, &UserManualPage::openInViewer);
    connect(m_download, &QPushButton::clicked, this, &UserManualPage::download);
    // A theme switch brings the other manual.
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] {
        if (m_preparedDark != GlobalData::isDarkMode) {
            prepare();
        }
    });
    prepare();
}

UserManualPage::~UserManualPage() {
    if (!m_prepared.isEmpty()) {
        QFile::remove(m_prepared);
    }
}

QWidget* UserManualPage::pushed(Paths& paths, UrlLauncher& launcher, QString lightPdf, QString darkPdf) {
    return new PushedPage(QStringLiteral("UserManualPageFrame"), labels::tr(LabelKey::pageUserManual),
                          new UserManualPage(paths, launcher, std::move(lightPdf), std::move(darkPdf)));
}

QString UserManualPage::fileNameFor(bool dark) {
    return dark ? QStringLiteral("user_manual_dark.pdf") : QStringLiteral("user_manual.pdf");
}

QString UserManualPage::source() const {
    return GlobalData::isDarkMode ? m_darkPdf : m_lightPdf;
}

void UserManualPage::prepare() {
    if (!m_prepared.isEmpty()) {
        QFile::remove(m_prepared);
        m_prepared.clear();
    }
    m_stack->setCurrentIndex(0);
    const bool dark = GlobalData::isDarkMode;
    QFile pdf(source());
    if (!pdf.open(QIODevice::ReadOnly)) {
        return; // no manual to show: the page keeps waiting
    }
    if (const std::optional<QString> path =
            writeExportFile(m_paths.temporary(), fileNameFor(dark), pdf.readAll())) {
        m_prepared = *path;
        m_preparedDark = dark;
        m_stack->setCurrentIndex(1);
    }
}

void UserManualPage::openInViewer() {
    const QUrl url = QUrl::fromLocalFile(m_prepared);
    if (m_prepared.isEmpty() || !m_launcher.canOpen(url) || !m_launcher.open(url)) {
        AppSnackBar::warn(this, labels::tr(LabelKey::manualUnableToOpenPdf));
    }
}

void UserManualPage::download() {
    QFile pdf(source());
    if (!pdf.open(QIODevice::ReadOnly)) {
        AppSnackBar::warn(this, labels::tr(LabelKey::manualErrorDownloadingPdf) + QStringLiteral(": ") +
                                    pdf.errorString());
        return;
    }
    const QString folder = m_paths.downloads();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        AppSnackBar::warn(this, labels::tr(LabelKey::manualUnableToAccessDownloads));
        return;
    }
    if (!writeExportFile(folder, fileNameFor(GlobalData::isDarkMode), pdf.readAll())) {
        AppSnackBar::warn(this, labels::tr(LabelKey::manualErrorDownloadingPdf));
        return;
    }
    AppSnackBar::success(this, labels::tr(LabelKey::manualDownloadedToFolder));
}
