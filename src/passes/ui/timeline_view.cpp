#include "passes/ui/pass_timeline_page.h"

#include "core/async.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "passes/pass_reader.h"
#include "passes/ui/pass_details_dialog.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"
#include "shell/share_export.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

// ---- the view ----

TimelineView::TimelineView(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("timelineView"));
    setFocusPolicy(Qt::StrongFocus);
    // Time runs left to right in every language; so do the scroll bars under it.
    setLayoutDirection(Qt::LeftToRight);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::OpenHandCursor);
    viewport()->setBackgroundRole(QPalette::Window);
    horizontalScrollBar()->setSingleStep(kKeyStep);
    verticalScrollBar()->setSingleStep(kKeyStep);
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, viewport(),
            [this] { viewport()->update(); });
    retranslate();
}

void TimelineView::retranslate() {
    setAccessibleName(labels::tr(LabelKey::timelineChartName));
    setToolTip(labels::tr(LabelKey::timelineKeysHint) + QLatin1Char('\n') +
               labels::tr(LabelKey::a11yTimelineKeys));
    describe();
}

void TimelineView::setChart(const passes::TimelinePainter* chart) {
    m_chart = chart;
    m_chosen.reset();
    applyMode();
    describe();
}

void TimelineView::chooseNext(int step) {
    if (m_chart == nullptr || step == 0) {
        return;
    }
    // Every bar in the order of its start, then of its row.
    // Every bar as (row, index in the row), in the order of its start, then of its row.
    QList<std::pair<int, int>> order;
    for (int row = 0; row < m_chart->rows(); ++row) {
        for (int index = 0; index < m_chart->bars(row).size(); ++index) {
            order.append({row, index});
        }
    }
    if (order.isEmpty()) {
        return;
    }
    const auto left = [this](const std::pair<int, int>& at) {
        return m_chart->bars(at.first).at(at.second).rect.left();
    };
    std::stable_sort(order.begin(), order.end(), [&left](const auto& a, const auto& b) {
        return left(a) < left(b) || (left(a) == left(b) && a.first < b.first);
    });
    qsizetype at = step > 0 ? 0 : order.size() - 1;
    if (m_chosen) {
        if (const qsizetype i = order.indexOf(*m_chosen); i >= 0) {
            at = std::clamp<qsizetype>(i + step, 0, order.size() - 1);
        }
    }
    m_chosen = order.at(at);
    const passes::TimelineBar& bar = m_chart->bars(m_chosen->first).at(m_chosen->second);
    // Brought into view when any of it is outside.
    const QRectF shown(chartPointAt(QPointF(0, 0)),
                       chartPointAt(QPointF(viewport()->size().width(), viewport()->size().height())));
    if (!shown.contains(bar.rect)) {
        const QPointF centre = viewPointOf(bar.rect.center());
        pan(centre - viewCentre());
    }
    describe();
    viewport()->update();
}

void TimelineView::describe() {
    // The chart read row by row: each satellite, its number of passes and its first AOS.
    QStringList rows;
    if (m_chart != nullptr) {
        for (const QString& satellite : m_chart->satellites()) {
            const QList<PassRecord> passes = m_chart->passesOf(satellite);
            rows.append(labels::trArgs(
                LabelKey::a11yTimelineRow,
                {{"satellite", satellite},
                 {"count", QString::number(passes.size())},
                 {"aos", passes.isEmpty() ? QString() : passes::cardTime(passes.constFirst(), false)}}));
        }
    }
    QString description = rows.join(QStringLiteral("; "));
    if (m_chart != nullptr && m_chosen && m_chosen->first < m_chart->rows() &&
        m_chosen->second < m_chart->bars(m_chosen->first).size()) {
        const passes::TimelineBar& bar = m_chart->bars(m_chosen->first).at(m_chosen->second);
        description = labels::trArgs(LabelKey::a11yTimelineChosen,
                                     {{"satellite", m_chart->satellites().value(bar.row)},
                                      {"aos", passes::cardTime(m_chart->passOf(bar), false)}}) +
                      QStringLiteral(". ") + description;
    }
    setAccessibleDescription(description + QStringLiteral(". ") + labels::tr(LabelKey::a11yTimelineKeys));
}

