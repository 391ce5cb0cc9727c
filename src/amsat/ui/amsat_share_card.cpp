/*
 * Builds fixed-width cards with white text on a gradient, ready to be rendered as images. The
 * frame paints the background and owns one vertical column; its helpers append a header, chips and
 * a signature line. Each card's constructor fills that column from top to bottom, so the order of
 * calls is the order on the card. Everything is copied into labels and a grid at construction, and
 * a card with other data means a new object.
 */
#include "amsat/ui/amsat_share_card.h"

#include "amsat/amsat_presentation.h"
#include "amsat/ui/amsat_activity_grid.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Plain text format keeps characters such as "<" in report or satellite texts from being read as
// markup. Wrapping lets long texts grow downwards, as the card's width is fixed.
QLabel* whiteLabel(const QString& text, QWidget* parent, double size, int weight = QFont::Normal,
                   bool italic = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = AppStyle::textFont(size, weight);
    font.setItalic(italic);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

QLabel* iconLabel(const QString& name, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconFont::pixmap(name, size, Qt::white, 3.0));
    label->setFixedSize(size, size);
    return label;
}
} // namespace

ShareCardFrame::ShareCardFrame(int width, QWidget* parent)
    : QFrame(parent) {
    setFixedWidth(width);
    // Leaves the corners outside the rounded rectangle transparent instead of filled with the
    // window colour.
    setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 14, 14, 12);
    m_column->setSpacing(8);
}

void ShareCardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = GlobalData::isDarkMode;
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    // Dark enough at both ends for the white texts on it.
    gradient.setColorAt(0, ThemeColors::shareCardGradientStart());
    gradient.setColorAt(1, ThemeColors::shareCardGradientEnd());
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor::fromRgba(dark ? 0xFF3C5A78 : 0xFF64B5F6), 2));
    // A 2 px pen is centred on its path, so half of it falls outside. The 1 px inset keeps the
    // whole border in the widget: at a width of 300 the path runs from 1 to 299 and the stroke
    // from 0 to 300.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

// With a subtitle, the title is a small line (12, normal) above the large bold subtitle (16).
// Without one, the title itself is bold at 15.
void ShareCardFrame::addHeader(const QString& title, const QString& subtitle, int titleLines) {
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(iconLabel(QStringLiteral("satellite_alt"), 28, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* titleLabel = whiteLabel(title, this, subtitle.isEmpty() ? 15 : 12,
                                  subtitle.isEmpty() ? QFont::Bold : QFont::Normal);
    // Caps the wrapped title at `titleLines` lines plus 2 px; with a line spacing of 18 and two
    // lines that is 38 px. Text beyond it is cut off, not shortened with an ellipsis.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * titleLines + 2);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        texts->addWidget(whiteLabel(subtitle, this, 16, QFont::Bold));
    }
    header->addLayout(texts, 1);
    m_column->addLayout(header);
}

void ShareCardFrame::addChip(const QString& text) {
    auto* chip = whiteLabel(text, this, 10);
    // Replaces the style sheet set by whiteLabel(), so the white text colour has to be repeated
    // here.
    chip->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 5px 8px;")
                            .arg(AppStyle::css(ThemeColors::shareCardChipColor())));
    m_column->addWidget(chip);
}

void ShareCardFrame::addGeneratedBy() {
    // Always left to right: it is the program's signature, not running text.
    auto* line = new QWidget(this);
    // Layout direction belongs to a widget, which is why the row sits in one of its own instead of
    // being added to the column as a bare layout.
    line->setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Equal stretches on both sides centre the icon and text.
    row->addStretch(1);
    row->addWidget(iconLabel(QStringLiteral("satellite_alt"), 12, line));
    row->addWidget(whiteLabel(labels::tr(LabelKey::amsatCardGeneratedBy), line, 10, QFont::Normal, true));
    row->addStretch(1);
    m_column->addWidget(line);
}

