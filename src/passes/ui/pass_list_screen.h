#pragma once

#include "amsat/amsat_status_service.h"
#include "geo/grid_converter.h"
#include "i18n/label_key.h"
#include "orbit/local_predictions.h"
#include "passes/pass_query.h"
#include "passes/pass_reader.h"
#include "passes/pass_record.h"
#include "platform/endpoints.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AmsatStatusService;
namespace orbit {
class ElementStore;
}
class ApiHitCounter;
class FlowLayout;
class NotificationService;
class NotificationSettingsManager;
class PassCard;
class Platform;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SettingsManager;

// What the pass screens work with.
struct PassScreenServices {
    SettingsManager* settings = nullptr;
    NotificationService* notifications = nullptr;
    NotificationSettingsManager* notificationSettings = nullptr;
    ApiHitCounter* apiHitCounter = nullptr;
    AmsatStatusService* amsat = nullptr;     // no activity dots when null
    orbit::ElementStore* elements = nullptr; // no predictions on this computer when null
    const Platform* platform = nullptr;      // clock, share sheet, folders
    Endpoints endpoints;
};

// What the pass screens share: the location, start and duration form, the result area (working,
// message, list, nothing yet), one card per pass created as the list is scrolled, the countdown,
// the cards' bells, calendar files, details and compass, and the CSV and image exports. A screen
// adds its own fields, request and summary.
class PassListScreen : public QWidget {
    Q_OBJECT
public:
    ~PassListScreen() override;

    struct State {
        int durationHours = 6;
        double minPassAngle = 0;
        double stationHeight = 0; // metres above sea level
        QStringList enabledSatellites;
        QList<PassRecord> passes;
        QList<passes::SatelliteInView> alwaysInView; // shown above the passes
        bool isLoading = false;
        QString errorText;
        QString noteText; // shown above the passes: where they came from, what could not be searched
        std::function<QString()> noteMaker;                // words noteText again in the current language
        QString predictionSource = QStringLiteral("auto"); // "n2yo", "local" or "auto"
        QList<ScheduledNotification> scheduled;            // the stored alerts, as last read
        QSet<QString> togglesInFlight;
    };
    const State& state() const { return m_state; }

    // The form, as the user would fill it.
    void setLocationText(const QString& text);
    void setStart(const QString& dateText, const QString& timeText);
    void setDurationText(const QString& text);

    // The screen's request button.
    virtual QCoro::Task<void> submitRequest() = 0;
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
    // The same, with the note made by `note` each time the list is drawn (in the language then),
    // and the satellites that stay in view the whole time above the passes.
    void showPasses(QList<PassRecord> passes, std::function<QString()> note,
                    QList<passes::SatelliteInView> alwaysInView = {});
    // The countdown's one-second step (public so that tests drive it with their clock).
    void tick();
    // The start fields show the present minute until the user edits them (run every few seconds;
    // public so that tests drive it with their clock).
    void followClock();
    bool countdownRunning() const;
    // The cards created so far: the first screenfuls, more as the list is scrolled towards its end.
    QList<PassCard*> cards() const;
    // Creates the next cards (a test or the keyboard walking down the list).
    void createMoreCards();

    // Cards created at once and at each step as the list is scrolled.
    static constexpr int kCardBatch = 25;
    // The summary image: its pixel ratio and the bounds of its size.
    static constexpr qreal kSheetRatio = 3.0;
    static constexpr int kSheetMaxSide = 65'535;
    static constexpr qint64 kSheetMaxPixels = 100'000'000;

Q_SIGNALS:
    // The list, the message or the loading state changed.
    void resultChanged();

protected:
    PassListScreen(PassScreenServices services, QWidget* parent);
    // Builds the screen; a screen's constructor calls it last, so that the hooks below answer.
    void setUpScreen();

