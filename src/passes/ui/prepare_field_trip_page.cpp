#include "passes/ui/prepare_field_trip_page.h"

#include "catalogue/satellite_defaults.h"
#include "i18n/globallables.h"
#include "passes/multi_passes.h"
#include "passes/pass_reader.h"
#include "passes/ui/pass_timeline_page.h"
#include "shell/flow_layout.h"
#include "shell/navigator.h"
#include "shell/placeholder_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace {
// "A, B and 2 more": the satellites a line names.
QString namedList(const QStringList& satellites) {
    const passes::NamedFailures named = passes::namedFailures(satellites);
    const QString list = named.named.join(QStringLiteral(", "));
    return named.more > 0 ? labels::trArgs(LabelKey::multiAndMore,
                                           {{"names", list}, {"count", QString::number(named.more)}})
                          : list;
}
} // namespace

QString PrepareFieldTripPage::allFailedText(const QStringList& satellites, const QStringList& failures,
                                            orbit::PredictionSource mode) {
    // The reason most of them gave (they usually share one: the link, the key, the day's limit).
    QString reason;
    qsizetype most = 0;
    for (const QString& failure : failures) {
        const qsizetype count = failures.count(failure);
        if (!failure.isEmpty() && count > most) {
            reason = failure;
            most = count;
        }
    }
    if (reason.isEmpty()) {
        // N2YO was not asked, and this computer has no sets of them.
        return labels::trArgs(LabelKey::localNoElements, {{"sat", namedList(satellites)}});
    }
    QString text = labels::trArgs(LabelKey::multiAllFailed,
                                  {{"n", QString::number(satellites.size())}, {"reason", reason}});
    if (mode == orbit::PredictionSource::n2yo) {
        // What still works without N2YO.
        text += QLatin1Char(' ') + labels::trArgs(LabelKey::multiTryThisComputer,
                                                  {{"setting", labels::tr(LabelKey::settingPredictions)},
                                                   {"local", labels::tr(LabelKey::predictionsLocal)},
                                                   {"auto", labels::tr(LabelKey::predictionsAuto)}});
    }
    return text;
}

PrepareFieldTripPage::PrepareFieldTripPage(PassScreenServices services, QWidget* parent)
    : PassListScreen(std::move(services), parent) {
    setObjectName(QStringLiteral("prepareFieldTripPage"));
    setUpScreen();
    connect(cancelButton(), &QPushButton::clicked, this, &PrepareFieldTripPage::cancelScan);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &PrepareFieldTripPage::cancelScan);
}

void PrepareFieldTripPage::addLeadingChips(QWidget* holder, FlowLayout* chips) {
    m_timeline = chipButton(QStringLiteral("view_timeline"), QStringLiteral("multiTimeline"), holder);
    chips->addWidget(m_timeline);
    connect(m_timeline, &QPushButton::clicked, this, &PrepareFieldTripPage::openTimeline);
}

void PrepareFieldTripPage::retranslateOwn() {
    m_timeline->setText(labels::tr(LabelKey::multiTimelineChip));
}

QString PrepareFieldTripPage::buttonText() const {
    return labels::tr(LabelKey::homeMultiBtnGetBundlePasses);
}

QString PrepareFieldTripPage::loadingText() const {
    return m_state.enabledSatellites.isEmpty()
               ? labels::tr(LabelKey::homeMultiLoadingAll)
               : labels::trArgs(LabelKey::homeMultiLoadingPasses,
                                {{"n", QString::number(m_state.enabledSatellites.size())}});
}

QString PrepareFieldTripPage::summaryTitle() const {
    return labels::tr(LabelKey::multiSummaryTitle);
}

QStringList PrepareFieldTripPage::summaryFacts() const {
    QStringList facts{
        labels::trArgs(LabelKey::homeTotalPasses, {{"count", QString::number(m_state.passes.size())}}),
        labels::trArgs(LabelKey::multiUniqueSatellites,
                       {{"count", QString::number(passes::uniqueSatellites(m_state.passes))}})};
    if (m_state.enabledSatellites.size() < 10) {
        // "6/77" kept left to right as a whole (isolated): after Arabic text the bidi rules would
        // otherwise show it as "77/6".
        facts.append(labels::trArgs(
            LabelKey::multiEnabledSatellites,
            {{"count", QStringLiteral("\u2066") + QString::number(m_state.enabledSatellites.size())},
             {"total",
              QString::number(SatelliteData::selectableSatellites().size()) + QStringLiteral("\u2069")}}));
    }
    const QString mostActive = passes::mostActive(m_state.passes);
    if (!mostActive.isEmpty()) {
        facts.append(labels::trArgs(LabelKey::multiMostActive, {{"sat", mostActive}}));
    }
    return facts;
}

