#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QWidget>

// A service label of the catalogue ("Digital:") in the chosen language.
QString shownServiceLabel(const QString& catalogueLabel);

// One line listing a satellite's extra service frequencies ("SSTV: 145.800",
// "Digital: 145.825", ...). The entries share the width equally, each centred
// and clipped; the label is bold in the label colour, the value normal weight
// in the value colour. A satellite without such services draws nothing.
class ServiceFreqRow : public QWidget {
    Q_OBJECT
public:
    ServiceFreqRow(const QString& satelliteName, const QColor& labelColor, const QColor& valueColor,
                   double fontSize, const QFont& baseStyle = QFont(), QWidget* parent = nullptr);

    void setSatellite(const QString& satelliteName);
    const QList<QPair<QString, QString>>& entries() const { return m_entries; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    QFont valueFont() const;

    QList<QPair<QString, QString>> m_entries;
    QColor m_labelColor;
    QColor m_valueColor;
    double m_fontSize;
    QFont m_baseStyle;
};
