#include "passes/ui/home_page.h"

#include "catalogue/satellite_defaults.h"
#include "i18n/globallables.h"
#include "passes/multi_passes.h"
#include "passes/pass_reader.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"
#include "shell/icon_font.h"
#include "shell/theme_colors.h"

#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

HomePage::HomePage(PassScreenServices services, QWidget* parent)
    : PassListScreen(std::move(services), parent) {
    setObjectName(QStringLiteral("homePage"));
    setUpScreen();
    connect(cancelButton(), &QPushButton::clicked, this, &HomePage::cancelRequest);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &HomePage::cancelRequest);
}

void HomePage::cancelRequest() {
    if (!m_state.isLoading) {
        return;
    }
    ++m_request;
    cancelButton()->hide();
    m_state.isLoading = false;
    rebuildResult();
}

void HomePage::addLeadingFields(QWidget* holder, FlowLayout* line) {
    m_picker = new QToolButton(holder);
    m_picker->setObjectName(QStringLiteral("homeSatellitePicker"));
    m_picker->setPopupMode(QToolButton::InstantPopup);
    m_picker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_picker->setIcon(IconFont::icon(QStringLiteral("satellite_alt"), ThemeColors::infoIconColor(), 20));
    m_picker->setMinimumHeight(36);
    m_picker->setMinimumWidth(200);
    m_picker->setMenu(new QMenu(m_picker));
    AppStyle::setTextRole(m_picker, 14, QFont::DemiBold);
    line->addWidget(m_picker);
}

void HomePage::retranslateOwn() {
    setSatellite(m_satelliteText);
}

void HomePage::settingsLoaded(bool ok) {
    if (ok) {
        setSatellite(QString());
    }
    rebuildPickerMenu();
}

void HomePage::rebuildPickerMenu() {
    QMenu* menu = m_picker->menu();
    menu->clear();
    if (m_state.enabledSatellites.isEmpty()) {
        menu->addAction(labels::tr(LabelKey::homeNoSatellitesEnabled))->setEnabled(false);
        return;
    }
    auto* group = new QActionGroup(menu);
    for (const QString& name : m_state.enabledSatellites) {
        QAction* action = menu->addAction(name);
        action->setCheckable(true);
        action->setActionGroup(group);
        const bool chosen = name == m_satelliteText;
        action->setChecked(chosen);
        if (chosen) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
        connect(action, &QAction::triggered, this, [this, name] { setSatellite(name); });
    }
}

void HomePage::setSatellite(const QString& name) {
    m_satelliteText = name;
    const QString prompt = labels::tr(LabelKey::homeSelectSatellite);
    m_picker->setText(name.isEmpty() ? prompt : name);
    // A screen reader says what the button does and what is chosen.
    m_picker->setAccessibleName(name.isEmpty() ? prompt : prompt + QStringLiteral(": ") + name);
    rebuildPickerMenu();
}

QString HomePage::fallbackSatellite() const {
    return m_satelliteText.trimmed().toUpper();
}

QString HomePage::buttonText() const {
    return labels::tr(LabelKey::homeGetPassesForSat);
}

QString HomePage::loadingText() const {
    return labels::trArgs(LabelKey::homeLoadingPassesFor, {{"sat", fallbackSatellite()}});
}

QString HomePage::summaryTitle() const {
    return labels::trArgs(LabelKey::homeSummaryTitle, {{"sat", fallbackSatellite()}});
}

QStringList HomePage::summaryFacts() const {
    QStringList facts{
        labels::trArgs(LabelKey::homeTotalPasses, {{"count", QString::number(m_state.passes.size())}})};
    std::optional<double> best;
    for (const PassRecord& pass : std::as_const(m_state.passes)) {
        const auto el = passes::maxElevation(pass);
        if (el && (!best || *el > *best)) {
            best = el;
        }
    }
    if (best) {
        facts.append(
            labels::trArgs(LabelKey::homeBestElevation, {{"elevation", passes::elevationText(best)}}));
    }
    return facts;
}