AmsatShareCard::AmsatShareCard(const Data& data, QWidget* parent)
    : ShareCardFrame(300, parent) {
    setObjectName(QStringLiteral("amsatShareCard"));
    addHeader(labels::tr(LabelKey::amsatActivityTitle), data.satelliteName, 1);

    QList<AmsatActivityGrid::Line> lines;
    for (const auto& [mode, windows] : data.windowsByMode) {
        // Two rows of one mode make one line; the later row's windows win.
        const QString& key = mode; // clang before 16 cannot capture a structured binding
        // The first row of a mode fixes the line's place. Rows FM, CW, FM give two lines, FM then
        // CW, with FM showing the windows of the third row.
        auto it = std::find_if(lines.begin(), lines.end(), [&key](const auto& l) { return l.key == key; });
        if (it != lines.end()) {
            it->cells = windows;
        } else {
            lines.append({mode, amsattext::modeLabel(mode), windows});
        }
    }
    std::optional<AmsatActivityGrid::Selection> selection;
    // The grid finds its highlight by line key, day and slot, so both the window and its mode are
    // needed. With a window alone nothing is highlighted, but the detail box below still appears,
    // without the mode in its heading.
    if (data.selectedWindow && data.selectedModeTag) {
        selection = AmsatActivityGrid::Selection{*data.selectedModeTag, data.selectedWindow->dayUtc,
                                                 data.selectedWindow->slotIndex};
    }
    // `false` makes the cells not tappable, as the card is a picture.
    column()->addWidget(
        new AmsatActivityGrid(lines, data.visibleDays, data.nowUtc, selection, false, Qt::white, this));

    if (!data.dropdownOnlyModes.isEmpty()) {
        QStringList modes;
        for (const QString& mode : data.dropdownOnlyModes) {
            modes.append(amsattext::modeLabel(mode));
        }
        column()->addWidget(whiteLabel(
            labels::trArgs(LabelKey::amsatCardNoReportsModes, {{"modes", modes.join(QStringLiteral(", "))}}),
            this, 10, QFont::Normal, true));
    }

    if (data.selectedWindow) {
        const AmsatDayCell& window = *data.selectedWindow;
        QString first;
        if (data.selectedModeTag) {
            first = amsattext::modeLabel(*data.selectedModeTag) + QStringLiteral("  •  ");
        }
        first += amsattext::windowHeading(window.dayUtc, window.slotIndex);
        // The heading comes first, then one line per report, or a single "no reports" line; the
        // plain text label breaks at each newline.
        QStringList text{first};
        for (const auto& report : window.reports) {
            text.append(amsattext::reportLine(report, false));
        }
        if (window.reports.isEmpty()) {
            text.append(labels::tr(LabelKey::amsatNoReportsInWindow));
        }
        auto* detail = whiteLabel(text.join(QLatin1Char('\n')), this, 10);
        detail->setObjectName(QStringLiteral("amsatCardDetail"));
        // Also replaces the sheet from whiteLabel(), hence the repeated colour.
        detail->setStyleSheet(
            QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 6px;")
                .arg(AppStyle::css(ThemeColors::shareCardBoxColor())));
        column()->addWidget(detail);
    }

    addChip(labels::trArgs(LabelKey::amsatCardSource, {{"host", data.amsatHost}}) + QStringLiteral("  •  ") +
            amsattext::asOf(data.fetchedAtUtc));
    addGeneratedBy();
}

CompactInfoShareCard::CompactInfoShareCard(const QString& title, const QList<QPair<QString, QString>>& lines,
                                           const QDateTime& localNow, QWidget* parent)
    : ShareCardFrame(360, parent) {
    setObjectName(QStringLiteral("compactInfoShareCard"));
    // The empty subtitle selects the bold title, which may take two lines here.
    addHeader(title, QString(), 2);
    for (const auto& [label, value] : lines) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        auto* name = whiteLabel(label + QLatin1Char(':'), this, 11, QFont::Bold);
        // A fixed name width lines up the values of all rows. Of the 360 px, margins take 28, the
        // name 80 and the gap 6, which leaves 246 for the value; longer values wrap.
        name->setFixedWidth(80);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(whiteLabel(value, this, 11), 1);
        column()->addLayout(row);
    }
    // The C locale keeps digits and order the same in every language, as in "2026-08-02 14:16".
    // The time is printed as passed in, without conversion, so the caller must supply local time
    // to match the label.
    addChip(QLocale::c().toString(localNow, QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(' ') +
            labels::tr(LabelKey::lblLocalTime));
    addGeneratedBy();
}
