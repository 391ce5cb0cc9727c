#include "help/ui/support_page.h"

#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "core/preference_keys.h"
#include "help/support_request.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/navigator.h"
#include "shell/placeholder_page.h"
#include "shell/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {
constexpr int kMessageMs = 2000;
}

SupportPage::SupportPage(PreferencesProvider& preferences, UrlLauncher& launcher, const Clock* clock,
                         Endpoints endpoints, QWidget* parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_launcher(launcher)
    , m_clock(clock)
    , m_endpoints(std::move(endpoints)) {
    setObjectName(QStringLiteral("SupportPage"));
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    QLabel* heading =
        AppStyle::wrappedLabel(labels::tr(LabelKey::supportYourDetailsHeading), 16, QFont::Bold, this);
    column->addWidget(heading);
    m_details = AppStyle::wrappedLabel(QString(), 13, QFont::Normal, this);
    m_details->setObjectName(QStringLiteral("supportDetails"));
    column->addWidget(m_details);
    m_request = new QPlainTextEdit(this);
    m_request->setObjectName(QStringLiteral("supportRequest"));
    m_request->setPlaceholderText(labels::tr(LabelKey::supportComposeHint));
    m_request->setAccessibleName(labels::tr(LabelKey::supportComposeHint));
    m_request->setTabChangesFocus(true);
    AppStyle::setTextRole(m_request, 14);
    column->addWidget(m_request, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel = new QPushButton(labels::tr(LabelKey::btnCancel), this);
    m_cancel->setObjectName(QStringLiteral("supportCancel"));
    m_send = new QPushButton(labels::tr(LabelKey::btnSend), this);
    m_send->setObjectName(QStringLiteral("supportSend"));
    m_send->setDefault(true);
    for (QPushButton* button : {m_cancel, m_send}) {
        button->setMinimumHeight(36);
        AppStyle::setTextRole(button, 14, QFont::DemiBold);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (AppWindow* window = AppWindow::of(this)) {
            window->pop();
        }
    });
    connect(m_send, &QPushButton::clicked, this, [this] { spawn(send()); });
    showDetails();
    spawn(loadDetails());
}

QWidget* SupportPage::pushed(PreferencesProvider& preferences, UrlLauncher& launcher, const Clock* clock,
                             Endpoints endpoints) {
    return new PushedPage(QStringLiteral("SupportPageFrame"), labels::tr(LabelKey::pageSupport),
                          new SupportPage(preferences, launcher, clock, std::move(endpoints)));
}

QCoro::Task<void> SupportPage::loadDetails() {
    const QPointer<SupportPage> self(this);
    std::optional<QString> email;
    std::optional<QString> callsign;
    try {
        PreferencesStore* store = co_await m_preferences.obtain();
        if (store != nullptr) {
            email = store->getString(prefkeys::defaultEmail);
            callsign = store->getString(prefkeys::defaultCallsign);
        }
    } catch (...) {
        // Unreadable settings: both show as not provided.
    }
    if (!self) {
        co_return;
    }
    m_email = email;
    m_callsign = callsign;
    m_loading = false;
    showDetails();
    Q_EMIT detailsLoaded();
}

void SupportPage::showDetails() {
    m_send->setEnabled(!m_loading && !m_sending);
    m_cancel->setEnabled(!m_sending);
    if (m_loading) {
        m_details->setText(QStringLiteral("…"));
        return;
    }
    const auto shown = [](const std::optional<QString>& value) {
        return value && !value->trimmed().isEmpty() ? *value : labels::tr(LabelKey::supportNotProvided);
    };
    m_details->setText(labels::trArgs(LabelKey::supportDetailsLines,
                                      {{"email", shown(m_email)},
                                       {"callsign", shown(m_callsign)},
                                       {"time", supportrequest::utcStamp(nowUtcOr(m_clock))}}));
}

QCoro::Task<void> SupportPage::send() {
    if (m_sending || m_loading) {
        co_return;
    }
    const QString request = m_request->toPlainText().trimmed();
    if (request.isEmpty()) {
        AppSnackBar::autoTone(this, labels::tr(LabelKey::supportSnackPleaseEnter), kMessageMs);
        co_return;
    }
    m_request->clearFocus();
    m_sending = true;
    showDetails();
    try {
        const QUrl address = supportrequest::mailto(
            m_endpoints.supportEmail, supportrequest::body(m_email, m_callsign, nowUtcOr(m_clock), request));
        const bool opened = m_launcher.canOpen(address) && m_launcher.open(address);
        m_sending = false;
        showDetails();
        if (!opened) {
            AppSnackBar::autoTone(
                this,
                labels::trArgs(LabelKey::supportEmailLaunchFailed, {{"email", m_endpoints.supportEmail}}),
                kMessageMs * 3);
            co_return;
        }
        AppSnackBar::autoTone(this, labels::tr(LabelKey::supportSnackOpeningEmail), kMessageMs);
        QTimer::singleShot(kCloseAfterMs, this, [this] {
            AppWindow* window = AppWindow::of(this);
            if (window != nullptr && window->top() != nullptr && window->top()->isAncestorOf(this)) {
                window->pop();
            }
        });
    } catch (const std::exception& error) {
        m_sending = false;
        showDetails();
        AppSnackBar::autoTone(this,
                              labels::tr(LabelKey::lblError) + QStringLiteral(": ") +
                                  sanitiseError(QString::fromUtf8(error.what())),
                              kMessageMs);
    }
    co_return;
}