PassListScreen::ExportNames HomePage::exportNames(const QDateTime& localNow) const {
    const QString satellite = fallbackSatellite();
    ExportNames names;
    names.csvFile = passes::csvFileName(satellite);
    names.csvSatellite = satellite;
    names.imageFile = passes::imageFileName(satellite, localNow);
    names.sheetSatellite = satellite;
    names.subject = labels::trArgs(LabelKey::passesShareSubject,
                                   {{"sat", satellite}, {"count", QString::number(m_state.passes.size())}});
    names.shareName = satellite;
    return names;
}

QCoro::Task<void> HomePage::submitRequest() {
    const QPointer<HomePage> self(this);
    const QString satellite = m_satelliteText.trimmed();
    const QString location = locationText();
    if (satellite.isEmpty() || location.isEmpty()) {
        fail(labels::tr(LabelKey::homeErrorNoSatOrGrid));
        co_return;
    }
    const auto match =
        std::find_if(m_state.enabledSatellites.cbegin(), m_state.enabledSatellites.cend(),
                     [&satellite](const QString& name) { return name.toUpper() == satellite.toUpper(); });
    if (match == m_state.enabledSatellites.cend()) {
        fail(labels::trArgs(LabelKey::homeNotEnabled, {{"sat", satellite}}));
        co_return;
    }
    const QString matched = *match;
    const std::optional<GeoPoint> point = GridConverter::parseLocation(location);
    if (!point) {
        fail(labels::tr(LabelKey::homeInvalidLocation));
        co_return;
    }
    const int request = ++m_request;
    const std::optional<Query> query = co_await beginRequest(*point);
    if (!self || !query || request != m_request) {
        co_return;
    }
    cancelButton()->setEnabled(true);
    cancelButton()->show();
    const SatelliteAnswer answer = co_await passesOf(matched, *query);
    if (!self || answer.gone || request != m_request) {
        co_return;
    }
    cancelButton()->hide();
    m_state.isLoading = false;
    if (!answer.answered) {
        if (answer.elementsTooOld) {
            fail(tooOldText(matched, answer));
        } else if (query->mode == orbit::PredictionSource::local || answer.failure.isEmpty()) {
            const QString missing = labels::trArgs(LabelKey::localNoElements, {{"sat", matched}});
            fail(query->wholeBeyond ? serviceNote(*query) + QStringLiteral("\n\n") + missing : missing);
        } else {
            fail(answer.failure);
        }
        co_return;
    }
    const passes::RequestWindow& window = query->window;
    QList<PassRecord> found = answer.passes;
    passes::sortByAos(found);
    const QStringList notes = sourceNotes(answer, *query);
    if (found.isEmpty() && answer.alwaysInView) {
        const Query asked = *query;
        showPasses({}, [this, answer, asked] { return sourceNotes(answer, asked).join(QLatin1Char('\n')); },
                   {passes::SatelliteInView{matched, *answer.alwaysInView}});
    } else if (found.isEmpty()) {
        const QString hint = labels::tr(m_state.minPassAngle > 0 ? LabelKey::homeErrorTryLowerElevation
                                                                 : LabelKey::homeErrorTryLongerDuration);
        QString message;
        if (window.daysAhead < 11) {
            message = m_state.minPassAngle > 0
                          ? labels::trArgs(
                                LabelKey::homeErrorNoPassesAboveAngle,
                                {{"sat", matched}, {"angle", QString::number(m_state.minPassAngle, 'f', 1)}})
                          : labels::trArgs(LabelKey::homeErrorNoPassesPeriod, {{"sat", matched}});
        } else {
            message = labels::trArgs(LabelKey::homeErrorNoPassesFuture,
                                     {{"days", QString::number(window.daysAhead)}});
        }
        QStringList parts{message};
        if (!notes.isEmpty()) {
            parts.append(notes.join(QLatin1Char('\n')));
        }
        parts.append(hint);
        fail(parts.join(QStringLiteral("\n\n")));
    } else {
        const Query asked = *query;
        // Worded again whenever the language changes.
        showPasses(found,
                   [this, answer, asked] { return sourceNotes(answer, asked).join(QLatin1Char('\n')); });
    }
}
