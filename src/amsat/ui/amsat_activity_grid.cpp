/*
 * Builds a fixed picture of 2-hour windows: a header of day labels, then one row per line with
 * twelve small buttons for each day. The grid looks up the cell for every day and slot and hands
 * it to an AmsatWindowCell, which decides whether it can be clicked and paints itself. A click
 * travels back as windowSelected() with the cell and the key of its line. Data and selection are
 * taken in the constructor only, so a change needs a new grid.
 */
#include "amsat/ui/amsat_activity_grid.h"

#include "amsat/amsat_presentation.h"
#include "shell/app_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kLabelWidth = 56;
// Twelve cells of 9 px without spacing: 12 * 9 = 108. It must change together with the fixed size
// of AmsatWindowCell, or the day labels no longer span their blocks.
constexpr int kDayWidth = 108;
constexpr int kDayGap = 4;
} // namespace

AmsatWindowCell::AmsatWindowCell(std::optional<AmsatDayCell> window, bool selected, bool tappable,
                                 QWidget* parent)
    : QAbstractButton(parent)
    , m_window(std::move(window))
    , m_selected(selected) {
    setFixedSize(9, 14);
    // Three conditions at once: the grid allows clicks, the window exists and it has reports. A
    // cell that fails one is disabled and left out of the Tab order, but still shows its colour
    // and, if it has a window, its hours.
    const bool canTap = tappable && m_window && !m_window->reports.isEmpty();
    setEnabled(canTap);
    setFocusPolicy(canTap ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(canTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_window) {
        setToolTip(amsattext::windowHours(m_window->slotIndex));
        setAccessibleName(amsattext::windowHours(m_window->slotIndex));
    }
}

void AmsatWindowCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel off each side leaves 8 of the 9 px coloured, which gives neighbouring cells a 1
    // px gap although their layout has no spacing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0, -0.5, 0);
    const QColor colour = QColor::fromRgba(m_window ? amsatkind::displayColour(m_window->kind)
                                                    : amsatkind::displayColour(AmsatStatusKind::empty));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(box, 1, 1);
    // The selection outline wins over the focus frame. Each is inset by half its pen width (0.75
    // for 1.5, 0.5 for 1), so the stroke stays inside the coloured box.
    if (m_selected) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 1, 1);
    } else if (AppStyle::showsFocusFrame(this)) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

AmsatActivityGrid::AmsatActivityGrid(const QList<Line>& lines, const QList<QDateTime>& days,
                                     const QDateTime& nowUtc, const std::optional<Selection>& selected,
                                     bool tappable, const QColor& textColour, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("amsatActivityGrid"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    const QString textCss = QStringLiteral("color: %1;").arg(AppStyle::css(textColour));

    auto* header = new QHBoxLayout();
    header->setSpacing(kDayGap);
    header->addSpacing(kLabelWidth - kDayGap);
    for (const QDateTime& day : days) {
        auto* label = new QLabel(amsattext::dayLabel(day, nowUtc), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(kDayWidth);
        label->setStyleSheet(textCss);
        label->setFont(AppStyle::textFont(10, QFont::DemiBold));
        header->addWidget(label);
    }
    header->addStretch(1);
    column->addLayout(header);

    for (const Line& line : lines) {
        auto* row = new QHBoxLayout();
        row->setSpacing(kDayGap);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(kLabelWidth - kDayGap);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFont(AppStyle::textFont(10));
        label->setStyleSheet(textCss);
        // Measured with the label's own metrics, so the font has to be set before this. The
        // tooltip carries the full text when the label is cut.
        label->setText(label->fontMetrics().elidedText(line.label, Qt::ElideRight, kLabelWidth - kDayGap));
        label->setToolTip(line.label);
        row->addWidget(label);
        for (const QDateTime& day : days) {
            auto* block = new QHBoxLayout();
            block->setSpacing(0);
            for (int slot = 0; slot < 12; ++slot) {
                std::optional<AmsatDayCell> window;
                // The search runs to the end, so of two cells with the same day and slot the last
                // one counts. With no match the window stays unset and is drawn in the colour of
                // the empty kind.
                for (const auto& cell : line.cells) {
                    if (cell.dayUtc == day && cell.slotIndex == slot) {
                        window = cell;
                    }
                }
                // Line, day and slot must all match; otherwise the same hours would be outlined in
                // other rows or on the other day.
                const bool isSelected = selected && selected->lineKey == line.key &&
                                        selected->dayUtc == day && selected->slotIndex == slot;
                auto* cell = new AmsatWindowCell(window, isSelected, tappable, this);
                cell->setObjectName(QStringLiteral("amsatCell"));
                if (window) {
                    // Copies for the lambda: the loop variables and the caller's list may be gone
                    // when the click comes.
                    const AmsatDayCell picked = *window;
                    const QString key = line.key;
                    connect(cell, &QAbstractButton::clicked, this,
                            [this, picked, key]() { Q_EMIT windowSelected(picked, key); });
                }
                block->addWidget(cell);
            }
            row->addLayout(block);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
}
