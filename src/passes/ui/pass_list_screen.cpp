#include "passes/ui/pass_list_screen.h"

#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/export_cleanup.h"
#include "core/global_data.h"
#include "core/image_size.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "n2yo/api_hit_counter.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"
#include "orbit/element_store.h"
#include "passes/ui/always_in_view_card.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/pass_card.h"
#include "passes/ui/pass_details_dialog.h"
#include "passes/ui/pass_summary_sheet.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/share_sheet.h"
#include "settings/settings_rules.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"
#include "shell/form_fields.h"
#include "shell/icon_font.h"
#include "shell/image_export_helper.h"
#include "shell/responsive_columns.h"
#include "shell/share_export.h"
#include "shell/theme_colors.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <qcoro/qcorotimer.h>

namespace {
enum ResultPage { kLoading, kError, kList, kEmpty };

// The controls of `widget` that Tab stops at, in the order they were made.
QList<QWidget*> tabStops(QWidget* widget) {
    QList<QWidget*> stops;
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) != 0) {
            stops.append(child);
        }
    }
    return stops;
}

QString durationOptionText(int hours) {
    return labels::trArgs(hours == 1 ? LabelKey::homeHourOne : LabelKey::homeHours,
                          {{"hours", QString::number(hours)}});
}
} // namespace

PassListScreen::PassListScreen(PassScreenServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    m_query = std::make_unique<passes::PassQuery>(passes::PassQueryServices{
        m_services.settings, m_services.apiHitCounter, m_services.elements,
        m_services.platform != nullptr ? m_services.platform->clock : nullptr, m_services.endpoints});
}

PassListScreen::~PassListScreen() = default;

QPushButton* PassListScreen::chipButton(const QString& icon, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(IconFont::icon(icon, ThemeColors::infoIconColor(), 16));
    button->setCursor(Qt::PointingHandCursor);
    AppStyle::setTextRole(button, 12, QFont::DemiBold);
    return button;
}

void PassListScreen::addLeadingFields(QWidget* /*holder*/, FlowLayout* /*line*/) {}

void PassListScreen::addLeadingChips(QWidget* /*holder*/, FlowLayout* /*chips*/) {}

