#include "qso/ui/home_page2.h"

#include "catalogue/satellite_defaults.h"
#include "core/async.h"
#include "core/export_cleanup.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/settings_manager.h"
#include "geo/maidenhead_grid_formatter.h"
#include "i18n/globallables.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "qso/adif_bands.h"
#include "qso/qso_storage_manager.h"
#include "qso/ui/my_qso_list_page.h"
#include "qso/ui/qso_statistics_card.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/form_fields.h"
#include "shell/navigator.h"
#include "shell/placeholder_page.h"
#include "shell/responsive_columns.h"
#include "shell/share_export.h"
#include "shell/text_formatters.h"
#include "shell/theme_colors.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <exception>

namespace {
// The form's captions and examples, in field order.
struct FieldText {
    LabelKey caption;
    const char* example;
};
constexpr FieldText kFieldTexts[] = {
    {LabelKey::qsoFieldCallsign, "QX9ZZZ"}, {LabelKey::qsoFieldGrid, "LL93eo33"},
    {LabelKey::qsoFieldDate, "20250101"},   {LabelKey::qsoFieldTime, "14:30:00"},
    {LabelKey::qsoFieldSatellite, "ISS"},   {LabelKey::qsoFieldMode, "FM"},
    {LabelKey::qsoFieldTxBand, "2M"},       {LabelKey::qsoFieldTxFreq, "145.990"},
    {LabelKey::qsoFieldRxBand, "70CM"},     {LabelKey::qsoFieldRxFreq, "437.800"},
    {LabelKey::qsoFieldRstSent, "59"},      {LabelKey::qsoFieldRstRcvd, "57"},
    {LabelKey::qsoFieldSatMode, "V/U"},
};

QStringList suggestionNames() {
    QStringList names;
    for (const auto& entry : SatelliteDefaultsData::defaults()) {
        names.append(entry.first);
    }
    return names;
}
} // namespace

HomePage2::HomePage2(QsoScreenServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services) {
    setObjectName(QStringLiteral("HomePage2"));
    build();
}

HomePage2::HomePage2(QsoScreenServices services, QsoRecord record, int index, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_record(std::move(record))
    , m_editIndex(index) {
    setObjectName(QStringLiteral("HomePage2"));
    build();
    const QString values[] = {m_record->callsign(), m_record->grid(),      m_record->qsoDate(),
                              m_record->timeOn(),   m_record->satellite(), m_record->mode(),
                              m_record->txBand(),   m_record->txFreq(),    m_record->rxBand(),
                              m_record->rxFreq(),   m_record->rstSent(),   m_record->rstRcvd(),
                              m_record->satMode()};
    for (int i = 0; i < m_fields.size(); ++i) {
        m_fields[i].edit->setText(values[i]);
    }
    updateButton();
}

QWidget* HomePage2::fieldBlock(FieldIndex index, const char* objectName, QWidget* parent) {
    Field field;
    field.caption = FormFields::caption(parent);
    field.caption->setWordWrap(true); // long captions wrap in a narrow window
    field.edit = FormFields::lineEdit(QString::fromLatin1(objectName), parent);
    field.error = new QLabel(parent);
    field.error->setTextFormat(Qt::PlainText);
    field.error->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppStyle::css(ThemeColors::errorTextColor())));
    AppStyle::setTextRole(field.error, 12);
    field.error->hide();
    auto* box = FormFields::block(field.caption, field.edit, parent);
    box->layout()->addWidget(field.error);
    m_fields[index] = field;
    return box;
}

