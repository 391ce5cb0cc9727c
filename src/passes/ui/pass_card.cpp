#include "passes/ui/pass_card.h"

#include "amsat/amsat_status_service.h"
#include "amsat/ui/amsat_status_dot.h"
#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"
#include "i18n/globallables.h"
#include "passes/pass_reader.h"
#include "passes/ui/azimuth_compass.h"
#include "shell/app_style.h"
#include "shell/card_text.h"
#include "shell/flow_layout.h"
#include "shell/icon_font.h"
#include "shell/service_freq_row.h"
#include "shell/theme_colors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A value and, when there is one, the line under it.
QStringList present(const QString& line) {
    return line.isNull() ? QStringList() : QStringList{line};
}
// The bell: a disc behind the icon, orange while the pass has an alert.
class BellButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The disc and the icon only: the style's raised panel on hover or focus would cover the disc
    // in a pale colour and swallow the white icon of a set bell. Hover and focus darken the disc;
    // keyboard focus adds a ring.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool lit = underMouse() || hasFocus();
        const bool scheduled = property("scheduled").toBool();
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheduled ? (lit ? ThemeColors::bellSetHoverColor() : ThemeColors::bellSetColor())
                                   : QColor::fromRgba(lit ? 0xFFC8C8C8 : 0xFFE0E0E0));
        const qreal side = qMin(width(), height()) - 1;
        const QRectF disc((width() - side) / 2, (height() - side) / 2, side, side);
        painter.drawEllipse(disc);
        if (hasFocus() && AppStyle::showsFocusFrame(this)) {
            painter.setPen(QPen(ThemeColors::infoIconColor(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
        }
        const QSize box = iconSize();
        icon().paint(&painter,
                     QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
    }
};
} // namespace

namespace passtexts {
QString qualityShown(std::optional<double> maxElevation) {
    switch (passes::passQuality(maxElevation)) {
    case passes::Quality::excellent:
        return labels::tr(LabelKey::qualityExcellent);
    case passes::Quality::good:
        return labels::tr(LabelKey::qualityGood);
    case passes::Quality::fair:
        return labels::tr(LabelKey::qualityFair);
    case passes::Quality::poor:
        return labels::tr(LabelKey::qualityPoor);
    case passes::Quality::unknown:
        break;
    }
    return labels::tr(LabelKey::qualityUnknown);
}

QString timeUntilShown(const PassRecord& pass, const QDateTime& now) {
    return timeUntilShown(passes::aos(pass), now);
}

QString timeUntilShown(const std::optional<QDateTime>& aos, const QDateTime& now) {
    return spanShown(passes::timeUntilSpan(aos, now));
}

namespace {
// The comma between the parts of a list, as the language writes it.
QString listComma() {
    const QString& code = GlobalData::languageCode;
    if (code == QLatin1String("ar")) {
        return QStringLiteral("، ");
    }
    if (code == QLatin1String("ja")) {
        return QStringLiteral("、");
    }
    if (code == QLatin1String("zh")) {
        return QStringLiteral("，");
    }
    return QStringLiteral(", ");
}
} // namespace

QString lightShown(passes::Light light) {
    switch (light) {
    case passes::Light::sunlit:
        return labels::tr(LabelKey::lightSunlit);
    case passes::Light::penumbra:
        return labels::tr(LabelKey::lightPenumbra);
    case passes::Light::umbra:
        return labels::tr(LabelKey::lightUmbra);
    }
    return {};
}

QString lightIcon(passes::Light light) {
    switch (light) {
    case passes::Light::sunlit:
        return QStringLiteral("wb_sunny");
    case passes::Light::penumbra:
        return QStringLiteral("brightness_6");
    case passes::Light::umbra:
        return QStringLiteral("brightness_3");
    }
    return {};
}

QColor lightColour(passes::Light light) {
    switch (light) {
    case passes::Light::sunlit:
        return QColor::fromRgba(0xFFF9A825);
    case passes::Light::penumbra:
        return QColor::fromRgba(0xFF8D6E63);
    case passes::Light::umbra:
        return QColor::fromRgba(0xFF5C6BC0);
    }
    return {};
}

QString shadowShown(const passes::PassLight& light) {
    if (light.shadow.isEmpty()) {
        return labels::tr(LabelKey::shadowNone);
    }
    const auto local = [](const QDateTime& t) {
        return t.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    };
    QStringList lines;
    for (const passes::ShadowStay& stay : light.shadow) {
        const QString in = stay.enteredBefore
                               ? labels::tr(LabelKey::shadowAtAos)
                               : labels::trArgs(LabelKey::shadowEnters, {{"time", local(stay.enter)}});
        const QString out = stay.leftAfter
                                ? labels::tr(LabelKey::shadowAtLos)
                                : labels::trArgs(LabelKey::shadowLeaves, {{"time", local(stay.leave)}});
        lines << in + listComma() + out;
    }
    return lines.join(QLatin1Char('\n'));
}

QString visibleShown(const passes::PassLight& light) {
    const auto local = [](const QDateTime& t) {
        return t.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    };
    return local(light.visibleStart) + QStringLiteral(" – ") + local(light.visibleEnd);
}

QString durationShown(const PassRecord& pass) {
    return spanShown(passes::durationSpan(pass));
}

QString spanShown(const passes::Span& span) {
    const QString first = QString::number(span.first);
    const QString second = QString::number(span.second);
    switch (span.form) {
    case passes::Span::Form::none:
        break;
    case passes::Span::Form::started:
        return labels::tr(LabelKey::passStarted);
    case passes::Span::Form::daysHours:
        return labels::trArgs(LabelKey::spanDaysHours, {{"d", first}, {"h", second}});
    case passes::Span::Form::hoursMinutes:
        return labels::trArgs(LabelKey::spanHoursMinutes, {{"h", first}, {"m", second}});
    case passes::Span::Form::minutes:
        return labels::trArgs(LabelKey::spanMinutes, {{"m", first}});
    case passes::Span::Form::underMinute:
        return labels::tr(LabelKey::spanUnderMinute);
    case passes::Span::Form::minutesSeconds:
        return labels::trArgs(LabelKey::spanMinutesSeconds, {{"m", first}, {"s", second}});
    }
    return labels::tr(LabelKey::notAvailable);
}

QString pointShown(int index) {
    return labels::compassPointOf(index);
}

QString azimuthShown(std::optional<double> azimuth) {
    const std::optional<int> point = passes::directionIndex(azimuth);
    if (!point) {
        return labels::tr(LabelKey::notAvailable);
    }
    return labels::quantity(QString::number(*azimuth, 'f', 1) + QStringLiteral("°")) + QLatin1Char(' ') +
           pointShown(*point);
}

QString elevationShown(std::optional<double> elevation) {
    return elevation ? labels::quantity(passes::elevationText(elevation))
                     : labels::tr(LabelKey::notAvailable);
}

QString zoneShown(const std::optional<QDateTime>& time) {
    if (!time) {
        return QString();
    }
    // The offset is one left-to-right run, also after Arabic words.
    return labels::trArgs(LabelKey::timeZoneLocal,
                          {{"offset", QStringLiteral("\u2066") + passes::utcOffsetText(time->toLocalTime()) +
                                          QStringLiteral("\u2069")}});
}

QString orNotAvailable(const QString& text) {
    return text == QLatin1String("N/A") ? labels::tr(LabelKey::notAvailable) : text;
}

QLabel* chip(const QString& value, const QColor& background, const QColor& textColor, QWidget* parent) {
    return new PassChip(value, background, textColor, parent);
}

void paintCardFrame(QWidget* card) {
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemeColors::dialogBorderColor(), 1));
    painter.setBrush(ThemeColors::cardBackgroundColor());
    painter.drawRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
} // namespace passtexts