void PassListScreen::setUpScreen() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Transparent without a style sheet: a sheet here would restyle every card below it, which
    // makes long lists slow to build and to update.
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    outer->addWidget(m_scroll);
    auto* columns = new ResponsiveColumns();
    columns->setContentsMargins(16, 14, 16, 16);
    columns->setSpacing(14);
    m_scroll->setWidget(columns);
    columns->setAutoFillBackground(false); // setWidget turns it on

    auto* form = new QWidget(columns);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(10);
    buildForm(formColumn);
    columns->addSection(form, ResponsiveColumns::Column::first);

    m_result = new QStackedWidget(columns);
    m_result->setObjectName(QStringLiteral("homeResult"));
    // Loading.
    auto* loading = new QWidget(m_result);
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* satellite = new QLabel(loading);
    satellite->setPixmap(IconFont::pixmap(QStringLiteral("satellite_alt"), 96, ThemeColors::infoIconColor(),
                                          devicePixelRatioF()));
    satellite->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(satellite);
    m_loadingText = AppStyle::wrappedLabel(QString(), 14, QFont::DemiBold, loading);
    m_loadingText->setObjectName(QStringLiteral("homeLoadingText"));
    m_loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(m_loadingText);
    m_progress = AppStyle::wrappedLabel(QString(), 13, QFont::Normal, loading);
    m_progress->setObjectName(QStringLiteral("homeProgress"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->hide();
    loadingColumn->addWidget(m_progress);
    m_cancel = new QPushButton(loading);
    m_cancel->setObjectName(QStringLiteral("homeCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->hide();
    loadingColumn->addWidget(m_cancel, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    m_result->addWidget(loading);
    // Error.
    m_errorLabel = AppStyle::wrappedLabel(QString(), 14, QFont::DemiBold, m_result);
    m_errorLabel->setObjectName(QStringLiteral("homeError"));
    m_errorLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_errorLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppStyle::css(ThemeColors::errorTextColor())));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->addWidget(m_errorLabel);
    // The list.
    m_listHolder = new QWidget(m_result);
    m_list = new QVBoxLayout(m_listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    m_summaryTitle = AppStyle::wrappedLabel(QString(), 16, QFont::Bold, m_listHolder);
    m_summaryTitle->setObjectName(QStringLiteral("homeSummaryTitle"));
    m_summaryTitle->setAlignment(Qt::AlignCenter);
    m_list->addWidget(m_summaryTitle);
    m_chipsHolder = new QWidget(m_listHolder);
    m_chips = new FlowLayout(m_chipsHolder, 8);
    addLeadingChips(m_chipsHolder, m_chips);
    m_screenshot =
        chipButton(QStringLiteral("photo_camera"), QStringLiteral("homeScreenshot"), m_chipsHolder);
    m_exportCsv = chipButton(QStringLiteral("table_chart"), QStringLiteral("homeExportCsv"), m_chipsHolder);
    m_chips->addWidget(m_screenshot);
    m_chips->addWidget(m_exportCsv);
    m_list->addWidget(m_chipsHolder);
    m_note = AppStyle::wrappedLabel(QString(), 12, QFont::DemiBold, m_listHolder);
    // In the text colour: where the passes came from is no error.
    m_note->setObjectName(QStringLiteral("homeNote"));
    m_list->addWidget(m_note);
    m_result->addWidget(m_listHolder);
    // Nothing yet.
    m_emptyLabel = AppStyle::wrappedLabel(QString(), 14, QFont::Normal, m_result);
    m_emptyLabel->setObjectName(QStringLiteral("homeEmpty"));
    m_emptyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_result->addWidget(m_emptyLabel);
    columns->addSection(m_result, ResponsiveColumns::Column::second);

    connect(m_exportCsv, &QPushButton::clicked, this, [this] { spawn(exportCsv()); });
    connect(m_screenshot, &QPushButton::clicked, this, [this] { spawn(exportImage()); });
    // More cards as the list nears its end.
    const auto nearEnd = [this] {
        const QScrollBar* bar = m_scroll->verticalScrollBar();
        if (m_cards.size() < m_state.passes.size() && bar->value() >= bar->maximum() - 2 * bar->pageStep()) {
            // After the current event: a new batch changes the range this was called for.
            QTimer::singleShot(0, this, &PassListScreen::createMoreCards);
        }
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, nearEnd);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, nearEnd);

    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &PassListScreen::tick);

    followClock();
    auto* startClock = new QTimer(this);
    startClock->setInterval(std::chrono::seconds(10));
    connect(startClock, &QTimer::timeout, this, &PassListScreen::followClock);
    startClock->start();
    for (QLineEdit* edit : {m_date, m_time}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { m_startEdited = true; });
    }
    const QDateTime now = nowLocal();
    retranslate();
    rebuildResult();
    spawn(loadSettings());
    spawn(loadScheduledNotifications());
    if (m_services.platform != nullptr && m_services.platform->paths != nullptr) {
        removeOldExports(m_services.platform->paths->temporary(), passes::isPassExportFileName, now);
    }
    connect(&SatelliteSettingsNotifier::instance(), &ChangeNotifier::changed, this,
            [this] { spawn(loadSettings()); });
    connect(&NotificationsChangedNotifier::instance(), &ChangeNotifier::changed, this,
            [this] { spawn(loadScheduledNotifications()); });
    // Save All sends this after a change of language or look: the open screen follows at once,
    // its cards rebuilt in the new language and direction.
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] {
        retranslate();
        rebuildResult();
        QTimer::singleShot(0, this, [this] { spawn(loadScheduledNotifications()); });
    });
    if (m_services.amsat != nullptr) {
        m_amsatScope = m_services.amsat->attachPageScope();
    }
}

QDateTime PassListScreen::nowLocal() const {
    return m_services.platform != nullptr && m_services.platform->clock != nullptr
               ? m_services.platform->clock->nowLocal()
               : QDateTime::currentDateTime();
}

