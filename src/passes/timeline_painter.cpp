#include "passes/timeline_painter.h"

#include "core/global_data.h"
#include "core/image_size.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "passes/pass_reader.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace passes {

namespace {
using namespace timeline;

// Nobody asks for more than a month or so; a nonsense window must not build a chart millions
// of pixels wide.
constexpr qint64 kMostHours = 24 * 400;
constexpr qreal kNameLeft = 10;
constexpr qreal kNameWidth = kLeft - kNameLeft - 4;
constexpr QRgb kDarkBackground = 0xFF1E2D3C;
constexpr QRgb kLightTop = 0xFFB3E5FC;
constexpr QRgb kLightBottom = 0xFFE3F2FD;
constexpr QRgb kBarText = 0xDE000000; // black at 87 %
constexpr QRgb kFooterDot = 0xFF2196F3;
constexpr QRgb kNowLine = 0xFFD32F2F; // reads on the light gradient and on the dark background
constexpr qreal kBarTextPadding = 3;  // px each side of a bar's text

QColor textColor(bool dark) {
    return dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222);
}
QColor gridColor(bool dark) {
    return dark ? QColor(255, 255, 255, 90) : QColor(0, 0, 0, 90);
}
QColor minorGridColor(bool dark) {
    return dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 36);
}

double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The satellite's colour moved toward black (light background) or white (dark background) just
// enough that its name reads on every part of the background (4.5:1); the bars keep the colour.
QColor readable(QRgb colour, bool dark) {
    const QColor base = QColor::fromRgba(colour);
    const QColor target = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QList<QColor> backgrounds =
        dark ? QList<QColor>{QColor::fromRgba(kDarkBackground)}
             : QList<QColor>{QColor::fromRgba(kLightTop), QColor::fromRgba(kLightBottom)};
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed =
            QColor::fromRgbF(static_cast<float>(base.redF() * (1 - t) + target.redF() * t),
                             static_cast<float>(base.greenF() * (1 - t) + target.greenF() * t),
                             static_cast<float>(base.blueF() * (1 - t) + target.blueF() * t));
        const bool reads = std::all_of(backgrounds.begin(), backgrounds.end(), [&mixed](const QColor& below) {
            return contrast(mixed, below) >= 4.5;
        });
        if (reads) {
            return mixed;
        }
    }
    return target;
}

// The window's text scale, never below 1: the chart's smallest texts are small already.
double textScale() {
    return std::clamp(GlobalData::fontScale, 1.0, 2.0);
}

// `size` px at text scale 1.
QFont pixelFont(int size, bool bold, bool italic = false) {
    QFont font;
    font.setPixelSize(qRound(size * textScale()));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

// `text` in the painter's font centred on `centre`, never clipped. The chart draws the same few
// texts many times over (the names in every hour column, the bars' elevations): each is laid out
// once and kept.
void TimelinePainter::drawCentred(QPainter& painter, const QPointF& centre, const QString& text) const {
    const QFont& font = painter.font();
    QString key = font.key();
    key += QChar(0);
    key += text;
    auto it = m_texts.find(key);
    if (it == m_texts.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform(), font);
        it = m_texts.insert(key, laidOut);
    }
    const QSizeF size = it->size();
    painter.drawStaticText(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), *it);
}

