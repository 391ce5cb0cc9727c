#pragma once

#include "passes/pass_reader.h"
#include "passes/pass_record.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>

#include <optional>

class AmsatStatusService;
class Platform;
class QLabel;
class QToolButton;

// One pass of the list: number, satellite, maximum elevation, quality and the time until AOS on
// the first line with the bell, the activity dot, the calendar, the details and the live view buttons; the
// path compass, AOS, LOS, date and duration on the second; the satellite's frequencies below.
class PassCard : public QFrame {
    Q_OBJECT
public:
    struct Context {
        AmsatStatusService* amsat = nullptr; // no activity dot when null
        const Platform* platform = nullptr;
    };

    PassCard(int number, PassRecord pass, const QString& fallbackName, Context context,
             QWidget* parent = nullptr);

    const PassRecord& pass() const { return m_pass; }
    int number() const { return m_number; }
    QString satellite() const { return m_satellite; }
    void setScheduled(bool scheduled);
    bool isScheduled() const { return m_scheduled; }
    // Changes only the time-until chip's text.
    void updateTimeUntil(const QDateTime& now);
    QString timeUntilShown() const;
    const std::optional<QDateTime>& aos() const { return m_aos; }
    const std::optional<QDateTime>& los() const { return m_los; }

Q_SIGNALS:
    void bellClicked();
    void calendarClicked();
    void detailsClicked();
    void compassClicked();
    void liveClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void styleBell();

    int m_number;
    PassRecord m_pass;
    QString m_satellite;
    std::optional<QDateTime> m_aos; // read once
    std::optional<QDateTime> m_los;
    bool m_scheduled = false;
    QLabel* m_timeUntil = nullptr;
    QToolButton* m_bell = nullptr;
};

// A rounded chip in its own colours, painted rather than styled, so a list of many cards stays
// cheap to build and a changed text costs only a repaint.
class PassChip : public QLabel {
    Q_OBJECT
public:
    PassChip(const QString& text, const QColor& background, const QColor& textColor,
             QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
};

namespace passtexts {
// The screen's own forms of the pass texts, in the chosen language.
QString qualityShown(std::optional<double> maxElevation);
QString timeUntilShown(const PassRecord& pass, const QDateTime& now);
QString timeUntilShown(const std::optional<QDateTime>& aos, const QDateTime& now);
QString durationShown(const PassRecord& pass);
QString spanShown(const passes::Span& span);
// The compass point of index 0 (N) to 7 (NW), clockwise.
QString pointShown(int index);
// "350.2° N" with the point in the chosen language; "N/A" in it when the azimuth is unknown.
QString azimuthShown(std::optional<double> azimuth);
// "45.3°"; "N/A" in the chosen language when unknown.
QString elevationShown(std::optional<double> elevation);
// "local, UTC+1": the zone the screens' times are in, at `time`; null when there is no time.
QString zoneShown(const std::optional<QDateTime>& time);
// `text`, or "N/A" in the chosen language where the text is the files' "N/A".
QString orNotAvailable(const QString& text);
QLabel* chip(const QString& text, const QColor& background, const QColor& textColor, QWidget* parent);
// "Sunlit", "Partly in the Earth's shadow", "In the Earth's shadow".
QString lightShown(passes::Light light);
// The Material icon and its colour for the light.
QString lightIcon(passes::Light light);
QColor lightColour(passes::Light light);
// Each stay in the shadow in local time ("enters at 21:03:05, leaves at 21:07:40"), one a line;
// "Sunlit throughout the pass" without one.
QString shadowShown(const passes::PassLight& light);
// "21:01:00 – 21:03:05", local time.
QString visibleShown(const passes::PassLight& light);
// The rounded frame and background every card of the pass list is drawn on.
void paintCardFrame(QWidget* card);
} // namespace passtexts