void PassListScreen::buildForm(QVBoxLayout* into) {
    QWidget* host = into->parentWidget();
    // The screen's own fields and the location.
    auto* firstHolder = new QWidget(host);
    auto* first = new FlowLayout(firstHolder, 10);
    addLeadingFields(firstHolder, first);
    m_locationCaption = FormFields::caption(firstHolder);
    m_location = FormFields::lineEdit(QStringLiteral("homeLocation"), firstHolder);
    m_location->setMinimumWidth(200);
    first->addWidget(FormFields::block(m_locationCaption, m_location, firstHolder));
    into->addWidget(firstHolder);

    // The start.
    auto* secondHolder = new QWidget(host);
    auto* second = new FlowLayout(secondHolder, 10);
    m_dateCaption = FormFields::caption(secondHolder);
    m_date = FormFields::lineEdit(QStringLiteral("homeDate"), secondHolder);
    m_date->setMinimumWidth(150);
    second->addWidget(FormFields::block(m_dateCaption, m_date, secondHolder));
    m_timeCaption = FormFields::caption(secondHolder);
    m_time = FormFields::lineEdit(QStringLiteral("homeTime"), secondHolder);
    m_time->setMinimumWidth(110);
    second->addWidget(FormFields::block(m_timeCaption, m_time, secondHolder));
    m_durationCaption = FormFields::caption(secondHolder);
    m_duration = new QComboBox(secondHolder);
    m_duration->setObjectName(QStringLiteral("homeDuration"));
    m_duration->setEditable(true);
    m_duration->setInsertPolicy(QComboBox::NoInsert);
    m_duration->setMinimumWidth(130);
    AppStyle::setTextRole(m_duration, 14);
    for (int hours = 1; hours <= 72; ++hours) {
        m_duration->addItem(durationOptionText(hours), hours);
    }
    m_duration->lineEdit()->setPlaceholderText(QStringLiteral("1-72"));
    m_duration->completer()->setFilterMode(Qt::MatchStartsWith);
    m_duration->setEditText(QString::number(m_state.durationHours));
    second->addWidget(FormFields::block(m_durationCaption, m_duration, secondHolder));
    into->addWidget(secondHolder);
    // Choosing a suggestion, or typing a whole number from 1 to 72, sets the duration.
    connect(m_duration, &QComboBox::activated, this, [this](int index) {
        m_state.durationHours = m_duration->itemData(index).toInt();
        m_duration->setEditText(QString::number(m_state.durationHours));
    });
    connect(m_duration, &QComboBox::editTextChanged, this,
            [this](const QString& text) { setDurationText(text); });

    m_getPasses = new QPushButton(host);
    m_getPasses->setObjectName(QStringLiteral("homeGetPasses"));
    m_getPasses->setIcon(IconFont::icon(QStringLiteral("search"), Qt::white, 20));
    m_getPasses->setMinimumHeight(42);
    m_getPasses->setCursor(Qt::PointingHandCursor);
    m_getPasses->setDefault(true);
    // Busy rather than disabled while a request runs: a disabled button would hand the keyboard
    // focus on to the next control (the bottom bar), away from the form.
    m_getPasses->setStyleSheet(
        QStringLiteral("QPushButton { background: #1976D2; color: white; border-radius: 8px; "
                       "padding: 6px 14px; } QPushButton[busy=\"true\"] { background: #757575; }"));
    AppStyle::setTextRole(m_getPasses, 14, QFont::Bold);
    // As wide as the column, whatever the text: a long text goes on two lines instead.
    m_getPasses->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_getPasses->installEventFilter(this);
    into->addWidget(m_getPasses);
    connect(m_getPasses, &QPushButton::clicked, this, [this] {
        if (!m_state.isLoading) {
            spawn(submitRequest());
        }
    });
    // Enter in any field asks for the passes.
    for (QLineEdit* edit : {m_location, m_date, m_time, m_duration->lineEdit()}) {
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (!m_state.isLoading) {
                spawn(submitRequest());
            }
        });
    }
    into->addStretch();
}

void PassListScreen::retranslate() {
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    m_locationCaption->setText(labels::tr(LabelKey::homeGridLocation));
    m_location->setPlaceholderText(labels::tr(locationHint()));
    m_dateCaption->setText(labels::tr(LabelKey::homeStartDate));
    m_date->setPlaceholderText(labels::tr(LabelKey::homeDateHint));
    m_timeCaption->setText(labels::tr(LabelKey::homeStartTime));
    m_time->setPlaceholderText(labels::tr(LabelKey::homeTimeHint));
    m_durationCaption->setText(labels::tr(LabelKey::homeDurationHours));
    m_duration->lineEdit()->setAccessibleName(m_durationCaption->text());
    for (int i = 0; i < m_duration->count(); ++i) {
        m_duration->setItemText(i, durationOptionText(m_duration->itemData(i).toInt()));
    }
    m_screenshot->setText(labels::tr(LabelKey::btnScreenshot));
    m_exportCsv->setText(labels::tr(LabelKey::btnExportCsv));
    m_emptyLabel->setText(labels::tr(LabelKey::homeNoPassData));
    m_cancel->setText(labels::tr(LabelKey::btnCancel));
    m_loadingText->setText(loadingText());
    retranslateOwn();
    updateButton();
}

void PassListScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_getPasses != nullptr) {
        retranslate();
        rebuildResult();
    }
    QWidget::changeEvent(event);
}

void PassListScreen::updateButton() {
    QString text = buttonText();
    if (m_state.minPassAngle > 0) {
        // Kept left to right as a whole: in a right-to-left line "≥" would be mirrored into "≤".
        text += QStringLiteral(" \u2066(≥") + QString::number(m_state.minPassAngle, 'f', 1) +
                QStringLiteral("°)\u2069");
    }
    m_buttonText = text;
    m_getPasses->setAccessibleName(text);
    fitButtonText();
    if (m_getPasses->property("busy").toBool() != m_state.isLoading) {
        m_getPasses->setProperty("busy", m_state.isLoading);
        m_getPasses->style()->unpolish(m_getPasses);
        m_getPasses->style()->polish(m_getPasses);
    }
}

void PassListScreen::fitButtonText() {
    QString shown = m_buttonText;
    const int room = m_getPasses->width() - m_getPasses->iconSize().width() - 48; // icon gap, padding
    if (room > 0 && QFontMetrics(m_getPasses->font()).horizontalAdvance(shown) > room) {
        // Broken at the space nearest the middle.
        const qsizetype middle = shown.size() / 2;
        qsizetype best = -1;
        for (qsizetype i = shown.indexOf(QLatin1Char(' ')); i >= 0;
             i = shown.indexOf(QLatin1Char(' '), i + 1)) {
            if (best < 0 || std::abs(i - middle) < std::abs(best - middle)) {
                best = i;
            }
        }
        if (best > 0) {
            shown = shown.left(best) + QLatin1Char('\n') + shown.mid(best + 1);
        }
    }
    if (m_getPasses->text() != shown) {
        m_getPasses->setText(shown);
    }
}

