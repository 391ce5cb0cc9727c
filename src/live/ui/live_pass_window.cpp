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
#include "passes/ui/pass_card.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "radio/doppler.h"
#include "settings/settings_rules.h"
#include "shell/app_icon.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/master_page.h"
#include "shell/theme_colors.h"
#include "shell/wrapping_check_box.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDial>
#include <QEvent>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {
// From this width the sky plot stands beside the figures instead of above them.
constexpr int kWideFrom = 760;

QHash<QString, QPointer<LivePassWindow>>& openWindows() {
    static QHash<QString, QPointer<LivePassWindow>> windows;
    return windows;
}

radio::RadioSettings storedSettings(const LiveServices& services) {
    const PreferencesStore* store = services.settings != nullptr ? services.settings->storeIfOpen() : nullptr;
    return store != nullptr ? radio::loadRadioSettings(*store) : radio::RadioSettings{};
}

const Clock& clockOf(const LiveServices& services) {
    static const SystemClock system;
    return services.platform != nullptr && services.platform->clock != nullptr ? *services.platform->clock
                                                                               : system;
}
} // namespace

void LivePassWindow::put(QLabel* label, const QString& text) {
    label->setText(labels::directed(text, GlobalData::languageCode));
}

LivePassWindow::LivePassWindow(LiveServices services, Target target, QWidget* parent)
    : QMainWindow(parent)
    , m_services(services)
    , m_target(std::move(target))
    , m_tracker(clockOf(m_services)) {
    setObjectName(QStringLiteral("livePassWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(AppIcon::icon());
    resize(520, 900);
    build();
    // Save All sends this after a change of language or look too: the open window follows at once.
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] {
        retranslate();
        applyTheme();
    });
    connect(&m_tracker, &radio::PassTracker::updated, this, &LivePassWindow::showState);
    retranslate();
    applyTheme();

    // The settings say whether a live view drives the radio and the rotator; one window at a time does.
    radio::RadioSettings settings = storedSettings(m_services);
    settings.rig.enabled = settings.rig.enabled && !drivenElsewhere(&radio::RadioSettings::rig);
    settings.rotator.enabled = settings.rotator.enabled && !drivenElsewhere(&radio::RadioSettings::rotator);
    m_tracker.setSatellite(m_target.satellite, m_target.elements);
    m_tracker.setObserver(m_target.observer);
    m_tracker.setSettings(settings);
    m_tracker.start();
}

LivePassWindow::~LivePassWindow() {
    m_tracker.stop();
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
    auto* window = new LivePassWindow(
        services, Target{name, stored->set, {where->latitude, where->longitude, heightKm}});
    openWindows().insert(name, window);
    window->show();
    return window;
}

void LivePassWindow::tick() {
    m_tracker.tick();
}

void LivePassWindow::setRadioControl(bool on) {
    setControl(&radio::RadioSettings::rig, on);
}

void LivePassWindow::setRotatorControl(bool on) {
    setControl(&radio::RadioSettings::rotator, on);
}

bool LivePassWindow::drivenElsewhere(radio::DaemonAddress radio::RadioSettings::*daemon) const {
    for (const QPointer<LivePassWindow>& other : std::as_const(openWindows())) {
        if (other && other != this && (other->m_tracker.settings().*daemon).enabled) {
            return true;
        }
    }
    return false;
}

void LivePassWindow::setControl(radio::DaemonAddress radio::RadioSettings::*daemon, bool on) {
    if (on) {
        for (const QPointer<LivePassWindow>& other : std::as_const(openWindows())) {
            if (other && other != this && (other->m_tracker.settings().*daemon).enabled) {
                other->setControl(daemon, false);
            }
        }
    }
    // The stored addresses, steps and limits as they are now, with this window's own choices.
    const radio::RadioSettings& current = m_tracker.settings();
    radio::RadioSettings settings = storedSettings(m_services);
    settings.linearMode = current.linearMode;
    settings.rig.enabled = current.rig.enabled;
    settings.rotator.enabled = current.rotator.enabled;
    (settings.*daemon).enabled = on;
    applySettings(settings);
}

void LivePassWindow::applySettings(radio::RadioSettings settings) {
    m_tracker.setSettings(settings);
    showState(m_tracker.state());
}

// ---- building ----

