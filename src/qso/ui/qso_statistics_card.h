#pragma once

#include "qso/qso_statistics.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QWidget>

class QLabel;
class QToolButton;

// The contacts per month as bars side by side, each with its count above and its month below.
class MonthlyChart : public QWidget {
    Q_OBJECT
public:
    explicit MonthlyChart(QWidget* parent = nullptr);
    void setBars(QList<qsostats::MonthBar> bars);
    const QList<qsostats::MonthBar>& bars() const { return m_bars; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<qsostats::MonthBar> m_bars;
};

// One year of the log in figures: unique stations, unique grids, the furthest grid and the monthly
// chart. The screen's card has year arrows and a share button; the export look is the 600-px image
// that is shared.
class QsoStatisticsCard : public QFrame {
    Q_OBJECT
public:
    enum class Look { screen, exportImage };
    explicit QsoStatisticsCard(Look look, QWidget* parent = nullptr);

    void setStatistics(const QsoYearStatistics& stats, const QDate& localToday);
    void setExporting(bool exporting);
    void retranslate();

    static constexpr int kExportWidth = 600;

Q_SIGNALS:
    void yearChosen(int year);
    void shareRequested();

private:
    void applyColors();

    Look m_look;
    QsoYearStatistics m_stats;
    QDate m_today;
    bool m_exporting = false;
    QLabel* m_title = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_share = nullptr;
    QList<QLabel*> m_captions;
    QList<QLabel*> m_values;
    MonthlyChart* m_chart = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_credit = nullptr;
    QList<QFrame*> m_dividers;
};