void HomePage2::build() {
    m_fields.resize(kFieldCount);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = AppStyle::verticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("qsoEntryScroll"));
    outer->addWidget(scroll);
    auto* columns = new ResponsiveColumns(nullptr, 640, 1040);
    columns->setContentsMargins(16, 14, 16, 16);
    columns->setSpacing(14);
    scroll->setWidget(columns);
    columns->setAutoFillBackground(false);

    auto* form = new QWidget(columns);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    m_title = new QLabel(form);
    m_title->setObjectName(QStringLiteral("qsoEntryTitle"));
    m_title->setTextFormat(Qt::PlainText);
    AppStyle::setTextRole(m_title, 20, QFont::Bold, true);
    m_title->setVisible(!isEditMode());
    grid->addWidget(m_title, 0, 0, 1, 3);

    const auto addButton = [form](const char* icon, const char* name) {
        return AppStyle::iconButton(QString::fromLatin1(icon), QString(), QString::fromLatin1(name), form);
    };
    // Row 1: worked station.
    QWidget* callsignBlock = fieldBlock(kCallsign, "qsoCallsign", form);
    m_workedNote = new QLabel(callsignBlock);
    m_workedNote->setObjectName(QStringLiteral("qsoWorkedBefore"));
    m_workedNote->setTextFormat(Qt::PlainText);
    m_workedNote->setWordWrap(true);
    AppStyle::setTextRole(m_workedNote, 12);
    m_workedNote->hide();
    callsignBlock->layout()->addWidget(m_workedNote);
    grid->addWidget(callsignBlock, 1, 0);
    grid->addWidget(fieldBlock(kGrid, "qsoGrid", form), 1, 1);
    m_clearCallsign = addButton("backspace", "qsoClearCallsignGrid");
    grid->addWidget(m_clearCallsign, 1, 2, Qt::AlignVCenter);
    // Row 2: when.
    grid->addWidget(fieldBlock(kDate, "qsoDate", form), 2, 0);
    grid->addWidget(fieldBlock(kTime, "qsoTime", form), 2, 1);
    m_now = addButton("schedule", "qsoNow");
    grid->addWidget(m_now, 2, 2, Qt::AlignVCenter);
    // Row 3: satellite (with the catalogue's names as suggestions) and mode.
    auto* satelliteRow = new QWidget(form);
    auto* satelliteLine = new QHBoxLayout(satelliteRow);
    satelliteLine->setContentsMargins(0, 0, 0, 0);
    satelliteLine->setSpacing(4);
    satelliteLine->addWidget(fieldBlock(kSatellite, "qsoSatellite", satelliteRow), 1);
    m_fillDefaults = addButton("settings_input_antenna", "qsoFillDefaults");
    m_fillDefaults->setParent(satelliteRow);
    satelliteLine->addWidget(m_fillDefaults, 0, Qt::AlignVCenter);
    grid->addWidget(satelliteRow, 3, 0);
    grid->addWidget(fieldBlock(kMode, "qsoMode", form), 3, 1);
    // Rows 4 and 5: the two sides of the radio.
    grid->addWidget(fieldBlock(kTxBand, "qsoTxBand", form), 4, 0);
    grid->addWidget(fieldBlock(kTxFreq, "qsoTxFreq", form), 4, 1);
    grid->addWidget(fieldBlock(kRxBand, "qsoRxBand", form), 5, 0);
    grid->addWidget(fieldBlock(kRxFreq, "qsoRxFreq", form), 5, 1);
    // Rows 6 and 7: optional details that LoTW and other loggers read.
    grid->addWidget(fieldBlock(kRstSent, "qsoRstSent", form), 6, 0);
    grid->addWidget(fieldBlock(kRstRcvd, "qsoRstRcvd", form), 6, 1);
    grid->addWidget(fieldBlock(kSatMode, "qsoSatMode", form), 7, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_save = new QPushButton(form);
    m_save->setObjectName(QStringLiteral("qsoSave"));
    m_save->setDefault(true);
    m_viewList = new QPushButton(form);
    m_viewList->setObjectName(QStringLiteral("qsoViewList"));
    m_clear = new QPushButton(form);
    m_clear->setObjectName(QStringLiteral("qsoClear"));
    m_clear->setVisible(!isEditMode());
    for (QPushButton* button : {m_save, m_viewList, m_clear}) {
        button->setMinimumHeight(38);
        button->setCursor(Qt::PointingHandCursor);
        AppStyle::setTextRole(button, 14, QFont::DemiBold);
        buttons->addWidget(button, 1);
    }
    grid->addLayout(buttons, 8, 0, 1, 3);
    columns->addSection(form, ResponsiveColumns::Column::first);

    m_card = new QsoStatisticsCard(QsoStatisticsCard::Look::screen, columns);
    m_card->hide();
    columns->addSection(m_card, ResponsiveColumns::Column::second);

    // Input rules while typing.
    for (FieldIndex upper : {kCallsign, kMode, kTxBand, kRxBand, kSatMode}) {
        m_fields[upper].edit->setValidator(new UpperCaseTextFormatter(m_fields[upper].edit));
    }
    m_fields[kGrid].edit->setValidator(new MaidenheadGridFormatter(m_fields[kGrid].edit));
    auto* completer = new QCompleter(new QStringListModel(suggestionNames(), this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setModelSorting(QCompleter::UnsortedModel);
    completer->setMaxVisibleItems(8);
    completer->popup()->setMaximumSize(300, 240);
    completer->popup()->setObjectName(QStringLiteral("qsoSatelliteSuggestions"));
    m_fields[kSatellite].edit->setCompleter(completer);
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& name) {
        m_fields[kSatellite].edit->setText(name);
        m_fields[kSatellite].edit->clearFocus();
    });
    for (Field& field : m_fields) {
        connect(field.edit, &QLineEdit::textChanged, this, [this, error = field.error](const QString& text) {
            if (!text.isEmpty()) {
                error->hide();
            }
            updateBandWarnings();
            updateButton();
        });
        connect(field.edit, &QLineEdit::returnPressed, this, [this] { spawn(save()); });
    }
    // The keyboard goes through the fields in reading order, then the form's buttons, and only then
    // to the helper buttons that sit between the fields on screen (a Tab after the grid landed on the
    // clear button, and the typed date went nowhere).
    QList<QWidget*> chain;
    for (const Field& field : m_fields) {
        chain.append(field.edit);
    }
    chain << m_save << m_viewList << m_clear << m_clearCallsign << m_now << m_fillDefaults;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
    for (const FieldIndex index : {kCallsign, kSatellite}) {
        connect(m_fields[index].edit, &QLineEdit::textChanged, this, &HomePage2::updateWorkedNote);
    }
    connect(m_clearCallsign, &QToolButton::clicked, this, &HomePage2::clearCallsignAndGrid);
    connect(m_now, &QToolButton::clicked, this, &HomePage2::fillNow);
    connect(m_fillDefaults, &QToolButton::clicked, this, &HomePage2::fillSatelliteDefaults);
    connect(m_save, &QPushButton::clicked, this, [this] { spawn(save()); });
    connect(m_viewList, &QPushButton::clicked, this, &HomePage2::openList);
    connect(m_clear, &QPushButton::clicked, this, &HomePage2::clearForm);
    connect(m_card, &QsoStatisticsCard::yearChosen, this, [this](int year) { spawn(loadStatistics(year)); });
    connect(m_card, &QsoStatisticsCard::shareRequested, this, [this] { spawn(exportStatistics()); });
    connect(&ThemeNotifier::instance(), &ChangeNotifier::changed, this, [this] { retranslate(); });
    // A contact logged elsewhere (an import, a deletion in the list) changes the figures.
    connect(&GridHuntersNotifier::instance(), &GridHuntersNotifier::logChanged, this,
            [this] { spawn(loadStatistics()); });
    retranslate();
    updateButton();

    m_shownYear = nowUtc().toLocalTime().date().year();
    if (m_services.platform != nullptr && m_services.platform->paths != nullptr) {
        removeOldExports(m_services.platform->paths->temporary(), &qsoentry::isStatisticsExport,
                         nowUtc().toLocalTime());
    }
    spawn(loadStatistics());
}

