#include "passes/ui/pass_list_screen.h"

#include "core/async.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "notifications/notification_service.h"
#include "orbit/element_store.h"
#include "passes/ui/always_in_view_card.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/pass_card.h"
#include "passes/ui/pass_details_dialog.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/share_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/flow_layout.h"
#include "shell/form_fields.h"
#include "shell/share_export.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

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
} // namespace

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
