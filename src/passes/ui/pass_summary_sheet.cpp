#include "passes/ui/pass_summary_sheet.h"

#include "amsat/ui/amsat_status_dot.h"
#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
#include "passes/pass_reader.h"
#include "passes/ui/always_in_view_card.h"
#include "passes/ui/azimuth_compass.h"
#include "passes/ui/pass_card.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/service_freq_row.h"
#include "shell/theme_colors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {
QLabel* sheetLabel(const QString& text, double size, int weight, QWidget* parent, bool italic = false) {
    auto* label = new QLabel(text, parent);
    QFont font = AppStyle::textFont(size, weight);
    font.setItalic(italic);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, ThemeColors::bodyTextColor());
    label->setPalette(colours);
    return label;
}

QLabel* iconLabel(const QString& icon, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconFont::pixmap(icon, size, ThemeColors::infoIconColor(), 3.0));
    return label;
}

// A card's rounded border, painted.
class ExportCardFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeColors::dialogBorderColor(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// TX, RX, mode, tone and the service frequencies of a satellite, as label and value.
QList<QPair<QString, QString>> radioRows(const QString& satellite) {
    QList<QPair<QString, QString>> rows;
    if (const auto defaults = SatelliteDefaultsData::getDefaults(satellite)) {
        rows.append({QStringLiteral("TX:"), defaults->txFreq + QStringLiteral(" MHz")});
        rows.append({QStringLiteral("RX:"), defaults->rxFreq + QStringLiteral(" MHz")});
        rows.append({labels::tr(LabelKey::sheetMode), passtexts::orNotAvailable(defaults->mode)});
        rows.append({labels::tr(LabelKey::sheetTone), passtexts::orNotAvailable(defaults->tone)});
    }
    for (const auto& [label, value] : SatelliteServiceFreqs::getEntries(satellite, true)) {
        rows.append({shownServiceLabel(label), value});
    }
    return rows;
}

// Label and value pairs in two columns of pairs, down the first column, then the second.
QGridLayout* rowsGrid(const QList<QPair<QString, QString>>& rows, QWidget* card) {
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    const int half = static_cast<int>((rows.size() + 1) / 2);
    for (int i = 0; i < rows.size(); ++i) {
        const int row = i % half;
        const int column = (i / half) * 2;
        grid->addWidget(sheetLabel(rows.at(i).first, 11, QFont::DemiBold, card), row, column);
        grid->addWidget(sheetLabel(rows.at(i).second, 11, QFont::Normal, card), row, column + 1);
    }
    return grid;
}

// One pass of the sheet.
QFrame* exportCard(int number, const PassRecord& pass, const QString& fallback, const QDateTime& now,
                   const AmsatStatusService* amsat, QWidget* parent) {
    auto* card = new ExportCardFrame(parent);
    card->setObjectName(QStringLiteral("exportCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    const QString satellite = passes::satelliteNameOr(pass, fallback);
    const auto maxEl = passes::maxElevation(pass);
    const auto quality = passes::passQuality(maxEl);

    auto* top = new QHBoxLayout();
    top->addWidget(sheetLabel(labels::trArgs(LabelKey::passCardNumber, {{"number", QString::number(number)}}),
                              13, QFont::Bold, card));
    top->addWidget(passtexts::chip(passtexts::qualityShown(maxEl), passes::qualityBackground(quality),
                                   passes::qualityText(quality), card));
    top->addStretch(1);
    top->addWidget(passtexts::chip(passtexts::timeUntilShown(pass, now), QColor::fromRgba(0xFFC8E6C9),
                                   QColor::fromRgba(0xFF1B5E20), card));
    top->addWidget(passtexts::chip(labels::tr(LabelKey::sheetUtcTime), QColor::fromRgba(0xFFE3F2FD),
                                   QColor::fromRgba(0xFF0D47A1), card));
    if (amsat != nullptr) {
        top->addWidget(new AmsatStatusDotStatic(*amsat, satellite, 14, card));
    }
    column->addLayout(top);

    QList<QPair<QString, QString>> rows{
        {labels::tr(LabelKey::sheetDate), passtexts::orNotAvailable(passes::shownDate(pass, true))},
        {labels::tr(LabelKey::sheetDuration), passtexts::durationShown(pass)},
        {labels::tr(LabelKey::sheetMaxElev), passtexts::elevationShown(maxEl)},
        {labels::tr(LabelKey::sheetAosUtc), passtexts::orNotAvailable(passes::cardTime(pass, false, true))},
        {labels::tr(LabelKey::sheetLosUtc), passtexts::orNotAvailable(passes::cardTime(pass, true, true))},
        {labels::tr(LabelKey::sheetAosAz), passtexts::azimuthShown(passes::aosAzimuth(pass))},
        {labels::tr(LabelKey::sheetLosAz), passtexts::azimuthShown(passes::losAzimuth(pass))},
    };
    rows.append(radioRows(satellite));
    auto* body = new QHBoxLayout();
    auto* path = new QVBoxLayout();
    path->addWidget(sheetLabel(labels::tr(LabelKey::passCardPath), 11, QFont::DemiBold, card));
    path->addWidget(new AzimuthCompass(passes::aosAzimuth(pass), passes::losAzimuth(pass),
                                       AzimuthCompass::kPassCardSize, card));
    path->addStretch(1);
    body->addLayout(path);
    body->addLayout(rowsGrid(rows, card), 1);
    column->addLayout(body);
    return card;
}

// A satellite that never sets: no times, only where it stands, and its radio.
QFrame* alwaysInViewCard(const passes::SatelliteInView& satellite, const AmsatStatusService* amsat,
                         QWidget* parent) {
    auto* card = new ExportCardFrame(parent);
    card->setObjectName(QStringLiteral("exportAlwaysInViewCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->addWidget(sheetLabel(satellite.satellite, 13, QFont::Bold, card));
    top->addWidget(passtexts::chip(labels::tr(LabelKey::alwaysInViewChip), QColor::fromRgba(0xFFC8E6C9),
                                   QColor::fromRgba(0xFF1B5E20), card));
    top->addStretch(1);
    if (amsat != nullptr) {
        top->addWidget(new AmsatStatusDotStatic(*amsat, satellite.satellite, 14, card));
    }
    column->addLayout(top);
    QLabel* line = sheetLabel(AlwaysInViewCard::text(satellite), 11, QFont::Normal, card);
    line->setObjectName(QStringLiteral("exportAlwaysInViewText"));
    line->setWordWrap(true);
    column->addWidget(line);
    const QList<QPair<QString, QString>> rows = radioRows(satellite.satellite);
    if (!rows.isEmpty()) {
        auto* radio = new QHBoxLayout();
        radio->addLayout(rowsGrid(rows, card));
        radio->addStretch(1);
        column->addLayout(radio);
    }
    return card;
}
} // namespace

QString PassSummarySheet::sheetTime(const QDateTime& time) {
    return QLocale(GlobalData::languageCode).toString(time, QStringLiteral("MMM dd, yyyy HH:mm"));
}

PassSummarySheet::PassSummarySheet(const Data& data, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("passSummarySheet"));
    setLayoutDirection(Qt::LeftToRight);
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, ThemeColors::cardBackgroundColor());
    setPalette(background);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    const int count = static_cast<int>(data.passes.size());
    auto* header = new QHBoxLayout();
    header->addWidget(iconLabel(QStringLiteral("satellite_alt"), 26, this));
    const QString title = data.satellite.isEmpty()
                              ? labels::tr(LabelKey::sheetSummary)
                              : labels::trArgs(LabelKey::sheetPassSummary, {{"sat", data.satellite}});
    auto* titles = new QVBoxLayout();
    titles->addWidget(sheetLabel(title, 16, QFont::Bold, this));
    titles->addWidget(
        sheetLabel(labels::trArgs(count != 1 ? LabelKey::sheetPassCountMany : LabelKey::sheetPassCountOne,
                                  {{"count", QString::number(count)}}),
                   12, QFont::DemiBold, this));
    header->addLayout(titles, 1);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    const QString na = labels::tr(LabelKey::notAvailable);
    const QString start = data.windowStart ? sheetTime(data.windowStart->toUTC()) : na;
    const QString end =
        data.windowStart ? sheetTime(data.windowStart->toUTC().addSecs(3600LL * data.durationHours)) : na;
    auto* window = new QGridLayout();
    const QList<QPair<QString, QString>> windowRows{
        {labels::tr(LabelKey::sheetStartUtc), start},
        {labels::tr(LabelKey::sheetEndUtc), end},
        {labels::tr(LabelKey::sheetExportDate), sheetTime(data.localNow)}};
    for (int i = 0; i < windowRows.size(); ++i) {
        window->addWidget(sheetLabel(windowRows.at(i).first, 12, QFont::DemiBold, this), i, 0);
        window->addWidget(sheetLabel(windowRows.at(i).second, 12, QFont::Normal, this), i, 1);
    }
    window->setColumnStretch(1, 1);
    column->addLayout(window);
    for (const passes::SatelliteInView& satellite : data.alwaysInView) {
        column->addWidget(alwaysInViewCard(satellite, data.amsat, this));
    }
    for (int i = 0; i < count; ++i) {
        column->addWidget(
            exportCard(i + 1, data.passes.at(i), data.satellite, data.localNow, data.amsat, this));
    }
    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    footer->addWidget(iconLabel(QStringLiteral("satellite_alt"), 14, this));
    footer->addWidget(sheetLabel(labels::tr(LabelKey::amsatCardGeneratedBy), 11, QFont::Normal, this, true));
    footer->addStretch(1);
    column->addLayout(footer);
}