    // Hooks of each screen.
    // Fields in front of the location, on its line.
    virtual void addLeadingFields(QWidget* holder, FlowLayout* line);
    // Chips in front of the summary's Screenshot and Export CSV chips.
    virtual void addLeadingChips(QWidget* holder, FlowLayout* chips);
    virtual void retranslateOwn() {}
    // The example under the location field.
    virtual LabelKey locationHint() const { return LabelKey::homeGridHint; }
    // The settings were read (ok) or could not be (all cleared).
    virtual void settingsLoaded(bool ok);
    // The satellite of passes that name none.
    virtual QString fallbackSatellite() const = 0;
    virtual QString buttonText() const = 0;
    virtual QString loadingText() const = 0;
    virtual QString summaryTitle() const = 0;
    virtual QStringList summaryFacts() const = 0;
    struct ExportNames {
        QString csvFile;
        QString csvSatellite; // the Sat column for every pass; empty: each pass's own
        QString imageFile;
        QString sheetSatellite; // empty: a sheet over many satellites
        QString subject;
        QString shareName; // who the CSV's share message speaks of
    };
    virtual ExportNames exportNames(const QDateTime& localNow) const = 0;

    // The request's common steps.
    using Query = passes::PassRequest;
    using SatelliteAnswer = passes::SatelliteAnswer;
    // Reads the start fields into a window and the stored prediction source, and shows loading;
    // none (with the message shown) when the window is refused or nothing could be searched.
    QCoro::Task<std::optional<Query>> beginRequest(GeoPoint point);
    // One satellite's passes over the query's window (see passes::PassQuery::passesOf).
    QCoro::Task<SatelliteAnswer> passesOf(QString satellite, Query query);
    // Said when the window reaches beyond N2YO's reach.
    static QString serviceNote(const Query& query);
    // Says how old `satellite`'s sets are and how to get fresh ones.
    static QString tooOldText(const QString& satellite, const SatelliteAnswer& answer);
    // The source notes of a single answer.
    QStringList sourceNotes(const SatelliteAnswer& answer, const Query& query) const;

    void fail(const QString& text);
    void rebuildResult();
    void updateButton();
    void showMessage(const QString& text);
    QString locationText() const;
    // The start date and time fields read together; none when either cannot be read.
    std::optional<QDateTime> formStart() const;
    QDateTime nowLocal() const;
    QLabel* progressLabel() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    static QPushButton* chipButton(const QString& icon, const QString& name, QWidget* parent);
    void retranslate();

    PassScreenServices m_services;
    State m_state;
    std::unique_ptr<passes::PassQuery> m_query;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> loadSettings();
    QCoro::Task<void> loadScheduledNotifications();
    void buildForm(QVBoxLayout* into);
    // The button's text on one line, or on two where the button is narrower than the text.
    void fitButtonText();
    void updateBells();
    void updateBell(PassCard* card) const;
    bool canExport(LabelKey failure);
    // Hands an exported file to the share sheet and says how it went (see shareExportedFile).
    QCoro::Task<void> shareExport(QString path, QString subject, QString text, LabelKey dismissed);
    void openDetails(int index);
    void openCompass(int index);
    // The live window of the pass's satellite, seen from the form's location.
    void openLive(int index);
    PassCard* makeCard(int index, const QDateTime& nowUtc);
    void createCardsUpTo(int count);

    std::unique_ptr<AmsatStatusService::PageScopeHandle> m_amsatScope;

    QScrollArea* m_scroll = nullptr;
    QLabel* m_locationCaption = nullptr;
    QLineEdit* m_location = nullptr;
    QLabel* m_dateCaption = nullptr;
    QLineEdit* m_date = nullptr;
    QLabel* m_timeCaption = nullptr;
    QLineEdit* m_time = nullptr;
    QLabel* m_durationCaption = nullptr;
    QComboBox* m_duration = nullptr;
    QPushButton* m_getPasses = nullptr;
    QString m_buttonText; // on one line
    QStackedWidget* m_result = nullptr;
    QLabel* m_loadingText = nullptr;
    QLabel* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QWidget* m_listHolder = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_summaryTitle = nullptr;
    FlowLayout* m_chips = nullptr;
    QWidget* m_chipsHolder = nullptr;
    QList<QLabel*> m_summaryFacts;
    QLabel* m_note = nullptr;
    QPushButton* m_exportCsv = nullptr;
    QPushButton* m_screenshot = nullptr;
    QList<PassCard*> m_cards;
    QList<QWidget*> m_inViewCards;
    QTimer* m_countdown = nullptr;
    bool m_startEdited = false; // the start fields no longer follow the clock
};
