#include "aprs/ui/aprs_widgets.h"

#include "aprs/aprs_texts.h"
#include "aprs/ui/aprs_map_layers.h"
#include "core/async.h"
#include "core/error_sanitizer.h"
#include "core/global_data.h"
#include "geo/coordinate_utils.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/icon_font.h"
#include "shell/image_export_helper.h"
#include "shell/share_export.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <array>

namespace {
// Longest text from the air shown in one place.
constexpr int kCommentChars = 200;
constexpr int kBulletinChars = 300;
constexpr qreal kShareRatio = 3.0;

constexpr std::array kFilters{AprsSsidFilter::all, AprsSsidFilter::ssid9, AprsSsidFilter::ssid13,
                              AprsSsidFilter::ssid11, AprsSsidFilter::other};

// Green while fresh, through light green and amber to deep orange; on the light card the darker
// shade of each, so the age stays readable.
QColor ageColour(qint64 seconds) {
    const bool dark = GlobalData::isDarkMode;
    if (seconds < 60) {
        return dark ? QColor(0x4C, 0xAF, 0x50) : QColor(0x2E, 0x7D, 0x32);
    }
    if (seconds < 600) {
        return dark ? QColor(0x8B, 0xC3, 0x4A) : QColor(0x55, 0x8B, 0x2F);
    }
    if (seconds <= 1799) {
        return dark ? QColor(0xFF, 0xC1, 0x07) : QColor(0xA0, 0x5A, 0x00);
    }
    return dark ? QColor(0xFF, 0x57, 0x22) : QColor(0xD8, 0x43, 0x15);
}

// Start-aligned in the reading direction of the screen, whatever the direction of the text itself
// (a callsign or a number in an Arabic card).
Qt::Alignment startAligned() {
    return (labels::isRtlLang(GlobalData::languageCode) ? Qt::AlignRight : Qt::AlignLeft) |
           Qt::AlignAbsolute | Qt::AlignTop;
}

void setDirection(QWidget* widget) {
    widget->setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft
                                                                           : Qt::LeftToRight);
}
} // namespace

AprsSsidFilterChips::AprsSsidFilterChips(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("aprsSsidChips"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (AprsSsidFilter filter : kFilters) {
        auto* chip = new QToolButton(this);
        chip->setObjectName(QStringLiteral("aprsChip_") + AprsSsidFilterUtil::toStored(filter));
        chip->setCheckable(true);
        chip->setAutoExclusive(true);
        chip->setFocusPolicy(Qt::StrongFocus);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QToolButton::clicked, this, [this, filter] {
            setFilter(filter);
            Q_EMIT chosen(filter);
        });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    row->addStretch();
    retranslate();
    applyTheme();
    setFilter(AprsSsidFilter::all);
}

QToolButton* AprsSsidFilterChips::chip(AprsSsidFilter filter) const {
    return m_chips.value(static_cast<int>(filter));
}

void AprsSsidFilterChips::setFilter(AprsSsidFilter filter) {
    m_filter = filter;
    chip(filter)->setChecked(true);
}

void AprsSsidFilterChips::retranslate() {
    setDirection(this);
    chip(AprsSsidFilter::all)->setText(labels::tr(LabelKey::aprsChipAll));
    chip(AprsSsidFilter::ssid9)->setText(QStringLiteral("-9"));
    chip(AprsSsidFilter::ssid9)->setToolTip(labels::tr(LabelKey::aprsTipMobile));
    chip(AprsSsidFilter::ssid13)->setText(QStringLiteral("-13"));
    chip(AprsSsidFilter::ssid13)->setToolTip(labels::tr(LabelKey::aprsTipWeather));
    chip(AprsSsidFilter::ssid11)->setText(QStringLiteral("-11"));
    chip(AprsSsidFilter::ssid11)->setToolTip(labels::tr(LabelKey::aprsTipAircraft));
    chip(AprsSsidFilter::other)->setText(labels::tr(LabelKey::aprsChipOther));
    for (QToolButton* button : m_chips) {
        button->setAccessibleName(button->toolTip().isEmpty()
                                      ? button->text()
                                      : button->text() + QStringLiteral(" ") + button->toolTip());
    }
}

void AprsSsidFilterChips::applyTheme() {
    const bool dark = GlobalData::isDarkMode;
    for (QToolButton* button : m_chips) {
        button->setFont(AppStyle::textFont(12, QFont::DemiBold));
    }
    setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                       " padding: 3px 10px; }"
                       "QToolButton:checked { background: %4; color: white; border-color: %4; }"
                       "QToolButton:focus { border: 2px solid #3665F4; }")
            .arg(AppStyle::css(dark ? QColor(0x12, 0x1E, 0x30, 220) : QColor(255, 255, 255, 225)),
                 AppStyle::css(dark ? QColor(0xE6, 0xEC, 0xF5) : QColor(0x1A, 0x1A, 0x1A)),
                 AppStyle::css(dark ? QColor(0x3A, 0x4A, 0x66) : QColor(0xC8, 0xD0, 0xDC)),
                 AppStyle::css(AprsColours::kPurple)));
}

