#pragma once

#include <QPointF>
#include <QWidget>

#include <optional>

// The small compass on pass and notification cards: the horizon with N/E/S/W and a green
// dot at the AOS azimuth, a red one at the LOS azimuth. Clicking it, or Enter/Space while it
// has the focus, emits activated() (the card opens the large compass).
class AzimuthCompass : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPassCardSize = 40;
    static constexpr int kNotificationCardSize = 30;
    static constexpr QRgb kAosColour = 0xFF4CAF50;
    static constexpr QRgb kLosColour = 0xFFF44336;

    // Azimuths in degrees clockwise from true north; a missing one draws no dot. `size`: the side
    // of the square widget in logical pixels.
    AzimuthCompass(std::optional<double> aosAzimuth, std::optional<double> losAzimuth,
                   int size = kPassCardSize, QWidget* parent = nullptr);

    void setAzimuths(std::optional<double> aosAzimuth, std::optional<double> losAzimuth);
    std::optional<double> aosAzimuth() const { return m_aos; }
    std::optional<double> losAzimuth() const { return m_los; }

    // Horizon radius of a compass of side `size`: size / 2 - 2.
    static double horizonRadius(int size);
    // Centre of the AOS/LOS dot for `azimuth` in a compass of side `size` (widget coordinates).
    static QPointF dotCentre(double azimuth, int size);

    QSize sizeHint() const override;

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateTexts();

    std::optional<double> m_aos;
    std::optional<double> m_los;
    int m_size;
};
