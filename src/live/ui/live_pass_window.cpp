#include "live/ui/live_pass_window.h"

#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "geo/grid_converter.h"
#include "i18n/globallables.h"
#include "live/ui/live_sky_plot.h"
#include "orbit/element_store.h"
#include "orbit/pass_finder.h"
#include "orbit/satellite_model.h"
#include "passes/ui/pass_card.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "settings/settings_rules.h"
#include "shell/app_snackbar.h"
#include "shell/app_icon.h"
#include "shell/app_style.h"
#include "shell/theme_colors.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

namespace {
constexpr double kSearchSeconds = 24 * 3600;
constexpr double kPathStepSeconds = 10;
// From this width the sky plot stands beside the figures instead of above them.
constexpr int kWideFrom = 760;

QHash<QString, QPointer<LivePassWindow>>& openWindows() {
    static QHash<QString, QPointer<LivePassWindow>> windows;
    return windows;
}

// A number with its unit as one left-to-right run, so a right-to-left line keeps "1234 km" whole.
QString isolated(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

// "1:02:03" from an hour on, else "02:03".
QString clockText(double seconds) {
    const qint64 whole = std::max<qint64>(0, static_cast<qint64>(std::ceil(seconds)));
    const qint64 h = whole / 3600;
    const qint64 m = whole / 60 % 60;
    const qint64 s = whole % 60;
    const QString ms = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return isolated(h > 0 ? QString::number(h) + QLatin1Char(':') + ms : ms);
}

QString localTime(double unixSeconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixSeconds * 1000), Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("HH:mm:ss"));
}
} // namespace

LivePassWindow::LivePassWindow(LiveServices services, Target target, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_services(services),
      m_target(std::move(target)),
      m_model(std::make_unique<orbit::SatelliteModel>(m_target.elements)),
      m_site(m_target.observer) {
    setObjectName(QStringLiteral("livePassWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(AppIcon::icon());
    resize(520, 900);
    build();
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &LivePassWindow::tick);
    m_timer->start();
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, &LivePassWindow::applyTheme);
    retranslate();
    applyTheme();
    tick();
}

LivePassWindow::~LivePassWindow() {
    auto& windows = openWindows();
    const auto it = windows.find(m_target.satellite);
    if (it != windows.end() && (it->isNull() || it->data() == this)) {
        windows.erase(it);
    }
}

LivePassWindow* LivePassWindow::windowOf(const QString& satellite) {
    const auto it = openWindows().constFind(SatelliteData::normaliseName(satellite));
    return it == openWindows().constEnd() ? nullptr : it->data();
}

LivePassWindow* LivePassWindow::open(LiveServices services, const QString& satellite,
                                     std::optional<GeoPoint> where, QWidget* context) {
    const QString name = SatelliteData::normaliseName(satellite);
    if (LivePassWindow* open = windowOf(name)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    double heightKm = 0;
    if (PreferencesStore* store = services.settings != nullptr ? services.settings->storeIfOpen() : nullptr) {
        if (!where) {
            where = GridConverter::parseLocation(store->stringOr(prefkeys::defaultGridLocation, QString()));
        }
        const double metres = store->doubleOr(prefkeys::stationHeight, 0.0);
        if (std::isfinite(metres) && metres >= SettingsRules::kStationHeightMin &&
            metres <= SettingsRules::kStationHeightMax) {
            heightKm = metres / 1000.0;
        }
    }
    const std::optional<int> norad = SatelliteData::getNoradId(name);
    std::optional<orbit::StoredElements> stored;
    if (norad && services.elements != nullptr) {
        stored = services.elements->elementsFor(*norad);
    }
    if (!stored || !where || orbit::SatelliteModel(stored->set).initError() != orbit::Sgp4Error::none) {
        AppSnackBar::warn(context, labels::trArgs(stored ? LabelKey::liveNoStation : LabelKey::liveNoElements,
                                                  {{"sat", name}}));
        return nullptr;
    }
    auto* window =
        new LivePassWindow(services, Target{name, stored->set, {where->latitude, where->longitude, heightKm}});
    openWindows().insert(name, window);
    window->show();
    return window;
}

std::optional<double> LivePassWindow::aosUtc() const {
    return m_pass ? std::optional<double>(m_pass->aos) : std::nullopt;
}

std::optional<double> LivePassWindow::losUtc() const {
    return m_pass ? std::optional<double>(m_pass->los) : std::nullopt;
}

void LivePassWindow::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = AppStyle::verticalScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("liveContent"));
    scroll->setWidget(content);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(16, 16, 16, 16);
    page->setSpacing(10);

    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("liveSatellite"));
    m_title->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(m_title, 22, QFont::Bold, true);
    page->addWidget(m_title);
    m_countdown = new QLabel(content);
    m_countdown->setObjectName(QStringLiteral("liveCountdown"));
    m_countdown->setTextFormat(Qt::PlainText);
    m_countdown->setWordWrap(true);
    AppStyle::setTextRole(m_countdown, 18, QFont::DemiBold);
    page->addWidget(m_countdown);
    m_passTimes = new QLabel(content);
    m_passTimes->setObjectName(QStringLiteral("livePassTimes"));
    m_passTimes->setTextFormat(Qt::PlainText);
    m_passTimes->setWordWrap(true);
    AppStyle::setTextRole(m_passTimes, 13);
    page->addWidget(m_passTimes);

    m_columns = new QBoxLayout(QBoxLayout::TopToBottom);
    m_columns->setSpacing(16);
    m_plot = new LiveSkyPlot(content);
    m_columns->addWidget(m_plot, 1);
    auto* figures = new QWidget(content);
    m_valuesGrid = new QGridLayout(figures);
    m_valuesGrid->setContentsMargins(0, 0, 0, 0);
    m_valuesGrid->setHorizontalSpacing(12);
    m_valuesGrid->setVerticalSpacing(6);
    int row = 0;
    for (auto [value, name] : {std::pair{&m_azimuth, "liveAzimuth"}, std::pair{&m_elevation, "liveElevation"},
                               std::pair{&m_range, "liveRange"}, std::pair{&m_rangeRate, "liveRangeRate"},
                               std::pair{&m_altitude, "liveAltitude"}, std::pair{&m_locator, "liveLocator"},
                               std::pair{&m_downlink, "liveDownlink"}, std::pair{&m_uplink, "liveUplink"}}) {
        value->caption = new QLabel(figures);
        value->caption->setTextFormat(Qt::PlainText);
        value->caption->setWordWrap(true);
        AppStyle::setTextRole(value->caption, 14);
        value->value = new QLabel(figures);
        value->value->setObjectName(QString::fromLatin1(name));
        value->value->setTextFormat(Qt::PlainText);
        value->value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppStyle::setTextRole(value->value, 15, QFont::Bold);
        value->caption->setBuddy(value->value);
        m_valuesGrid->addWidget(value->caption, row, 0);
        m_valuesGrid->addWidget(value->value, row, 1);
        ++row;
    }
    m_valuesGrid->setColumnStretch(1, 1);
    m_valuesGrid->setRowStretch(row, 1);
    m_columns->addWidget(figures, 1);
    page->addLayout(m_columns);
    page->addStretch();
}

