#pragma once

// The pass timeline chart: one row per satellite, time running left to right at a fixed scale,
// each pass a bar from AOS to LOS filled by its maximum elevation and outlined in the satellite's
// colour. The geometry is computed once from the passes; painting only draws it.

#include "i18n/label_key.h"
#include "passes/pass_record.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <iterator>
#include <optional>
#include <utility>

class QPainter;

namespace passes {

namespace timeline {

// ---- readers of a pass record ----

// "satellite_name" as text when present; else "satellite": a map's "name" as text (empty when it
// has none), or the text itself; else empty.
QString satelliteName(const PassRecord& pass);
// AOS ("start", "start_time", "aos_time", "aos", "time") and LOS ("end", "end_time", "los_time",
// "los") in local time; none when absent or not an ISO 8601 date-time.
std::optional<QDateTime> start(const PassRecord& pass);
std::optional<QDateTime> end(const PassRecord& pass);
// Degrees above the horizon: the highest sample of "pass"."az_el_time" when that is a list (and
// then only when above 0), else the first of "max_elevation", "elevation", "max_el",
// "peak_elevation" that is a number.
std::optional<double> maxElevation(const PassRecord& pass);

// ---- fixed geometry, in chart pixels ----

inline constexpr int kPixelsPerHour = 300;
inline constexpr int kPixelsPerMinute = kPixelsPerHour / 60;
inline constexpr int kLeft = 150; // x of the window's start
// At text scale 1; the axis and the rows grow with the text scale (see TimelinePainter::top()).
inline constexpr int kTop = 50;       // y of the first row
inline constexpr int kRowHeight = 40; //
inline constexpr int kBarInset = 8;   // from the top of a row to its bars
inline constexpr int kBarRadius = 6;  //

// The palette of satellites, in the order names are met.
inline constexpr QRgb kPalette[] = {0xFF1E88E5, 0xFF43A047, 0xFFFB8C00, 0xFF8E24AA, 0xFF00897B,
                                    0xFFD81B60, 0xFF3949AB, 0xFFFFB300, 0xFF00ACC1, 0xFFAFB42B,
                                    0xFFF4511E, 0xFF039BE5, 0xFF7CB342, 0xFF5E35B1, 0xFF6D4C41};
inline constexpr int kPaletteSize = static_cast<int>(std::size(kPalette));

// ---- elevation classes ----

struct ElevationClass {
    LabelKey name;
    QRgb fill;
    QRgb border; // of the legend's swatch
};
// Excellent (from 50°), Good (from 30°), Fair (from 15°), Poor: the legend's order.
const QList<ElevationClass>& elevationClasses();
// The fill of a bar whose maximum elevation is `elevation` (grey when unknown).
QColor fillFor(std::optional<double> elevation);
inline constexpr QRgb kUnknownFill = 0xFFE0E0E0;

} // namespace timeline

// One pass as drawn: the bar's rectangle in chart pixels, its colours and its text (empty when
// the bar is too narrow or the elevation unknown).
struct TimelineBar {
    QRectF rect;
    QColor fill;
    QColor outline;
    int row = 0;
    int passIndex = 0; // in TimelinePainter::passesOf() of the row's satellite
    QString label;     // shown only where it fits inside the bar
};

// Needs a QGuiApplication: its texts are measured and drawn with the system's fonts.
class TimelinePainter {
public:
    // `windowStart` and `windowEnd` bound the request; the chart covers whole hours from the
    // start, one more than the window holds.
    TimelinePainter(const QList<PassRecord>& passes, const QDateTime& windowStart,
                    const QDateTime& windowEnd);

    QSize size() const { return m_size; }
    int hours() const { return m_hours; }
    int rows() const { return static_cast<int>(m_order.size()); }
    // Satellites by number of passes, most first (equal counts in the order first met).
    const QStringList& satellites() const { return m_order; }
    QColor colorOf(const QString& satellite) const { return m_colors.value(satellite); }
    QList<PassRecord> passesOf(const QString& satellite) const { return m_passes.value(satellite); }
    // The bars of row `row`, left to right.
    const QList<TimelineBar>& bars(int row) const;

