#pragma once

#include "passes/ui/pass_list_screen.h"

#include <functional>

// "Many Sats": the passes of every enabled satellite over one place and window, asked of N2YO one
// satellite after another and merged by AOS, with a summary across satellites and the timeline.
class PrepareFieldTripPage : public PassListScreen {
    Q_OBJECT
public:
    explicit PrepareFieldTripPage(PassScreenServices services, QWidget* parent = nullptr);

    // The bundle button: every enabled satellite in turn.
    QCoro::Task<void> submitRequest() override;
    // Cancel while scanning: the request in flight ends, then what arrived is shown.
    void cancelScan();
    // The Timeline chip: the chart of the shown passes as a new page.
    void openTimeline();

    // Where the scan stands: satellites asked so far, of how many.
    int scanned() const { return m_scanned; }
    int scanTotal() const { return m_scanTotal; }
    // The satellites whose passes could not be had at the last request.
    const QStringList& failedSatellites() const { return m_failed; }

    // Makes the timeline page (tests hand in their own).
    using TimelineFactory = std::function<QWidget*(const QList<PassRecord>& passes, const QString& location,
                                                   const QDateTime& start, const QDateTime& end)>;
    void setTimelineFactory(TimelineFactory factory) { m_timelineFactory = std::move(factory); }

protected:
    void addLeadingChips(QWidget* holder, FlowLayout* chips) override;
    void retranslateOwn() override;
    LabelKey locationHint() const override { return LabelKey::multiGridHint; }
    QString fallbackSatellite() const override { return QString(); }
    QString buttonText() const override;
    QString loadingText() const override;
    QString summaryTitle() const override;
    QStringList summaryFacts() const override;
    ExportNames exportNames(const QDateTime& localNow) const override;

private:
    void showProgress(const QString& satellite);
    // Said when no satellite could be searched: what failed (`failures`: N2YO's reason for each,
    // empty where it was not asked and there are no sets here) and, where only N2YO is asked,
    // what still works.
    static QString allFailedText(const QStringList& satellites, const QStringList& failures,
                                 orbit::PredictionSource mode);

    QPushButton* m_timeline = nullptr;
    bool m_cancelRequested = false;
    int m_scanned = 0;
    int m_scanTotal = 0;
    QStringList m_failed;
    TimelineFactory m_timelineFactory;
};