void HomePage2::retranslate() {
    setLayoutDirection(labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
    m_title->setText(labels::tr(isEditMode() ? LabelKey::qsoEntryTitleUpdate : LabelKey::qsoEntryTitle));
    for (int i = 0; i < m_fields.size(); ++i) {
        m_fields[i].caption->setText(labels::tr(kFieldTexts[i].caption));
        m_fields[i].edit->setPlaceholderText(labels::trArgs(
            LabelKey::qsoFieldExample, {{"example", QString::fromLatin1(kFieldTexts[i].example)}}));
        m_fields[i].error->setText(labels::tr(LabelKey::qsoFieldRequired));
    }
    updateBandWarnings();
    const auto tip = [](QToolButton* button, const QString& text) {
        button->setToolTip(text);
        button->setAccessibleName(text);
    };
    tip(m_clearCallsign, labels::tr(LabelKey::homeTooltipClearCallsignGrid));
    tip(m_now, labels::tr(LabelKey::qsoEntryNowTooltip));
    tip(m_fillDefaults, labels::tr(LabelKey::homeTooltipFillSatDefaults));
    m_workedNote->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppStyle::css(ThemeColors::infoIconColor())));
    updateWorkedNote();
    // Flat icon buttons show no focus of their own: a ring in the accent colour says where Tab is.
    for (QToolButton* button : {m_clearCallsign, m_now, m_fillDefaults}) {
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 8px; }"
                           "QToolButton:focus { border-color: %1; }")
                .arg(AppStyle::css(ThemeColors::infoIconColor())));
    }
    m_save->setText(labels::tr(isEditMode() ? LabelKey::qsoEntryBtnUpdate : LabelKey::qsoEntryBtnAdd));
    m_viewList->setText(labels::tr(LabelKey::qsoEntryBtnViewList));
    m_clear->setText(labels::tr(LabelKey::qsoEntryBtnClear));
    m_card->retranslate();
}

void HomePage2::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_save != nullptr) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

