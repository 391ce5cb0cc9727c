#pragma once

#include <QString>
#include <QWidget>

class Paths;
class QLabel;
class QPushButton;
class QStackedWidget;
class UrlLauncher;

// The user manual as a PDF: opened in the system's viewer from a temporary copy, or saved to the
// Downloads folder. The copy follows the theme (a dark manual for the dark theme) and is deleted
// when the page closes.
class UserManualPage : public QWidget {
    Q_OBJECT
public:
    // `lightPdf` and `darkPdf` name the two manuals (resources or files).
    UserManualPage(Paths& paths, UrlLauncher& launcher, QString lightPdf, QString darkPdf,
                   QWidget* parent = nullptr);
    ~UserManualPage() override;
    static QWidget* pushed(Paths& paths, UrlLauncher& launcher, QString lightPdf, QString darkPdf);

    // The temporary copy of the manual of the current theme; empty while none could be made.
    QString preparedPath() const { return m_prepared; }
    void openInViewer();
    void download();

    static QString fileNameFor(bool dark);

private:
    void prepare();
    QString source() const;

    Paths& m_paths;
    UrlLauncher& m_launcher;
    QString m_lightPdf;
    QString m_darkPdf;
    QString m_prepared;
    bool m_preparedDark = false;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_download = nullptr;
};
