#include "qso/ui/qso_statistics_card.h"

#include "core/global_data.h"
#include "i18n/globallables.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kChartRow = 80; // the bars with their counts
constexpr int kBarWidth = 22;

QString monthName(int month) {
    return QLocale(GlobalData::languageCode).standaloneMonthName(month, QLocale::ShortFormat);
}
} // namespace

MonthlyChart::MonthlyChart(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("qsoMonthlyChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MonthlyChart::setBars(QList<qsostats::MonthBar> bars) {
    m_bars = std::move(bars);
    updateGeometry();
    update();
}

QSize MonthlyChart::sizeHint() const {
    const QFontMetrics metrics(AppStyle::textFont(11));
    return {static_cast<int>(m_bars.size()) * (kBarWidth + 8), kChartRow + metrics.height() + 6};
}

QSize MonthlyChart::minimumSizeHint() const {
    return {static_cast<int>(m_bars.size()) * (kBarWidth / 2 + 2), sizeHint().height()};
}

void MonthlyChart::paintEvent(QPaintEvent*) {
    if (m_bars.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont countFont = AppStyle::textFont(11, QFont::DemiBold);
    const QFont monthFont = AppStyle::textFont(11);
    const QColor text = palette().color(QPalette::WindowText);
    QColor faint = text;
    faint.setAlphaF(0.45);
    const qreal slot = qreal(width()) / m_bars.size();
    const qreal barWidth = std::min<qreal>(kBarWidth, slot - 4);
    // The bars read from January on the left, also in a right-to-left language: a calendar's order.
    for (int i = 0; i < m_bars.size(); ++i) {
        const qsostats::MonthBar& bar = m_bars[i];
        const qreal centre = slot * (i + 0.5);
        const QRectF rect(centre - barWidth / 2, kChartRow - bar.height, barWidth, bar.height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(bar.upcoming ? qsostats::kUpcomingColor
                                                       : qsostats::kMonthColors[bar.month - 1]));
        painter.drawRoundedRect(rect, 3, 3);
        painter.setPen(bar.upcoming ? faint : text);
        if (bar.count > 0 || bar.upcoming) {
            painter.setFont(countFont);
            painter.drawText(QRectF(centre - slot / 2, rect.top() - 18, slot, 16),
                             Qt::AlignHCenter | Qt::AlignBottom, QString::number(bar.count));
        }
        painter.setFont(monthFont);
        const QString name = monthName(bar.month);
        const QFontMetrics metrics(monthFont);
        painter.drawText(QRectF(centre - slot / 2, kChartRow + 3, slot, metrics.height()), Qt::AlignCenter,
                         metrics.elidedText(name, Qt::ElideRight, static_cast<int>(slot)));
    }
}

QsoStatisticsCard::QsoStatisticsCard(Look look, QWidget* parent)
    : QFrame(parent)
    , m_look(look) {
    setObjectName(look == Look::screen ? QStringLiteral("qsoStatisticsCard")
                                       : QStringLiteral("qsoStatisticsExport"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    const int margin = look == Look::screen ? 14 : 24;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);
    const auto divider = [this, column] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(1);
        m_dividers.append(line);
        column->addWidget(line);
    };

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("qsoStatsTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    AppStyle::setTextRole(m_title, look == Look::screen ? 17 : 26, QFont::Bold, true);
    if (look == Look::screen) {
        auto* header = new QHBoxLayout();
        m_previous = AppStyle::iconButton(QStringLiteral("chevron_left"), QString(),
                                          QStringLiteral("qsoStatsPrevYear"), this);
        m_next = AppStyle::iconButton(QStringLiteral("chevron_right"), QString(),
                                      QStringLiteral("qsoStatsNextYear"), this);
        m_share =
            AppStyle::iconButton(QStringLiteral("share"), QString(), QStringLiteral("qsoStatsShare"), this);
        connect(m_previous, &QToolButton::clicked, this, [this] {
            if (const std::optional<int> year = m_stats.previousYear()) {
                Q_EMIT yearChosen(*year);
            }
        });
        connect(m_next, &QToolButton::clicked, this, [this] {
            if (const std::optional<int> year = m_stats.nextYear()) {
                Q_EMIT yearChosen(*year);
            }
        });
        connect(m_share, &QToolButton::clicked, this, &QsoStatisticsCard::shareRequested);
        header->addWidget(m_previous);
        header->addWidget(m_title, 1);
        header->addWidget(m_next);
        header->addWidget(m_share);
        column->addLayout(header);
    } else {
        // The image reads left to right whatever the language.
        setLayoutDirection(Qt::LeftToRight);
        setFixedWidth(kExportWidth);
        column->addWidget(m_title);
        divider();
    }

    auto* items = new QHBoxLayout();
    items->setSpacing(8);
    for (const char* name : {"qsoStatsStations", "qsoStatsGrids", "qsoStatsFurthest"}) {
        auto* item = new QVBoxLayout();
        item->setSpacing(2);
        auto* caption = new QLabel(this);
        caption->setTextFormat(Qt::PlainText);
        caption->setAlignment(Qt::AlignCenter);
        caption->setWordWrap(true);
        AppStyle::setTextRole(caption, look == Look::screen ? 12 : 14);
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignCenter);
        value->setWordWrap(true);
        AppStyle::setTextRole(value, look == Look::screen ? 16 : 20, QFont::Bold);
        item->addWidget(caption);
        item->addWidget(value);
        item->addStretch();
        items->addLayout(item, 1);
        m_captions.append(caption);
        m_values.append(value);
    }
    column->addLayout(items);
    if (look == Look::screen) {
        divider();
    }

    m_chart = new MonthlyChart(this);
    if (look == Look::screen) {
        column->addWidget(m_chart);
    } else {
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("qsoStatsChartPanel"));
        panel->setFixedHeight(200);
        auto* inside = new QVBoxLayout(panel);
        inside->addStretch();
        inside->addWidget(m_chart);
        column->addWidget(panel);
    }
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("qsoStatsTotal"));
    m_total->setTextFormat(Qt::PlainText);
    m_total->setAlignment(Qt::AlignCenter);
    m_total->setWordWrap(true);
    AppStyle::setTextRole(m_total, 13, QFont::DemiBold);
    column->addWidget(m_total);

    m_credit = new QLabel(this);
    m_credit->setTextFormat(Qt::PlainText);
    m_credit->setAlignment(Qt::AlignCenter);
    m_credit->setWordWrap(true);
    if (look == Look::screen) {
        AppStyle::setTextRole(m_credit, 11);
        column->addWidget(m_credit);
    } else {
        QFont italic = AppStyle::textFont(13);
        italic.setItalic(true);
        m_credit->setFont(italic);
        auto* footer = new QHBoxLayout();
        auto* icon = new QLabel(this);
        icon->setPixmap(
            IconFont::pixmap(QStringLiteral("satellite_alt"), 18, ThemeColors::infoIconColor(), 3));
        footer->addStretch();
        footer->addWidget(icon);
        footer->addWidget(m_credit);
        footer->addStretch();
        column->addLayout(footer);
    }
    applyColors();
    retranslate();
}

