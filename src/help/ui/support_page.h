#pragma once

#include "platform/endpoints.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;
class PreferencesProvider;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UrlLauncher;

// A support request written here and handed to the operator's own e-mail program.
class SupportPage : public QWidget {
    Q_OBJECT
public:
    SupportPage(PreferencesProvider& preferences, UrlLauncher& launcher, const Clock* clock,
                Endpoints endpoints, QWidget* parent = nullptr);
    static QWidget* pushed(PreferencesProvider& preferences, UrlLauncher& launcher, const Clock* clock,
                           Endpoints endpoints);

    QCoro::Task<void> loadDetails();
    QCoro::Task<void> send();
    bool isLoading() const { return m_loading; }

    static constexpr int kCloseAfterMs = 1000;

Q_SIGNALS:
    void detailsLoaded();

private:
    void showDetails();

    PreferencesProvider& m_preferences;
    UrlLauncher& m_launcher;
    const Clock* m_clock;
    Endpoints m_endpoints;
    std::optional<QString> m_email;
    std::optional<QString> m_callsign;
    bool m_loading = true;
    bool m_sending = false;
    QLabel* m_details = nullptr;
    QPlainTextEdit* m_request = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
};