AprsTapPopup::AprsTapPopup(AprsCardServices services, QWidget* parent)
    : QFrame(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("aprsStationCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 10);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(24, 24);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    m_callsign = AppStyle::wrappedLabel(QString(), 15, QFont::Bold, this);
    m_callsign->setObjectName(QStringLiteral("aprsCardCallsign"));
    m_type = AppStyle::wrappedLabel(QString(), 12, QFont::Normal, this);
    m_type->setObjectName(QStringLiteral("aprsCardType"));
    QFont italic = m_type->font();
    italic.setItalic(true);
    m_type->setFont(italic);
    names->addWidget(m_callsign);
    names->addWidget(m_type);
    header->addLayout(names, 1);
    m_share = AppStyle::iconButton(QStringLiteral("share"), labels::tr(LabelKey::aprsTipShare),
                                   QStringLiteral("aprsCardShare"), this);
    connect(m_share, &QToolButton::clicked, this, [this] { spawn(share()); });
    m_share->setVisible(m_services.shareSheet != nullptr);
    header->addWidget(m_share, 0, Qt::AlignTop);
    m_close = AppStyle::iconButton(QStringLiteral("close"), labels::tr(LabelKey::btnClose),
                                   QStringLiteral("aprsCardClose"), this);
    connect(m_close, &QToolButton::clicked, this, &AprsTapPopup::closeRequested);
    header->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(header);
    m_grid = new QGridLayout();
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(2);
    m_grid->setColumnStretch(1, 1);
    layout->addLayout(m_grid);
    m_footer = AppStyle::wrappedLabel(QString(), 11, QFont::Normal, this);
    m_footer->setObjectName(QStringLiteral("aprsCardFooter"));
    layout->addWidget(m_footer);
    applyTheme();
}

QDateTime AprsTapPopup::nowUtc() const {
    return m_services.clock != nullptr ? m_services.clock->nowUtc() : QDateTime::currentDateTimeUtc();
}

void AprsTapPopup::setContent(const AprsCardContent& content, const std::optional<GeoPoint>& home) {
    m_content = content;
    m_home = home;
    setDirection(this);
    refreshHeader();
    showRows(buildRows());
}

QList<AprsTapPopup::Row> AprsTapPopup::buildRows() const {
    const AprsStation& station = m_content.station;
    QList<Row> rows;
    rows.append({labels::tr(LabelKey::aprsCardGrid), station.grid, std::nullopt, false});
    const qint64 age = station.ageSeconds(nowUtc());
    rows.append({labels::tr(LabelKey::aprsCardHeard), AprsTexts::ageLabel(age), ageColour(age), false});
    if (m_home) {
        const GeoPoint at{station.latitude, station.longitude};
        rows.append({labels::tr(LabelKey::aprsCardDistance),
                     AprsTexts::distanceText(CoordinateUtils::calculateDistanceWithDateLine(*m_home, at)),
                     std::nullopt, false});
        rows.append({labels::tr(LabelKey::aprsCardBearing),
                     AprsTexts::bearingText(CoordinateUtils::calculateBearingWithDateLine(*m_home, at)),
                     std::nullopt, false});
    }
    QString moving = AprsTexts::movingText(station.courseDeg, station.speedKt, station.altitudeFt);
    if (!moving.isEmpty()) {
        // Figures and units read left to right even on a right-to-left card: isolated, the row keeps
        // its order instead of being reordered around the translated word.
        if (labels::isRtlLang(GlobalData::languageCode)) {
            moving = QChar(0x2066) + moving + QChar(0x2069);
        }
        rows.append({labels::tr(LabelKey::aprsCardMoving), moving, std::nullopt, false});
    }
    const auto section = [&rows](LabelKey caption, const QStringList& lines) {
        if (!lines.isEmpty()) {
            rows.append({labels::tr(caption), lines.join(u'\n'), std::nullopt, true});
        }
    };
    const auto valueLines = [](const std::optional<AprsValues>& values) {
        QStringList lines;
        if (values) {
            for (const auto& [key, value] : values->entries()) {
                lines.append(AprsTexts::strangerText(key + QStringLiteral(": ") + value, kCommentChars));
            }
        }
        return lines;
    };
    section(LabelKey::aprsCardWeather, valueLines(station.weather));
    section(LabelKey::aprsCardAntenna, valueLines(station.phg));
    if (station.statusText && !station.statusText->trimmed().isEmpty()) {
        section(LabelKey::aprsCardStatus, {AprsTexts::strangerText(*station.statusText, kCommentChars)});
    }
    if (station.bulletins && !station.bulletins->isEmpty()) {
        QStringList lines;
        // QMap keeps the addressees sorted.
        for (auto it = station.bulletins->cbegin(); it != station.bulletins->cend(); ++it) {
            lines.append(
                AprsTexts::strangerText(it.key() + QStringLiteral(": ") + it.value(), kCommentChars));
        }
        section(LabelKey::aprsCardBulletins, lines);
    }
    if (station.comment && !station.comment->trimmed().isEmpty()) {
        rows.append({labels::tr(LabelKey::aprsCardComment),
                     AprsTexts::strangerText(*station.comment, kCommentChars), std::nullopt, false});
    }
    if (!station.rfHeardBy.isEmpty()) {
        QStringList heard(station.rfHeardBy.cbegin(), station.rfHeardBy.cend());
        heard.sort();
        rows.append({labels::tr(LabelKey::aprsCardRfHeardBy),
                     AprsTexts::strangerText(heard.join(QStringLiteral("  •  ")), kCommentChars),
                     std::nullopt, false});
    }
    if (station.viaIss) {
        rows.append({labels::tr(LabelKey::aprsCardViaIss), QStringLiteral("RS0ISS"), std::nullopt, false});
    }
    return rows;
}

void AprsTapPopup::showRows(const QList<Row>& rows) {
    const bool sameShape =
        rows.size() == m_shownRows.size() &&
        std::equal(rows.cbegin(), rows.cend(), m_shownRows.cbegin(), [](const Row& a, const Row& b) {
            return a.caption == b.caption && a.section == b.section;
        });
    if (!sameShape) {
        // What the card shows changed (another station, a new section): the rows are laid out anew.
        for (const auto& [caption, value] : m_rowLabels) {
            delete caption;
            delete value;
        }
        m_rowLabels.clear();
        int line = 0;
        for (const Row& row : rows) {
            QLabel* caption = AppStyle::wrappedLabel(QString(), 12, QFont::DemiBold, this);
            QLabel* value = AppStyle::wrappedLabel(QString(), 12, QFont::Normal, this);
            if (row.section) {
                m_grid->addWidget(caption, line++, 0, 1, 2);
                // Set in from the caption on the reading side.
                const bool rtl = labels::isRtlLang(GlobalData::languageCode);
                value->setContentsMargins(rtl ? 0 : 10, 0, rtl ? 10 : 0, 0);
                m_grid->addWidget(value, line++, 0, 1, 2);
            } else {
                caption->setWordWrap(false);
                m_grid->addWidget(caption, line, 0, Qt::AlignTop);
                m_grid->addWidget(value, line++, 1);
            }
            m_rowLabels.append(std::pair{caption, value});
        }
    }
    const QColor text = GlobalData::isDarkMode ? QColor(0xE6, 0xEC, 0xF5) : QColor(0x1A, 0x1A, 0x1A);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto [caption, value] = m_rowLabels[i];
        caption->setText(rows[i].caption);
        caption->setAlignment(startAligned());
        value->setText(rows[i].value);
        value->setAlignment(startAligned());
        value->setStyleSheet(QStringLiteral("color: %1;").arg(AppStyle::css(rows[i].colour.value_or(text))));
    }
    m_shownRows = rows;
    QString footer =
        m_content.sourceLabel.isEmpty() ? labels::tr(LabelKey::aprsCardViaAprsIs) : m_content.sourceLabel;
    if (m_exporting) {
        footer += QStringLiteral("  ·  Kestrova");
    }
    m_footer->setText(footer);
}