void LivePassWindow::build() {
    // A main window of its own, so that the desktop and a screen reader list it beside the
    // program's main window.
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = AppStyle::verticalScrollArea(central);
    // The main window's gradient, so the two windows side by side look like one program.
    outer->addWidget(new Background(scroll, this));
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("liveContent"));
    scroll->setWidget(content);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(16, 16, 16, 16);
    page->setSpacing(10);

    const auto label = [content](const char* name, double size, int weight, bool title = false) {
        auto* text = new QLabel(content);
        text->setObjectName(QString::fromLatin1(name));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        AppStyle::setTextRole(text, size, weight, title);
        return text;
    };
    m_title = label("liveSatellite", 22, QFont::Bold, true);
    page->addWidget(m_title);
    m_countdown = label("liveCountdown", 18, QFont::DemiBold);
    page->addWidget(m_countdown);
    m_passTimes = label("livePassTimes", 13, QFont::Normal);
    page->addWidget(m_passTimes);

    m_columns = new QBoxLayout(QBoxLayout::TopToBottom);
    m_columns->setSpacing(16);
    m_plot = new LiveSkyPlot(content);
    m_columns->addWidget(m_plot, 1, Qt::AlignTop);

    auto* side = new QWidget(content);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(12);
    auto* figures = new QWidget(side);
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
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
        // The frequencies with their shift may need two lines in a narrow window; the short figures
        // never do, and a label that wraps works out its height for the width anew each second.
        value->value->setWordWrap(value == &m_downlink || value == &m_uplink);
        value->value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppStyle::setTextRole(value->value, 15, QFont::Bold);
        value->caption->setBuddy(value->value);
        grid->addWidget(value->caption, row, 0, Qt::AlignTop);
        grid->addWidget(value->value, row, 1, Qt::AlignTop);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    sideColumn->addWidget(figures);
    sideColumn->addWidget(buildFrequencies(side));
    sideColumn->addWidget(buildControl(side));
    sideColumn->addStretch();
    m_columns->addWidget(side, 1);
    page->addLayout(m_columns);
    page->addStretch();
}

QWidget* LivePassWindow::buildFrequencies(QWidget* parent) {
    m_linear = new QWidget(parent);
    m_linear->setObjectName(QStringLiteral("liveLinear"));
    auto* column = new QVBoxLayout(m_linear);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_correctionCaption = new QLabel(m_linear);
    m_correctionCaption->setWordWrap(true);
    AppStyle::setTextRole(m_correctionCaption, 14, QFont::DemiBold);
    m_correction = new QComboBox(m_linear);
    m_correction->setObjectName(QStringLiteral("liveCorrection"));
    // A long choice is cut short in a narrow window rather than widen it; the open list shows it whole.
    m_correction->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_correction->setMinimumContentsLength(12);
    m_correction->addItem(QString(), static_cast<int>(radio::LinearMode::constantOnSatellite));
    m_correction->addItem(QString(), static_cast<int>(radio::LinearMode::downlinkFixed));
    AppStyle::setTextRole(m_correction, 14);
    m_correctionCaption->setBuddy(m_correction);
    connect(m_correction, &QComboBox::activated, this, [this](int index) {
        radio::RadioSettings settings = m_tracker.settings();
        settings.linearMode = static_cast<radio::LinearMode>(m_correction->itemData(index).toInt());
        applySettings(settings);
    });
    column->addWidget(m_correctionCaption);
    column->addWidget(m_correction);

    m_tuningCaption = new QLabel(m_linear);
    m_tuningCaption->setWordWrap(true);
    AppStyle::setTextRole(m_tuningCaption, 14, QFont::DemiBold);
    column->addWidget(m_tuningCaption);
    auto* knobRow = new QHBoxLayout();
    m_tuning = new QDial(m_linear);
    m_tuning->setObjectName(QStringLiteral("liveTuning"));
    m_tuning->setFixedSize(88, 88);
    m_tuning->setNotchesVisible(true);
    m_tuning->setWrapping(false);
    m_tuning->setSingleStep(1);
    m_tuning->setPageStep(10);
    m_tuning->setFocusPolicy(Qt::StrongFocus);
    m_tuningCaption->setBuddy(m_tuning);
    connect(m_tuning, &QDial::valueChanged, this, &LivePassWindow::onTuning);
    m_tuningValue = new QLabel(m_linear);
    m_tuningValue->setObjectName(QStringLiteral("liveTuningValue"));
    m_tuningValue->setTextFormat(Qt::PlainText);
    m_tuningValue->setWordWrap(true);
    AppStyle::setTextRole(m_tuningValue, 14);
    knobRow->addWidget(m_tuning);
    knobRow->addWidget(m_tuningValue, 1);
    column->addLayout(knobRow);
    return m_linear;
}