bool PassListScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_getPasses && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) {
        fitButtonText();
    }
    return QWidget::eventFilter(watched, event);
}

void PassListScreen::setLocationText(const QString& text) {
    m_location->setText(text);
}

void PassListScreen::followClock() {
    if (m_startEdited) {
        return;
    }
    const QDateTime now = nowLocal();
    const QString date = passes::inputDate(now);
    const QString time = passes::inputTime(now);
    if (m_date->text() != date) {
        m_date->setText(date);
    }
    if (m_time->text() != time) {
        m_time->setText(time);
    }
}

void PassListScreen::setStart(const QString& dateText, const QString& timeText) {
    m_startEdited = true;
    m_date->setText(dateText);
    m_time->setText(timeText);
}

void PassListScreen::setDurationText(const QString& text) {
    if (m_duration->lineEdit()->text() != text) {
        const QSignalBlocker quiet(m_duration);
        m_duration->setEditText(text);
    }
    bool ok = false;
    const int hours = text.trimmed().toInt(&ok);
    if (ok && hours >= 1 && hours <= 72) {
        m_state.durationHours = hours;
    }
}

QString PassListScreen::locationText() const {
    return m_location->text().trimmed();
}

std::optional<QDateTime> PassListScreen::formStart() const {
    return passes::parseStart(m_date->text(), m_time->text());
}

void PassListScreen::settingsLoaded(bool /*ok*/) {}

QCoro::Task<void> PassListScreen::loadSettings() {
    const QPointer<PassListScreen> self(this);
    QString grid;
    double angle = 0;
    double height = 0;
    QStringList enabled;
    bool ok = true;
    try {
        PreferencesStore* store = co_await m_services.settings->initPrefs();
        if (!self) {
            co_return;
        }
        grid = store->stringOr(prefkeys::defaultGridLocation, QString());
        angle = SettingsRules::clampMinPassAngle(store->doubleOr(prefkeys::minPassAngle, 0.0));
        height = store->doubleOr(prefkeys::stationHeight, 0.0);
        if (!std::isfinite(height) || height < SettingsRules::kStationHeightMin ||
            height > SettingsRules::kStationHeightMax) {
            height = 0;
        }
        for (const QString& name : SatelliteData::selectableSatellites()) {
            if (store->boolOr(QStringLiteral("sat_") + name, true)) {
                enabled.append(name);
            }
        }
    } catch (...) {
        ok = false;
    }
    if (!self) {
        co_return;
    }
    if (ok) {
        m_location->setText(grid);
        m_state.minPassAngle = angle;
        m_state.stationHeight = height;
        m_state.enabledSatellites = enabled;
    } else {
        m_state.minPassAngle = 0;
        m_state.enabledSatellites.clear();
    }
    settingsLoaded(ok);
    updateButton();
}

QCoro::Task<void> PassListScreen::loadScheduledNotifications() {
    if (m_services.notifications == nullptr) {
        co_return;
    }
    const QPointer<PassListScreen> self(this);
    const QList<ScheduledNotification> scheduled =
        co_await m_services.notifications->getScheduledNotifications();
    if (!self) {
        co_return;
    }
    m_state.scheduled = scheduled;
    updateBells();
}

void PassListScreen::updateBells() {
    for (PassCard* card : std::as_const(m_cards)) {
        updateBell(card);
    }
}

void PassListScreen::updateBell(PassCard* card) const {
    const std::optional<QDateTime>& aos = card->aos();
    card->setScheduled(
        aos && passes::alertOfPass(m_state.scheduled, card->satellite(), aos->toLocalTime(),
                                   card->los() ? std::optional(card->los()->toLocalTime()) : std::nullopt));
}

void PassListScreen::showMessage(const QString& text) {
    AppSnackBar::autoTone(this, text);
}

void PassListScreen::fail(const QString& text) {
    m_state.isLoading = false;
    m_state.errorText = text;
    m_state.noteText.clear();
    m_state.noteMaker = nullptr;
    m_state.passes.clear();
    m_state.alwaysInView.clear();
    rebuildResult();
}

