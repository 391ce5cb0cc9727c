#pragma once

#include <QWidget>

class ApiHitCounter;

// The small gauge at the left of the application bar: "API Hits" over a track
// filled to the share of today's N2YO budget used (green, orange from 80 %,
// red at 100 %).
class ApiHitCounterBar : public QWidget {
    Q_OBJECT
public:
    explicit ApiHitCounterBar(ApiHitCounter* counter, QWidget* parent = nullptr);

    double fraction() const { return m_fraction; }
    QColor barColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setFraction(double fraction);

    double m_fraction = 0.0;
};
