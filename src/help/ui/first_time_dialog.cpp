#include "help/ui/first_time_dialog.h"

#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "core/preference_keys.h"
#include "i18n/globallables.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr QRgb kRed = 0xFFF44336;
// Orange that stays readable on the pale light-mode box and on the dark one.
constexpr QRgb kOrangeOnLight = 0xFFD84315;
constexpr QRgb kOrangeOnDark = 0xFFFFB74D;

QWidget* box(QWidget* parent, const QColor& background, const QColor& border, const QString& name) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                             .arg(name, AppStyle::css(background), AppStyle::css(border)));
    return frame;
}
} // namespace

FirstTimeDialog::FirstTimeDialog(PreferencesProvider& provider, UrlLauncher& launcher,
                                 const Endpoints& endpoints, QWidget* parent)
    : ThemedDialog(parent, false)
    , m_provider(provider) {
    setObjectName(QStringLiteral("FirstTimeDialog"));
    setAccessibleName(labels::tr(LabelKey::firstTimeTitle));
    setFixedWidth(cardWidth(480));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    QScrollArea* scroll = AppStyle::verticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("firstTimeScroll"));
    scroll->setFocusPolicy(Qt::NoFocus); // the focus goes to the links and the button; the area follows it
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    // Icon and welcome.
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(content);
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconFont::pixmap(QStringLiteral("satellite_alt"), 30, Qt::white, devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px;")
                            .arg(AppStyle::css(QColor::fromRgba(ThemeColors::blue700))));
    QLabel* title =
        makeLabel(labels::tr(LabelKey::firstTimeTitle) + QLatin1Char('!'), 20, QFont::Bold, content);
    title->setObjectName(QStringLiteral("firstTimeTitle"));
    AppStyle::setTextRole(title, 20, QFont::Bold, true);
    head->addWidget(icon);
    head->addWidget(title, 1);
    layout->addLayout(head);

    // Setup steps.
    layout->addWidget(makeLabel(labels::tr(LabelKey::ftSetupSection), 16, QFont::Bold, content));
    QWidget* steps = box(content, ThemeColors::panelBackgroundColor(), ThemeColors::dialogBorderColor(),
                         QStringLiteral("firstTimeSteps"));
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setSpacing(2);
    const LabelKey titles[] = {LabelKey::ftStep1Title, LabelKey::ftStep2Title, LabelKey::ftStep3Title,
                               LabelKey::ftStep4Title, LabelKey::ftStep5Title};
    const LabelKey details[] = {LabelKey::ftStep1Desc, LabelKey::ftStep2Desc, LabelKey::ftStep3Desc,
                                LabelKey::ftStep4Desc, LabelKey::ftStep5Desc};
    for (int i = 0; i < 5; ++i) {
        stepsLayout->addWidget(makeLabel(labels::tr(titles[i]), 14, QFont::Bold, steps));
        if (details[i] == LabelKey::ftStep3Desc) {
            const QUrl site(endpoints.n2yoWebSite);
            QPushButton* link =
                makeLink(labels::trArgs(LabelKey::ftStep3Desc, {{"url", endpoints.n2yoWebSite}}),
                         ThemeColors::infoIconColor(), steps);
            link->setObjectName(QStringLiteral("n2yoLink"));
            link->setToolTip(site.toString());
            connect(link, &QPushButton::clicked, this, [&launcher, site] {
                if (launcher.canOpen(site)) {
                    launcher.open(site);
                }
            });
            stepsLayout->addWidget(link, 0, Qt::AlignLeading);
        } else {
            stepsLayout->addWidget(makeLabel(labels::tr(details[i]), 13, QFont::Normal, steps));
        }
        stepsLayout->addSpacing(6);
    }
    layout->addWidget(steps);
    layout->addWidget(makeLabel(labels::tr(LabelKey::ftStep5Note), 13, QFont::Normal, content));

    // Keeping notifications alive.
    layout->addWidget(makeLabel(labels::tr(LabelKey::ftAlertsSection), 16, QFont::Bold, content));
    QWidget* battery = box(content, ThemeColors::withOpacity(kRed, 0.12), ThemeColors::withOpacity(kRed, 0.6),
                           QStringLiteral("firstTimeBattery"));
    auto* batteryLayout = new QVBoxLayout(battery);
    batteryLayout->addWidget(makeLabel(labels::tr(LabelKey::ftAlertsHeader), 14, QFont::Bold, battery));
    batteryLayout->addWidget(makeLabel(labels::tr(LabelKey::ftAlertsStep1), 13, QFont::Normal, battery));
    batteryLayout->addWidget(makeLabel(labels::tr(LabelKey::ftAlertsStep2), 13, QFont::Normal, battery));
    QLabel* warning = makeLabel(labels::tr(LabelKey::ftAlertsWarning), 13, QFont::Bold, battery);
    warning->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;")
            .arg(AppStyle::css(QColor::fromRgba(GlobalData::isDarkMode ? kOrangeOnDark : kOrangeOnLight))));
    batteryLayout->addWidget(warning);
    layout->addWidget(battery);

    QPushButton* gotIt = makeButton(labels::tr(LabelKey::ftGotItButton), content);
    gotIt->setObjectName(QStringLiteral("firstTimeGotIt"));
    gotIt->setDefault(true);
    gotIt->setAutoDefault(true);
    connect(gotIt, &QPushButton::clicked, this, [this] { spawn(acknowledge()); });
    layout->addWidget(gotIt);

    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Scroll when the guide is taller than the window.
    const QWidget* host = parent != nullptr ? parent->window() : nullptr;
    const int contentWidth = width() - 4;
    const int wanted = (content->hasHeightForWidth() ? content->heightForWidth(contentWidth)
                                                     : content->sizeHint().height()) +
                       8;
    setFixedHeight(host != nullptr ? qMin(wanted, qMax(200, host->height() - 32)) : wanted);
    m_gotIt = gotIt;
}

void FirstTimeDialog::showEvent(QShowEvent* event) {
    ThemedDialog::showEvent(event);
    m_gotIt->setFocus();
}

void FirstTimeDialog::reject() {
    // Escape and closing requests are ignored: the guide ends only by its button.
}

QCoro::Task<void> FirstTimeDialog::acknowledge() {
    QPointer<FirstTimeDialog> self(this);
    QPointer<QWidget> window = parentWidget();
    QString failure;
    try {
        co_await setNotFirstTime(m_provider);
    } catch (const std::exception& error) {
        // The guide comes back at the next start, the safe side of a lost write; the user is told why.
        failure = labels::tr(LabelKey::snackErrorSavingSettings) + QStringLiteral(": ") +
                  sanitiseError(QString::fromUtf8(error.what()));
    }
    if (self) {
        accept();
    }
    if (window && !failure.isEmpty()) {
        AppSnackBar::warn(window, failure, 6000);
    }
}

QCoro::Task<bool> FirstTimeDialog::isFirstTime(PreferencesProvider& provider) {
    PreferencesStore* store = co_await provider.obtain();
    co_return store->boolOr(prefkeys::firstTimeLaunch, true);
}

QCoro::Task<void> FirstTimeDialog::setNotFirstTime(PreferencesProvider& provider) {
    PreferencesStore* store = co_await provider.obtain();
    store->setBool(prefkeys::firstTimeLaunch, false);
}

FirstTimeDialog* FirstTimeDialog::present(QWidget* context, PreferencesProvider& provider,
                                          UrlLauncher& launcher, const Endpoints& endpoints) {
    if (context == nullptr) {
        return nullptr;
    }
    auto* dialog = new FirstTimeDialog(provider, launcher, endpoints, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