QList<std::pair<QString, QString>> AprsTapPopup::rows() const {
    QList<std::pair<QString, QString>> shown;
    for (const Row& row : m_shownRows) {
        shown.append({row.caption, row.value});
    }
    return shown;
}

void AprsTapPopup::refreshHeader() {
    m_icon->setPixmap(IconFont::pixmap(QStringLiteral("cell_tower"), 22,
                                       m_content.accent.value_or(AprsColours::kPurple), devicePixelRatioF()));
    for (QLabel* label : {m_callsign, m_type, m_footer}) {
        label->setAlignment(startAligned());
    }
    m_callsign->setText(AprsTexts::strangerText(m_content.station.callsign, 40));
    const QString type = AprsTexts::stationType(m_content.station.stationType.value_or(QString()));
    m_type->setText(type);
    m_type->setVisible(!type.isEmpty());
    m_share->setVisible(m_services.shareSheet != nullptr && !m_exporting);
    m_close->setVisible(!m_exporting);
}

void AprsTapPopup::applyTheme() {
    const bool dark = GlobalData::isDarkMode;
    const QColor background = dark ? QColor(0x12, 0x1E, 0x30) : QColor(0xF5, 0xFA, 0xFF);
    const QColor text = dark ? QColor(0xE6, 0xEC, 0xF5) : QColor(0x1A, 0x1A, 0x1A);
    const QColor border = dark ? QColor(0x3A, 0x4A, 0x66) : QColor(0xC8, 0xD0, 0xDC);
    QColor shown = background;
    shown.setAlpha(m_exporting ? 255 : 200);
    setStyleSheet(
        QStringLiteral("QFrame#aprsStationCard { background: %1; border: 1px solid %2; border-radius: 10px; }"
                       "QLabel { color: %3; background: transparent; }")
            .arg(AppStyle::css(shown), AppStyle::css(border), AppStyle::css(text)));
    if (!m_content.station.callsign.isEmpty()) {
        refreshHeader();
        showRows(buildRows());
    }
}