void LivePassWindow::placeForWidth() {
    const bool wide = width() >= kWideFrom;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A wide window keeps the plot within its column; a narrow one lets it take the width.
    m_plot->setMaximumWidth(wide ? width() / 2 : QWIDGETSIZE_MAX);
}

void LivePassWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeForWidth();
}

void LivePassWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_title != nullptr) {
        retranslate();
    }
}

void LivePassWindow::retranslate() {
    const QString code = GlobalData::languageCode;
    setLayoutDirection(labels::isRtlLang(code) ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(labels::trArgs(LabelKey::liveWindowTitle, {{"satellite", m_target.satellite}}));
    m_title->setText(m_target.satellite);
    m_plot->setAccessibleName(labels::tr(LabelKey::liveSkyPlot));
    const std::pair<Value*, LabelKey> captions[] = {
        {&m_azimuth, LabelKey::liveAzimuth},   {&m_elevation, LabelKey::liveElevation},
        {&m_range, LabelKey::liveRange},       {&m_rangeRate, LabelKey::liveRangeRate},
        {&m_altitude, LabelKey::liveAltitude}, {&m_locator, LabelKey::liveLocator},
        {&m_downlink, LabelKey::liveDownlink}, {&m_uplink, LabelKey::liveUplink},
    };
    for (const auto& [value, key] : captions) {
        value->caption->setText(labels::tr(key));
        value->value->setAccessibleName(labels::tr(key));
    }
    const double now = nowSeconds();
    showCountdown(now);
    showPosition(now);
}

void LivePassWindow::applyTheme() {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ThemeColors::scaffoldBackground());
    colours.setColor(QPalette::WindowText, ThemeColors::bodyTextColor());
    setPalette(colours);
    setAutoFillBackground(true);
    m_plot->update();
}

