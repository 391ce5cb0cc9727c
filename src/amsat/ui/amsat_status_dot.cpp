/*
 * Paints a small round status mark for a satellite in two forms: a live widget that follows the
 * service and opens the activity dialog, and a fixed one that keeps the look it was created with.
 * Both turn the service's data into a DotVisual and pass it to the same paint function, so size
 * and drawing rules are shared. The live one works its visual out again for each paint, and a
 * change in the service updates its tooltip and schedules that paint.
 */
#include "amsat/ui/amsat_status_dot.h"

#include "amsat/amsat_status_service.h"
#include "amsat/ui/amsat_status_dialog.h"
#include "shell/app_style.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
// Added on each side of the box, so a 12-px dot has a 16-px box and a 22-px widget.
constexpr int kHaloMargin = 3;
constexpr int kBadge = 10;

int boxFor(int diameter) {
    return diameter + 4; // 16 for the 12-px dot, 18 for the 14-px one
}
} // namespace

// `topLeft` is the corner of the halo, and `box` excludes the halo margin. For diameter 12 at (0,
// 0) the halo covers 0 to 22, the box 3 to 19 and the disk 5 to 17. The painter's state is
// restored at the end, so a caller can go on drawing with its own pen and font.
void paintAmsatDot(QPainter& painter, const QPointF& topLeft, const DotVisual& v, int box, int diameter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF halo(topLeft, QSizeF(box + 2 * kHaloMargin, box + 2 * kHaloMargin));
    painter.setPen(Qt::NoPen);
    painter.setBrush(v.halo);
    painter.drawRoundedRect(halo, 6, 6);

    const QRectF boxRect(topLeft + QPointF(kHaloMargin, kHaloMargin), QSizeF(box, box));
    const QRectF disk(boxRect.center() - QPointF(diameter / 2.0, diameter / 2.0), QSizeF(diameter, diameter));
    painter.setPen(QPen(v.border, 1));
    painter.setBrush(v.fill);
    // The half-pixel inset keeps the 1-px border inside the disk's rectangle.
    painter.drawEllipse(disk.adjusted(0.5, 0.5, -0.5, -0.5));
    if (!v.glyph.isEmpty()) {
        QFont font = painter.font();
        font.setBold(true);
        // Adding 0.5 before the cut rounds to the nearest pixel: 12 gives 8.9 and so 8, 14 gives
        // 10.3 and so 10. The lower limit matters because Qt accepts only pixel sizes above zero.
        font.setPixelSize(std::max(1, int(diameter * 0.7 + 0.5)));
        painter.setFont(font);
        painter.setPen(v.glyphColour);
        painter.drawText(disk, Qt::AlignCenter, v.glyph);
    }
    if (v.badge && v.badgeColour) {
        // Sticks out 2 px above and to the right of the box. With the box at 3 to 19 the badge
        // spans 11 to 21 across and 1 to 11 down, still within the 22-px halo.
        const QRectF badge(boxRect.right() + 2 - kBadge, boxRect.top() - 2, kBadge, kBadge);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(*v.badgeColour);
        painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(8);
        painter.setFont(font);
        // A white "?" would vanish on the white conflict badge.
        painter.setPen(*v.badgeColour == QColor(Qt::white) ? QColor(0xFFFE6100) : QColor(Qt::white));
        painter.drawText(badge, Qt::AlignCenter, *v.badge);
    }
    painter.restore();
}

AmsatStatusDot::AmsatStatusDot(AmsatStatusService& service, const Platform& platform, QString satelliteName,
                               std::optional<QString> satelliteMode, int size, QWidget* parent)
    : QWidget(parent)
    , m_service(&service)
    , m_platform(platform)
    , m_name(std::move(satelliteName))
    , m_mode(std::move(satelliteMode))
    , m_size(size) {
    setObjectName(QStringLiteral("amsatStatusDot"));
    setFixedSize(sizeHint());
    // Lets the dot take focus by Tab as well as by click, which it needs to receive the keys that
    // open the dialog.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(&service, &AmsatStatusService::changed, this, &AmsatStatusDot::refreshFromService);
    refreshFromService();
}

// Works from default inputs once the service is gone, so painting stays possible.
DotVisual AmsatStatusDot::visual() const {
    return dotVisualFor(m_service ? DotInputs::from(*m_service, m_name) : DotInputs{}, true);
}

QSize AmsatStatusDot::sizeHint() const {
    const int side = boxFor(m_size) + 2 * kHaloMargin;
    return {side, side};
}

void AmsatStatusDot::refreshFromService() {
    const DotVisual v = visual();
    setToolTip(v.tooltip);
    // The dot has no text of its own, so screen readers get the tooltip's words.
    setAccessibleName(v.tooltip);
    update();
}

void AmsatStatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAmsatDot(painter, QPointF(0, 0), visual(), boxFor(m_size), m_size);
    if (AppStyle::showsFocusFrame(this)) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

// Returns null once the service is gone. Otherwise open() returns at once and the dialog deletes
// itself on closing, so the pointer must not be kept beyond that. Its parent is the window, not
// the dot, so it can outlive a dot that is removed.
AmsatStatusDialog* AmsatStatusDot::openDialog() {
    if (!m_service) {
        return nullptr;
    }
    auto* dialog = new AmsatStatusDialog(*m_service, m_platform, m_name, m_mode, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void AmsatStatusDot::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the dot does not count, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openDialog();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AmsatStatusDot::keyPressEvent(QKeyEvent* event) {
    // Qt reports the main Return key and the keypad's Enter as different keys.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        openDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AmsatStatusDot::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Below the dot, where the pointer does not cover it.
        QToolTip::showText(mapToGlobal(QPoint(0, height() + 2)), toolTip(), this);
        // Stops QWidget's own handling, which would place the tooltip at the pointer.
        return true;
    }
    return QWidget::event(event);
}

// The service is read only here and not stored, so it need not outlive this widget; later changes
// do not show.
AmsatStatusDotStatic::AmsatStatusDotStatic(const AmsatStatusService& service, const QString& satelliteName,
                                           int size, QWidget* parent)
    : QWidget(parent)
    , m_visual(dotVisualFor(DotInputs::from(service, satelliteName), false))
    , m_size(size) {
    setFixedSize(sizeHint());
}

QSize AmsatStatusDotStatic::sizeHint() const {
    const int side = boxFor(m_size) + 2 * kHaloMargin;
    return {side, side};
}

void AmsatStatusDotStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAmsatDot(painter, QPointF(0, 0), m_visual, boxFor(m_size), m_size);
}
