// The many-satellite pass screen: the sequential scan against a local N2YO, what it says of
// satellites that failed, its summary, Cancel, the long list and the timeline link.

#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"
#include "core/preference_keys.h"
#include "fakes/screenshots.h"
#include "i18n/globallables.h"
#include "pass_screen_harness.h"
#include "passes/ui/pass_card.h"
#include "passes/ui/prepare_field_trip_page.h"
#include "shell/app_style.h"
#include "shell/navigator.h"

#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>

using Harness = PassScreenHarness<PrepareFieldTripPage, 2>;

namespace {
// The first `count` satellites of the catalogue, which are then the only ones enabled.
QStringList enableFirst(Harness& h, int count) {
    const QStringList all = SatelliteData::selectableSatellites();
    for (int i = 0; i < all.size(); ++i) {
        h.store().setBool(QStringLiteral("sat_") + all.at(i), i < count);
    }
    return all.mid(0, count);
}

// The NORAD number a radio-passes request asks for (.../radiopasses/{id}/{lat}/...).
int requestedId(const FakeHttpRequest& request) {
    return QString::fromLatin1(request.path()).split(QLatin1Char('/')).value(5).toInt();
}

QString satelliteOf(const QStringList& satellites, const FakeHttpRequest& request) {
    for (const QString& name : satellites) {
        if (SatelliteData::getNoradId(name) == requestedId(request)) {
            return name;
        }
    }
    return QString();
}

// `count` two-minute passes of three satellites in turn, the first a minute from `now`.
QList<PassRecord> manyPasses(const QDateTime& now, int count) {
    QList<PassRecord> list;
    for (int i = 0; i < count; ++i) {
        const QDateTime aos = now.addSecs(60 + 170LL * i);
        PassRecord pass;
        pass.insert(QStringLiteral("satellite_name"), SatelliteData::selectableSatellites().at(i % 3));
        pass.insert(QStringLiteral("start"), aos.toString(Qt::ISODateWithMs));
        pass.insert(QStringLiteral("end"), aos.addSecs(120).toString(Qt::ISODateWithMs));
        pass.insert(QStringLiteral("max_elevation"), 10.0 + i % 70);
        list.append(pass);
    }
    return list;
}

QString note(const Harness& h) {
    return h.find<QLabel>(QStringLiteral("homeNote"))->text();
}

QStringList facts(const Harness& h) {
    QStringList shown;
    for (int i = 0;; ++i) {
        auto* fact = h.find<QLabel>(QStringLiteral("homeSummaryFact%1").arg(i));
        if (fact == nullptr) {
            return shown;
        }
        if (!fact->isHidden()) {
            shown.append(fact->text());
        }
    }
}
} // namespace

class TestFieldTrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init() { resetLook(); }

    // Satellites are asked one after another; those that fail are named, the rest shown.
    void failedSatellitesAreNamed_data() {
        QTest::addColumn<int>("enabled");
        QTest::addColumn<QList<int>>("failing"); // positions in the enabled list
        QTest::addColumn<QString>("warning");    // in the note; "" when every satellite failed
        QTest::newRow("two of five") << 5 << QList<int>{1, 3}
                                     << "Warning: Could not fetch data for %1, %3. "
                                        "Showing results from other satellites.";
        QTest::newRow("five of six") << 6 << QList<int>{0, 1, 2, 3, 4}
                                     << "Warning: Could not fetch data for %0, %1, %2 and 2 more. "
                                        "Showing results from other satellites.";
        QTest::newRow("all of four") << 4 << QList<int>{0, 1, 2, 3} << "";
    }

    void failedSatellitesAreNamed() {
        QFETCH(int, enabled);
        QFETCH(QList<int>, failing);
        QFETCH(QString, warning);
        Harness h;
        const QStringList satellites = enableFirst(h, enabled);
        // How many satellites the screen had taken in when each request arrived: one after another,
        // request i comes after the i answers before it.
        QList<int> scannedAtRequest;
        h.n2yo.setHandler([&](const FakeHttpRequest& request) {
            scannedAtRequest.append(h.page->scanned());
            const int index = static_cast<int>(satellites.indexOf(satelliteOf(satellites, request)));
            if (failing.contains(index)) {
                return FakeHttpResponse::json("Service Unavailable", 503);
            }
            return FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 600 + 900 * index)}));
        });
        QVERIFY(h.open());
        h.request();
        // One request per satellite, in the order of the enabled list.
        QCOMPARE(h.n2yo.requests().size(), enabled);
        for (int i = 0; i < enabled; ++i) {
            QCOMPARE(satelliteOf(satellites, h.n2yo.requests().at(i)), satellites.at(i));
            QCOMPARE(scannedAtRequest.at(i), i);
        }
        QCOMPARE(h.page->failedSatellites().size(), failing.size());
        const qsizetype answered = enabled - failing.size();
        QCOMPARE(h.page->state().passes.size(), answered);
        if (warning.isEmpty()) {
            // What failed, once, in one paragraph: N2YO and its own reason, not a checklist.
            QCOMPARE(h.error(), QStringLiteral("N2YO gave no passes for any of the 4 satellites. ") +
                                    labels::tr(LabelKey::n2yoErrGeneric));
            QVERIFY(h.page->cards().isEmpty());
            return;
        }
        QString expected = warning;
        for (int i = 0; i < enabled; ++i) {
            expected.replace(QStringLiteral("%%1").arg(i), satellites.at(i));
        }
        QVERIFY2(note(h).contains(expected), qPrintable(note(h)));
        // Each pass names the satellite it was asked for, and the list runs by AOS.
        QDateTime previous;
        for (const PassRecord& pass : h.page->state().passes) {
            const QString satellite = pass.value(QStringLiteral("satellite_name")).toString();
            QVERIFY(!failing.contains(static_cast<int>(satellites.indexOf(satellite))));
            const QDateTime aos = *passes::aos(pass);
            QVERIFY(!previous.isValid() || previous <= aos);
            previous = aos;
        }
        QCOMPARE(h.page->cards().first()->satellite(),
                 h.page->state().passes.first().value("satellite_name"));
    }

    // No satellite could be searched: one paragraph says what failed and what works without it.
    void everySatelliteFailed_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("said");
        QTest::newRow("N2YO only, no link")
            << "n2yo"
            << "N2YO gave no passes for any of the 2 satellites. No network connection. Connect to the "
               "internet and try again. Passes computed on this computer work without N2YO: set Predictions "
               "to “This computer” or “Automatic” in the settings.";
        QTest::newRow("this computer, no sets")
            << "local"
            << "No orbital elements for ISS, AO-7 are stored on this computer yet. Connect to the internet "
               "once to fetch them.";
    }
    void everySatelliteFailed() {
        QFETCH(QString, source);
        QFETCH(QString, said);
        Harness h;
        enableFirst(h, 2);
        h.store().setString(prefkeys::predictionSource, source);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        h.n2yoBase = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        QVERIFY(h.open());
        h.request();
        QCOMPARE(h.error(), said);
        QVERIFY(h.page->cards().isEmpty());
    }

    // A satellite that never sets stands above the passes of the others as always in view (the
    // fixture gives the ISS's number a geostationary orbit); it is no pass, so the figures and the
    // list count only the others.
    void satelliteThatNeverSetsStandsAboveThePasses() {
        Harness h;
        QVERIFY(h.useSets(QStringLiteral("geostationary_as_iss.tle")));
        const QStringList satellites = enableFirst(h, 2); // ISS, AO-7
        h.n2yo.setHandler([&](const FakeHttpRequest& request) {
            return FakeHttpResponse::json(satelliteOf(satellites, request) == QStringLiteral("ISS")
                                              ? answer({})
                                              : answer({passJson(h.fake.clock.nowUtc(), 1200)}));
        });
        QVERIFY(h.open());
        h.setStart(h.now());
        h.request();
        QVERIFY2(h.error().isEmpty(), qPrintable(h.error()));
        QCOMPARE(h.page->cards().size(), 1);
        QCOMPARE(h.page->cards().first()->satellite(), QStringLiteral("AO-7"));
        const QList<QFrame*> inView = h.page->findChildren<QFrame*>(QStringLiteral("alwaysInViewCard"));
        QCOMPARE(inView.size(), 1);
        QCOMPARE(inView.first()->accessibleName(), QStringLiteral("ISS: Always in view"));
        // Above the first pass.
        QTRY_VERIFY(inView.first()->geometry().bottom() < h.page->cards().first()->geometry().top());
        QVERIFY(facts(h).contains(QStringLiteral("Total Passes: 1")));
        // The exports list it first as the screen does, unnumbered, the pass keeping its number.
        const QStringList lines = h.exportedCsvLines();
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("N/A,ISS,N/A,N/A,N/A,N/A,N/A,N/A,Always in view,")),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("1,AO-7,")), qPrintable(lines.at(2)));
        QVERIFY2(lines.at(2).endsWith(QStringLiteral(",N/A,N/A")), qPrintable(lines.at(2)));
        const QStringList sheet = h.exportedImageTexts();
        QVERIFY2(
            sheet.contains(inView.first()->findChild<QLabel*>(QStringLiteral("alwaysInViewText"))->text()),
            qPrintable(sheet.join(QLatin1Char('|'))));
        QVERIFY(sheet.contains(QStringLiteral("Pass #1")));
    }

    // A minimum angle of 20° goes to N2YO as 20 and drops an 18° pass that comes back anyway.
    void minimumAngleDropsLowerPasses() {
        Harness h;
        enableFirst(h, 1);
        h.store().putRaw(prefkeys::minPassAngle, 20.0);
        h.n2yo.setDefaultResponse(
            FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 600, 600, 18.0),
                                           passJson(h.fake.clock.nowUtc(), 6000, 600, 25.0)})));
        QVERIFY(h.open());
        h.request();
        QCOMPARE(h.requestSegments().value(10), QStringLiteral("20"));
        QCOMPARE(h.page->state().passes.size(), 1);
        QCOMPARE(*passes::maxElevation(h.page->state().passes.first()), 25.0);
        QVERIFY(h.find<QPushButton>(QStringLiteral("homeGetPasses"))
                    ->text()
                    .contains(QStringLiteral("(≥20.0°)")));
    }

    // The summary: counts, the enabled count under ten satellites, and the most active satellite
    // (on a tie, the one whose first pass comes later).
    void summaryFigures_data() {
        QTest::addColumn<int>("enabled");
        QTest::addColumn<bool>("enabledLine");
        QTest::newRow("nine enabled") << 9 << true;
        QTest::newRow("ten enabled") << 10 << false;
    }

    void summaryFigures() {
        QFETCH(int, enabled);
        QFETCH(bool, enabledLine);
        Harness h;
        const QStringList satellites = enableFirst(h, enabled);
        const QDateTime now = h.fake.clock.nowUtc();
        // The first two satellites have three passes each; the second one's first pass is later.
        h.n2yo.setHandler([&](const FakeHttpRequest& request) {
            const qsizetype index = satellites.indexOf(satelliteOf(satellites, request));
            if (index == 0) {
                return FakeHttpResponse::json(
                    answer({passJson(now, 600), passJson(now, 4 * 3600), passJson(now, 5 * 3600)}));
            }
            if (index == 1) {
                return FakeHttpResponse::json(
                    answer({passJson(now, 1200), passJson(now, 2 * 3600), passJson(now, 3 * 3600)}));
            }
            return FakeHttpResponse::json(answer({}));
        });
        QVERIFY(h.open());
        h.request();
        QCOMPARE(h.page->state().passes.size(), 6);
        QStringList expected{QStringLiteral("Total Passes: 6"), QStringLiteral("Unique Satellites: 2")};
        if (enabledLine) {
            expected.append(QStringLiteral("Enabled Satellites: \u2066%1/%2\u2069")
                                .arg(enabled)
                                .arg(SatelliteData::selectableSatellites().size()));
        }
        expected.append(QStringLiteral("Most Active: ") + satellites.at(1));
        QCOMPARE(facts(h), expected);
        QCOMPARE(h.find<QLabel>(QStringLiteral("homeSummaryTitle"))->text(),
                 QStringLiteral("<<<  Summary  >>>"));
    }

    // The scan says where it stands; Cancel ends it after the request in flight and shows what
    // arrived, saying that it stopped.
    void cancelKeepsWhatArrived() {
        Harness h;
        const QStringList satellites = enableFirst(h, 5);
        QString progressAtSecond;
        h.n2yo.setHandler([&](const FakeHttpRequest& request) {
            const qsizetype index = satellites.indexOf(satelliteOf(satellites, request));
            if (index == 1) {
                progressAtSecond = h.find<QLabel>(QStringLiteral("homeProgress"))->text();
                h.find<QPushButton>(QStringLiteral("homeCancel"))->click();
            }
            return FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 600 + 600 * index)}));
        });
        QVERIFY(h.open());
        h.request();
        QCOMPARE(progressAtSecond, QStringLiteral("Satellite 2 of 5: ") + satellites.at(1));
        QCOMPARE(h.n2yo.requests().size(), 2);
        QCOMPARE(h.page->state().passes.size(), 2);
        QVERIFY(!h.page->state().isLoading);
        QVERIFY2(note(h).contains(QStringLiteral("Scan stopped after 2 of 5 satellites.")),
                 qPrintable(note(h)));
        QVERIFY(h.find<QPushButton>(QStringLiteral("homeCancel"))->isHidden());
        // The next scan runs to its end again.
        h.n2yo.setHandler([&](const FakeHttpRequest&) { return FakeHttpResponse::json(answer({})); });
        h.request();
        QCOMPARE(h.n2yo.requests().size(), 7);
    }

    void messagesBeforeAnyRequest_data() {
        QTest::addColumn<int>("enabled");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("message");
        QTest::newRow("no location") << 3 << ""
                                     << "Please enter a grid location or coordinates";
        QTest::newRow("none enabled") << 0 << "JO31"
                                      << "No satellites are enabled.";
        QTest::newRow("bad location") << 3 << "XX99"
                                      << "Invalid location format.";
    }

    void messagesBeforeAnyRequest() {
        QFETCH(int, enabled);
        QFETCH(QString, location);
        QFETCH(QString, message);
        Harness h;
        enableFirst(h, enabled);
        h.store().setString(prefkeys::defaultGridLocation, location);
        QVERIFY(h.open(QSize(1000, 900), enabled > 0));
        QTest::qWait(50); // the settings are read after the first frame
        h.page->setLocationText(location);
        h.request();
        QVERIFY(h.n2yo.requests().isEmpty());
        QVERIFY2(h.error().startsWith(message), qPrintable(h.error()));
    }

    // Nothing found: the message names the angle and hints at what to change.
    void nothingFound() {
        Harness h;
        enableFirst(h, 2);
        h.store().putRaw(prefkeys::minPassAngle, 30.0);
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({})));
        QVERIFY(h.open());
        h.request();
        QCOMPARE(h.error(),
                 QStringLiteral("No passes found above 30.0° elevation for the specified time period.\n\n"
                                "Try lowering the elevation filter in Settings or choosing a longer "
                                "duration."));
    }

    // 1,500 passes: a first batch of cards, more as the list is scrolled to its end; the countdown
    // takes ended passes out without losing the cards scrolled through.
    void longListGrowsAsItIsScrolled() {
        Harness h;
        enableFirst(h, 3);
        QVERIFY(h.open(QSize(1000, 800)));
        const QList<PassRecord> list = manyPasses(h.fake.clock.nowUtc(), 1500);
        QCOMPARE(list.size(), 1500);
        h.page->showPasses(list);
        QCOMPARE(h.page->cards().size(), PassListScreen::kCardBatch);
        auto* scroll = h.find<QScrollArea>(QStringLiteral("homeScroll"));
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(QTest::qWaitFor([bar] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        QVERIFY(QTest::qWaitFor([&h] { return h.page->cards().size() >= 2 * PassListScreen::kCardBatch; }));
        const qsizetype shown = h.page->cards().size();
        // The first pass ends.
        h.fake.clock.advanceSecs(60 + 120 + 6);
        h.page->tick();
        QCOMPARE(h.page->state().passes.size(), 1499);
        QCOMPARE(h.page->cards().size(), shown - 1);
        QCOMPARE(h.page->cards().first()->number(), 1);
    }

    // The CSV names each pass's own satellite.
    void csvNamesEachPassSatellite() {
        Harness h;
        const QStringList satellites = enableFirst(h, 2);
        h.n2yo.setHandler([&](const FakeHttpRequest& request) {
            const qsizetype index = satellites.indexOf(satelliteOf(satellites, request));
            return FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 600 + 900 * index)}));
        });
        h.shareSheet.result = ShareResult::unavailable; // the file stays for reading
        QVERIFY(h.open());
        h.request();
        runTask(h.page->exportCsv());
        QCOMPARE(h.shareSheet.requests.size(), 1);
        const ShareRequest& shared = h.shareSheet.requests.first();
        QCOMPARE(shared.subject, QStringLiteral("Satellite Pass Predictions - 2 Passes"));
        QVERIFY(shared.files.first().endsWith(QStringLiteral("/kestrova_passes_multi.csv")));
        QFile file(shared.files.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1).section(QLatin1Char(','), 1, 1), satellites.at(0).toUpper());
        QCOMPARE(lines.at(2).section(QLatin1Char(','), 1, 1), satellites.at(1).toUpper());
    }

    // A list too long for a readable image is not drawn into one; the message says what to do.
    void imageOfTooLongAList() {
        Harness h;
        enableFirst(h, 3);
        QVERIFY(h.open());
        const QList<PassRecord> list = manyPasses(h.fake.clock.nowUtc(), 450);
        h.page->showPasses(list);
        runTask(h.page->exportImage());
        QVERIFY(h.shareSheet.requests.isEmpty());
        QCOMPARE(h.snack(),
                 QStringLiteral("450 passes are too many for one image. Share them as CSV, or choose a "
                                "shorter window."));
    }

    // The timeline opens over the shown passes and the form's window; without passes it says so.
    void timelineLink() {
        Harness h;
        enableFirst(h, 2);
        h.n2yo.setDefaultResponse(FakeHttpResponse::json(answer({passJson(h.fake.clock.nowUtc(), 600)})));
        QVERIFY(h.open());
        int opened = 0;
        QDateTime start;
        QDateTime end;
        qsizetype count = 0;
        h.page->setTimelineFactory(
            [&](const QList<PassRecord>& passes, const QString&, const QDateTime& from, const QDateTime& to) {
                ++opened;
                count = passes.size();
                start = from;
                end = to;
                return new QWidget;
            });
        h.page->openTimeline();
        QCOMPARE(opened, 0);
        QCOMPARE(h.snack(), QStringLiteral("No passes to display"));
        h.setStart(h.now().addSecs(-60));
        h.page->setDurationText(QStringLiteral("12"));
        h.request();
        h.find<QPushButton>(QStringLiteral("multiTimeline"))->click();
        QCOMPARE(opened, 1);
        QCOMPARE(count, 2);
        QCOMPARE(start.secsTo(end), 12 * 3600);
        QCOMPARE(start, *passes::parseStart(passes::inputDate(h.now().addSecs(-60)),
                                            passes::inputTime(h.now().addSecs(-60))));
        QCOMPARE(h.app->window()->depth(), 2);
    }

    void screenshots_data() { addLookRows(); }

    // The screen with passes of several satellites, wide and narrow.
    void screenshots() {
        if (shots::folder().isEmpty()) {
            QSKIP("Set KESTROVA_SHOTS to a folder to draw the screens.");
        }
        Harness h;
        h.takeLookOfRow();
        const QStringList satellites = enableFirst(h, 6);
        h.n2yo.setHandler([&](const FakeHttpRequest& request) {
            const qsizetype index = satellites.indexOf(satelliteOf(satellites, request));
            if (index == 4) {
                return FakeHttpResponse::json("Service Unavailable", 503);
            }
            return FakeHttpResponse::json(
                answer({passJson(h.fake.clock.nowUtc(), 900 + 1300 * index, 600, 12.0 + 11 * index),
                        passJson(h.fake.clock.nowUtc(), 9000 + 1700 * index, 480, 70.0 - 9 * index)}));
        });
        QVERIFY(h.open(QSize(1600, 1000)));
        h.request();
        QTest::qWait(100); // the new list laid out
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(shots::save(h.app->window(), QStringLiteral("fieldtrip_wide_") + tag));
        // The timeline of these passes, as the Timeline chip opens it, wide and narrow.
        h.find<QPushButton>(QStringLiteral("multiTimeline"))->click();
        QCOMPARE(h.app->window()->depth(), 2);
        QTest::qWait(100);
        QVERIFY(shots::save(h.app->window(), QStringLiteral("timeline_wide_") + tag));
        h.app->window()->resize(520, 900);
        QTest::qWait(100);
        QVERIFY(shots::save(h.app->window(), QStringLiteral("timeline_narrow_") + tag));
        h.app->window()->pop();
        h.shootNarrow(QStringLiteral("fieldtrip_narrow"), 2);
        GlobalData::fontScale = 1.0;
    }
};

QTEST_MAIN(TestFieldTrip)
#include "tst_field_trip.moc"