QCoro::Task<std::optional<PassListScreen::Query>> PassListScreen::beginRequest(GeoPoint point) {
    const QPointer<PassListScreen> self(this);
    const std::optional<QDateTime> start = formStart();
    if (!start) {
        fail(labels::tr(LabelKey::homeInvalidDateTime));
        co_return std::nullopt;
    }
    m_state.isLoading = true;
    m_state.errorText.clear();
    m_state.noteText.clear();
    m_state.noteMaker = nullptr;
    m_state.passes.clear();
    m_state.alwaysInView.clear();
    rebuildResult();
    // Read at each request: the settings store it at once.
    try {
        m_state.predictionSource = co_await m_services.settings->getPredictionSource();
    } catch (...) {
        m_state.predictionSource = QStringLiteral("auto");
    }
    if (!self) {
        co_return std::nullopt;
    }
    const Query query = passes::PassQuery::request(point, *start, m_state.durationHours, nowLocal(),
                                                   orbit::predictionSourceFrom(m_state.predictionSource),
                                                   m_state.minPassAngle, m_state.stationHeight);
    if (query.window.tooFar) {
        fail(
            labels::trArgs(LabelKey::homeTooFar, {{"days", QString::number(query.window.maxDaysFromStart)}}));
        co_return std::nullopt;
    }
    if (query.mode == orbit::PredictionSource::n2yo && query.wholeBeyond) {
        // Nothing of the window lies within the service's reach: a request could find nothing.
        fail(serviceNote(query));
        co_return std::nullopt;
    }
    co_return query;
}

QString PassListScreen::serviceNote(const Query& query) {
    return query.window.beyondService
               ? labels::trArgs(LabelKey::homeBeyondService,
                                {{"days", QString::number(passes::kServiceDays)},
                                 {"date", passes::inputDate(query.serviceEnd) + QLatin1Char(' ') +
                                              passes::inputTime(query.serviceEnd)}})
               : QString();
}

QCoro::Task<PassListScreen::SatelliteAnswer> PassListScreen::passesOf(QString satellite, Query query) {
    co_return co_await m_query->passesOf(std::move(satellite), std::move(query), this);
}

QString PassListScreen::tooOldText(const QString& satellite, const SatelliteAnswer& answer) {
    return labels::trArgs(
        LabelKey::elementsTooOld,
        {{"sat", satellite}, {"days", QString::number(std::floor(answer.elementAgeDays), 'f', 0)}});
}

QStringList PassListScreen::sourceNotes(const SatelliteAnswer& answer, const Query& query) const {
    QStringList notes;
    if (answer.fromN2yo) {
        notes.append(labels::tr(LabelKey::sourceN2yo));
    }
    if (answer.localFrom) {
        const QString days = QString::number(answer.elementAgeDays, 'f', 1);
        notes.append(*answer.localFrom > query.window.start
                         ? labels::trArgs(LabelKey::sourceLocalAfter,
                                          {{"date", passes::inputDate(*answer.localFrom) + QLatin1Char(' ') +
                                                        passes::inputTime(*answer.localFrom)},
                                           {"days", days}})
                         : labels::trArgs(LabelKey::sourceLocal, {{"days", days}}));
        if (answer.elementsOld) {
            notes.append(labels::trArgs(LabelKey::elementsOld,
                                        {{"days", QString::number(orbit::kOldElementDays, 'f', 0)}}));
        }
    }
    if (answer.unreadable > 0) {
        notes.append(labels::trArgs(LabelKey::passesUnreadable, {{"n", QString::number(answer.unreadable)}}));
    }
    if (answer.beyondUnsearched) {
        notes.append(serviceNote(query));
    }
    return notes;
}

PassCard* PassListScreen::makeCard(int index, const QDateTime& nowUtc) {
    // Built without a parent: its many children post nothing to the shown window until the
    // whole card goes in at once.
    const PassRecord pass = m_state.passes.at(index);
    auto* card = new PassCard(index + 1, pass, fallbackSatellite(),
                              PassCard::Context{m_services.amsat, m_services.platform});
    card->updateTimeUntil(nowUtc);
    connect(card, &PassCard::bellClicked, this, [this, pass] { spawn(toggleNotification(pass)); });
    connect(card, &PassCard::calendarClicked, this, [this, pass] { spawn(exportCalendar(pass)); });
    connect(card, &PassCard::detailsClicked, this, [this, index] { openDetails(index); });
    connect(card, &PassCard::compassClicked, this, [this, index] { openCompass(index); });
    connect(card, &PassCard::liveClicked, this, [this, index] { openLive(index); });
    return card;
}

