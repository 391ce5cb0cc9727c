#pragma once

#include "passes/pass_record.h"
#include "passes/timeline_painter.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QProgressBar;
class QToolButton;
struct Platform;
struct ShareRequest;

// The timeline chart in a view that zooms and pans: the wheel zooms around the pointer, a drag
// with the left button moves the chart, + / - zoom around the middle, the arrow keys move it and
// 0 or Home shows the whole chart. Page Down and Page Up choose the next or previous pass in time
// (ringed and brought into view), and Enter or Space opens the chosen one, as a click on its bar
// does. The chart's own coordinates are pixels at zoom 1.
class TimelineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal kMaxZoom = 4.0;
    static constexpr qreal kLeastZoom = 0.1; // the whole of a very large chart is not shown
    static constexpr qreal kZoomStep = 1.25;
    static constexpr int kKeyStep = 40; // view pixels an arrow key moves

    // The least height of a row that "fit" keeps, in view pixels: below it names and bars can no
    // longer be read, and the view scrolls instead.
    static constexpr qreal kReadableRowHeight = 26;

    explicit TimelineView(QWidget* parent = nullptr);

    // The chart to show; not owned, and must outlive the view or be replaced first.
    void setChart(const passes::TimelinePainter* chart);

    qreal zoom() const { return m_zoom; }
    // The zoom at which the whole chart fits the view.
    qreal wholeZoom() const;
    // The zoom of "fit": the whole chart, but never with rows lower than kReadableRowHeight.
    qreal fitZoom() const;
    // Out as far as the whole chart fitting the view (or actual size, when that fits already),
    // never below kLeastZoom; in up to kMaxZoom.
    qreal minZoom() const;
    qreal maxZoom() const { return kMaxZoom; }
    // The top-left corner of the view in the zoomed chart, in view pixels.
    QPointF scrollPosition() const { return m_scroll; }
    // The chart point under a point of the view (the viewport's coordinates), and back.
    QPointF chartPointAt(const QPointF& viewPoint) const;
    QPointF viewPointOf(const QPointF& chartPoint) const;

    // `zoom` (kept within the limits) with the chart point under `anchor` staying where it is.
    void zoomAround(qreal zoom, const QPointF& anchor);
    void zoomIn();
    void zoomOut();
    void fit();
    // Zoom 1, centred on the now line where the chart has one.
    void actualSize();
    // Moves the view over the chart by `delta` view pixels (within the chart).
    void pan(const QPointF& delta);

    void retranslate();

    // The bar chosen with the keyboard (its row and index in bars(row)), if any.
    std::optional<std::pair<int, int>> chosenBar() const { return m_chosen; }
    // Chooses the pass `step` places later in time (earlier when negative) than the chosen one,
    // the first or last when none is chosen; kept at the ends.
    void chooseNext(int step);

Q_SIGNALS:
    // The zoom changed, or the limits it is kept within did (the view was resized).
    void zoomChanged(qreal zoom);
    // A bar was clicked (pressed and released without a drag): its row and index in bars(row).
    void barClicked(int row, int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The accessible description: one sentence per row of the chart.
    void describe();
    // How the zoom follows the view's size: the first rule until the user zooms, the whole chart
    // after "fit", and left alone otherwise.
    enum class Mode { initial, fit, free };

    QSizeF chartSize() const;
    QPointF centring() const; // where the chart starts when it is smaller than the view
    QPointF viewCentre() const;
    void setZoomValue(qreal zoom);
    void applyMode();
    void clampScroll();
    void syncScrollBars();

    const passes::TimelinePainter* m_chart = nullptr;
    qreal m_zoom = 1.0;
    QPointF m_scroll;
    Mode m_mode = Mode::initial;
    bool m_syncing = false;
    bool m_dragging = false;
    QPointF m_dragFrom;
    QPointF m_pressedAt;
    bool m_moved = false; // the press became a drag
    std::optional<std::pair<int, int>> m_chosen;
};

// The timeline of many satellites' passes over a request window, with the place, the counts and
// the elevation legend above it, and a button that shares the chart as a PNG.
class PassTimelinePage : public QWidget {
    Q_OBJECT
public:
    // Pixel ratio of the shared image, lowered where the chart would become too large: no side
    // longer than kExportMaxSide, which every viewer and share target takes.
    static constexpr qreal kExportRatio = 5.0;
    static constexpr int kExportMaxSide = 8192;

    // `platform` (not owned) gives the temporary folder, the clock and the share sheet.
    PassTimelinePage(QList<PassRecord> passes, QString location, QDateTime windowStart, QDateTime windowEnd,
                     const Platform* platform, QWidget* parent = nullptr);
    ~PassTimelinePage() override;

    // "Timeline dd/MM/yy HH:mm - dd/MM/yy HH:mm" of the window, in local time.
    QString title() const;
    const passes::TimelinePainter& chart() const { return *m_chart; }
    // Null when no pass names a satellite (the page then says there is nothing to show).
    TimelineView* view() const { return m_view; }
    bool isExporting() const { return m_exporting; }

    // Draws the chart into a PNG in the temporary folder and offers it through the share sheet.
    QCoro::Task<void> exportImage();

Q_SIGNALS:
    void titleChanged(const QString& title);
    void exportingChanged(bool exporting);

protected:
    void changeEvent(QEvent* event) override;

    // Opens the details of the pass a bar stands for.
    void openDetails(int row, int index);

private:
    void retranslate();
    void rebuildChart();
    void updateNow();
    void setExporting(bool exporting);
    void showMessage(const QString& text);
    void fail(const QString& error, const QString& path);
    ShareRequest shareRequest(const QString& path);

    QList<PassRecord> m_passes;
    QString m_location;
    QDateTime m_windowStart;
    QDateTime m_windowEnd;
    const Platform* m_platform = nullptr;
    std::unique_ptr<passes::TimelinePainter> m_chart;
    bool m_exporting = false;

    TimelineView* m_view = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_locationLabel = nullptr;
    QLabel* m_passCount = nullptr;
    QLabel* m_satelliteCount = nullptr;
    QList<QLabel*> m_legendNames;
    QToolButton* m_share = nullptr;
    QProgressBar* m_busy = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_zoomFit = nullptr;
    QToolButton* m_zoomActual = nullptr;
};
