#pragma once

#include <QColor>
#include <QPixmap>
#include <QToolButton>

#include <optional>
#include <tuple>

// A round tool button laid over a picture that changes (the map). It repaints whenever the picture
// under it does, so its disc and ring are drawn once per size, look and state into a picture of
// their own and copied from there: filling a rounded shape anew at each repaint sends its many
// antialiased spans to Qt's thread pool and makes the program wait for it.
class RoundButton : public QToolButton {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor hover;
        QColor border;
        QColor focus; // the ring while the button has the keyboard focus
    };

    explicit RoundButton(QWidget* parent = nullptr);
    void setLook(const Look& look);
    // How many times the disc was drawn (not copied): a test sees that repaints reuse it.
    int discRenders() const { return m_discRenders; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& disc(bool hover, bool focus, qreal ratio);
    const QPixmap& iconPicture(qreal ratio);

    // What the disc was drawn for; compared at every repaint, so a plain value.
    using DiscKey = std::tuple<QSize, qreal, bool, bool, QRgb, QRgb, QRgb, QRgb>;

    Look m_look;
    QPixmap m_disc;
    std::optional<DiscKey> m_discKey;
    QPixmap m_icon;
    QString m_iconKey;
    int m_discRenders = 0;
};
