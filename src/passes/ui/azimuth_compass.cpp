/*
 * Shows a small compass face with a dot for the AOS azimuth and one for the LOS azimuth, and acts
 * as a button. Both azimuths may be absent, which leaves out the dot and puts a dash in the
 * accessible description. The constructor and setAzimuths() store them and refresh the texts, and
 * paintEvent() draws from the stored values. A left click or a confirming key emits activated();
 * what opens then is up to the receiver.
 */
#include "passes/ui/azimuth_compass.h"

#include "passes/ui/pass_card.h"

#include "i18n/globallables.h"
#include "passes/ui/enlarged_compass_painter.h"
#include "shell/app_style.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr QRgb kHorizonStroke = 0xFF7B5151;
constexpr QRgb kTick = 0xFF757575;
constexpr QRgb kLetter = 0xFF3319B5;
constexpr QRgb kCentre = 0xFF720F0F;
constexpr double kDotRadius = 2;

// Rounded to whole degrees, so 359.7 reads 360° and not 0°.
QString degrees(std::optional<double> azimuth) {
    return azimuth ? QString::number(*azimuth, 'f', 0) + QStringLiteral("°") : QStringLiteral("—");
}
} // namespace

AzimuthCompass::AzimuthCompass(std::optional<double> aosAzimuth, std::optional<double> losAzimuth, int size,
                               QWidget* parent)
    : QWidget(parent)
    , m_aos(aosAzimuth)
    , m_los(losAzimuth)
    , m_size(qMax(12, size)) {
    setObjectName(QStringLiteral("azimuthCompass"));
    setFixedSize(m_size, m_size);
    // Keyboard activation needs the focus, which this policy lets the widget take by Tab as well
    // as by click.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    updateTexts();
}

void AzimuthCompass::setAzimuths(std::optional<double> aosAzimuth, std::optional<double> losAzimuth) {
    m_aos = aosAzimuth;
    m_los = losAzimuth;
    // update() only schedules a repaint; the accessible description has to be renewed separately
    // or it would keep the old azimuths.
    updateTexts();
    update();
}

double AzimuthCompass::horizonRadius(int size) {
    // The 2 px left around the circle hold the focus ring. At size 40 the radius is 18, and the
    // ring at 19.5 with its 1 px pen just reaches the edge at 20.
    return size / 2.0 - 2;
}

QPointF AzimuthCompass::dotCentre(double azimuth, int size) {
    const QPointF centre(size / 2.0, size / 2.0);
    // The radius is shortened by 2, the dot's own radius, so the dot touches the horizon from
    // inside instead of crossing it.
    return EnlargedCompassPainter::pointFor(azimuth, 0, centre, horizonRadius(size) - 2);
}

QSize AzimuthCompass::sizeHint() const {
    return {m_size, m_size};
}

void AzimuthCompass::updateTexts() {
    setToolTip(labels::tr(LabelKey::compassOpen));
    setAccessibleName(labels::tr(LabelKey::compassOpen));
    setAccessibleDescription(
        labels::trArgs(LabelKey::compassChartSummary,
                       {{"aos", degrees(m_aos)}, {"los", degrees(m_los)}, {"max", QStringLiteral("—")}}));
}

void AzimuthCompass::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c(m_size / 2.0, m_size / 2.0);
    const double r = horizonRadius(m_size);

    QColor face(Qt::white);
    // Partly transparent, so what lies behind the widget tints the face.
    face.setAlphaF(0.8f);
    painter.setBrush(face);
    painter.setPen(QPen(QColor::fromRgba(kHorizonStroke), 0.5));
    painter.drawEllipse(c, r, r);

    QFont letters;
    letters.setPixelSize(6);
    letters.setBold(true);
    painter.setFont(letters);
    for (int quarter = 0; quarter < 4; ++quarter) {
        // The index of the letter advances by two for each quarter: 270° is quarter 3 and asks for
        // point 6.
        const double azimuth = 90.0 * quarter;
        painter.setPen(QPen(QColor::fromRgba(kTick), 1.0));
        painter.drawLine(EnlargedCompassPainter::pointFor(azimuth, 0, c, r - 5),
                         EnlargedCompassPainter::pointFor(azimuth, 0, c, r));
        const QPointF at = EnlargedCompassPainter::pointFor(azimuth, 0, c, r - 7);
        painter.setPen(QColor::fromRgba(kLetter));
        // The 10 px box only centres the letter; a wider one runs over its edges instead of being
        // cut.
        painter.drawText(QRectF(at.x() - 5, at.y() - 5, 10, 10), Qt::AlignCenter | Qt::TextDontClip,
                         passtexts::pointShown(2 * quarter));
    }

    painter.setPen(Qt::NoPen);
    // LOS is drawn second, so it covers AOS when both azimuths are the same.
    for (const auto& [azimuth, colour] : {std::pair{m_aos, kAosColour}, std::pair{m_los, kLosColour}}) {
        if (azimuth) {
            painter.setBrush(QColor::fromRgba(colour));
            painter.drawEllipse(dotCentre(*azimuth, m_size), kDotRadius, kDotRadius);
        }
    }
    painter.setBrush(QColor::fromRgba(kCentre));
    painter.drawEllipse(c, 1.5, 1.5);

    if (AppStyle::showsFocusFrame(this)) {
        // Without this the ring would be filled with the centre's colour and cover the face.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        painter.drawEllipse(c, r + 1.5, r + 1.5);
    }
}

void AzimuthCompass::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the widget does not activate, so a press can be abandoned by dragging
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT activated();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AzimuthCompass::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT activated();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent widget to handle.
    QWidget::keyPressEvent(event);
}
