#pragma once

// HomePage2 is the "New QSO" screen: the form that logs or edits a contact, with the year in figures.

#include "qso/qso_entry.h"
#include "qso/qso_record.h"
#include "qso/qso_statistics.h"
#include "qso/ui/qso_screen_services.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QsoStatisticsCard;

// "New QSO": the form that logs a contact (ten required fields and three optional details) (or edits one from
// the list), with the current UTC time and the catalogue's frequencies a click away, and one year of the log
// in figures below.
class HomePage2 : public QWidget {
    Q_OBJECT
public:
    // Add mode.
    explicit HomePage2(QsoScreenServices services, QWidget* parent = nullptr);
    // Edit mode: `index` is the record's position in the whole log.
    HomePage2(QsoScreenServices services, QsoRecord record, int index, QWidget* parent = nullptr);

    bool isEditMode() const { return m_editIndex.has_value(); }
    qsoentry::FormValues formValues() const;
    bool allFilled() const;
    bool isSaving() const { return m_saving; }
    const QsoYearStatistics& statistics() const { return m_stats; }

    // The form's buttons.
    QCoro::Task<void> save();
    void fillNow();
    void fillSatelliteDefaults();
    void clearCallsignAndGrid();
    void clearForm();
    void openList();
    // Reads the log and shows the figures of `year` (the shown year when none).
    QCoro::Task<void> loadStatistics(std::optional<int> year = std::nullopt);
    // The statistics card as an image through the share sheet.
    QCoro::Task<void> exportStatistics();

    // How long an edit stays open after it was saved.
    static constexpr int kCloseAfterUpdateMs = 1000;
    static constexpr int kMessageMs = 2000;
    static constexpr qreal kStatisticsRatio = 3.0;

Q_SIGNALS:
    // A save finished (successfully or not) and the figures were reloaded after it.
    void saveFinished(bool ok);
    void statisticsLoaded();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Field {
        QLabel* caption = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* error = nullptr;
        bool warning = false; // `error` shows a band warning rather than a refusal
    };
    enum FieldIndex {
        kCallsign,
        kGrid,
        kDate,
        kTime,
        kSatellite,
        kMode,
        kTxBand,
        kTxFreq,
        kRxBand,
        kRxFreq,
        kRstSent,
        kRstRcvd,
        kSatMode,
        kFieldCount
    };
    static constexpr int kRequiredCount = kRstSent;

    void build();
    QWidget* fieldBlock(FieldIndex index, const char* objectName, QWidget* parent);
    void retranslate();
    void updateButton();
    // Says beside a band field when its frequency lies in another band (the exports write the
    // frequency's band); a warning only, the contact can still be saved.
    void updateBandWarnings();
    // Says under the callsign when that station was already worked on the typed satellite.
    void updateWorkedNote();
    bool validate();
    void message(const QString& text);
    QDateTime nowUtc() const;

    QsoScreenServices m_services;
    std::optional<QsoRecord> m_record;
    std::optional<int> m_editIndex;
    QList<Field> m_fields;
    QLabel* m_title = nullptr;
    QToolButton* m_clearCallsign = nullptr;
    QToolButton* m_now = nullptr;
    QToolButton* m_fillDefaults = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_viewList = nullptr;
    QPushButton* m_clear = nullptr;
    QsoStatisticsCard* m_card = nullptr;
    QsoYearStatistics m_stats;
    qsoentry::WorkedIndex m_worked;
    QLabel* m_workedNote = nullptr;
    int m_shownYear = 0;
    bool m_saving = false;
    bool m_justUpdated = false;
    bool m_exporting = false;
};