void PassListScreen::createCardsUpTo(int count) {
    count = std::min(count, static_cast<int>(m_state.passes.size()));
    if (count <= m_cards.size()) {
        return;
    }
    m_listHolder->setUpdatesEnabled(false);
    const auto repaint = qScopeGuard([this] { m_listHolder->setUpdatesEnabled(true); });
    const QDateTime now = nowLocal().toUTC();
    const int first = static_cast<int>(m_cards.size());
    // Cards come after the form and the summary's chips in the Tab order, in list order: created
    // later than the bottom bar, they would otherwise be reached only after it.
    QWidget* previous = m_exportCsv;
    if (!m_cards.isEmpty()) {
        const QList<QWidget*> last = tabStops(m_cards.last());
        previous = last.isEmpty() ? previous : last.last();
    }
    for (int i = first; i < count; ++i) {
        PassCard* card = makeCard(i, now);
        m_list->addWidget(card);
        m_cards.append(card);
        updateBell(card);
        for (QWidget* stop : tabStops(card)) {
            setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

void PassListScreen::createMoreCards() {
    createCardsUpTo(static_cast<int>(m_cards.size()) + kCardBatch);
}

void PassListScreen::rebuildResult() {
    updateButton();
    m_listHolder->setUpdatesEnabled(false);
    const auto repaint = qScopeGuard([this] { m_listHolder->setUpdatesEnabled(true); });
    for (PassCard* card : std::as_const(m_cards)) {
        m_list->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    for (QWidget* card : std::as_const(m_inViewCards)) {
        m_list->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_inViewCards.clear();
    if (m_state.isLoading) {
        m_loadingText->setText(loadingText());
        m_result->setCurrentIndex(kLoading);
    } else if (!m_state.errorText.isEmpty()) {
        m_errorLabel->setText(labels::directed(m_state.errorText, GlobalData::languageCode));
        m_result->setCurrentIndex(kError);
    } else if (!m_state.passes.isEmpty() || !m_state.alwaysInView.isEmpty()) {
        m_summaryTitle->setText(summaryTitle());
        const QStringList facts = summaryFacts();
        while (m_summaryFacts.size() < facts.size()) {
            QLabel* fact = FormFields::caption(m_chipsHolder);
            fact->setObjectName(QStringLiteral("homeSummaryFact%1").arg(m_summaryFacts.size()));
            m_chips->addWidget(fact);
            m_summaryFacts.append(fact);
        }
        for (int i = 0; i < m_summaryFacts.size(); ++i) {
            m_summaryFacts.at(i)->setVisible(i < facts.size());
            m_summaryFacts.at(i)->setText(i < facts.size() ? facts.at(i) : QString());
        }
        if (m_state.noteMaker) {
            m_state.noteText = m_state.noteMaker();
        }
        m_note->setVisible(!m_state.noteText.isEmpty());
        m_note->setText(m_state.noteText);
        for (const passes::SatelliteInView& satellite : std::as_const(m_state.alwaysInView)) {
            auto* card = new AlwaysInViewCard(satellite);
            m_list->addWidget(card);
            m_inViewCards.append(card);
        }
        createCardsUpTo(kCardBatch);
        m_result->setCurrentIndex(kList);
    } else {
        m_result->setCurrentIndex(kEmpty);
    }
    Q_EMIT resultChanged();
}

void PassListScreen::showPasses(QList<PassRecord> passes, QString note) {
    showPasses(std::move(passes), [note] { return note; });
}

void PassListScreen::showPasses(QList<PassRecord> passes, std::function<QString()> note,
                                QList<passes::SatelliteInView> alwaysInView) {
    m_state.passes = std::move(passes);
    m_state.alwaysInView = std::move(alwaysInView);
    m_state.noteMaker = std::move(note);
    m_state.noteText = m_state.noteMaker();
    m_state.errorText.clear();
    m_state.isLoading = false;
    rebuildResult();
    m_countdown->stop();
    if (!m_state.passes.isEmpty()) {
        m_countdown->start();
    }
}

void PassListScreen::tick() {
    if (m_state.passes.isEmpty()) {
        m_countdown->stop();
        return;
    }
    // In UTC: comparing local times converts them again at every comparison.
    const QDateTime now = nowLocal().toUTC();
    // Each card read its pass once; a tick only compares times and sets changed texts. The list
    // is in AOS order, so passes that ended are among the first ones, which have cards.
    const auto ended = [&now](const std::optional<QDateTime>& los) {
        return los && los->msecsTo(now) > 5000;
    };
    const bool anyEnded = std::any_of(m_cards.cbegin(), m_cards.cend(),
                                      [&ended](const PassCard* card) { return ended(card->los()); });
    if (anyEnded) {
        const int shown = static_cast<int>(m_cards.size());
        const qsizetype before = m_state.passes.size();
        m_state.passes.erase(
            std::remove_if(m_state.passes.begin(), m_state.passes.end(),
                           [&ended](const PassRecord& pass) { return ended(passes::los(pass)); }),
            m_state.passes.end());
        const int removed = static_cast<int>(before - m_state.passes.size());
        rebuildResult();
        // As many cards as the user had scrolled through stay there.
        createCardsUpTo(shown - removed);
    } else {
        for (PassCard* card : std::as_const(m_cards)) {
            card->updateTimeUntil(now);
        }
    }
    if (m_state.passes.isEmpty()) {
        m_countdown->stop();
    }
}

bool PassListScreen::countdownRunning() const {
    return m_countdown->isActive();
}

QList<PassCard*> PassListScreen::cards() const {
    return m_cards;
}

QCoro::Task<void> PassListScreen::toggleNotification(PassRecord pass) {
    const QPointer<PassListScreen> self(this);
    if (m_services.notifications == nullptr || m_services.notificationSettings == nullptr) {
        co_return;
    }
    try {
        const bool enabled = co_await m_services.notificationSettings->isNotificationEnabled();
        if (!self) {
            co_return;
        }
        if (!enabled) {
            showMessage(labels::trArgs(LabelKey::notifSnackOff,
                                       {{"switch", labels::tr(LabelKey::settingEnablePassNotifications)},
                                        {"page", labels::tr(LabelKey::navSettings)}}));
            co_return;
        }
    } catch (...) {
        showMessage(labels::tr(LabelKey::snackOpFailed));
        co_return;
    }
    const QString satellite = passes::satelliteNameOr(pass, fallbackSatellite());
    const auto aos = passes::aos(pass);
    if (!aos) {
        co_return;
    }
    const QString key = passes::notificationKey(satellite, *aos);
    if (m_state.togglesInFlight.contains(key)) {
        co_return; // a second click while the first one runs
    }
    m_state.togglesInFlight.insert(key);
    QString message;
    const auto los = passes::los(pass);
    const std::optional<QDateTime> localLos = los ? std::optional(los->toLocalTime()) : std::nullopt;
    try {
        // Read again: the alert may have been set or cancelled from another screen meanwhile.
        m_state.scheduled = co_await m_services.notifications->getScheduledNotifications();
        if (!self) {
            co_return;
        }
        if (const std::optional<ScheduledNotification> existing =
                passes::alertOfPass(m_state.scheduled, satellite, aos->toLocalTime(), localLos)) {
            co_await m_services.notifications->cancelNotification(existing->id);
            if (!self) {
                co_return;
            }
            m_state.scheduled.removeIf(
                [&existing](const ScheduledNotification& n) { return n.id == existing->id; });
            message =
                labels::trArgs(LabelKey::notifSnackCancelled,
                               {{"sat", existing->satelliteName},
                                {"time", existing->aosTime.toLocalTime().toString(QStringLiteral("HH:mm"))}});
        } else {
            const int minutes = co_await m_services.notificationSettings->getMinutesBefore();
            const bool sound = co_await m_services.notificationSettings->isSoundEnabled();
            const bool vibration = co_await m_services.notificationSettings->isVibrationEnabled();
            if (!self) {
                co_return;
            }
            const bool scheduled = co_await m_services.notifications->schedulePassNotification(
                aos->toLocalTime(), passes::durationText(pass), sound, vibration, minutes,
                passes::aosAzimuth(pass).value_or(0), passes::losAzimuth(pass).value_or(0),
                passes::maxElevation(pass).value_or(0), satellite);
            if (!self) {
                co_return;
            }
            if (scheduled) {
                m_state.scheduled = co_await m_services.notifications->getScheduledNotifications();
                if (!self) {
                    co_return;
                }
                message = labels::trArgs(LabelKey::notifSnackSet,
                                         {{"sat", satellite}, {"min", QString::number(minutes)}});
            } else {
                message = labels::tr(LabelKey::notifSnackScheduleFailed);
            }
        }
    } catch (...) {
        message = labels::tr(LabelKey::snackOpFailed);
    }
    if (!self) {
        co_return;
    }
    m_state.togglesInFlight.remove(key);
    updateBells();
    showMessage(message);
}

QCoro::Task<void> PassListScreen::exportCalendar(PassRecord pass) {
    const QString satellite = passes::satelliteNameOr(pass, fallbackSatellite());
    const QPointer<PassListScreen> self(this);
    const std::optional<QDateTime> aos = passes::aos(pass);
    int lead = NotificationSettingsManager::kDefaultMinutesBefore;
    if (m_services.notificationSettings != nullptr) {
        lead = co_await m_services.notificationSettings->getMinutesBefore();
        if (!self) {
            co_return;
        }
    }
    const QDateTime nowUtc = nowLocal().toUTC();
    const std::optional<QString> text = passes::calendarText(pass, satellite, locationText(), nowUtc, lead);
    if (!text || !aos) {
        showMessage(labels::tr(LabelKey::snackInvalidInput));
        co_return;
    }
    const QString folder = m_services.platform != nullptr && m_services.platform->paths != nullptr
                               ? m_services.platform->paths->downloads()
                               : QString();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        showMessage(labels::tr(LabelKey::manualUnableToAccessDownloads));
        co_return;
    }
    const QString name = passes::calendarFileName(satellite, *aos);
    QSaveFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit()) {
        showMessage(labels::tr(LabelKey::snackOpFailed));
        co_return;
    }
    showMessage(labels::trArgs(LabelKey::calendarSaved, {{"file", name}}));
}

bool PassListScreen::canExport(LabelKey failure) {
    if (m_state.passes.isEmpty() && m_state.alwaysInView.isEmpty()) {
        showMessage(labels::tr(LabelKey::passesNoPassesToDisplay));
        return false;
    }
    const Platform* platform = m_services.platform;
    if (platform == nullptr || platform->paths == nullptr || platform->shareSheet == nullptr) {
        showMessage(labels::tr(failure));
        return false;
    }
    return true;
}

QCoro::Task<void> PassListScreen::exportCsv() {
    const QPointer<PassListScreen> self(this);
    if (!canExport(LabelKey::snackExportFailedRetry)) {
        co_return;
    }
    const Platform* platform = m_services.platform;
    const QDateTime now = nowLocal();
    const ExportNames names = exportNames(now);
    const QList<PassRecord> list = m_state.passes;
    const QString path = platform->paths->temporary() + QLatin1Char('/') + names.csvFile;
    QString failure;
    {
        QDir().mkpath(platform->paths->temporary());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(passes::csvText(list, names.csvSatellite, now, m_state.alwaysInView).toUtf8()) < 0 ||
            !file.commit() || QFileInfo(path).size() == 0) {
            failure = file.errorString();
        }
    }
    if (!failure.isEmpty()) {
        QFile::remove(path);
        showMessage(labels::tr(LabelKey::exportFileCreationFailed));
        co_return;
    }
    QStringList inView;
    for (const passes::SatelliteInView& satellite : std::as_const(m_state.alwaysInView)) {
        inView << satellite.satellite;
    }
    const QString text =
        passes::csvShareMessage(names.shareName, m_location->text(), static_cast<int>(list.size()), now,
                                passes::qualityBreakdown(list), inView);
    co_await shareExport(path, names.subject, text, LabelKey::snackExportCancelled);
}

QCoro::Task<void> PassListScreen::shareExport(QString path, QString subject, QString text,
                                              LabelKey dismissed) {
    ShareRequest request;
    request.files = QStringList{path};
    request.subject = subject;
    request.text = text;
    request.origin = this;
    const std::optional<QString> failure = co_await shareExportedFile(
        *m_services.platform->shareSheet, request, LabelKey::snackImageShared, dismissed);
    if (failure) {
        showMessage(labels::tr(LabelKey::snackExportFailedRetry));
    }
}

QCoro::Task<void> PassListScreen::exportImage() {
    const QPointer<PassListScreen> self(this);
    if (!canExport(LabelKey::imageShareFailed)) {
        co_return;
    }
    const Platform* platform = m_services.platform;
    PassSummarySheet::Data data;
    data.localNow = nowLocal();
    const ExportNames names = exportNames(data.localNow);
    data.satellite = names.sheetSatellite;
    data.passes = m_state.passes;
    data.alwaysInView = m_state.alwaysInView;
    data.windowStart = formStart();
    data.durationHours = m_state.durationHours;
    data.amsat = m_services.amsat;
    // Laid out and painted, never seen; gone whichever way the export ends.
    auto sheet = std::make_unique<PassSummarySheet>(data);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->move(-10000, 0);
    sheet->show();
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    if (!self) {
        co_return;
    }
    // Sharp at 3 device pixels per pixel where the list allows; a long list gets fewer, so the image
    // stays one that viewers can open, and one too long to read even at 1 is not made at all.
    const qreal ratio = cappedPixelRatio(QSizeF(sheet->size()), kSheetRatio, kSheetMaxSide, kSheetMaxPixels);
    if (ratio < 1.0) {
        sheet.reset();
        showMessage(
            labels::trArgs(LabelKey::imageListTooLong, {{"count", QString::number(data.passes.size())}}));
        co_return;
    }
    const auto png = captureBoundaryToPng(QPointer<QWidget>(sheet.get()), ratio);
    sheet.reset();
    if (!png || png->isEmpty()) {
        showMessage(labels::tr(LabelKey::imageConversionFailed));
        co_return;
    }
    QDir().mkpath(platform->paths->temporary());
    const QString path = platform->paths->temporary() + QLatin1Char('/') + names.imageFile;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
        QFile::remove(path);
        showMessage(labels::tr(LabelKey::imageShareFailed));
        co_return;
    }
    co_await shareExport(path, names.subject, QString(), LabelKey::snackShareCancelled);
}

void PassListScreen::openDetails(int index) {
    if (index < 0 || index >= m_state.passes.size()) {
        return;
    }
    auto* dialog = new PassDetailsDialog(index + 1, m_state.passes.at(index), fallbackSatellite(),
                                         m_services.platform, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PassListScreen::openCompass(int index) {
    if (index < 0 || index >= m_state.passes.size() || m_services.platform == nullptr) {
        return;
    }
    const PassRecord& pass = m_state.passes.at(index);
    CompassPass compass;
    compass.aosAzimuth = passes::aosAzimuth(pass);
    compass.losAzimuth = passes::losAzimuth(pass);
    compass.maxElevation = passes::maxElevation(pass);
    compass.azElTime = passes::azElTime(pass);
    compass.satelliteName = passes::satelliteNameOr(pass, fallbackSatellite());
    compass.aosTime = passes::compassStart(pass);
    compass.locationText = locationText();
    compass.light = passes::passLight(pass);
    compass.path = passes::skyPath(pass, compass.light);
    CompassDialog::showFor(compass, *m_services.platform, window());
}

void PassListScreen::openLive(int index) {
    if (index < 0 || index >= m_state.passes.size()) {
        return;
    }
    const QString satellite = passes::satelliteNameOr(m_state.passes.at(index), fallbackSatellite());
    LivePassWindow::open(LiveServices{m_services.elements, m_services.platform, m_services.settings},
                         satellite, GridConverter::parseLocation(locationText()), this);
}