PassChip::PassChip(const QString& text, const QColor& background, const QColor& textColor, QWidget* parent)
    : QLabel(text, parent)
    , m_background(background) {
    AppStyle::setTextRole(this, 11, QFont::Bold);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColor);
    setPalette(colours);
    setContentsMargins(8, 2, 8, 2);
}

void PassChip::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.end();
    QLabel::paintEvent(event);
}

PassCard::PassCard(int number, PassRecord pass, const QString& fallbackName, Context context, QWidget* parent)
    : QFrame(parent)
    , m_number(number)
    , m_pass(std::move(pass))
    , m_satellite(passes::satelliteNameOr(m_pass, fallbackName))
    , m_aos(passes::aos(m_pass))
    , m_los(passes::los(m_pass)) {
    setObjectName(QStringLiteral("passCard"));
    // What a screen reader says for the card as a whole.
    setAccessibleName(labels::trArgs(LabelKey::a11yPassCard,
                                     {{"number", QString::number(number)},
                                      {"satellite", m_satellite},
                                      {"aos", passtexts::orNotAvailable(passes::cardTime(m_pass, false))},
                                      {"los", passtexts::orNotAvailable(passes::cardTime(m_pass, true))},
                                      {"peak", passes::elevationText(passes::maxElevation(m_pass))}}));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    // First line: chips, then the buttons at the far side.
    const std::optional<double> maxEl = passes::maxElevation(m_pass);
    const passes::Quality quality = passes::passQuality(maxEl);
    auto* top = new QHBoxLayout();
    auto* chipsHolder = new QWidget(this);
    auto* chips = new FlowLayout(chipsHolder, 6);
    chips->addWidget(
        CardText::label(labels::trArgs(LabelKey::passCardNumber, {{"number", QString::number(number)}}), 14,
                        QFont::Bold, chipsHolder, QStringLiteral("passNumber")));
    if (!m_satellite.isEmpty()) {
        chips->addWidget(passtexts::chip(m_satellite, QColor::fromRgba(0xFFE3F2FD),
                                         QColor::fromRgba(0xFF0D47A1), chipsHolder));
    }
    if (maxEl) {
        chips->addWidget(passtexts::chip(
            labels::trArgs(LabelKey::passCardMax, {{"elevation", passes::elevationText(maxEl)}}),
            QColor::fromRgba(0xFFEDE7F6), QColor::fromRgba(0xFF4527A0), chipsHolder));
    }
    QLabel* qualityChip = passtexts::chip(passtexts::qualityShown(maxEl), passes::qualityBackground(quality),
                                          passes::qualityText(quality), chipsHolder);
    qualityChip->setObjectName(QStringLiteral("passQuality"));
    chips->addWidget(qualityChip);
    m_timeUntil =
        passtexts::chip(QString(), QColor::fromRgba(0xFFC8E6C9), QColor::fromRgba(0xFF1B5E20), chipsHolder);
    m_timeUntil->setObjectName(QStringLiteral("passTimeUntil"));
    chips->addWidget(m_timeUntil);
    top->addWidget(chipsHolder, 1);

    m_bell = new BellButton(this);
    m_bell->setObjectName(QStringLiteral("passBell"));
    m_bell->setIconSize(QSize(22, 22));
    m_bell->setFixedSize(32, 32);
    m_bell->setAutoRaise(true);
    m_bell->setFocusPolicy(Qt::StrongFocus);
    m_bell->setCursor(Qt::PointingHandCursor);
    connect(m_bell, &QToolButton::clicked, this, &PassCard::bellClicked);
    top->addWidget(m_bell, 0, Qt::AlignTop);
    if (context.amsat != nullptr && context.platform != nullptr) {
        const auto defaults = SatelliteDefaultsData::getDefaults(m_satellite);
        auto* dot =
            new AmsatStatusDot(*context.amsat, *context.platform, m_satellite,
                               defaults ? std::optional<QString>(defaults->mode) : std::nullopt, 12, this);
        top->addWidget(dot, 0, Qt::AlignTop);
    }
    QToolButton* calendar =
        AppStyle::iconButton(QStringLiteral("event"), labels::tr(LabelKey::passAddToCalendar),
                             QStringLiteral("passCalendar"), this);
    connect(calendar, &QToolButton::clicked, this, &PassCard::calendarClicked);
    top->addWidget(calendar, 0, Qt::AlignTop);
    QToolButton* details =
        AppStyle::iconButton(QStringLiteral("info_outline"), labels::tr(LabelKey::passShowDetails),
                             QStringLiteral("passDetails"), this);
    connect(details, &QToolButton::clicked, this, &PassCard::detailsClicked);
    top->addWidget(details, 0, Qt::AlignTop);
    QToolButton* live = AppStyle::iconButton(QStringLiteral("track_changes"), labels::tr(LabelKey::liveOpen),
                                             QStringLiteral("passLive"), this);
    connect(live, &QToolButton::clicked, this, &PassCard::liveClicked);
    top->addWidget(live, 0, Qt::AlignTop);
    column->addLayout(top);

    // Second line: path, AOS, LOS, date and duration.
    auto* rowHolder = new QWidget(this);
    auto* row = new FlowLayout(rowHolder, 18);
    auto* compass = new AzimuthCompass(passes::aosAzimuth(m_pass), passes::losAzimuth(m_pass),
                                       AzimuthCompass::kPassCardSize, rowHolder);
    compass->setObjectName(QStringLiteral("passCompass"));
    connect(compass, &AzimuthCompass::activated, this, &PassCard::compassClicked);
    auto* pathBox = new QWidget(rowHolder);
    auto* pathColumn = new QVBoxLayout(pathBox);
    pathColumn->setContentsMargins(0, 0, 0, 0);
    pathColumn->setSpacing(1);
    pathColumn->addWidget(CardText::label(labels::tr(LabelKey::passCardPath), 11, QFont::DemiBold, pathBox));
    pathColumn->addWidget(compass);
    row->addWidget(pathBox);
    row->addWidget(CardText::captioned(
        QStringLiteral("AOS"), passtexts::orNotAvailable(passes::cardTime(m_pass, false)),
        present(passtexts::azimuthShown(passes::aosAzimuth(m_pass))), QStringLiteral("passAos"), rowHolder));
    row->addWidget(CardText::captioned(
        QStringLiteral("LOS"), passtexts::orNotAvailable(passes::cardTime(m_pass, true)),
        present(passtexts::azimuthShown(passes::losAzimuth(m_pass))), QStringLiteral("passLos"), rowHolder));
    row->addWidget(CardText::captioned(
        passtexts::orNotAvailable(passes::shownDate(m_pass)), labels::tr(LabelKey::predDuration),
        present(passtexts::durationShown(m_pass)) + present(passtexts::zoneShown(m_aos)),
        QStringLiteral("passDuration"), rowHolder));
    // The Sun's light at AOS, the peak and LOS, where it is known.
    if (const std::optional<passes::PassLight> light = passes::passLight(m_pass)) {
        if (light->visible) {
            QLabel* visible =
                passtexts::chip(labels::tr(LabelKey::passVisibleToEye), QColor::fromRgba(0xFFFFF3C4),
                                QColor::fromRgba(0xFF6D4C00), chipsHolder);
            visible->setObjectName(QStringLiteral("passVisible"));
            visible->setToolTip(passtexts::visibleShown(*light));
            chips->addWidget(visible);
        }
        auto* marks = new QWidget(rowHolder);
        marks->setObjectName(QStringLiteral("passLight"));
        auto* line = new QHBoxLayout(marks);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(3);
        const std::pair<QString, passes::Light> points[] = {{QStringLiteral("AOS"), light->atAos},
                                                            {QStringLiteral("MAX"), light->atMax},
                                                            {QStringLiteral("LOS"), light->atLos}};
        for (const auto& [caption, state] : points) {
            auto* icon = new QLabel(marks);
            icon->setPixmap(
                IconFont::pixmap(passtexts::lightIcon(state), 16, passtexts::lightColour(state), 2.0));
            icon->setToolTip(passtexts::lightShown(state));
            icon->setAccessibleName(caption + QStringLiteral(": ") + passtexts::lightShown(state));
            line->addWidget(icon);
            line->addWidget(CardText::label(caption, 11, QFont::Normal, marks));
            line->addSpacing(6);
        }
        marks->setAccessibleName(
            labels::trArgs(LabelKey::a11yPassLight, {{"aos", passtexts::lightShown(light->atAos)},
                                                     {"max", passtexts::lightShown(light->atMax)},
                                                     {"los", passtexts::lightShown(light->atLos)}}));
        marks->setToolTip(passtexts::shadowShown(*light));
        row->addWidget(marks);
    }
    column->addWidget(rowHolder);

    // Third line: the radio settings, then the extra services.
    if (const auto defaults = SatelliteDefaultsData::getDefaults(m_satellite)) {
        auto* radioHolder = new QWidget(this);
        radioHolder->setObjectName(QStringLiteral("passRadio"));
        auto* radio = new FlowLayout(radioHolder, 14);
        radio->addWidget(CardText::label(QStringLiteral("TX: ") + passtexts::orNotAvailable(defaults->txFreq),
                                         12, QFont::Normal, radioHolder));
        radio->addWidget(CardText::label(QStringLiteral("RX: ") + passtexts::orNotAvailable(defaults->rxFreq),
                                         12, QFont::Normal, radioHolder));
        radio->addWidget(CardText::label(
            labels::trArgs(LabelKey::passCardMode, {{"mode", passtexts::orNotAvailable(defaults->mode)}}), 12,
            QFont::Normal, radioHolder));
        radio->addWidget(CardText::label(
            labels::trArgs(LabelKey::passCardTone, {{"tone", passtexts::orNotAvailable(defaults->tone)}}), 12,
            QFont::Normal, radioHolder));
        column->addWidget(radioHolder);
    }
    if (SatelliteServiceFreqs::hasAnyService(m_satellite)) {
        column->addWidget(new ServiceFreqRow(m_satellite, ThemeColors::panelTitleColor(),
                                             ThemeColors::bodyTextColor(), 11, QFont(), this));
    }
    styleBell();
}

void PassCard::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    passtexts::paintCardFrame(this);
}

void PassCard::setScheduled(bool scheduled) {
    if (m_scheduled != scheduled) {
        m_scheduled = scheduled;
        styleBell();
    }
}

void PassCard::styleBell() {
    const QString tip = labels::tr(m_scheduled ? LabelKey::passBellCancel : LabelKey::passBellSet);
    m_bell->setIcon(
        m_scheduled ? IconFont::icon(QStringLiteral("notifications_active"), Qt::white, 22)
                    : IconFont::icon(QStringLiteral("notifications_none"), QColor::fromRgba(0xFF616161), 22));
    m_bell->setProperty("scheduled", m_scheduled);
    m_bell->update();
    m_bell->setToolTip(tip);
    m_bell->setAccessibleName(tip);
}

void PassCard::updateTimeUntil(const QDateTime& now) {
    const QString shown = passtexts::timeUntilShown(m_aos, now);
    if (m_timeUntil->text() != shown) {
        m_timeUntil->setText(shown);
    }
}

QString PassCard::timeUntilShown() const {
    return m_timeUntil->text();
}