TimelinePainter::TimelinePainter(const QList<PassRecord>& passes, const QDateTime& windowStart,
                                 const QDateTime& windowEnd)
    : m_start(windowStart.toLocalTime()) {
    const qint64 seconds = windowStart.isValid() && windowEnd.isValid() ? windowStart.secsTo(windowEnd) : 0;
    m_hours = static_cast<int>(std::clamp<qint64>(seconds / 3600, 0, kMostHours)) + 1;

    int coloured = 0;
    for (const PassRecord& pass : passes) {
        const QString name = timeline::satelliteName(pass);
        if (name.isEmpty()) {
            continue;
        }
        auto it = m_passes.find(name);
        if (it == m_passes.end()) {
            it = m_passes.insert(name, {});
            m_colors.insert(name, QColor::fromRgba(kPalette[coloured % kPaletteSize]));
            ++coloured;
            m_order.append(name);
        }
        it->append(pass);
    }
    std::stable_sort(m_order.begin(), m_order.end(), [this](const QString& a, const QString& b) {
        return m_passes.value(a).size() > m_passes.value(b).size();
    });

    // Texts follow the window's text scale, and the rows and the axis grow with them; time keeps
    // its scale across.
    m_scale = textScale();
    m_top = qRound(kTop * m_scale);
    m_rowHeight = qRound(kRowHeight * m_scale);
    m_barInset = qRound(kBarInset * m_scale);
    m_barHeight = m_rowHeight - 2 * m_barInset;
    m_size = QSize(200 + m_hours * kPixelsPerHour, m_top + rows() * m_rowHeight + qRound(50 * m_scale));

    m_hourFont = pixelFont(11, true);
    m_dateFont = pixelFont(9, false);
    m_minuteFont = pixelFont(8, false);
    m_nameFont = pixelFont(12, true);
    m_countFont = pixelFont(9, true);
    m_watermarkFont = pixelFont(10, true);
    m_barFont = pixelFont(9, true);
    m_footerFont = pixelFont(11, false, true);
    m_nowFont = pixelFont(9, true);

    const QLocale c = QLocale::c();
    const QString dayMonth = dates::dayMonthPattern(GlobalData::languageCode);
    m_hourTexts.reserve(m_hours + 1);
    m_dateTexts.reserve(m_hours + 1);
    for (int i = 0; i <= m_hours; ++i) {
        const QDateTime mark = m_start.addSecs(3600LL * i);
        m_hourTexts.append(c.toString(mark, QStringLiteral("HH:mm")));
        m_dateTexts.append(c.toString(mark, dayMonth));
    }
    m_footer = labels::tr(LabelKey::amsatCardGeneratedBy);
    // The zone the axis is in, above the names (the window's start decides it).
    m_zone = labels::trArgs(LabelKey::timeZoneLocal, {{"offset", passes::utcOffsetText(m_start)}});

    const QFontMetricsF nameMetrics(m_nameFont);
    const QFontMetricsF barMetrics(m_barFont);
    m_rows.reserve(m_order.size());
    for (int r = 0; r < m_order.size(); ++r) {
        const QString& name = m_order.at(r);
        const QList<PassRecord>& list = m_passes[name];
        const QRgb colour = m_colors.value(name).rgba();
        Row row;
        row.name = nameMetrics.elidedText(name, Qt::ElideRight, kNameWidth);
        row.count = QLatin1Char('(') + QString::number(list.size()) + QLatin1Char(')');
        row.text = readable(colour, false);
        row.textDark = readable(colour, true);
        for (int index = 0; index < list.size(); ++index) {
            const PassRecord& pass = list.at(index);
            const auto aos = timeline::start(pass);
            const auto los = timeline::end(pass);
            if (!aos || !los) {
                continue;
            }
            const auto elevation = timeline::maxElevation(pass);
            const qreal left = xOf(*aos);
            const qreal width = std::max<qreal>(xOf(*los) - left, 2);
            TimelineBar bar;
            bar.rect = QRectF(left, m_top + r * m_rowHeight + m_barInset, width, m_barHeight);
            bar.fill = fillFor(elevation);
            bar.outline = QColor::fromRgba(colour);
            bar.row = r;
            if (elevation) {
                // Only inside its bar: a text wider than the bar would run over the next one.
                const QString label = labels::trArgs(LabelKey::timelineBarMax,
                                                     {{"elevation", passes::elevationText(elevation)}});
                if (barMetrics.horizontalAdvance(label) + 2 * kBarTextPadding <= width) {
                    bar.label = label;
                }
            }
            bar.passIndex = index;
            row.widest = std::max(row.widest, width);
            row.bars.append(bar);
        }
        std::stable_sort(row.bars.begin(), row.bars.end(), [](const TimelineBar& a, const TimelineBar& b) {
            return a.rect.left() < b.rect.left();
        });
        m_rows.append(row);
    }
}

const QList<TimelineBar>& TimelinePainter::bars(int row) const {
    static const QList<TimelineBar> none;
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).bars : none;
}

qreal TimelinePainter::xOf(const QDateTime& time) const {
    // Whole minutes, truncated toward zero like the grid's ten-minute marks.
    const qint64 minutes = m_start.secsTo(time) / 60;
    return kLeft + static_cast<qreal>(minutes) * kPixelsPerMinute;
}

std::pair<int, int> TimelinePainter::hoursBetween(qreal left, qreal right, qreal margin) const {
    const int first = static_cast<int>(std::floor((left - margin - kLeft) / kPixelsPerHour));
    const int last = static_cast<int>(std::ceil((right + margin - kLeft) / kPixelsPerHour));
    return {std::max(first, 0), std::min(last, m_hours)};
}

