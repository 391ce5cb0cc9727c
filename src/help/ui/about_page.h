#pragma once

#include "platform/endpoints.h"

#include <QWidget>

class Clock;
class PreferencesProvider;
class QVBoxLayout;
class UrlLauncher;

// What the help pages work with.
struct HelpServices {
    PreferencesProvider* preferences = nullptr;
    UrlLauncher* launcher = nullptr;
    const Clock* clock = nullptr;
    Endpoints endpoints;
};

// "About": what the program does, its features, thanks, and the way to the manual, support and
// the release notes.
class AboutPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(HelpServices services, QWidget* parent = nullptr);

    void openSupport();
    void openVersionHistory();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();

    HelpServices m_services;
    QVBoxLayout* m_outer = nullptr;
    QWidget* m_content = nullptr;
};