qsoentry::FormValues HomePage2::formValues() const {
    const auto text = [this](FieldIndex i) { return m_fields[i].edit->text(); };
    return {text(kCallsign), text(kGrid),    text(kDate),   text(kTime),   text(kSatellite),
            text(kMode),     text(kTxBand),  text(kTxFreq), text(kRxBand), text(kRxFreq),
            text(kRstSent),  text(kRstRcvd), text(kSatMode)};
}

bool HomePage2::allFilled() const {
    return std::all_of(m_fields.begin(), m_fields.begin() + kRequiredCount,
                       [](const Field& f) { return !f.edit->text().isEmpty(); });
}

void HomePage2::updateWorkedNote() {
    // An edited contact is in the log itself: the note would only name it.
    const std::optional<qint64> last = isEditMode() ? std::nullopt
                                                    : m_worked.lastWorked(m_fields[kCallsign].edit->text(),
                                                                          m_fields[kSatellite].edit->text());
    if (last) {
        m_workedNote->setText(labels::trArgs(
            LabelKey::qsoWorkedBefore,
            {{"sat", m_fields[kSatellite].edit->text().trimmed()},
             {"date",
              QDateTime::fromMSecsSinceEpoch(*last, Qt::UTC).toString(QStringLiteral("dd/MM/yyyy"))}}));
    }
    m_workedNote->setVisible(last.has_value());
}

void HomePage2::updateBandWarnings() {
    for (const auto& [band, freq] : {std::pair{kTxBand, kTxFreq}, std::pair{kRxBand, kRxFreq}}) {
        Field& field = m_fields[band];
        const QString typed = field.edit->text();
        const QString frequency = m_fields[freq].edit->text();
        if (adifbands::disagrees(typed, frequency)) {
            field.warning = true;
            field.error->setText(labels::trArgs(
                LabelKey::qsoBandDisagrees,
                {{"freq", frequency.trimmed()}, {"band", *adifbands::bandOfFrequency(frequency)}}));
            field.error->show();
        } else if (field.warning) {
            field.warning = false;
            field.error->hide();
        }
    }
}

void HomePage2::updateButton() {
    // Open to a click while fields are empty too: the click says which ones are required, where a
    // greyed button said nothing.
    m_save->setEnabled(!m_saving && !m_justUpdated);
}

bool HomePage2::validate() {
    bool ok = true;
    for (int i = 0; i < kRequiredCount; ++i) {
        Field& field = m_fields[i];
        const bool empty = field.edit->text().isEmpty();
        field.warning = false;
        field.error->setText(labels::tr(LabelKey::qsoFieldRequired));
        field.error->setVisible(empty);
        if (empty && ok) {
            field.edit->setFocus();
        }
        ok = ok && !empty;
    }
    // What the exports could not write truthfully is refused here, with the reason beside it (an
    // empty field keeps saying it is required).
    for (const qsoentry::EntryProblem problem : qsoentry::entryProblems(formValues(), nowUtc())) {
        const auto [index, reason] = [problem]() -> std::pair<FieldIndex, LabelKey> {
            switch (problem) {
            case qsoentry::EntryProblem::grid:
                return {kGrid, LabelKey::qsoInvalidGrid};
            case qsoentry::EntryProblem::date:
                return {kDate, LabelKey::qsoInvalidDate};
            case qsoentry::EntryProblem::time:
                break;
            }
            return {kTime, LabelKey::qsoInvalidTime};
        }();
        if (m_fields[index].edit->text().isEmpty()) {
            continue;
        }
        m_fields[index].error->setText(labels::tr(reason));
        m_fields[index].error->show();
        if (ok) {
            m_fields[index].edit->setFocus();
        }
        ok = false;
    }
    updateBandWarnings();
    return ok;
}

void HomePage2::message(const QString& text) {
    AppSnackBar::autoTone(this, text, kMessageMs);
}

QDateTime HomePage2::nowUtc() const {
    return nowUtcOr(m_services.platform != nullptr ? m_services.platform->clock : nullptr);
}

void HomePage2::fillNow() {
    const QDateTime now = nowUtc();
    m_fields[kDate].edit->setText(now.toString(QStringLiteral("yyyyMMdd")));
    m_fields[kTime].edit->setText(now.toString(QStringLiteral("HH:mm:ss")));
}