double LivePassWindow::nowSeconds() const {
    return static_cast<double>(nowUtcOr(m_services.platform != nullptr ? m_services.platform->clock : nullptr)
                                   .toMSecsSinceEpoch()) /
           1000.0;
}

void LivePassWindow::tick() {
    const double now = nowSeconds();
    if (!m_pass || now > m_pass->los) {
        // Once the shown pass has set, the countdown runs to the next one.
        m_afterLos = m_afterLos || (m_pass && now > m_pass->los);
        findPass(now);
    }
    showCountdown(now);
    showPosition(now);
}

void LivePassWindow::findPass(double now) {
    if (now < m_searchedUntil && !m_pass) {
        return;
    }
    orbit::PassSearchOptions options;
    options.trackStepSeconds = kPathStepSeconds;
    const orbit::PassSearch found = orbit::findPasses(*m_model, m_site, now, now + kSearchSeconds, options);
    m_pass.reset();
    for (const orbit::SatellitePass& pass : found.passes) {
        if (pass.los > now) {
            m_pass = std::make_unique<orbit::SatellitePass>(pass);
            break;
        }
    }
    if (!m_pass) {
        // Nothing within a day: look again in an hour, not every second.
        m_searchedUntil = now + 3600;
        m_plot->clearPass();
        return;
    }
    QList<LiveSkyPlot::SkyPoint> path;
    path.reserve(m_pass->track.size());
    for (const orbit::PassPoint& point : std::as_const(m_pass->track)) {
        path.append({point.azimuthDeg, point.elevationDeg});
    }
    QList<LiveSkyPlot::SkyPoint> minutes;
    for (double t = m_pass->aos + 60; t < m_pass->los; t += 60) {
        if (const auto look = m_model->lookFrom(m_site, t)) {
            minutes.append({look->azimuthDeg, look->elevationDeg});
        }
    }
    m_plot->setPass(std::move(path), std::move(minutes));
    m_passTimes->setText(labels::trArgs(
        LabelKey::livePassTimes, {{"aos", isolated(localTime(m_pass->aos))},
                                  {"los", isolated(localTime(m_pass->los))},
                                  {"max", isolated(passtexts::elevationShown(m_pass->maxElevationDeg))}}));
}

void LivePassWindow::showCountdown(double now) {
    if (!m_pass) {
        m_countdown->setText(labels::tr(LabelKey::liveNoPass));
        m_passTimes->clear();
    } else if (now < m_pass->aos) {
        m_countdown->setText(labels::trArgs(m_afterLos ? LabelKey::liveNextPassIn : LabelKey::liveAosIn,
                                            {{"time", clockText(m_pass->aos - now)}}));
    } else {
        m_afterLos = false;
        m_countdown->setText(labels::trArgs(LabelKey::liveLosIn, {{"time", clockText(m_pass->los - now)}}));
    }
    m_countdown->setAccessibleName(m_countdown->text());
}

void LivePassWindow::showPosition(double now) {
    const std::optional<orbit::LookAngles> look = m_model->lookFrom(m_site, now);
    const orbit::SatellitePosition where = m_model->positionAt(now);
    if (!look || where.error != orbit::Sgp4Error::none) {
        for (Value* value : {&m_azimuth, &m_elevation, &m_range, &m_rangeRate, &m_altitude, &m_locator}) {
            value->value->setText(labels::tr(LabelKey::notAvailable));
        }
        m_plot->setSatellite(std::nullopt);
        return;
    }
    m_azimuth.value->setText(isolated(passtexts::azimuthShown(look->azimuthDeg)));
    m_elevation.value->setText(isolated(QString::number(look->elevationDeg, 'f', 1) + QStringLiteral("°")));
    m_range.value->setText(isolated(QString::number(look->rangeKm, 'f', 0) + QStringLiteral(" km")));
    m_rangeRate.value->setText(
        isolated(QString::number(look->rangeRateKmPerS, 'f', 3) + QStringLiteral(" km/s")));
    m_altitude.value->setText(isolated(QString::number(where.subPoint.altitudeKm, 'f', 0) + QStringLiteral(" km")));
    m_locator.value->setText(GridConverter::latLngToMaidenhead(
        GeoPoint{where.subPoint.latitudeDeg, where.subPoint.longitudeDeg}, 6));
    m_plot->setSatellite(LiveSkyPlot::SkyPoint{look->azimuthDeg, look->elevationDeg});
}