QCoro::Task<void> AprsTapPopup::share() {
    if (m_exporting || m_services.shareSheet == nullptr || m_services.paths == nullptr) {
        co_return;
    }
    QPointer<AprsTapPopup> self(this);
    m_exporting = true;
    applyTheme();
    // The card shows its export look before it is captured.
    co_await QCoro::sleepFor(std::chrono::milliseconds(16));
    if (!self) {
        co_return;
    }
    const auto finish = [this] {
        m_exporting = false;
        applyTheme();
    };
    const std::optional<QByteArray> png = captureBoundaryToPng(QPointer<QWidget>(this), kShareRatio);
    if (!png) {
        finish();
        AppSnackBar::info(this, labels::tr(LabelKey::snackOpFailed));
        co_return;
    }
    const QString name = AprsTexts::shareFileName(m_content.station.callsign, nowUtc());
    const std::optional<QString> path = writeExportFile(m_services.paths->temporary(), name, *png);
    if (!path) {
        finish();
        AppSnackBar::info(this, labels::tr(LabelKey::lblError) + QStringLiteral(": ") +
                                    sanitiseError(QStringLiteral("file_creation")));
        co_return;
    }
    ShareRequest request;
    request.files = {*path};
    request.subject = labels::tr(LabelKey::aprsShareSubject);
    request.origin = this;
    const std::optional<QString> failure =
        co_await shareExportedFile(*m_services.shareSheet, request, LabelKey::snackImageShared, std::nullopt);
    if (!self) {
        co_return;
    }
    finish();
    if (failure) {
        AppSnackBar::info(this,
                          labels::tr(LabelKey::lblError) + QStringLiteral(": ") + sanitiseError(*failure));
    }
}