PassListScreen::ExportNames PrepareFieldTripPage::exportNames(const QDateTime& localNow) const {
    ExportNames names;
    names.csvFile = passes::multiCsvFileName();
    names.imageFile = passes::multiImageFileName(localNow);
    names.subject =
        labels::trArgs(LabelKey::multiShareSubject, {{"count", QString::number(m_state.passes.size())}});
    names.shareName = QStringLiteral("Multi-Satellite");
    return names;
}

void PrepareFieldTripPage::showProgress(const QString& satellite) {
    progressLabel()->setText(labels::trArgs(LabelKey::multiProgress, {{"n", QString::number(m_scanned + 1)},
                                                                      {"total", QString::number(m_scanTotal)},
                                                                      {"sat", satellite}}));
}

void PrepareFieldTripPage::cancelScan() {
    if (!m_state.isLoading || m_cancelRequested) {
        return;
    }
    m_cancelRequested = true;
    cancelButton()->setEnabled(false);
}

QCoro::Task<void> PrepareFieldTripPage::submitRequest() {
    const QPointer<PrepareFieldTripPage> self(this);
    if (m_state.isLoading) {
        co_return;
    }
    const QString location = locationText();
    if (location.isEmpty()) {
        fail(labels::tr(LabelKey::multiEnterLocation));
        co_return;
    }
    if (m_state.enabledSatellites.isEmpty()) {
        fail(labels::tr(LabelKey::multiNoneEnabled));
        co_return;
    }
    const std::optional<GeoPoint> point = GridConverter::parseLocation(location);
    if (!point) {
        fail(labels::tr(LabelKey::homeInvalidLocation));
        co_return;
    }
    const QStringList satellites = m_state.enabledSatellites;
    m_scanTotal = static_cast<int>(satellites.size());
    m_scanned = 0;
    m_failed.clear();
    m_cancelRequested = false;
    const std::optional<Query> query = co_await beginRequest(*point);
    if (!self || !query) {
        co_return;
    }
    progressLabel()->show();
    cancelButton()->setEnabled(true);
    cancelButton()->show();
    const passes::RequestWindow& window = query->window;
    QList<PassRecord> kept;
    bool anyFromN2yo = false;
    bool anyOld = false;
    bool anyBeyondUnsearched = false;
    int unreadable = 0;
    QStringList computedHere;
    QStringList tooOld;
    QList<passes::SatelliteInView> inView;
    QStringList failures;
    // One satellite after another: each request is awaited before the next, so a failing
    // satellite costs one request and the daily count advances by one per satellite.
    for (const QString& satellite : satellites) {
        if (m_cancelRequested) {
            break;
        }
        showProgress(satellite);
        const SatelliteAnswer answer = co_await passesOf(satellite, *query);
        if (!self || answer.gone) {
            co_return;
        }
        ++m_scanned;
        if (answer.elementsTooOld) {
            tooOld.append(satellite);
        }
        if (!answer.answered) {
            m_failed.append(satellite);
            failures.append(answer.failure);
            continue;
        }
        kept += passes::keepForSatellite(answer.passes, satellite, window.start, window.end,
                                         m_state.minPassAngle);
        if (answer.alwaysInView) {
            inView.append({satellite, *answer.alwaysInView});
        }
        anyFromN2yo = anyFromN2yo || answer.fromN2yo;
        if (answer.localFrom) {
            computedHere.append(satellite);
            anyOld = anyOld || answer.elementsOld;
        }
        anyBeyondUnsearched = anyBeyondUnsearched || answer.beyondUnsearched;
        unreadable += answer.unreadable;
    }
    progressLabel()->hide();
    cancelButton()->hide();
    const bool cancelled = m_scanned < m_scanTotal;
    const QString cancelNote =
        cancelled ? labels::trArgs(LabelKey::multiCancelled, {{"n", QString::number(m_scanned)},
                                                              {"total", QString::number(m_scanTotal)}})
                  : QString();
    passes::sortByAos(kept);
    if (kept.isEmpty() && inView.isEmpty()) {
        QStringList parts;
        if (cancelled) {
            parts.append(cancelNote);
        }
        if (m_scanned > 0 && m_failed.size() == m_scanned) {
            parts.append(allFailedText(m_failed, failures, query->mode));
        } else {
            QString message;
            if (window.daysAhead < 11) {
                message = m_state.minPassAngle > 0
                              ? labels::trArgs(LabelKey::homeMultiErrorNoPassesAboveAngle,
                                               {{"angle", QString::number(m_state.minPassAngle, 'f', 1)}})
                              : labels::tr(LabelKey::homeMultiErrorNoPasses);
            } else {
                message = labels::trArgs(LabelKey::homeErrorNoPassesFuture,
                                         {{"days", QString::number(window.daysAhead)}});
            }
            parts.append(message);
            if (anyBeyondUnsearched) {
                parts.append(serviceNote(*query));
            }
            parts.append(labels::tr(m_state.minPassAngle > 0 ? LabelKey::homeErrorTryLowerElevation
                                                             : LabelKey::homeMultiErrorTryLongerOrMoreSats));
        }
        if (!tooOld.isEmpty()) {
            parts.append(labels::trArgs(LabelKey::multiElementsTooOld, {{"list", namedList(tooOld)}}));
        }
        fail(parts.join(QStringLiteral("\n\n")));
        co_return;
    }
    // Worded again whenever the language changes.
    const QStringList failed = m_failed;
    const int scanned = m_scanned;
    const int total = m_scanTotal;
    const Query asked = *query;
    const auto note = [=, this] {
        QStringList notes;
        if (!failed.isEmpty()) {
            notes.append(labels::trArgs(LabelKey::multiWarningFailed, {{"list", namedList(failed)}}));
        }
        if (cancelled) {
            notes.append(labels::trArgs(LabelKey::multiCancelled, {{"n", QString::number(scanned)},
                                                                   {"total", QString::number(total)}}));
        }
        if (anyFromN2yo) {
            notes.append(labels::tr(LabelKey::sourceN2yo));
        }
        if (!computedHere.isEmpty()) {
            notes.append(labels::trArgs(LabelKey::multiLocalFor, {{"list", namedList(computedHere)}}));
            if (anyOld) {
                notes.append(labels::trArgs(LabelKey::elementsOld,
                                            {{"days", QString::number(orbit::kOldElementDays, 'f', 0)}}));
            }
        }
        if (!tooOld.isEmpty()) {
            notes.append(labels::trArgs(LabelKey::multiElementsTooOld, {{"list", namedList(tooOld)}}));
        }
        if (unreadable > 0) {
            notes.append(labels::trArgs(LabelKey::passesUnreadable, {{"n", QString::number(unreadable)}}));
        }
        if (anyBeyondUnsearched) {
            notes.append(serviceNote(asked));
        }
        return notes.join(QLatin1Char('\n'));
    };
    showPasses(kept, note, inView);
}

void PrepareFieldTripPage::openTimeline() {
    if (m_state.passes.isEmpty()) {
        showMessage(labels::tr(LabelKey::passesNoPassesToDisplay));
        return;
    }
    const std::optional<QDateTime> start = formStart();
    if (!start) {
        showMessage(labels::tr(LabelKey::snackInvalidInput));
        return;
    }
    const QDateTime end = start->addSecs(qint64(m_state.durationHours) * 3600);
    QWidget* page = nullptr;
    if (m_timelineFactory) {
        page = m_timelineFactory(m_state.passes, locationText(), *start, end);
    } else {
        auto* timeline =
            new PassTimelinePage(m_state.passes, locationText(), *start, end, m_services.platform);
        page = new PushedPage(QStringLiteral("PassTimelinePage"), timeline->title(), timeline);
    }
    if (AppWindow* window = AppWindow::of(this)) {
        window->push(page);
    } else {
        page->deleteLater();
    }
}
