#pragma once

#include "amsat/amsat_models.h"

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QVBoxLayout;

// The frame both share cards share: rounded, bordered, with the theme's gradient.
class ShareCardFrame : public QFrame {
    Q_OBJECT
public:
    explicit ShareCardFrame(int width, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    QVBoxLayout* column() const { return m_column; }
    void addHeader(const QString& title, const QString& subtitle, int titleLines);
    void addChip(const QString& text);
    void addGeneratedBy();

private:
    QVBoxLayout* m_column = nullptr;
};

// The PNG card of the AMSAT activity dialog.
class AmsatShareCard : public ShareCardFrame {
    Q_OBJECT
public:
    struct Data {
        QString satelliteName;
        QList<QDateTime> visibleDays;
        QList<QPair<QString, QList<AmsatDayCell>>> windowsByMode; // mode tag -> windows, in row order
        QStringList dropdownOnlyModes;
        std::optional<AmsatDayCell> selectedWindow;
        std::optional<QString> selectedModeTag;
        std::optional<QDateTime> fetchedAtUtc;
        QString amsatHost; // shown in the source chip
        QDateTime nowUtc;
    };
    explicit AmsatShareCard(const Data& data, QWidget* parent = nullptr);
};

// A small card with a title and label/value lines (pass information).
class CompactInfoShareCard : public ShareCardFrame {
    Q_OBJECT
public:
    CompactInfoShareCard(const QString& title, const QList<QPair<QString, QString>>& lines,
                         const QDateTime& localNow, QWidget* parent = nullptr);
};