QSizeF TimelineView::chartSize() const {
    return m_chart != nullptr ? QSizeF(m_chart->size()) : QSizeF();
}

qreal TimelineView::fitZoom() const {
    const qreal readable = m_chart != nullptr ? kReadableRowHeight / m_chart->rowHeight() : kLeastZoom;
    return std::clamp(std::max(wholeZoom(), readable), kLeastZoom, kMaxZoom);
}

qreal TimelineView::wholeZoom() const {
    // Against the room without scroll bars: a fitting chart needs none. (Measured against the
    // viewport of the moment, the bars coming and going would change the answer each time.)
    const QSizeF chart = chartSize();
    const QSize view = maximumViewportSize();
    if (chart.isEmpty() || view.isEmpty()) {
        return 1.0;
    }
    return std::min(view.width() / chart.width(), view.height() / chart.height());
}

qreal TimelineView::minZoom() const {
    return std::clamp(std::min({wholeZoom(), fitZoom(), 1.0}), kLeastZoom, kMaxZoom);
}

QPointF TimelineView::centring() const {
    const QSizeF content = chartSize() * m_zoom;
    const QSize view = viewport()->size();
    // Centred across, at the top: the chart reads from its time axis down, next to the legend.
    return {std::max<qreal>(0, (view.width() - content.width()) / 2), 0};
}

QPointF TimelineView::viewCentre() const {
    return QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0);
}

QPointF TimelineView::chartPointAt(const QPointF& viewPoint) const {
    return (viewPoint + m_scroll - centring()) / m_zoom;
}

QPointF TimelineView::viewPointOf(const QPointF& chartPoint) const {
    return chartPoint * m_zoom - m_scroll + centring();
}

void TimelineView::setZoomValue(qreal zoom) {
    const qreal bounded = std::clamp(zoom, minZoom(), kMaxZoom);
    if (bounded == m_zoom) {
        return;
    }
    m_zoom = bounded;
    Q_EMIT zoomChanged(m_zoom);
}

void TimelineView::zoomAround(qreal zoom, const QPointF& anchor) {
    const QPointF fixed = chartPointAt(anchor);
    setZoomValue(zoom);
    // Where the anchored chart point lands at the new zoom: there it must stay.
    m_scroll = fixed * m_zoom + centring() - anchor;
    clampScroll();
    syncScrollBars();
    viewport()->update();
}

void TimelineView::zoomIn() {
    m_mode = Mode::free;
    zoomAround(m_zoom * kZoomStep, viewCentre());
}

void TimelineView::zoomOut() {
    m_mode = Mode::free;
    zoomAround(m_zoom / kZoomStep, viewCentre());
}

void TimelineView::fit() {
    m_mode = Mode::fit;
    applyMode();
}

void TimelineView::actualSize() {
    m_mode = Mode::free;
    zoomAround(1.0, viewCentre());
    if (const std::optional<qreal> now = m_chart != nullptr ? m_chart->nowX() : std::nullopt) {
        // The now line in the middle, as far as the chart's edges allow.
        pan(QPointF(viewPointOf(QPointF(*now, 0)).x() - viewCentre().x(), 0));
    }
}

void TimelineView::pan(const QPointF& delta) {
    m_scroll += delta;
    clampScroll();
    syncScrollBars();
    viewport()->update();
}

void TimelineView::applyMode() {
    switch (m_mode) {
    case Mode::initial: {
        // Actual size when every row fits the height (under the horizontal scroll bar a chart
        // wider than the view will have); else the whole chart.
        const QSize room = maximumViewportSize();
        const int bar = chartSize().width() > room.width() ? horizontalScrollBar()->sizeHint().height() : 0;
        setZoomValue(chartSize().height() <= room.height() - bar ? 1.0 : fitZoom());
        break;
    }
    case Mode::fit:
        setZoomValue(fitZoom());
        break;
    case Mode::free:
        setZoomValue(m_zoom); // the limits move with the view's size
        break;
    }
    clampScroll();
    syncScrollBars();
    viewport()->update();
}