    // x of `time` in the chart: the window's start plus 5 px per whole minute after it.
    qreal xOf(const QDateTime& time) const;
    // y of the first row and the height of each, at the text scale the chart was made at.
    int top() const { return m_top; }
    int rowHeight() const { return m_rowHeight; }

    // Where the "now" line is drawn; none (the default) draws none, nor does a time outside the
    // chart's hours.
    void setNow(const std::optional<QDateTime>& now) { m_now = now; }
    // x of the now line; none when there is none.
    std::optional<qreal> nowX() const;

    // The bar under `point` (chart pixels), as its row and its index in bars(row).
    std::optional<std::pair<int, int>> barAt(const QPointF& point) const;
    // The pass a bar stands for.
    PassRecord passOf(const TimelineBar& bar) const;

    // Draws what meets `exposed` (chart pixels) in the light or dark colours.
    void paint(QPainter& painter, const QRectF& exposed, bool dark) const;

    // The whole chart as PNG at `ratio` device pixels per chart pixel, on an opaque background;
    // none when the image cannot be made or encoded.
    std::optional<QByteArray> renderPng(qreal ratio, bool dark) const;

private:
    struct Row {
        QString name;    // shown in the left column, elided to fit it
        QString count;   // "(n)"
        QColor text;     // the satellite's colour, adjusted to read on the background
        QColor textDark; //
        QList<TimelineBar> bars;
        qreal widest = 0; // the widest bar, bounding the search for the bars in view
    };

    void paintBackground(QPainter& painter, const QRectF& area, bool dark) const;
    void paintAxis(QPainter& painter, const QRectF& exposed, bool dark) const;
    void paintGrid(QPainter& painter, const QRectF& exposed, bool dark) const;
    void paintRows(QPainter& painter, const QRectF& exposed, bool dark) const;
    void paintBars(QPainter& painter, const QRectF& exposed) const;
    void paintFooter(QPainter& painter, const QRectF& exposed, bool dark) const;
    void paintNow(QPainter& painter, const QRectF& exposed) const;
    // The rows that meet [top, bottom] (chart pixels), clamped to the chart's rows.
    std::pair<int, int> rowsBetween(qreal top, qreal bottom) const;
    // The hour marks [first, last] whose column meets [left, right], `margin` wider on each side.
    std::pair<int, int> hoursBetween(qreal left, qreal right, qreal margin) const;
    void drawCentred(QPainter& painter, const QPointF& centre, const QString& text) const;

    QDateTime m_start; // local
    std::optional<QDateTime> m_now;
    int m_hours = 1;
    double m_scale = 1;
    int m_top = timeline::kTop;
    int m_rowHeight = timeline::kRowHeight;
    int m_barInset = timeline::kBarInset;
    int m_barHeight = timeline::kRowHeight - 2 * timeline::kBarInset;
    QSize m_size;
    QHash<QString, QList<PassRecord>> m_passes;
    QHash<QString, QColor> m_colors;
    QStringList m_order;
    QList<Row> m_rows;
    QStringList m_hourTexts; // "HH:mm" of each mark
    QStringList m_dateTexts; // day and month of each mark, in the language's order
    QString m_footer;
    QString m_zone; // "local, UTC+1"

    mutable QHash<QString, QStaticText> m_texts; // laid out once, by font and text
    QFont m_hourFont;
    QFont m_dateFont;
    QFont m_minuteFont;
    QFont m_nameFont;
    QFont m_countFont;
    QFont m_watermarkFont;
    QFont m_barFont;
    QFont m_footerFont;
    QFont m_nowFont;
};

// Files this chart's exports leave in the temporary folder: a PNG whose name starts with
// "kestrova_pass_timeline_" or holds "Pass_Timeline_".
bool isTimelineExportFileName(const QString& fileName);

// The message for an export that failed with `error`: the first of render_context,
// image_conversion, file_creation, permission, space or storage the text holds (in any case);
// the general "try again" message otherwise.
LabelKey timelineExportFailure(const QString& error);

} // namespace passes