namespace AprsBulletinsPanel {
bool anyAvailable(const QList<const AprsStation*>& stations) {
    return AprsLayerModel::anyBulletins(stations);
}

QDialog* show(QWidget* parent, const QList<const AprsStation*>& stations, const QDateTime& now) {
    const QList<AprsBulletinEntry> entries = AprsLayerModel::bulletins(stations);
    if (entries.isEmpty()) {
        return nullptr;
    }
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("aprsBulletinsPanel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    setDirection(dialog);
    dialog->setWindowTitle(
        labels::trArgs(LabelKey::aprsBulletinsTitle, {{"count", QString::number(entries.size())}}));
    auto* layout = new QVBoxLayout(dialog);
    QLabel* title = AppStyle::wrappedLabel(QString(), 16, QFont::Bold, dialog);
    title->setText(dialog->windowTitle());
    layout->addWidget(title);
    QScrollArea* scroll = AppStyle::verticalScrollArea(dialog);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (const AprsBulletinEntry& entry : entries) {
        auto* item = new QFrame(list);
        item->setObjectName(QStringLiteral("aprsBulletin"));
        auto* box = new QVBoxLayout(item);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        auto* head = new QHBoxLayout();
        head->setSpacing(6);
        QLabel* addressee = AppStyle::wrappedLabel(QString(), 13, QFont::Bold, item);
        addressee->setObjectName(QStringLiteral("aprsBulletinAddressee"));
        addressee->setText(AprsTexts::strangerText(entry.addressee, 20));
        addressee->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg(GlobalData::isDarkMode ? QStringLiteral("#FFB300") : QStringLiteral("#A05A00")));
        addressee->setWordWrap(false);
        QLabel* from = AppStyle::wrappedLabel(QString(), 12, QFont::Normal, item);
        from->setText(AprsTexts::strangerText(entry.from, 40));
        from->setWordWrap(false);
        // Beside the addressee, whatever the direction of the callsign itself.
        from->setAlignment(startAligned());
        QLabel* age = AppStyle::wrappedLabel(QString(), 12, QFont::Normal, item);
        age->setObjectName(QStringLiteral("aprsBulletinAge"));
        age->setText(AprsTexts::shortAge(entry.time.secsTo(now)));
        age->setWordWrap(false);
        head->addWidget(addressee);
        head->addWidget(from, 1);
        head->addWidget(age);
        box->addLayout(head);
        QLabel* text = AppStyle::wrappedLabel(QString(), 13, QFont::Normal, item);
        text->setObjectName(QStringLiteral("aprsBulletinText"));
        text->setText(AprsTexts::strangerText(entry.text, kBulletinChars));
        text->setAlignment(startAligned());
        box->addWidget(text);
        rows->addWidget(item);
    }
    rows->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* close = buttons->addButton(labels::tr(LabelKey::btnClose), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("aprsBulletinsClose"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // As tall as the bulletins need, up to a screenful.
    dialog->resize(420, std::clamp(list->sizeHint().height() + 130, 220, 520));
    dialog->open();
    return dialog;
}
} // namespace AprsBulletinsPanel