QWidget* LivePassWindow::buildControl(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto status = [box](const char* name) {
        auto* text = new QLabel(box);
        text->setObjectName(QString::fromLatin1(name));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setContentsMargins(28, 0, 0, 6);
        AppStyle::setTextRole(text, 13);
        return text;
    };
    m_radio = new WrappingCheckBox(box);
    m_radio->setObjectName(QStringLiteral("liveRadioControl"));
    AppStyle::setTextRole(m_radio, 14, QFont::DemiBold);
    connect(m_radio, &QCheckBox::clicked, this, &LivePassWindow::setRadioControl);
    m_radioStatus = status("liveRadioStatus");
    m_rotator = new WrappingCheckBox(box);
    m_rotator->setObjectName(QStringLiteral("liveRotatorControl"));
    AppStyle::setTextRole(m_rotator, 14, QFont::DemiBold);
    connect(m_rotator, &QCheckBox::clicked, this, &LivePassWindow::setRotatorControl);
    m_rotatorStatus = status("liveRotatorStatus");
    m_antenna = status("liveAntenna");
    column->addWidget(m_radio);
    column->addWidget(m_radioStatus);
    column->addWidget(m_rotator);
    column->addWidget(m_rotatorStatus);
    column->addWidget(m_antenna);
    return box;
}

void LivePassWindow::placeForWidth() {
    const bool wide = width() >= kWideFrom;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Beside the figures the plot keeps to its half of the width and to the window's height; above
    // them it leaves room for the first figures.
    m_plot->setMaximumWidth(wide ? width() / 2 : QWIDGETSIZE_MAX);
    m_plot->setMaximumHeight(wide ? std::max(240, height() - 150) : std::max(240, height() * 9 / 20));
}

void LivePassWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeForWidth();
}

void LivePassWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_title != nullptr) {
        retranslate();
    }
}

void LivePassWindow::retranslate() {
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(labels::trArgs(LabelKey::liveWindowTitle, {{"satellite", m_target.satellite}}));
    put(m_title, m_target.satellite);
    m_plot->setAccessibleName(labels::tr(LabelKey::liveSkyPlot));
    const std::pair<Value*, LabelKey> captions[] = {
        {&m_azimuth, LabelKey::liveAzimuth},   {&m_elevation, LabelKey::liveElevation},
        {&m_range, LabelKey::liveRange},       {&m_rangeRate, LabelKey::liveRangeRate},
        {&m_altitude, LabelKey::liveAltitude}, {&m_locator, LabelKey::liveLocator},
        {&m_downlink, LabelKey::liveDownlink}, {&m_uplink, LabelKey::liveUplink},
    };
    for (const auto& [value, key] : captions) {
        // The figure is read as it stands, after its caption (the caption is its buddy).
        value->caption->setText(labels::tr(key));
    }
    m_correctionCaption->setText(labels::tr(LabelKey::liveCorrection));
    m_correction->setItemText(0, labels::tr(LabelKey::liveConstantOnSatellite));
    m_correction->setItemText(1, labels::tr(LabelKey::liveDownlinkFixed));
    m_correction->setAccessibleName(labels::tr(LabelKey::liveCorrection));
    m_tuningCaption->setText(labels::tr(LabelKey::liveTuning));
    m_tuning->setAccessibleName(labels::tr(LabelKey::liveTuning));
    m_radio->setText(labels::tr(LabelKey::liveRadioControl));
    m_rotator->setText(labels::tr(LabelKey::liveRotatorControl));
    showState(m_tracker.state());
}

void LivePassWindow::applyTheme() {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ThemeColors::scaffoldBackground());
    colours.setColor(QPalette::WindowText, ThemeColors::bodyTextColor());
    colours.setColor(QPalette::Text, ThemeColors::bodyTextColor());
    setPalette(colours);
    setAutoFillBackground(true);
    update();
}
