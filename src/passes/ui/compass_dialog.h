#pragma once

#include "passes/ui/enlarged_compass_painter.h"

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QToolButton;
struct Platform;
struct ShareRequest;

// What the compass shows of one pass.
struct CompassPass {
    std::optional<double> aosAzimuth;   // degrees clockwise from true north
    std::optional<double> losAzimuth;   // degrees
    std::optional<double> maxElevation; // degrees above the horizon
    QVariantList azElTime;              // samples [azimuth, elevation, ...], degrees
    QString satelliteName;
    std::optional<QDateTime> aosTime;       // shown in local time on screen, in UTC on the image
    QString locationText;                   // where the pass is seen from, as the screen names it
    std::optional<passes::PassLight> light; // the Sun's light, where known
    QList<passes::SkyPoint> path;           // the track, where known
};

// The large sky chart of a pass as a widget of a fixed square size.
class CompassChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 300;
    CompassChart(const CompassPass& pass, bool darkMode, QWidget* parent = nullptr);
    EnlargedCompassPainter::Geometry geometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EnlargedCompassPainter m_painter;
};

// The image the compass dialog saves and shares: the dialog's content 400 px wide, the AOS
// time in UTC, and the program's signature at the foot.
class CompassExportCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    explicit CompassExportCard(const CompassPass& pass, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The pass compass: the satellite's name and radio frequencies, where and when the pass is seen,
// the sky chart and the satellite's extra services, with buttons to save the chart as an image,
// share it and close. Works shown modeless (show()) or modal (exec()/open()).
class CompassDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDiscSide = 320;
    static constexpr qreal kCapturePixelRatio = 2.0;

    // `platform` must outlive the dialog; its share sheet, paths, clock and gallery saver are used
    // when present.
    CompassDialog(CompassPass pass, const Platform& platform, QWidget* parent = nullptr);

    // Opens a dialog that deletes itself when closed, without blocking the caller.
    static CompassDialog* showFor(CompassPass pass, const Platform& platform, QWidget* parent);

    const CompassPass& pass() const { return m_pass; }
    bool isBusy() const { return m_busy; }

    // Renders the export card off screen and answers its PNG; none when it could not be drawn.
    QCoro::Task<std::optional<QByteArray>> renderCard();
    // Saves the card as a PNG where pictures are kept; answers the saved file's path.
    QCoro::Task<std::optional<QString>> save();
    // Writes the card to the temporary folder, offers it through the share sheet, then deletes it.
    QCoro::Task<void> share();

    // The satellite name as it goes into file names: "TO-108 (CAS-6)" -> "TO-108_CAS-6"; only
    // characters every desktop system accepts in a file name.
    static QString fileSafeName(const QString& satelliteName);
    // "kestrova_compass_<name>_<yyyyMMdd_HHmmss>.png", `localNow` in local time.
    static QString imageFileName(const QString& satelliteName, const QDateTime& localNow);
    // "dd/MM/yyyy - HH:mm" of `time` in local time, or "dd/MM/yyyy - HH:mm UTC" in UTC; empty for none.
    static QString timeText(const std::optional<QDateTime>& time, bool utc);
    // The header's line "<location> - <date> - <time>"; the parts that are empty are left out.
    static QString whereWhenLine(const QString& locationText, const std::optional<QDateTime>& time, bool utc);

Q_SIGNALS:
    void busyChanged(bool busy);
    // A saved image: its absolute path.
    void imageSaved(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setBusy(bool busy);
    QString shareSubject() const;
    ShareRequest shareRequest(const QString& path);

    CompassPass m_pass;
    const Platform& m_platform;
    bool m_busy = false;
    QToolButton* m_save = nullptr;
    QToolButton* m_share = nullptr;
    QPoint m_dragOffset;
};
