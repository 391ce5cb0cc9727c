#include "passes/ui/pass_list_screen.h"

#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/export_cleanup.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "notifications/notification_service.h"
#include "orbit/element_store.h"
#include "passes/ui/always_in_view_card.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/pass_card.h"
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
#include "shell/responsive_columns.h"
#include "shell/share_export.h"
#include "shell/theme_colors.h"

#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <qcoro/qcorotimer.h>

namespace {
QString durationOptionText(int hours) {
    return labels::trArgs(hours == 1 ? LabelKey::homeHourOne : LabelKey::homeHours,
                          {{"hours", QString::number(hours)}});
}
} // namespace

PassListScreen::PassListScreen(PassScreenServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    m_query = std::make_unique<passes::PassQuery>(passes::PassQueryServices{
        m_services.settings, m_services.apiHitCounter, m_services.elements, m_services.endpoints});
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
