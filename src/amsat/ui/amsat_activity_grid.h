#pragma once

#include "amsat/amsat_models.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// One 2-hour window of the activity grid: an 8 x 14 px coloured cell that can
// be clicked (or reached with Tab and pressed with Space) when it has reports.
class AmsatWindowCell : public QAbstractButton {
    Q_OBJECT
public:
    AmsatWindowCell(std::optional<AmsatDayCell> window, bool selected, bool tappable,
                    QWidget* parent = nullptr);
    const std::optional<AmsatDayCell>& window() const { return m_window; }
    bool isSelectedWindow() const { return m_selected; }
    QSize sizeHint() const override { return {9, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<AmsatDayCell> m_window;
    bool m_selected = false;
};

// Two days of 2-hour windows, one line per AMSAT row (dialog) or mode (share card).
class AmsatActivityGrid : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QString key;   // row identifier (dialog) or mode tag (card)
        QString label; // mode tag as shown
        QList<AmsatDayCell> cells;
    };
    struct Selection {
        QString lineKey;
        QDateTime dayUtc;
        int slotIndex = 0;
    };

    AmsatActivityGrid(const QList<Line>& lines, const QList<QDateTime>& days, const QDateTime& nowUtc,
                      const std::optional<Selection>& selected, bool tappable, const QColor& textColour,
                      QWidget* parent = nullptr);

Q_SIGNALS:
    void windowSelected(const AmsatDayCell& window, const QString& lineKey);
};