void QsoStatisticsCard::applyColors() {
    const QColor text = ThemeColors::bodyTextColor();
    QColor line = text;
    line.setAlphaF(0.25);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; } QLabel { color: %3; } "
                                 "#qsoStatsChartPanel { background: %4; border-radius: 8px; }")
                      .arg(objectName(),
                           AppStyle::css(m_look == Look::screen ? ThemeColors::cardBackgroundColor()
                                                                : ThemeColors::scaffoldBackground()),
                           AppStyle::css(text), AppStyle::css(ThemeColors::cardBackgroundColor())));
    for (QFrame* divider : m_dividers) {
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppStyle::css(line)));
    }
    QPalette chartPalette = m_chart->palette();
    chartPalette.setColor(QPalette::WindowText, text);
    m_chart->setPalette(chartPalette);
}

void QsoStatisticsCard::setStatistics(const QsoYearStatistics& stats, const QDate& localToday) {
    m_stats = stats;
    m_today = localToday;
    m_chart->setBars(qsostats::monthlyBars(stats, localToday));
    retranslate();
}

void QsoStatisticsCard::setExporting(bool exporting) {
    m_exporting = exporting;
    if (m_share != nullptr) {
        m_share->setEnabled(!exporting);
    }
}

void QsoStatisticsCard::retranslate() {
    m_title->setText(labels::trArgs(LabelKey::qsoStatsTitle, {{"year", QString::number(m_stats.year)}}));
    m_captions[0]->setText(labels::tr(LabelKey::qsoStatsUniqueStations));
    m_captions[1]->setText(labels::tr(LabelKey::qsoStatsUniqueGrids));
    m_captions[2]->setText(labels::tr(LabelKey::qsoStatsFurthestGrid));
    m_values[0]->setText(QString::number(m_stats.uniqueStations));
    m_values[1]->setText(QString::number(m_stats.uniqueGrids));
    // A locator and a distance read left to right in every language: isolated, an Arabic line
    // showed "11179 - FN31 km".
    m_values[2]->setText(
        m_stats.furthestGrid
            ? QChar(0x2066) +
                  labels::trArgs(LabelKey::qsoStatsFurthestValue,
                                 {{"grid", *m_stats.furthestGrid},
                                  {"km", QString::number(std::llround(m_stats.furthestKm))}}) +
                  QChar(0x2069)
            : labels::tr(LabelKey::notAvailable));
    m_total->setText(labels::trArgs(LabelKey::qsoStatsTotal, {{"count", QString::number(m_stats.total)}}));
    m_credit->setText(m_look == Look::screen ? labels::tr(LabelKey::qsoStatsCredit)
                                             : labels::tr(LabelKey::amsatCardGeneratedBy));
    if (m_look == Look::screen) {
        m_previous->setEnabled(m_stats.previousYear().has_value());
        m_next->setEnabled(m_stats.nextYear().has_value());
        m_share->setEnabled(!m_exporting);
        const auto tip = [](QToolButton* button, LabelKey key) {
            button->setToolTip(labels::tr(key));
            button->setAccessibleName(labels::tr(key));
        };
        tip(m_previous, LabelKey::homeTooltipPrevYear);
        tip(m_next, LabelKey::homeTooltipNextYear);
        tip(m_share, LabelKey::homeTooltipExportImage);
        // The arrows point the way the years run in the reading direction.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        m_previous->setIcon(
            IconFont::icon(rtl ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"),
                           ThemeColors::infoIconColor()));
        m_next->setIcon(IconFont::icon(rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                                       ThemeColors::infoIconColor()));
    }
    applyColors();
}
