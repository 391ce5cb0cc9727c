#pragma once

#include "amsat/amsat_presentation.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AmsatStatusService;
struct Platform;

// Draws a dot: the halo square, the core disk with its glyph and the badge.
// `box`: side of the square holding the disk; `diameter`: the disk.
void paintAmsatDot(QPainter& painter, const QPointF& topLeft, const DotVisual& visual, int box, int diameter);

// The 24-hour AMSAT summary beside a pass or notification. Follows the
// service and opens the activity dialog when clicked or pressed with Enter/Space.
class AmsatStatusDot : public QWidget {
    Q_OBJECT
public:
    // `satelliteMode`: the catalogue's radio mode of the satellite, if it has one.
    AmsatStatusDot(AmsatStatusService& service, const Platform& platform, QString satelliteName,
                   std::optional<QString> satelliteMode, int size = 12, QWidget* parent = nullptr);

    DotVisual visual() const;
    QSize sizeHint() const override;
    // Opens the activity dialog; answers it (it deletes itself on close).
    class AmsatStatusDialog* openDialog();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshFromService();

    QPointer<AmsatStatusService> m_service;
    const Platform& m_platform;
    QString m_name;
    std::optional<QString> m_mode;
    int m_size;
};

// A dot for exported images: reads the service once, never listens.
class AmsatStatusDotStatic : public QWidget {
    Q_OBJECT
public:
    AmsatStatusDotStatic(const AmsatStatusService& service, const QString& satelliteName, int size = 14,
                         QWidget* parent = nullptr);
    const DotVisual& visual() const { return m_visual; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DotVisual m_visual;
    int m_size;
};