void TimelineView::clampScroll() {
    const QSizeF content = chartSize() * m_zoom;
    const QSize view = viewport()->size();
    m_scroll.setX(std::clamp<qreal>(m_scroll.x(), 0, std::max<qreal>(0, content.width() - view.width())));
    m_scroll.setY(std::clamp<qreal>(m_scroll.y(), 0, std::max<qreal>(0, content.height() - view.height())));
}

void TimelineView::syncScrollBars() {
    // The scroll bars show the position; the exact (fractional) one is kept here, so zooming
    // around a point does not drift by rounding.
    const QSizeF content = chartSize() * m_zoom;
    const QSize view = viewport()->size();
    // Showing or hiding a bar resizes the viewport at once, which comes back here.
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    // A chart that fits to a rounding error needs no scroll bar.
    const auto range = [](qreal excess) { return std::max(0, static_cast<int>(std::ceil(excess - 0.01))); };
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, range(content.width() - view.width()));
    across->setPageStep(std::max(1, view.width()));
    across->setValue(qRound(m_scroll.x()));
    QScrollBar* down = verticalScrollBar();
    down->setRange(0, range(content.height() - view.height()));
    down->setPageStep(std::max(1, view.height()));
    down->setValue(qRound(m_scroll.y()));
}

void TimelineView::scrollContentsBy(int, int) {
    if (!m_syncing) {
        // Moved by the scroll bars themselves.
        if (horizontalScrollBar()->value() != qRound(m_scroll.x())) {
            m_scroll.setX(horizontalScrollBar()->value());
        }
        if (verticalScrollBar()->value() != qRound(m_scroll.y())) {
            m_scroll.setY(verticalScrollBar()->value());
        }
    }
    viewport()->update();
}

void TimelineView::paintEvent(QPaintEvent* event) {
    if (m_chart == nullptr) {
        return;
    }
    QPainter painter(viewport());
    painter.translate(centring() - m_scroll);
    painter.scale(m_zoom, m_zoom);
    const QRectF exposed = painter.transform().inverted().mapRect(QRectF(event->rect()));
    m_chart->paint(painter, exposed, GlobalData::isDarkMode);
    if (m_chosen && m_chosen->first < m_chart->rows() &&
        m_chosen->second < m_chart->bars(m_chosen->first).size()) {
        // The pass chosen with the keyboard, ringed in the focus colour.
        const QRectF bar = m_chart->bars(m_chosen->first).at(m_chosen->second).rect;
        QPen ring(palette().color(QPalette::Highlight), 2.5);
        ring.setCosmetic(true);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar.adjusted(-2 / m_zoom, -2 / m_zoom, 2 / m_zoom, 2 / m_zoom));
    }
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    applyMode();
    // The lower limit follows the view's size, even where the zoom itself stays.
    Q_EMIT zoomChanged(m_zoom);
}

void TimelineView::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0) {
        event->ignore();
        return;
    }
    m_mode = Mode::free;
    // One notch of a wheel (120) is one zoom step; touch pads send smaller deltas.
    zoomAround(m_zoom * std::pow(kZoomStep, delta / 120.0), event->position());
    event->accept();
}

void TimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_moved = false;
    m_dragFrom = event->position();
    m_pressedAt = event->position();
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // The chart follows the pointer.
    m_moved =
        m_moved || (event->position() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance();
    pan(m_dragFrom - event->position());
    m_dragFrom = event->position();
    event->accept();
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    viewport()->setCursor(Qt::OpenHandCursor);
    event->accept();
    if (!m_moved && m_chart != nullptr) {
        if (const auto bar = m_chart->barAt(chartPointAt(event->position()))) {
            Q_EMIT barClicked(bar->first, bar->second);
        }
    }
}

void TimelineView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_0:
    case Qt::Key_Home:
        fit();
        break;
    case Qt::Key_Left:
        pan(QPointF(-kKeyStep, 0));
        break;
    case Qt::Key_Right:
        pan(QPointF(kKeyStep, 0));
        break;
    case Qt::Key_Up:
        pan(QPointF(0, -kKeyStep));
        break;
    case Qt::Key_Down:
        pan(QPointF(0, kKeyStep));
        break;
    case Qt::Key_PageDown:
        chooseNext(1);
        break;
    case Qt::Key_PageUp:
        chooseNext(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!m_chosen) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        Q_EMIT barClicked(m_chosen->first, m_chosen->second);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}