void HomePage2::fillSatelliteDefaults() {
    const QString name = m_fields[kSatellite].edit->text().trimmed();
    if (name.isEmpty()) {
        message(labels::tr(LabelKey::qsoEntrySnackNeedSat));
        return;
    }
    const std::optional<SatelliteDefaults> defaults = SatelliteDefaultsData::getDefaults(name);
    if (!defaults) {
        message(labels::trArgs(LabelKey::qsoEntrySnackNoDefaults, {{"sat", name}}));
        return;
    }
    m_fields[kMode].edit->setText(defaults->mode);
    m_fields[kTxBand].edit->setText(defaults->txBand);
    m_fields[kTxFreq].edit->setText(defaults->txFreq);
    m_fields[kRxBand].edit->setText(defaults->rxBand);
    m_fields[kRxFreq].edit->setText(defaults->rxFreq);
    if (m_fields[kSatMode].edit->text().trimmed().isEmpty()) {
        m_fields[kSatMode].edit->setText(adifbands::satelliteMode(defaults->txBand, defaults->rxBand));
    }
    message(labels::trArgs(LabelKey::qsoEntrySnackDefaultsLoaded, {{"sat", name}}));
}

void HomePage2::clearCallsignAndGrid() {
    m_fields[kCallsign].edit->clear();
    m_fields[kGrid].edit->clear();
    m_justUpdated = false;
    updateButton();
    m_fields[kCallsign].edit->setFocus();
}

void HomePage2::clearForm() {
    for (Field& field : m_fields) {
        field.edit->clear();
        field.error->hide();
        field.warning = false;
    }
    m_justUpdated = false;
    updateButton();
    m_fields[kCallsign].edit->setFocus();
}

QCoro::Task<void> HomePage2::save() {
    if (m_saving || m_justUpdated) {
        co_return;
    }
    if (!validate()) {
        co_return;
    }
    const QPointer<HomePage2> self(this);
    m_saving = true;
    updateButton();
    QString myCallsign;
    QString myGrid;
    if (m_services.settings != nullptr) {
        myCallsign = co_await m_services.settings->getDefaultCallsign();
        if (self) {
            myGrid = co_await m_services.settings->getDefaultGridLocation();
        }
    }
    if (!self) {
        co_return;
    }
    const QsoFields fields = qsoentry::toFields(formValues(), myCallsign, myGrid);
    bool ok = false;
    if (!isEditMode()) {
        ok = co_await m_services.store->saveQso(QsoRecord(fields, nowUtc()));
    } else {
        QsoChanges changes;
        changes.callsign = fields.callsign;
        changes.satellite = fields.satellite;
        changes.qsoDate = fields.qsoDate;
        changes.timeOn = fields.timeOn;
        changes.mode = fields.mode;
        changes.grid = fields.grid;
        changes.txBand = fields.txBand;
        changes.txFreq = fields.txFreq;
        changes.rxBand = fields.rxBand;
        changes.rxFreq = fields.rxFreq;
        changes.myCallsign = fields.myCallsign;
        changes.myGrid = fields.myGrid;
        changes.rstSent = fields.rstSent;
        changes.rstRcvd = fields.rstRcvd;
        changes.satMode = fields.satMode;
        ok = co_await m_services.store->updateQso(*m_editIndex, m_record->copyWith(changes));
    }
    if (!self) {
        co_return;
    }
    m_saving = false;
    if (!ok) {
        message(
            labels::tr(isEditMode() ? LabelKey::qsoEntrySnackUpdateError : LabelKey::qsoEntrySnackAddError));
        updateButton();
        Q_EMIT saveFinished(false);
        co_return;
    }
    if (isEditMode()) {
        m_justUpdated = true;
        message(labels::tr(LabelKey::qsoEntrySnackUpdated));
        QTimer::singleShot(kCloseAfterUpdateMs, this, [this] {
            AppWindow* window = AppWindow::of(this);
            if (window != nullptr && window->top() != nullptr && window->top()->isAncestorOf(this)) {
                window->pop();
            }
        });
    } else {
        message(labels::tr(LabelKey::qsoEntrySnackAdded));
        // Ready for the next contact of the pass: same satellite and radio, a new station, reports
        // and time.
        for (const FieldIndex index : {kCallsign, kGrid, kRstSent, kRstRcvd}) {
            m_fields[index].edit->clear();
        }
        fillNow();
        m_justUpdated = false;
        m_fields[kCallsign].edit->setFocus();
    }
    updateButton();
    Q_EMIT saveFinished(true);
}

void HomePage2::openList() {
    AppWindow* window = AppWindow::of(this);
    if (window == nullptr) {
        return;
    }
    QWidget* list = MyQsoListPage::pushed(m_services);
    const QPointer<HomePage2> self(this);
    // Back from the list (where contacts may have changed), the figures are read again.
    connect(list, &QObject::destroyed, this, [self] {
        if (self) {
            spawn(self->loadStatistics());
        }
    });
    window->push(list);
}