void TimelinePainter::paint(QPainter& painter, const QRectF& exposed, bool dark) const {
    const QRectF area = exposed.intersected(QRectF(QPointF(0, 0), QSizeF(m_size)));
    if (area.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Time runs left to right in every language, and so do the chart's texts.
    painter.setLayoutDirection(Qt::LeftToRight);
    paintBackground(painter, area, dark);
    paintAxis(painter, area, dark);
    paintGrid(painter, area, dark);
    paintRows(painter, area, dark);
    paintBars(painter, area);
    paintNow(painter, area);
    paintFooter(painter, area, dark);
    painter.restore();
}

void TimelinePainter::paintBackground(QPainter& painter, const QRectF& area, bool dark) const {
    if (dark) {
        painter.fillRect(area, QColor::fromRgba(kDarkBackground));
        return;
    }
    QLinearGradient gradient(QPointF(0, 0), QPointF(m_size.width(), m_size.height()));
    gradient.setColorAt(0, QColor::fromRgba(kLightTop));
    gradient.setColorAt(1, QColor::fromRgba(kLightBottom));
    painter.fillRect(area, gradient);
}

void TimelinePainter::paintAxis(QPainter& painter, const QRectF& exposed, bool dark) const {
    if (exposed.top() > m_top) {
        return;
    }
    const auto [first, last] = hoursBetween(exposed.left(), exposed.right(), 60);
    const QColor text = textColor(dark);
    painter.setPen(text);
    painter.setFont(m_hourFont);
    for (int i = first; i <= last; ++i) {
        drawCentred(painter, QPointF(kLeft + i * kPixelsPerHour, 15 * m_scale), m_hourTexts.at(i));
    }
    painter.setFont(m_dateFont);
    for (int i = first; i <= last; ++i) {
        drawCentred(painter, QPointF(kLeft + i * kPixelsPerHour, 30 * m_scale), m_dateTexts.at(i));
    }
    painter.setFont(m_minuteFont);
    painter.setOpacity(0.7);
    static const QString minutes[] = {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                      QStringLiteral("40"), QStringLiteral("50")};
    for (int i = first; i <= last && i < m_hours; ++i) {
        for (int j = 1; j <= 5; ++j) {
            drawCentred(painter, QPointF(kLeft + i * kPixelsPerHour + 50 * j, 35 * m_scale), minutes[j - 1]);
        }
    }
    painter.setOpacity(1.0);
    QVarLengthArray<QLineF, 64> ticks;
    for (int i = first; i <= last; ++i) {
        const qreal x = kLeft + i * kPixelsPerHour;
        ticks.append(QLineF(x, m_top - 5 * m_scale, x, m_top));
    }
    painter.setPen(QPen(text, 2));
    painter.drawLines(ticks.constData(), static_cast<int>(ticks.size()));
    if (exposed.left() < kLeft) {
        painter.setPen(text);
        painter.setFont(m_dateFont);
        painter.drawText(QRectF(kNameLeft, 0, kNameWidth, m_top - 5 * m_scale),
                         Qt::AlignLeft | Qt::AlignVCenter, m_zone);
    }
}

void TimelinePainter::paintGrid(QPainter& painter, const QRectF& exposed, bool dark) const {
    const qreal bottom = m_top + rows() * m_rowHeight;
    if (exposed.bottom() < m_top - 1 || exposed.top() > bottom + 1) {
        return;
    }
    // Whole lengths: a line cut at the exposed edge would end with a different antialiased step
    // than the same line drawn whole. The painter's clip keeps the cost to what is in view.
    const qreal top = m_top;
    const qreal foot = bottom;
    const auto [first, last] = hoursBetween(exposed.left(), exposed.right(), 1);
    QVarLengthArray<QLineF, 64> major;
    QVarLengthArray<QLineF, 256> minor;
    for (int i = first; i <= last; ++i) {
        const qreal x = kLeft + i * kPixelsPerHour;
        major.append(QLineF(x, top, x, foot));
        if (i < m_hours) {
            for (int j = 1; j <= 5; ++j) {
                minor.append(QLineF(x + 50 * j, top, x + 50 * j, foot));
            }
        }
    }
    const qreal left = kLeft;
    const qreal right = kLeft + m_hours * kPixelsPerHour;
    if (exposed.right() >= left && exposed.left() <= right) {
        const int firstRow =
            std::max(0, static_cast<int>(std::floor((exposed.top() - 1 - m_top) / m_rowHeight)));
        const int lastRow =
            std::min(rows(), static_cast<int>(std::ceil((exposed.bottom() + 1 - m_top) / m_rowHeight)));
        for (int r = firstRow; r <= lastRow; ++r) {
            const qreal y = m_top + r * m_rowHeight;
            major.append(QLineF(left, y, right, y));
        }
    }
    painter.setPen(QPen(minorGridColor(dark), 0.5));
    painter.drawLines(minor.constData(), static_cast<int>(minor.size()));
    painter.setPen(QPen(gridColor(dark), 1));
    painter.drawLines(major.constData(), static_cast<int>(major.size()));
}

void TimelinePainter::paintRows(QPainter& painter, const QRectF& exposed, bool dark) const {
    if (m_rows.isEmpty()) {
        return;
    }
    const auto [firstRow, lastRow] = rowsBetween(exposed.top(), exposed.bottom());
    if (firstRow > lastRow) {
        return;
    }
    if (exposed.left() < kLeft) {
        for (int r = firstRow; r <= lastRow; ++r) {
            const Row& row = m_rows.at(r);
            const qreal middle = m_top + r * m_rowHeight + m_rowHeight / 2.0;
            painter.setPen(dark ? row.textDark : row.text);
            painter.setFont(m_nameFont);
            painter.drawText(QRectF(kNameLeft, middle - 10 * m_scale, kNameWidth, 20 * m_scale),
                             Qt::AlignLeft | Qt::AlignVCenter, row.name);
            painter.setFont(m_countFont);
            painter.drawText(QRectF(kNameLeft, middle + 7 * m_scale, kNameWidth, 12 * m_scale),
                             Qt::AlignLeft | Qt::AlignVCenter, row.count);
        }
    }
    // The name again in every hour column, faint, so a row can be told far from its label; only
    // where no bar of the row lies under it, which it would make unreadable.
    const auto [first, last] = hoursBetween(exposed.left(), exposed.right(), 100);
    painter.setFont(m_watermarkFont);
    painter.setOpacity(0.5);
    const QFontMetricsF watermark(m_watermarkFont);
    for (int r = firstRow; r <= lastRow; ++r) {
        const Row& row = m_rows.at(r);
        painter.setPen(dark ? row.textDark : row.text);
        const qreal middle = m_top + r * m_rowHeight + m_rowHeight / 2.0;
        const qreal half = watermark.horizontalAdvance(m_order.at(r)) / 2 + kBarTextPadding;
        for (int i = first; i < last && i < m_hours; ++i) {
            const qreal centre = kLeft + kPixelsPerHour / 2.0 + i * kPixelsPerHour;
            const qreal from = centre - half;
            const qreal to = centre + half;
            bool covered = false;
            // Bars are sorted by their left edge: only those from `from - widest` to `to` can meet it.
            for (auto bar = std::lower_bound(row.bars.begin(), row.bars.end(), from - row.widest,
                                             [](const TimelineBar&b, qreal x) { return b.rect.left() < x; });
                 bar != row.bars.end() && bar->rect.left() <= to && !covered; ++bar) {
                covered = bar->rect.right() >= from;
            }
            if (!covered) {
                drawCentred(painter, QPointF(centre, middle), m_order.at(r));
            }
        }
    }
    painter.setOpacity(1.0);
}

void TimelinePainter::paintBars(QPainter& painter, const QRectF& exposed) const {
    if (m_rows.isEmpty()) {
        return;
    }
    const auto [firstRow, lastRow] = rowsBetween(exposed.top(), exposed.bottom());
    painter.setFont(m_barFont);
    const QColor barText = QColor::fromRgba(kBarText);
    for (int r = firstRow; r <= lastRow; ++r) {
        const Row& row = m_rows.at(r);
        // Bars are sorted by their left edge; none left of this one can reach the exposed area.
        const qreal from = exposed.left() - row.widest - 1;
        auto it = std::lower_bound(row.bars.begin(), row.bars.end(), from,
                                   [](const TimelineBar& bar, qreal x) { return bar.rect.left() < x; });
        for (; it != row.bars.end() && it->rect.left() <= exposed.right() + 1; ++it) {
            if (it->rect.right() < exposed.left() - 1) {
                continue;
            }
            // The outline inside the bar's rectangle, on whole pixels at actual size.
            painter.setPen(QPen(it->outline, 1));
            painter.setBrush(it->fill);
            painter.drawRoundedRect(it->rect.adjusted(0.5, 0.5, -0.5, -0.5), kBarRadius, kBarRadius);
            if (!it->label.isEmpty()) {
                painter.setPen(barText);
                drawCentred(painter, it->rect.center(), it->label);
            }
        }
    }
    painter.setBrush(Qt::NoBrush);
}

std::pair<int, int> TimelinePainter::rowsBetween(qreal top, qreal bottom) const {
    return {std::max(0, static_cast<int>(std::floor((top - m_top) / m_rowHeight))),
            std::min(rows() - 1, static_cast<int>(std::floor((bottom - m_top) / m_rowHeight)))};
}

std::optional<qreal> TimelinePainter::nowX() const {
    if (!m_now || !m_now->isValid()) {
        return std::nullopt;
    }
    const qreal x = xOf(*m_now);
    if (x < kLeft || x > kLeft + m_hours * kPixelsPerHour) {
        return std::nullopt;
    }
    return x;
}

std::optional<std::pair<int, int>> TimelinePainter::barAt(const QPointF& point) const {
    const auto [row, last] = rowsBetween(point.y(), point.y());
    if (row != last || row < 0 || row >= m_rows.size()) {
        return std::nullopt;
    }
    const QList<TimelineBar>& bars = m_rows.at(row).bars;
    for (int i = 0; i < bars.size(); ++i) {
        if (bars.at(i).rect.contains(point)) {
            return std::pair{row, i};
        }
    }
    return std::nullopt;
}

PassRecord TimelinePainter::passOf(const TimelineBar& bar) const {
    if (bar.row < 0 || bar.row >= m_order.size()) {
        return {};
    }
    return m_passes.value(m_order.at(bar.row)).value(bar.passIndex);
}

void TimelinePainter::paintNow(QPainter& painter, const QRectF& exposed) const {
    const std::optional<qreal> x = nowX();
    if (!x || *x < exposed.left() - 60 || *x > exposed.right() + 60) {
        return;
    }
    const qreal bottom = m_top + rows() * m_rowHeight;
    painter.setPen(QPen(QColor::fromRgba(kNowLine), 2));
    painter.drawLine(QLineF(*x, m_top - 5 * m_scale, *x, bottom));
    // The word above the line, under the hour marks' ticks.
    painter.setFont(m_nowFont);
    painter.setPen(QColor::fromRgba(kNowLine));
    const QFontMetricsF metrics(m_nowFont);
    const QString word = labels::tr(LabelKey::timelineNow);
    drawCentred(painter, QPointF(*x, bottom + metrics.height() / 2 + 2), word);
}

void TimelinePainter::paintFooter(QPainter& painter, const QRectF& exposed, bool dark) const {
    const QPointF centre(110 + m_hours * kPixelsPerHour / 2.0, m_top + rows() * m_rowHeight + 30 * m_scale);
    // The text's room: generous, so no measuring is needed here.
    const QRectF text(centre.x() + 12, centre.y() - 10, 600, 20);
    const QRectF footer(centre.x() - 9, centre.y() - 10, text.right() - centre.x() + 9, 20);
    if (!footer.intersects(exposed)) {
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kFooterDot));
    painter.drawEllipse(centre, 8, 8);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, 3, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(textColor(dark));
    painter.setFont(m_footerFont);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_footer);
}

std::optional<QByteArray> TimelinePainter::renderPng(qreal ratio, bool dark) const {
    if (!(ratio > 0)) {
        return std::nullopt;
    }
    QImage image(imagePixelSize(QSizeF(m_size), ratio), QImage::Format_RGB32);
    if (image.isNull()) {
        return std::nullopt;
    }
    // The sides are rounded up: the sliver past the chart gets the background's colour too.
    image.fill(QColor::fromRgba(dark ? kDarkBackground : kLightBottom));
    {
        QPainter painter(&image);
        if (!painter.isActive()) {
            return std::nullopt;
        }
        painter.scale(ratio, ratio);
        paint(painter, QRectF(QPointF(0, 0), QSizeF(m_size)), dark);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG", 80)) {
        return std::nullopt;
    }
    buffer.close();
    return bytes;
}

} // namespace passes
