#pragma once

#include "amsat/amsat_status_service.h"
#include "i18n/label_key.h"
#include "n2yo/pass_record.h"
#include "platform/endpoints.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AmsatStatusService;
namespace orbit {
class ElementStore;
}
class ApiHitCounter;
class N2YOService;
class NotificationService;
class NotificationSettingsManager;
class PassCard;
class Platform;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SettingsManager;

// What the one-satellite screen works with.
struct HomePageServices {
    SettingsManager* settings = nullptr;
    NotificationService* notifications = nullptr;
    NotificationSettingsManager* notificationSettings = nullptr;
    ApiHitCounter* apiHitCounter = nullptr;
    AmsatStatusService* amsat = nullptr;     // no activity dots when null
    orbit::ElementStore* elements = nullptr; // no predictions on this computer when null
    const Platform* platform = nullptr;      // clock, share sheet, folders
    Endpoints endpoints;
};

// "One Sat": the passes of one satellite over the operator's location in a window of 1 to 72
// hours, as a summary and one card per pass, with alerts, calendar files, details and exports.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(HomePageServices services, QWidget* parent = nullptr);
    ~HomePage() override;

    struct State {
        QString satelliteText;
        int durationHours = 6;
        double minPassAngle = 0;
        QStringList enabledSatellites;
        QList<PassRecord> passes;
        bool isLoading = false;
        QString errorText;
        QString noteText; // shown above the passes: where they came from, what could not be searched
        QString predictionSource = QStringLiteral("auto"); // "n2yo", "local" or "auto"
        QSet<QString> scheduledKeys;
        QSet<QString> togglesInFlight;
    };
    const State& state() const { return m_state; }

    // The form, as the user would fill it.
    void setSatellite(const QString& name);
    void setLocationText(const QString& text);
    void setStart(const QString& dateText, const QString& timeText);
    void setDurationText(const QString& text);

    // The Get Passes button.
    QCoro::Task<void> submitRequest();
    // The bell of a pass card.
    QCoro::Task<void> toggleNotification(PassRecord pass);
    // The calendar button of a pass card.
    QCoro::Task<void> exportCalendar(PassRecord pass);
    // The "Export CSV" chip of the summary.
    QCoro::Task<void> exportCsv();
    // The "Screenshot" chip: the summary sheet as an image.
    QCoro::Task<void> exportImage();

    // Shows `passes` (with a note above them) and starts the countdown, as a request ends.
    void showPasses(QList<PassRecord> passes, QString note = QString());
    // The countdown's one-second step (public so that tests drive it with their clock).
    void tick();
    bool countdownRunning() const;
    QList<PassCard*> cards() const;

Q_SIGNALS:
    // The list, the message or the loading state changed.
    void resultChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> loadSettings();
    QCoro::Task<void> loadScheduledNotifications();
    void buildForm(QVBoxLayout* into);
    void retranslate();
    void rebuildResult();
    // Each card's bell shows whether its pass has an alert.
    void updateBells();
    void rebuildPickerMenu();
    void updateButton();
    void showMessage(const QString& text);
    // Whether there is a list to export and a place to put it; says why not (`failure` when the
    // platform has no folder or share sheet).
    bool canExport(LabelKey failure);
    // Hands an exported file to the share sheet and says how it went; the file is removed
    // 15 s after a share, at once when the share is dismissed, and kept when sharing is unavailable.
    QCoro::Task<void> shareExport(QString path, QString subject, QString text, LabelKey dismissed);
    void openDetails(int index);
    void openCompass(int index);
    QString locationText() const;
    QDateTime nowLocal() const;

    HomePageServices m_services;
    State m_state;
    std::unique_ptr<N2YOService> m_n2yo;
    std::unique_ptr<AmsatStatusService::PageScopeHandle> m_amsatScope;

    QToolButton* m_picker = nullptr;
    QLabel* m_locationCaption = nullptr;
    QLineEdit* m_location = nullptr;
    QLabel* m_dateCaption = nullptr;
    QLineEdit* m_date = nullptr;
    QLabel* m_timeCaption = nullptr;
    QLineEdit* m_time = nullptr;
    QLabel* m_durationCaption = nullptr;
    QComboBox* m_duration = nullptr;
    QPushButton* m_getPasses = nullptr;
    QStackedWidget* m_result = nullptr;
    QLabel* m_loadingText = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QWidget* m_listHolder = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_summaryTitle = nullptr;
    QLabel* m_summaryCount = nullptr;
    QLabel* m_summaryBest = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_exportCsv = nullptr;
    QPushButton* m_screenshot = nullptr;
    QList<PassCard*> m_cards;
    QTimer* m_countdown = nullptr;
};
