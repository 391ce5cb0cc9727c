// The one-satellite pass screen: the request against a local N2YO, the countdown, the bells,
// the calendar file and the exports, and its texts in every language.

#include "core/async.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/bidi_order.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_notification_scheduler.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/run_task.h"
#include "fakes/screenshots.h"
#include "fakes/ui_texts.h"
#include "i18n/globallables.h"
#include "n2yo/api_hit_counter.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"
#include "orbit/element_store.h"
#include "pass_screen_harness.h"
#include "passes/pass_reader.h"
#include "passes/ui/azimuth_compass.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/home_page.h"
#include "passes/ui/pass_card.h"
#include "passes/ui/pass_details_dialog.h"
#include "passes/ui/pass_summary_sheet.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/master_page.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/theme_colors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

using Harness = PassScreenHarness<HomePage, 1>;

namespace {
// The exported image's data: the screen's passes, with `inView` as a satellite that never sets.
PassSummarySheet::Data summaryOf(Harness& h, const QString& satellite, const QString& inView) {
    PassSummarySheet::Data data;
    data.satellite = satellite;
    data.passes = h.page->state().passes;
    data.alwaysInView = {passes::SatelliteInView{inView, {156.3, 28.4}}};
    data.localNow = h.now();
    return data;
}
} // namespace

class TestHomePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init() { resetLook(); }

    void requestFlow_data() {
        QTest::addColumn<qint64>("startIn"); // seconds from now
        QTest::addColumn<int>("hours");
        QTest::addColumn<double>("minAngle");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<QList<qint64>>("passesAt"); // AOS of each answered pass, seconds from now
        QTest::addColumn<QString>("days");           // "" when no request may be made
        QTest::addColumn<QString>("minElevation");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("message"); // in the error area, or the note above the passes
        const qint64 day = 86400;
        QTest::newRow("29 days ahead for 72 h")
            << 29 * day << 72 << 0.0 << false << QList<qint64>{} << ""
            << "" << 0 << "Search period too far in the future. Maximum 1 days";
        QTest::newRow("today for 6 h")
            << 0LL << 6 << 0.0 << false << QList<qint64>{3600, 3 * 3600, 8 * 3600} << "1"
            << "0" << 2 << "Predictions from N2YO";
        QTest::newRow("started 2 h ago")
            << -7200LL << 6 << 0.0 << false << QList<qint64>{-3 * 3600, -1800, 3600} << "1"
            << "0" << 2 << "Predictions from N2YO";
        QTest::newRow("switched off")
            << 0LL << 6 << 0.0 << true << QList<qint64>{} << ""
            << "" << 0 << "Satellite \"RS-44\" is not enabled in Settings or not supported";
        QTest::newRow("angle 10.5")
            << 0LL << 6 << 10.5 << false << QList<qint64>{} << "1"
            << "10" << 0 << "No passes found for RS-44 above 10.5° elevation in the specified time period.";
        QTest::newRow("reaching past 10 days")
            << 9 * day << 72 << 0.0 << false << QList<qint64>{9 * day + 7200} << "10"
            << "0" << 1 << "N2YO predicts passes only 10 days ahead";
        QTest::newRow("wholly past 10 days") << 12 * day << 24 << 0.0 << false << QList<qint64>{} << ""
                                             << "" << 0 << "N2YO predicts passes only 10 days ahead";
    }

    void requestFlow() {
        QFETCH(qint64, startIn);
        QFETCH(int, hours);
        QFETCH(double, minAngle);
        QFETCH(bool, switchedOff);
        QFETCH(QList<qint64>, passesAt);
        QFETCH(QString, days);
        QFETCH(QString, minElevation);
        QFETCH(int, shown);
        QFETCH(QString, message);
        Harness h;
        h.store().putRaw(prefkeys::minPassAngle, minAngle);
        if (switchedOff) {
            h.store().setBool(QStringLiteral("sat_RS-44"), false);
        }
        QList<QByteArray> list;
        for (qint64 at : passesAt) {
            list.append(passJson(h.fake.clock.nowUtc(), at));
        }
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer(list)));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        h.setStart(h.now().addSecs(startIn));
        h.page->setDurationText(QString::number(hours));
        h.request();
        QCOMPARE(h.n2yo.requests().size(), days.isEmpty() ? 0 : 1);
        if (!days.isEmpty()) {
            const QStringList segments = h.requestSegments();
            QCOMPARE(segments.value(9), days);
            QCOMPARE(segments.value(10), minElevation);
        }
        QCOMPARE(h.page->state().passes.size(), shown);
        QCOMPARE(h.page->cards().size(), shown);
        const QString shownMessage =
            shown > 0 ? h.find<QLabel>(QStringLiteral("homeNote"))->text() : h.error();
        QVERIFY2(message.isEmpty() ? shownMessage.isEmpty() : shownMessage.contains(message),
                 qPrintable(shownMessage));
        if (minAngle > 0) {
            QVERIFY(h.find<QPushButton>(QStringLiteral("homeGetPasses"))
                        ->text()
                        .endsWith(QStringLiteral(" \u2066(≥10.5°)\u2069")));
        }
    }

    void failuresEndAsOneMessage_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("no location") << ""
                                     << "" << QByteArray()
                                     << "Please enter both satellite name and grid location";
        QTest::newRow("bad location") << "XX99"
                                      << "" << QByteArray() << "Invalid location format.";
        QTest::newRow("bad date") << "JO31"
                                  << "32-13" << QByteArray() << "Please enter valid date (DD-MM-YYYY)";
        QTest::newRow("N2YO refuses") << "JO31"
                                      << "" << QByteArray(R"({"error":"Invalid N2YO API key"})")
                                      << "API key not configured or invalid.";
    }

    void failuresEndAsOneMessage() {
        QFETCH(QString, location);
        QFETCH(QString, date);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Harness h;
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(body));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        h.page->setLocationText(location);
        if (!date.isEmpty()) {
            h.page->setStart(date, QStringLiteral("10:00"));
        }
        h.request();
        QVERIFY2(h.error().contains(message), qPrintable(h.error()));
        QVERIFY(!h.page->state().isLoading);
        QVERIFY(h.find<QPushButton>(QStringLiteral("homeGetPasses"))->isEnabled());
    }

    // No network, elements fetched earlier: the passes are computed here and say so, also for a
    // window beyond N2YO's ten days.
    void offlineWithStoredElementsComputesHere_data() {
        QTest::addColumn<qint64>("startIn");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("daysLater"); // the clock moved on since the sets were fetched
        QTest::newRow("today") << 0LL << 24 << "Computed on this computer from elements 1.0 days old" << 0;
        QTest::newRow("20 days ahead")
            << 20 * 86400LL << 24 << "Computed on this computer from elements 1.0 days old" << 0;
        // Past the age limit of a low orbit: no passes from these sets, but how old they are and
        // what to do.
        QTest::newRow("sets 21 days old")
            << 0LL << 24
            << "The orbital elements of RS-44 are 21 days old, too old for passes computed here. Connect to "
               "the internet and search again to fetch fresh ones."
            << 20;
    }

    void offlineWithStoredElementsComputesHere() {
        QFETCH(qint64, startIn);
        QFETCH(int, hours);
        QFETCH(QString, source);
        QFETCH(int, daysLater);
        Harness h;
        h.fake.clock.set(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC)); // a day after the sets' epoch
        {
            FakeHttpServer celestrak;
            QFile sets(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/amateur_sample.tle"));
            QVERIFY(sets.open(QIODevice::ReadOnly));
            FakeHttpResponse answer;
            answer.headers = {{"Content-Type", "text/plain"}};
            answer.body = sets.readAll();
            celestrak.setDefaultResponse(answer);
            Endpoints endpoints = Endpoints::defaults();
            endpoints.celestrakBase = celestrak.baseUrl();
            endpoints.n2yoApiBase = celestrak.baseUrl();
            h.sets.n2yo = std::make_unique<N2YOService>(h.settings, &h.counter, endpoints);
            h.elements = std::make_unique<orbit::ElementStore>(h.fake.paths, h.fake.clock, endpoints,
                                                               h.sets.n2yo.get());
            QCOMPARE(runTask(h.elements->refreshFromCelestrak()).outcome, orbit::ElementFetch::fetched);
        } // the network goes
        h.fake.clock.set(h.fake.clock.nowUtc().addDays(daysLater));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        h.n2yoBase = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        h.setStart(h.now().addSecs(startIn));
        h.page->setDurationText(QString::number(hours));
        h.request();
        if (daysLater > 0) {
            QVERIFY(h.page->cards().isEmpty());
            QCOMPARE(h.error(), source);
            return;
        }
        QVERIFY2(!h.page->cards().isEmpty(), qPrintable(h.error()));
        const QString note = h.find<QLabel>(QStringLiteral("homeNote"))->text();
        QVERIFY2(note.contains(source), qPrintable(note));
        QCOMPARE(note.contains(QStringLiteral("more than 14 days old")), startIn > 0);
        for (const PassRecord& pass : h.page->state().passes) {
            QCOMPARE(pass.value(QStringLiteral("source")).toString(), QStringLiteral("local"));
        }
        // Each card marks the Sun's light at AOS, peak and LOS, for a screen reader too, and says
        // when the pass can be seen with the eye.
        for (PassCard* card : h.page->cards()) {
            const std::optional<passes::PassLight> light = passes::passLight(card->pass());
            QVERIFY(light.has_value());
            auto* marks = card->findChild<QWidget*>(QStringLiteral("passLight"));
            QVERIFY(marks != nullptr);
            QCOMPARE(marks->accessibleName(),
                     labels::trArgs(LabelKey::a11yPassLight, {{"aos", passtexts::lightShown(light->atAos)},
                                                              {"max", passtexts::lightShown(light->atMax)},
                                                              {"los", passtexts::lightShown(light->atLos)}}));
            QCOMPARE(card->findChild<QLabel*>(QStringLiteral("passVisible")) != nullptr, light->visible);
        }
        if (!shots::folder().isEmpty()) {
            h.app->window()->resize(1180, 860);
            QTest::qWait(50);
            QVERIFY(shots::save(h.app->window(),
                                QStringLiteral("home_local_") +
                                    QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
            // Narrow: the Sun's marks go onto a line of their own within the card.
            h.shootNarrow(QStringLiteral("home_local_narrow"), 1);
        }
    }

    // A satellite that never sets (the fixture gives the ISS's number a geostationary orbit over
    // 26 E) has no pass to count down to: one card says it is always in view and where, whether
    // this computer answered or N2YO did with an empty list.
    void satelliteThatNeverSetsIsShownAsAlwaysInView_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("this computer") << "local";
        QTest::newRow("automatic, N2YO answers none") << "auto";
    }
    void satelliteThatNeverSetsIsShownAsAlwaysInView() {
        QFETCH(QString, source);
        Harness h;
        QVERIFY(h.useSets(QStringLiteral("geostationary_as_iss.tle")));
        h.store().setString(prefkeys::predictionSource, source);
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("ISS"));
        h.setStart(h.now());
        h.request();
        QVERIFY2(h.error().isEmpty(), qPrintable(h.error()));
        QVERIFY(h.page->cards().isEmpty());
        const QList<QFrame*> inView = h.page->findChildren<QFrame*>(QStringLiteral("alwaysInViewCard"));
        QCOMPARE(inView.size(), 1);
        QVERIFY(inView.first()->isVisible());
        const QString text = inView.first()->findChild<QLabel*>(QStringLiteral("alwaysInViewText"))->text();
        static const QRegularExpression said(
            QStringLiteral(R"(^ISS neither rises nor sets here: it stays at azimuth 15\d\.\d° SE, )"
                           R"(elevation 2\d\.\d° for the whole period\.$)"));
        QVERIFY2(said.match(text).hasMatch(), qPrintable(text));
        QVERIFY(!h.page->countdownRunning());
        // The exports carry it too: no AOS or LOS made up, only where it stands.
        const QStringList lines = h.exportedCsvLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().endsWith(QStringLiteral(",Always_In_View_Az,Always_In_View_El")),
                 qPrintable(lines.first()));
        const QStringList row = lines.at(1).split(QLatin1Char(','));
        QCOMPARE(row.mid(0, 10), (QStringList{"N/A", "ISS", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A",
                                              "Always in view", "Always in view"}));
        QCOMPARE(row.mid(12, 4), (QStringList{"N/A", "N/A", "N/A", "N/A"}));
        QCOMPARE(row.value(10), row.value(28)); // its one elevation is its highest
        QVERIFY2(row.value(27).startsWith(QStringLiteral("15")), qPrintable(lines.at(1)));
        QVERIFY2(row.value(28).startsWith(QStringLiteral("2")), qPrintable(lines.at(1)));
        QVERIFY(h.shareSheet.requests.last().text.contains(QStringLiteral("- Always in view: ISS\n")));
        const QStringList sheet = h.exportedImageTexts();
        QVERIFY2(sheet.contains(text), qPrintable(sheet.join(QLatin1Char('|'))));
        QCOMPARE(h.shareSheet.requests.size(), 2);
        const QImage image(h.shareSheet.requests.last().files.value(0));
        QVERIFY(image.height() > 200);
        if (!shots::folder().isEmpty()) {
            QVERIFY(shots::save(h.app->window(), QStringLiteral("home_always_in_view_") + source));
            QVERIFY(shots::saveDrawn(QStringLiteral("home_always_in_view_image_") + source,
                                     [&image] { return image; }));
        }
    }

    // The keyboard: a search started from Get Passes leaves the focus there, and Tab then runs in
    // reading order, from the form through the cards to the bottom bar.
    void keyboardStaysInReadingOrder() {
        Harness h;
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(
            answer({passJson(h.fake.clock.nowUtc(), 600), passJson(h.fake.clock.nowUtc(), 6600)})));
        QVERIFY(h.open());
        QApplication::setActiveWindow(h.app->window());
        QVERIFY(QTest::qWaitForWindowActive(h.app->window()));
        // The satellite button says what is chosen, the way a screen reader reads it.
        auto* picker = h.find<QToolButton>(QStringLiteral("homeSatellitePicker"));
        QCOMPARE(picker->accessibleName(), QStringLiteral("Select Satellite"));
        const QList<QAction*> choices = picker->menu()->actions();
        const auto iss = std::find_if(choices.cbegin(), choices.cend(),
                                      [](const QAction* a) { return a->text() == QStringLiteral("ISS"); });
        QVERIFY(iss != choices.cend());
        (*iss)->trigger();
        QCOMPARE(picker->accessibleName(), QStringLiteral("Select Satellite: ISS"));
        auto* getPasses = h.find<QPushButton>(QStringLiteral("homeGetPasses"));
        getPasses->setFocus();
        QTest::keyClick(getPasses, Qt::Key_Space);
        QTRY_VERIFY(h.page->state().isLoading);
        QTRY_VERIFY(!h.page->state().isLoading);
        QCOMPARE(h.page->cards().size(), 2);
        QCOMPARE(QApplication::focusWidget(), getPasses);

        // Every control Tab stops at from the Get Passes button on, once round.
        QList<QWidget*> order;
        for (QWidget* w = getPasses->nextInFocusChain(); w != getPasses; w = w->nextInFocusChain()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0) {
                order.append(w);
            }
        }
        const auto at = [&order](QWidget* w) { return order.indexOf(w); };
        QWidget* firstBell = h.page->cards().at(0)->findChild<QWidget*>(QStringLiteral("passBell"));
        QWidget* secondBell = h.page->cards().at(1)->findChild<QWidget*>(QStringLiteral("passBell"));
        QWidget* bottomBar = h.app->window()->findChild<QWidget*>(QStringLiteral("bottomNavBar"));
        QWidget* firstNavItem = nullptr;
        for (QWidget* w : std::as_const(order)) {
            if (bottomBar->isAncestorOf(w)) {
                firstNavItem = w;
                break;
            }
        }
        QVERIFY(firstNavItem != nullptr);
        QVERIFY(at(h.find<QWidget>(QStringLiteral("homeExportCsv"))) >= 0);
        QVERIFY2(
            at(h.find<QWidget>(QStringLiteral("homeExportCsv"))) < at(firstBell) &&
                at(firstBell) < at(secondBell) && at(secondBell) < at(firstNavItem),
            qPrintable(
                QStringLiteral("%1 %2 %3").arg(at(firstBell)).arg(at(secondBell)).arg(at(firstNavItem))));
    }

    // The start fields show the present minute until the user edits them.
    void startFollowsTheClockUntilEdited() {
        Harness h;
        QVERIFY(h.open());
        auto* date = h.find<QLineEdit>(QStringLiteral("homeDate"));
        auto* time = h.find<QLineEdit>(QStringLiteral("homeTime"));
        h.fake.clock.set(h.fake.clock.nowUtc().addSecs(86400 + 45 * 60));
        h.page->followClock();
        QCOMPARE(date->text(), passes::inputDate(h.now()));
        QCOMPARE(time->text(), passes::inputTime(h.now()));
        time->selectAll();
        QTest::keyClicks(time, QStringLiteral("18:30"));
        h.fake.clock.set(h.fake.clock.nowUtc().addSecs(600));
        h.page->followClock();
        QCOMPARE(time->text(), QStringLiteral("18:30"));
        QCOMPARE(date->text(), passes::inputDate(h.now().addSecs(-600)));
    }

    // A card says which zone its times are in (the tests run in Berlin: UTC+1 in December).
    void cardsNameTheirZone() {
        Harness h;
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("ISS"));
        h.request();
        QCOMPARE(h.page->cards().size(), 1);
        QStringList texts;
        for (const QLabel* label : h.page->cards().first()->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        QVERIFY2(texts.contains(QStringLiteral("local, \u2066UTC+1\u2069")), qPrintable(texts.join(" | ")));
        // Where the passes came from is said in the text colour, not in the error red.
        auto* note = h.find<QLabel>(QStringLiteral("homeNote"));
        QCOMPARE(note->text(), QStringLiteral("Predictions from N2YO"));
        const QImage drawn = note->grab().toImage();
        const QColor red = ThemeColors::errorTextColor();
        int reddish = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                reddish += std::abs(c.red() - red.red()) + std::abs(c.green() - red.green()) +
                               std::abs(c.blue() - red.blue()) <
                           40;
            }
        }
        QCOMPARE(reddish, 0);
    }

    void countdownDropsEndedPassesAndStops() {
        Harness h;
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(
            answer({passJson(h.fake.clock.nowUtc(), 60, 120), passJson(h.fake.clock.nowUtc(), 3600)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        h.request();
        QCOMPARE(h.page->cards().size(), 2);
        QVERIFY(h.page->countdownRunning());
        QCOMPARE(h.page->cards().first()->timeUntilShown(), QStringLiteral("1m"));
        PassCard* first = h.page->cards().first();
        h.fake.clock.advanceSecs(30);
        h.page->tick();
        QCOMPARE(h.page->cards().first(), first); // texts change in place
        QCOMPARE(first->timeUntilShown(), QStringLiteral("<1m"));
        h.fake.clock.advanceSecs(30 + 120 + 5); // 5 s after LOS: still there
        h.page->tick();
        QCOMPARE(h.page->cards().size(), 2);
        QCOMPARE(h.page->cards().first()->timeUntilShown(), QStringLiteral("Started"));
        h.fake.clock.advanceSecs(1);
        h.page->tick();
        QCOMPARE(h.page->cards().size(), 1);
        h.fake.clock.advanceSecs(3600 + 600 + 6);
        h.page->tick();
        QVERIFY(h.page->cards().isEmpty());
        QVERIFY(!h.page->countdownRunning());
        QCOMPARE(h.find<QStackedWidget>(QStringLiteral("homeResult"))->currentWidget()->objectName(),
                 QStringLiteral("homeEmpty"));
    }

    // The loading view of one satellite has Cancel, and Esc does the same: the wait ends at once
    // and a late answer shows nothing.
    void loadingCanBeCancelled_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void loadingCanBeCancelled() {
        QFETCH(bool, escape);
        Harness h;
        FakeHttpResponse slow = FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600)}));
        slow.delay = 1500ms;
        h.n2yo.setDefaultResponse(slow);
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        bool ended = false;
        auto request = h.page->submitRequest().then([&ended] { ended = true; });
        auto* cancel = h.find<QPushButton>(QStringLiteral("homeCancel"));
        QTRY_VERIFY(cancel->isVisible());
        if (escape) {
            h.app->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(h.app->window()));
            auto* field = h.find<QWidget>(QStringLiteral("homeLocation"));
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            cancel->click();
        }
        QVERIFY(!h.page->state().isLoading);
        QVERIFY(h.find<QPushButton>(QStringLiteral("homeGetPasses"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
        QVERIFY(h.page->cards().isEmpty()); // the late answer is dropped
        QVERIFY(!h.page->state().isLoading);
    }

    // An alert set on this computer's times of a pass is the alert of N2YO's times of it too: its
    // bell shows it set and cancels it, instead of setting a second alert for the same pass.
    void onePassOneAlertWhicheverSourceGaveIt() {
        Harness h;
        const QDateTime aos = h.fake.clock.nowUtc().addSecs(3600);
        QVERIFY(runTask(h.notifications.schedulePassNotification(aos.addSecs(143).toLocalTime(),
                                                                 QStringLiteral("5m 14s"), true, false, 5,
                                                                 185, 20, 40, QStringLiteral("RS-44"))));
        QCOMPARE(h.scheduler.pending.size(), 1);
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        h.request();
        QCOMPARE(h.page->cards().size(), 1);
        QTRY_VERIFY(h.page->cards().first()->isScheduled());
        runTask(h.page->toggleNotification(h.page->state().passes.first()));
        QVERIFY(h.scheduler.pending.isEmpty());
        QCOMPARE(h.scheduler.cancelled.size(), 1);
        QVERIFY(!h.page->cards().first()->isScheduled());
    }

    void bellSetsAndCancelsAndIgnoresASecondClickMeanwhile() {
        Harness h;
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        h.request();
        const PassRecord pass = h.page->state().passes.first();
        h.scheduler.scheduleDelay = 200ms;
        spawn(h.page->toggleNotification(pass));
        spawn(h.page->toggleNotification(pass)); // while the first is still running
        QTRY_VERIFY(h.page->state().togglesInFlight.isEmpty());
        QCOMPARE(h.scheduler.pending.size(), 1);
        QVERIFY(h.scheduler.cancelled.isEmpty());
        QVERIFY(h.page->cards().first()->isScheduled());
        QCOMPARE(h.snack(), QStringLiteral("Notification set for RS-44 (5 min before)"));
        h.scheduler.scheduleDelay = 0ms;
        runTask(h.page->toggleNotification(pass));
        QCOMPARE(h.scheduler.cancelled.size(), 1);
        QVERIFY(!h.page->cards().first()->isScheduled());
        // Says which alert went.
        QCOMPARE(h.snack(), QStringLiteral("Alert for RS-44 at ") +
                                passes::aos(pass)->toLocalTime().toString(QStringLiteral("HH:mm")) +
                                QStringLiteral(" cancelled"));
        // Alerts switched off in the settings.
        h.store().setBool(prefkeys::notifEnabled, false);
        runTask(h.page->toggleNotification(pass));
        // Says that alerts are off, and where to switch them on.
        QCOMPARE(
            h.snack(),
            QStringLiteral("Pass alerts are off: switch on “Enable Pass Notifications” in My Settings."));
        QVERIFY(h.scheduler.pending.isEmpty());
    }

    void calendarFileGoesToDownloads() {
        Harness h;
        const QDateTime aos(QDate(2026, 12, 16), QTime(5, 6, 7), Qt::UTC);
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(
            answer({passJson(h.fake.clock.nowUtc(), h.fake.clock.nowUtc().secsTo(aos))})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        h.page->setLocationText(QStringLiteral("40.7128,-74.0060"));
        h.page->setDurationText(QStringLiteral("24"));
        runTask(h.notificationSettings.setMinutesBefore(15));
        h.request();
        QCOMPARE(h.page->cards().size(), 1);
        runTask(h.page->exportCalendar(h.page->state().passes.first()));
        // Named by the pass, with a reminder at the alerts' lead time.
        const QString name =
            QStringLiteral("RS-44_pass_") + aos.toLocalTime().toString("yyyyMMdd_HHmm") + ".ics";
        QCOMPARE(h.snack(), QStringLiteral("Calendar file saved to Downloads: ") + name);
        QFile file(h.fake.paths.downloads() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("\nTRIGGER:-PT15M\n")));
        QVERIFY(text.contains(QStringLiteral("\nDTSTART:20261216T050607Z\n")));
        QVERIFY(text.contains(QStringLiteral("\nLOCATION:40.7128\\,-74.0060\n")));
    }

    void csvExportIsSharedAndItsFileRemovedWhenDismissed() {
        Harness h;
        h.n2yo.setDefaultResponse(
            FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600, 600, 55),
                                           passJson(h.fake.clock.nowUtc(), 7200, 600, 12)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("RS-44"));
        h.shareSheet.result = ShareResult::dismissed;
        runTask(h.page->exportCsv()); // before any request: nothing to export
        QCOMPARE(h.snack(), QStringLiteral("No passes to display"));
        QVERIFY(h.shareSheet.requests.isEmpty());
        h.request();
        runTask(h.page->exportCsv());
        QCOMPARE(h.shareSheet.requests.size(), 1);
        const ShareRequest request = h.shareSheet.requests.first();
        QCOMPARE(request.subject, QStringLiteral("RS-44 Pass Predictions - 2 Passes"));
        QVERIFY(request.text.contains(QStringLiteral("- Excellent: 1 passes\n- Poor: 1 passes\n")));
        QCOMPARE(QFileInfo(request.files.first()).fileName(), QStringLiteral("kestrova_passes_RS-44.csv"));
        QVERIFY(!QFile::exists(request.files.first()));
        QCOMPARE(h.snack(), QStringLiteral("Export cancelled"));
        h.shareSheet.result = ShareResult::unavailable; // the file stays where the user can find it
        runTask(h.page->exportCsv());
        QFile kept(h.shareSheet.requests.last().files.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(kept.readAll()).count(QLatin1Char('\n')), 3);
    }

    void imageExportRendersTheSummarySheet() {
        Harness h;
        h.n2yo.setDefaultResponse(
            FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600, 600, 55),
                                           passJson(h.fake.clock.nowUtc(), 7200, 600, 12)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("IO-86"));
        h.request();
        h.shareSheet.result = ShareResult::shared;
        runTask(h.page->exportImage());
        QCOMPARE(h.shareSheet.requests.size(), 1);
        const QString path = h.shareSheet.requests.first().files.first();
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("kestrova_passes_IO-86_")));
        QImage image(path);
        QCOMPARE(image.width(), PassSummarySheet::kWidth * 3);
        QVERIFY(image.height() > 600);
        QVERIFY(shots::saveDrawn(QStringLiteral("home_summary_image"), [&image] { return image; }));
    }

    // Lengths of time, compass points and missing values as the screen shows them: in the chosen
    // language (the files keep their English forms).
    void passTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected"); // duration, time until, azimuth, none, tone "N/A"
        QTest::newRow("en") << "en" << QStringList{"10m 40s", "1d 2h", "350.2° N", "N/A", "N/A"};
        QTest::newRow("de") << "de" << QStringList{"10 Min 40 s", "1 T 2 Std", "350.2° N", "k. A.", "k. A."};
        QTest::newRow("ru") << "ru" << QStringList{"10 мин 40 с", "1 д 2 ч", "350.2° С", "н/д", "н/д"};
        QTest::newRow("ar") << "ar"
                            << QStringList{"10 د 40 ث", "1 ي 2 س", "350.2° ش", "غير متاح", "غير متاح"};
    }

    void passTextsFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        GlobalData::languageCode = language;
        const QDateTime aos(QDate(2026, 12, 15), QTime(13, 15), Qt::UTC);
        PassRecord pass;
        pass.insert(QStringLiteral("start"), aos.toString(Qt::ISODate));
        pass.insert(QStringLiteral("end"), aos.addSecs(640).toString(Qt::ISODate));
        const QStringList shown{passtexts::durationShown(pass),
                                passtexts::timeUntilShown(pass, aos.addSecs(-(26 * 3600 + 59))),
                                passtexts::azimuthShown(350.2), passtexts::azimuthShown(std::nullopt),
                                passtexts::orNotAvailable(QStringLiteral("N/A"))};
        // Values in Arabic texts come isolated (direction marks around them); the words are compared.
        static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]"));
        QStringList words;
        for (const QString& text : shown) {
            words.append(QString(text).remove(marks));
        }
        QCOMPARE(words, expected);
        QCOMPARE(passes::durationText(pass), QStringLiteral("10m 40s")); // the files' form
    }

    // In Arabic every number keeps its unit after it ("250.0°", "145.880 MHz"), on the card, in
    // its details, on the compass and in the exported image, whatever Arabic words stand before it.
    void numbersKeepTheirUnitsInArabic() {
        GlobalData::languageCode = QStringLiteral("ar");
        const auto english = qScopeGuard([] { GlobalData::languageCode = QStringLiteral("en"); });
        Harness h;
        h.n2yo.setDefaultResponse(
            FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600, 640, 67.2)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("ISS"));
        h.request();
        QCOMPARE(h.page->cards().size(), 1);
        QStringList found = bidiorder::misplacedUnitsUnder(h.page->cards().first());
        PassDetailsDialog details(1, h.page->state().passes.first(), QStringLiteral("ISS"), &h.fake.platform,
                                  h.page);
        details.show();
        QVERIFY(QTest::qWaitForWindowExposed(&details));
        found += bidiorder::misplacedUnitsUnder(&details);
        h.page->cards().first()->findChild<AzimuthCompass*>(QStringLiteral("passCompass"))->activated();
        auto* compass = h.app->window()->findChild<CompassDialog*>();
        QVERIFY(compass);
        QVERIFY(QTest::qWaitForWindowExposed(compass));
        found += bidiorder::misplacedUnitsUnder(compass);
        delete compass;
        PassSummarySheet sheet(summaryOf(h, QStringLiteral("ISS"), QStringLiteral("SO-50")));
        sheet.adjustSize();
        found += bidiorder::misplacedUnitsUnder(&sheet);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A language saved in the settings reaches the screen that is already open, cards and
    // direction included, and the bottom bar mirrors; no restart needed.
    void savedLanguageReachesTheOpenScreen() {
        GlobalData::languageCode = QStringLiteral("en");
        Harness h;
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("IO-86"));
        h.request();
        QCOMPARE(h.page->cards().size(), 1);
        GlobalData::languageCode = QStringLiteral("ar");
        ThemeNotifier::instance().notify(); // what Save All sends
        QTest::qWait(20);
        const QStringList english = uitexts::unexplainedTexts(h.page, QStringLiteral("ar"));
        auto* navBar = h.app->window()->findChild<QWidget*>(QStringLiteral("bottomNavBar"));
        const Qt::LayoutDirection pageDirection = h.page->layoutDirection();
        const Qt::LayoutDirection cardDirection =
            h.page->cards().isEmpty() ? Qt::LeftToRight : h.page->cards().first()->layoutDirection();
        GlobalData::languageCode = QStringLiteral("en");
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
        QCOMPARE(pageDirection, Qt::RightToLeft);
        QCOMPARE(cardDirection, Qt::RightToLeft);
        QVERIFY(navBar != nullptr);
        QCOMPARE(navBar->layoutDirection(), Qt::RightToLeft);
    }

    void everyTextFollowsTheLanguage_data() { uitexts::addLanguageRows(); }

    void everyTextFollowsTheLanguage() {
        QFETCH(QString, language);
        GlobalData::languageCode = language;
        Harness h;
        h.store().putRaw(prefkeys::languageCode, language);
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 3600)})));
        QVERIFY(h.open());
        h.page->setSatellite(QStringLiteral("IO-86"));
        h.request();
        QCOMPARE(h.page->cards().size(), 1);
        QCOMPARE(h.page->cards().first()->layoutDirection(),
                 language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        QStringList found = uitexts::unexplainedTexts(h.page, language);
        PassDetailsDialog details(1, h.page->state().passes.first(), QStringLiteral("IO-86"),
                                  &h.fake.platform, h.page);
        found += uitexts::unexplainedTexts(&details, language);
        PassSummarySheet::Data data;
        data.satellite = QStringLiteral("IO-86");
        data.passes = h.page->state().passes;
        data.localNow = h.now();
        PassSummarySheet sheet(data);
        found += uitexts::unexplainedTexts(&sheet, language);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void lightScreenshots_data() { addLookRows(); }

    // A card and its details for a pass that goes into the Earth's shadow and can be seen with the
    // eye before it does, in every look.
    void lightScreenshots() {
        if (shots::folder().isEmpty()) {
            QSKIP("Set KESTROVA_SHOTS to a folder to draw the screens.");
        }
        FakePlatform fake;
        shots::takeLookOfRow(fake.preferences.store);
        PassRecord pass{{"satellite", "ISS"},
                        {"start", "2026-12-15T16:40:00.000Z"},
                        {"end", "2026-12-15T16:50:30.000Z"},
                        {"max_elevation", 64.2},
                        {"pass", QVariantMap{{"az_el_time", QVariantList{QVariantList{250.0, 0.0},
                                                                         QVariantList{330.0, 64.2},
                                                                         QVariantList{60.0, 0.0}}}}},
                        {"light_aos", "sunlit"},
                        {"light_max", "penumbra"},
                        {"light_los", "umbra"},
                        {"shadow", QVariantList{QVariantMap{{"enter", "2026-12-15T16:45:10.000Z"},
                                                            {"leave", "2026-12-15T16:50:30.000Z"},
                                                            {"left_after", true}}}},
                        {"visible", true},
                        {"visible_start", "2026-12-15T16:41:20.000Z"},
                        {"visible_end", "2026-12-15T16:45:10.000Z"}};
        PassCard card(1, pass, QStringLiteral("ISS"), PassCard::Context{});
        card.setLayoutDirection(GlobalData::languageCode == QLatin1String("ar") ? Qt::RightToLeft
                                                                                : Qt::LeftToRight);
        card.resize(520, card.hasHeightForWidth() ? card.heightForWidth(520) : card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(shots::save(&card, QStringLiteral("card_light_") + tag));
        PassDetailsDialog details(1, pass, QStringLiteral("ISS"), &fake.platform);
        details.show();
        QVERIFY(QTest::qWaitForWindowExposed(&details));
        QVERIFY(shots::save(&details, QStringLiteral("details_light_") + tag));
    }

    void screenshots_data() { addLookRows(); }

    // The screen with passes, wide and narrow, its details and its compass; and nothing that would
    // need a sideways scroll in the narrow window.
    void screenshots() {
        if (shots::folder().isEmpty()) {
            QSKIP("Set KESTROVA_SHOTS to a folder to draw the screens.");
        }
        Harness h;
        h.takeLookOfRow();
        h.store().putRaw(prefkeys::minPassAngle, 10.5);
        h.n2yo.setDefaultResponse(
            FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 1500, 640, 67.2),
                                           passJson(h.fake.clock.nowUtc(), 7300, 540, 31.0),
                                           passJson(h.fake.clock.nowUtc(), 13100, 420, 12.4)})));
        QVERIFY(h.open(QSize(1600, 1000)));
        h.page->setSatellite(QStringLiteral("IO-86"));
        h.request();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(shots::save(h.app->window(), QStringLiteral("home_wide_") + tag));
        auto* details = new PassDetailsDialog(1, h.page->state().passes.first(), QStringLiteral("IO-86"),
                                              &h.fake.platform, h.page);
        details->show();
        QVERIFY(QTest::qWaitForWindowExposed(details));
        QVERIFY(shots::save(details, QStringLiteral("home_details_") + tag));
        delete details;
        h.page->cards().first()->findChild<AzimuthCompass*>(QStringLiteral("passCompass"))->activated();
        auto* compass = h.app->window()->findChild<CompassDialog*>();
        QVERIFY(compass);
        QCOMPARE(compass->pass().satelliteName, QStringLiteral("IO-86"));
        QVERIFY(QTest::qWaitForWindowExposed(compass));
        QVERIFY(shots::save(compass, QStringLiteral("home_compass_") + tag));
        delete compass;
        h.shootNarrow(QStringLiteral("home_narrow"), 3);
        // The exported image with a satellite that never sets above the passes.
        PassSummarySheet sheet(summaryOf(h, QStringLiteral("IO-86"), QStringLiteral("IO-86")));
        sheet.adjustSize();
        QVERIFY(shots::save(&sheet, QStringLiteral("home_sheet_") + tag));
        GlobalData::fontScale = 1.0;
    }
};

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
