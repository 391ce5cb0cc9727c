#pragma once

#include "platform/endpoints.h"

#include <QWidget>

class Clock;
class Paths;
class PreferencesProvider;
class QVBoxLayout;
class UrlLauncher;

// What the help pages work with.
struct HelpServices {
    PreferencesProvider* preferences = nullptr;
    UrlLauncher* launcher = nullptr;
    const Clock* clock = nullptr;
    Paths* paths = nullptr;
    Endpoints endpoints;
    // The light and dark manuals (the program's resources unless a test gives others).
    QString manualPdf = QStringLiteral(":/user_manual.pdf");
    QString manualDarkPdf = QStringLiteral(":/user_manual_dark.pdf");
};

// "About": what the program does, its features, thanks, and the way to the manual, support and
// the release notes.
class AboutPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(HelpServices services, QWidget* parent = nullptr);

    void openManual();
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
