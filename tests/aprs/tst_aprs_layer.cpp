// The APRS layer on the map screen: switching it on and off against a local APRS-IS server, the
// stations, their filter, age and expiry, the heard-by stations, the station card and its share
// image, the bulletins panel, and pictures of it all.

#include "aprs/aprs_is_source.h"
#include "aprs/aprs_location_lookup.h"
#include "aprs/ui/aprs_layer_controller.h"
#include "aprs/ui/aprs_map_layers.h"
#include "aprs/ui/aprs_widgets.h"
#include "core/async.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_aprs_is_server.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/fake_tile_server.h"
#include "fakes/paint_recorder.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/ui/grid_locator_page.h"
#include "i18n/globallables.h"
#include "map/tile_fetcher.h"
#include "map/ui/map_view.h"
#include "qso/qso_storage_manager.h"
#include "shell/app_snackbar.h"
#include "shell/icon_font.h"
#include "shell/master_page.h"
#include "shell/my_app.h"
#include <cmath>

#include <QDialog>
#include <QFileInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace std::chrono_literals;

namespace {
// A fixed start for the fake clock. Tests express ages as seconds added to it, so they do not
// depend on the real time.
const QDateTime kStart(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// One Beaconweb answer with a position for each name asked for that `known` has.
QByteArray beaconwebAnswer(const QStringList& names, const QHash<QString, QByteArray>& known) {
    // Unknown names are left out, not answered with an error. If none is known, the answer still
    // reports success, with an empty list.
    QByteArray entries;
    for (const QString& name : names) {
        if (!known.contains(name)) {
            continue;
        }
        if (!entries.isEmpty()) {
            entries += ',';
        }
        // Last heard ten minutes before the tests' clock starts.
        const QByteArray heard = QByteArray::number(kStart.toSecsSinceEpoch() - 600);
        // The known value is a ready piece of JSON without braces, such as
        // "lat":"62.9","lng":"27.7", and is pasted in unchecked. It must therefore be valid and
        // must not end in a comma.
        entries += R"({"name":")" + name.toUtf8() + R"(","type":"l","time":")" + heard + R"(","lasttime":")" +
                   heard + R"(",)" + known.value(name) + "}";
    }
    return R"({"command":"get","result":"ok","what":"loc","found":1,"entries":[)" + entries + "]}";
}

struct AprsHarness {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    QsoStorageManager qsoStore{fake.paths, fake.clock};
    GridHuntersManager hunters;
    FakeTileServer tileServer;
    std::unique_ptr<TileFetcher> tiles;
    FakeAprsIsServer aprsIs;
    FakeHttpServer beaconweb;
    QNetworkAccessManager network;
    std::unique_ptr<AprsLocationLookup> lookup;
    FakeShareSheet shareSheet;
    // Set when the window builds its first destination and owned by its parent widget. It is null
    // before open() and must not be used after the application is reset.
    GridLocatorPage* page = nullptr;
    std::unique_ptr<MyApp> app;
    // Positions Beaconweb knows, as the JSON members after the name.
    QHash<QString, QByteArray> beaconwebKnows;

    AprsHarness() {
        fake.clock.set(kStart);
        tileServer.drawLand = true;
        tiles = std::make_unique<TileFetcher>(tileServer.fetcherOptions());
        lookup = std::make_unique<AprsLocationLookup>(
            network, fake.clock, AprsLocationLookup::Options{beaconweb.baseUrl(), 2000ms});
        beaconweb.setHandler([this](const FakeHttpRequest& request) {
            const QStringList names = request.query().queryItemValue(QStringLiteral("name")).split(u',');
            return FakeHttpResponse::json(beaconwebAnswer(names, beaconwebKnows));
        });
        GlobalData::aprsEnabled = true;
        GlobalData::aprsCallsign = QStringLiteral("N0CALL-9");
        GlobalData::aprsFiApiKey = QStringLiteral("KEY123");
        fake.preferences.store.setString(prefkeys::defaultGridLocation, QStringLiteral("KP32ab"));
    }
    ~AprsHarness() {
        app.reset();
        GlobalData::resetToInitial();
    }
    GridLocatorPage* open(QSize size = QSize(1000, 800)) {
        ShellHooks hooks;
        hooks.destinations[0] = [this](QWidget* parent) {
            GridLocatorServices s;
            s.settings = &settings;
            s.hunters = &hunters;
            s.qsoStore = &qsoStore;
            s.tiles = tiles.get();
            s.clock = &fake.clock;
            s.endpoints.aprsIsHost = aprsIs.host();
            s.endpoints.aprsIsPort = aprsIs.port();
            s.aprsLookup = lookup.get();
            s.shareSheet = &shareSheet;
            s.paths = &fake.paths;
            return page = new GridLocatorPage(s, parent);
        };
        app = std::make_unique<MyApp>(hooks, &fake.preferences.store);
        app->window()->resize(size);
        app->show();
        if (page == nullptr ||
            !QTest::qWaitFor([this] { return !page->isLoading() && page->mapView()->isReady(); })) {
            return nullptr;
        }
        return page;
    }
    AprsLayerController& aprs() { return *page->aprs(); }
    QToolButton* button(const char* name) { return page->findChild<QToolButton*>(QString::fromLatin1(name)); }
    // Clicks the layer button and waits until the layer is on.
    bool switchOn() {
        button("aprs_toggle")->click();
        return QTest::qWaitFor([this] { return aprs().layerShown() && aprs().connected(); }, 5000);
    }
    // The source the layer reads from now; null when it is not connected.
    AprsIsSource* source() {
        for (AprsIsSource* each : aprs().findChildren<AprsIsSource*>()) {
            if (each->isConnected()) {
                return each;
            }
        }
        return nullptr;
    }
    // Sends APRS-IS lines (each a station, a status or a bulletin) and waits until the source has
    // read every one and the drawing has taken them in.
    void send(const QList<QByteArray>& lines) {
        AprsIsSource* reader = source();
        QVERIFY2(reader != nullptr, "no connection to send to");
        QObject listening;
        qsizetype read = 0;
        QObject::connect(reader, &AprsIsSource::stationReceived, &listening, [&read] { ++read; });
        QObject::connect(reader, &AprsIsSource::auxiliaryReceived, &listening, [&read] { ++read; });
        for (const QByteArray& line : lines) {
            aprsIs.sendLine(line);
        }
        QTRY_COMPARE(read, lines.size());
        auto* batch = aprs().findChild<QTimer*>(QStringLiteral("aprsBatch"));
        QVERIFY(batch != nullptr);
        QTRY_VERIFY(!batch->isActive());
    }
    QStringList shownCallsigns() {
        QStringList calls;
        for (const AprsStationLayer::Item& item : aprs().stationLayer().items()) {
            calls.append(item.callsign);
        }
        calls.sort();
        return calls;
    }
    const AprsStationLayer::Item* item(const QString& callsign) {
        for (const AprsStationLayer::Item& item : aprs().stationLayer().items()) {
            if (item.callsign == callsign) {
                return &item;
            }
        }
        return nullptr;
    }
    QString snack() const {
        AppSnackBar* bar = AppSnackBar::current(page);
        return bar != nullptr ? bar->text() : QString();
    }
    // The screen point of a station's marker.
    QPoint markerAt(const QString& callsign) {
        const AprsStation& station = aprs().model().stations().value(callsign);
        return page->mapView()->camera().geoToScreenNearest({station.latitude, station.longitude}).toPoint();
    }
};

// Course 090, speed 036 knots and an altitude of 1234 feet at 63°04.03' north, 27°39.63' east. The
// card test checks the conversions of these numbers.
const QByteArray kMobile = "N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!6304.03N/02739.63E>090/036/A=001234 On the way";
// This and the next line complete the set for the filter tests: SSID 9, no SSID and SSID 10.
const QByteArray kHome = "N0CALL>APRS,TCPIP*,qAC,T2TEST:!6300.00N/02730.00E-QTH";
const QByteArray kOther = "N0CALL-10>APRS,TCPIP*,qAC,T2TEST:!6302.00N/02735.00E_Weather station";
} // namespace

class TestAprsLayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { shots::resetLook(); }
    void switchingOnNeedsACallsign();
    void secondClickWhileConnectingDoesNothing();
    void connectionEndKeepsTheStations();
    void settingsSwitchEndsTheLayerWithinASecond();
    void filterChipsChooseStations_data();
    void filterChipsChooseStations();
    void stationsFadeAndExpire();
    void tracksFollowMovingStations();
    void packetRepaintsOnlyAroundItsStation();
    void mapClickClosesTheCardAndKeepsThePin();
    void cardRowsAndPlainText();
    void heardByIsLookedUpOncePerStart();
    void familyPositionsSeedTheMap();
    void symbolsComeFromTheIconFont();
    void cardShareWritesASafeFile();
    void bulletinsPanel();
    void pausedWhileHidden();
    void screenshots_data();
    void screenshots();
};

void TestAprsLayer::switchingOnNeedsACallsign() {
    AprsHarness h;
    // Blanks count as no callsign. The value has to be in place before the click, which is when it
    // matters.
    GlobalData::aprsCallsign = QStringLiteral("  ");
    QVERIFY(h.open());
    QToolButton* toggle = h.button("aprs_toggle");
    QVERIFY(toggle->isVisible());
    QCOMPARE(toggle->toolTip(), QStringLiteral("Show APRS layer"));
    toggle->click();
    QTRY_COMPARE(h.snack(), QStringLiteral("Set your APRS callsign in Settings to enable APRS."));
    QVERIFY(!h.aprs().layerShown());
    // The refusal comes before any network use.
    QCOMPARE(h.aprsIs.connectionCount(), 0);

    // With APRS off in the settings the layer is not offered at all, from the next time the map
    // shows.
    GlobalData::aprsEnabled = false;
    // Changing the global tells the page nothing. Hiding and showing makes it read the setting
    // again.
    h.page->hide();
    h.page->show();
    QTRY_VERIFY(!toggle->isVisible());
}

void TestAprsLayer::secondClickWhileConnectingDoesNothing() {
    AprsHarness h;
    QVERIFY(h.open());
    QToolButton* toggle = h.button("aprs_toggle");
    toggle->click();
    QVERIFY(h.aprs().busy());
    // The click handler itself, as the disabled button would not take a click.
    spawn(h.aprs().toggle());
    QTRY_VERIFY(h.aprs().layerShown());
    QVERIFY(h.aprsIs.waitForLogins(1));
    // A second connection would be on its way by now: over loopback one is made in a millisecond
    // or two.
    QTest::qWait(50);
    QCOMPARE(h.aprsIs.connectionCount(), 1);
    QVERIFY(h.aprs().layerShown());
    QCOMPARE(h.aprs().activeCallsign(), QStringLiteral("N0CALL-9"));
    QVERIFY(h.aprsIs.loginLines().first().startsWith("user N0CALL-9 pass -1 "));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Hide APRS layer"));
    QVERIFY(h.page->aprsChips()->isVisible());
    // The button pulses while the layer is on.
    const double before = h.aprs().pulse();
    QTRY_VERIFY(h.aprs().pulse() != before);
    QVERIFY(h.aprs().buttonColour().alphaF() >= 0.29 && h.aprs().buttonColour().alphaF() <= 0.86);

    // A second click while connected switches it off and forgets everything.
    h.send({kMobile});
    QCOMPARE(h.aprs().model().stations().size(), 1);
    toggle->click();
    QVERIFY(!h.aprs().layerShown());
    QVERIFY(h.aprs().model().stations().isEmpty());
    QCOMPARE(h.aprs().stationLayer().items().size(), 0);
    QVERIFY(std::abs(h.aprs().buttonColour().alphaF() - 0.4) < 0.01);
    QVERIFY(!h.page->aprsChips()->isVisible());

    // On the dark theme's buttons the switched-off icon still stands out (3:1 at least).
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    GlobalData::isDarkMode = true;
    const QColor button(0x0A, 0x19, 0x2F);
    const QColor icon = h.aprs().buttonColour();
    const double a = icon.alphaF();
    const QColor shown = QColor::fromRgbF(icon.redF() * a + button.redF() * (1 - a),
                                          icon.greenF() * a + button.greenF() * (1 - a),
                                          icon.blueF() * a + button.blueF() * (1 - a));
    GlobalData::isDarkMode = false;
    QVERIFY((luminance(shown) + 0.05) / (luminance(button) + 0.05) >= 3.0);
}

void TestAprsLayer::connectionEndKeepsTheStations() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    h.send({kMobile});
    // A line of bytes that are not text is skipped: the connection goes on.
    const int skipped = h.source()->skippedLines();
    h.aprsIs.sendRaw("N0CALL-9>APRS:>\xff\xfe\r\n");
    QTRY_COMPARE(h.source()->skippedLines(), skipped + 1);
    QVERIFY(h.aprs().connected());
    QVERIFY(h.snack().isEmpty());

    // The server ends the connection: the stations stay, the status says what happens next.
    h.aprsIs.closeConnection();
    QTRY_VERIFY(h.aprs().reconnecting());
    QVERIFY(h.aprs().layerShown());
    QCOMPARE(h.snack(), QStringLiteral("APRS-IS connection closed by server. Reconnecting in 5 s…"));
    QCOMPARE(h.aprs().stationLayer().items().size(), 1);
    QCOMPARE(h.button("aprs_toggle")->toolTip(), QStringLiteral("Hide APRS layer"));

    // Five seconds later it is connected again and goes on adding stations.
    QVERIFY(h.aprsIs.waitForLogins(2, 8000));
    QTRY_VERIFY(h.aprs().connected() && !h.aprs().reconnecting());
    QCOMPARE(h.snack(), QStringLiteral("APRS-IS connected again."));
    h.send({kHome});
    QCOMPARE(h.aprs().stationLayer().items().size(), 2);
}

void TestAprsLayer::settingsSwitchEndsTheLayerWithinASecond() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    GlobalData::aprsEnabled = false;
    // Nobody is notified of this change. The layer finds out by itself at its next redraw tick,
    // hence the limit of one redraw interval plus 200 ms of slack.
    QTRY_VERIFY_WITH_TIMEOUT(!h.aprs().layerShown(), AprsLayerController::kRedrawMs + 200);
    QVERIFY(!h.aprs().connected());

    // A cleared callsign ends it too, and says so.
    GlobalData::aprsEnabled = true;
    QVERIFY(h.switchOn());
    GlobalData::aprsCallsign.clear();
    // Writing the global announces nothing, so the test sends the notification itself. It must
    // follow the assignment, or the layer would read the old callsign.
    AprsCallsignChangedNotifier::instance().notify();
    QTRY_VERIFY(!h.aprs().layerShown());
    QCOMPARE(h.snack(), QStringLiteral("APRS callsign cleared — APRS layer disabled."));

    // A changed callsign starts over with the new family.
    GlobalData::aprsCallsign = QStringLiteral("n0call-9");
    QVERIFY(h.switchOn());
    // Gives the old callsign a station, so the empty model further down proves that nothing was
    // carried over.
    h.send({kMobile});
    GlobalData::aprsCallsign = QStringLiteral("n1xyz-7");
    AprsCallsignChangedNotifier::instance().notify();
    // Typed in lower case and expected in upper case, so the restart normalizes the callsign as
    // well.
    QTRY_COMPARE(h.aprs().activeCallsign(), QStringLiteral("N1XYZ-7"));
    QVERIFY(h.aprs().model().stations().isEmpty());
    // The new login reaches the server after the layer has changed its callsign, so it is polled
    // for. The last login is the one to look at, as earlier callsigns logged in before it.
    QTRY_VERIFY(h.aprsIs.loginLines().last().startsWith("user N1XYZ-7 pass -1 "));
}

void TestAprsLayer::filterChipsChooseStations_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("stored");
    // The lists are in text order, as shownCallsigns() returns them. The last column is the text
    // written to the preferences, where the SSID filters are stored as bare numbers.
    QTest::newRow("all") << int(AprsSsidFilter::all) << QStringList{"N0CALL", "N0CALL-10", "N0CALL-9"}
                         << QStringLiteral("all");
    QTest::newRow("ssid9") << int(AprsSsidFilter::ssid9) << QStringList{"N0CALL-9"} << QStringLiteral("9");
    // None of the three stations has SSID 13, so this row covers a filter that leaves the map
    // empty.
    QTest::newRow("ssid13") << int(AprsSsidFilter::ssid13) << QStringList{} << QStringLiteral("13");
    // "Other" means neither 9 nor 13, which takes in a callsign without an SSID.
    QTest::newRow("other") << int(AprsSsidFilter::other) << QStringList{"N0CALL", "N0CALL-10"}
                           << QStringLiteral("other");
}

void TestAprsLayer::filterChipsChooseStations() {
    QFETCH(int, filter);
    QFETCH(QStringList, shown);
    QFETCH(QString, stored);
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    h.send({kMobile, kHome, kOther});
    // Shows that the three stations have arrived and that a fresh start filters nothing. Without
    // this, a short list after the click could just mean missing packets.
    QCOMPARE(h.shownCallsigns(), (QStringList{"N0CALL", "N0CALL-10", "N0CALL-9"}));
    h.page->aprsChips()->chip(AprsSsidFilter(filter))->click();
    // The drawing must follow the chip at once, while storing the choice may take a little longer
    // and is polled for.
    QCOMPARE(h.shownCallsigns(), shown);
    QTRY_COMPARE(h.fake.preferences.store.stringOr(prefkeys::aprsSsidFilter, QString()), stored);
    // Each station was heard from one place, so there is nothing to draw a track between.
    QCOMPARE(h.aprs().trackLayer().segmentCount(), 0);
}

void TestAprsLayer::stationsFadeAndExpire() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    h.send({kMobile});
    QCOMPARE(h.item("N0CALL-9")->opacity, 1.0);
    h.fake.clock.set(kStart.addSecs(12 * 60));
    h.send({kHome});
    // Each station fades by its own age, the chosen one stays whole.
    h.fake.clock.set(kStart.addSecs(30 * 60));
    h.aprs().redrawTick();
    QCOMPARE(h.item("N0CALL-9")->opacity, 0.65);
    QCOMPARE(h.item("N0CALL")->opacity, 0.79);
    h.aprs().selectStation(QStringLiteral("N0CALL-9"));
    QVERIFY(h.page->aprsCard()->isVisible());
    h.fake.clock.set(kStart.addSecs(42 * 60));
    h.aprs().redrawTick();
    QCOMPARE(h.item("N0CALL-9")->opacity, 1.0);
    QCOMPARE(h.item("N0CALL")->opacity, 0.65);
    // Past the hour it goes with the next tick of the redraw timer, and its card with it.
    h.fake.clock.set(kStart.addSecs(61 * 60));
    QTRY_VERIFY_WITH_TIMEOUT(!h.aprs().model().stations().contains(QStringLiteral("N0CALL-9")),
                             AprsLayerController::kRedrawMs + 200);
    QCOMPARE(h.shownCallsigns(), QStringList{QStringLiteral("N0CALL")});
    h.fake.clock.set(kStart.addSecs(73 * 60));
    QTRY_VERIFY_WITH_TIMEOUT(h.aprs().model().stations().isEmpty(), AprsLayerController::kRedrawMs + 200);
    QVERIFY(h.aprs().stationLayer().items().isEmpty());
    QVERIFY(h.aprs().selectedStation().isEmpty());
    QVERIFY(!h.page->aprsCard()->isVisible());
}

void TestAprsLayer::tracksFollowMovingStations() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    h.send({kMobile});
    // The clock moves on between packets, so each position has a time of its own.
    h.fake.clock.set(kStart.addSecs(60));
    h.send({"N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!6305.03N/02741.63E>090/036"});
    h.fake.clock.set(kStart.addSecs(120));
    h.send({"N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!6306.03N/02743.63E>090/036"});
    // The value is a copy whose life the reference extends, so it stays as it is while more
    // packets arrive.
    const AprsStation& station = h.aprs().model().stations().value(QStringLiteral("N0CALL-9"));
    // Three positions give a track of two, because the current one is not part of it. The second
    // segment runs from the last track point to the station.
    QCOMPARE(station.track.size(), 2);
    QCOMPARE(h.aprs().trackLayer().segmentCount(), 2);
    // The index counts from the oldest segment, which is the faintest: of two, the first gets 0.1
    // and the second 0.525.
    QCOMPARE(AprsTrackLayer::segmentAlpha(0, 2), 0.1);
    QCOMPARE(AprsTrackLayer::segmentAlpha(1, 2), 0.525);
    // A station whose track crosses the antimeridian draws no line across the world.
    h.send({"ZL1ABC-9>APRS,TCPIP*,qAC,T2TEST:!4000.00S/17959.00E>"});
    h.fake.clock.set(kStart.addSecs(180));
    // From 179°59' east to 179°59' west is 2 minutes of longitude, but a plain subtraction gives
    // almost 360 degrees. The jump adds no segment, so the count stays at 2.
    h.send({"ZL1ABC-9>APRS,TCPIP*,qAC,T2TEST:!4000.00S/17959.00W>"});
    QCOMPARE(h.aprs().trackLayer().segmentCount(), 2);
}

void TestAprsLayer::packetRepaintsOnlyAroundItsStation() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    h.send({kHome, kOther, kMobile});
    MapView* view = h.page->mapView();
    view->moveCamera({63.04, 27.6}, 10);
    QVERIFY(QTest::qWaitFor([&] { return h.tiles->inFlight() == 0; }, 10000));
    QTest::qWait(AprsLayerController::kRedrawMs + 200); // the first frames
    PaintRecorder paints(view);
    // What the map drew besides what lies under its controls (the layer button pulses).
    const auto asked = [&paints, view] {
        QRegion drawn = paints.take();
        for (QWidget* control : view->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control != view && control->isVisible()) {
                drawn -= control->geometry();
            }
        }
        return drawn;
    };
    // The mobile station moves a little, and a redraw tick follows in which nothing else changed.
    const QPoint before = h.markerAt(QStringLiteral("N0CALL-9"));
    h.fake.clock.set(kStart.addSecs(10));
    h.send({"N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!6304.13N/02739.83E>090/036"});
    QTest::qWait(AprsLayerController::kRedrawMs);
    const QRegion drawn = asked();
    QVERIFY(!drawn.isEmpty());
    const QRect around =
        QRect(before, h.markerAt(QStringLiteral("N0CALL-9"))).normalized().adjusted(-32, -32, 32, 32);
    const QRect stray = drawn.subtracted(around).boundingRect();
    QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                                             .arg(stray.width())
                                             .arg(stray.height())
                                             .arg(stray.x())
                                             .arg(stray.y())));
}

void TestAprsLayer::mapClickClosesTheCardAndKeepsThePin() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    h.send({kMobile});
    h.page->mapView()->moveCamera({63.05, 27.6}, 9);
    // A click on the marker opens its card.
    QTest::mouseClick(h.page->mapView(), Qt::LeftButton, {}, h.markerAt(QStringLiteral("N0CALL-9")));
    QTRY_VERIFY(h.page->aprsCard()->isVisible());
    QCOMPARE(h.aprs().selectedStation(), QStringLiteral("N0CALL-9"));
    QCOMPARE(h.page->aprsCard()->content().station.callsign, QStringLiteral("N0CALL-9"));
    QVERIFY(!h.page->pin());
    // A click elsewhere on the map closes it and sets no pin.
    QTest::mouseClick(h.page->mapView(), Qt::LeftButton, {}, QPoint(100, 500));
    QTRY_VERIFY(!h.page->aprsCard()->isVisible());
    QVERIFY(!h.page->pin());
    QVERIFY(h.aprs().selectedStation().isEmpty());
    // The next click pins as always.
    QTest::mouseClick(h.page->mapView(), Qt::LeftButton, {}, QPoint(100, 500));
    QTRY_VERIFY(h.page->pin());
}

void TestAprsLayer::cardRowsAndPlainText() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    h.send({kMobile, "N0CALL-9>APRS,TCPIP*,qAC,T2TEST:><b>Mobile</b>\x1b[31m net"});
    h.fake.clock.set(kStart.addSecs(125));
    h.aprs().selectStation(QStringLiteral("N0CALL-9"));
    AprsTapPopup* card = h.page->aprsCard();
    QVERIFY(card->isVisible());
    QHash<QString, QString> rows;
    for (const auto& [caption, value] : card->rows()) {
        rows.insert(caption, value);
    }
    QCOMPARE(rows.value(QStringLiteral("Heard")), QStringLiteral("2 min 5s ago"));
    QCOMPARE(rows.value(QStringLiteral("Grid")), QStringLiteral("KP33tb"));
    QVERIFY(rows.value(QStringLiteral("Distance")).endsWith(QStringLiteral(" km")));
    QVERIFY(rows.value(QStringLiteral("Bearing")).contains(QStringLiteral("° ")));
    QCOMPARE(rows.value(QStringLiteral("Moving")),
             QStringLiteral("90° E · 36 kt (41 mph / 67 km/h) · Alt 1234 ft (376 m)"));
    QCOMPARE(rows.value(QStringLiteral("Comment")), QStringLiteral("On the way"));
    // The status came from a stranger: shown as it stands, markup and escape codes harmless.
    const QString status = rows.value(QStringLiteral("Status"));
    QVERIFY(status.startsWith(QStringLiteral("<b>Mobile</b>")));
    QVERIFY(!status.contains(QChar(0x1b)));
    for (QLabel* label : card->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("aprsCardFooter"))->text(),
             QStringLiteral("via APRS-IS"));
    // Ages move on with the clock without new rows.
    h.fake.clock.set(kStart.addSecs(50 * 60));
    h.aprs().redrawTick();
    rows.clear();
    for (const auto& [caption, value] : card->rows()) {
        rows.insert(caption, value);
    }
    QCOMPARE(rows.value(QStringLiteral("Heard")), QStringLiteral("50 min ago"));
    QVERIFY(!rows.contains(QStringLiteral("Digipeated by the ISS")));

    // A packet that came down through the ISS says so.
    h.send({"N0CALL-9>APRS,RS0ISS*,qAR,OH7RDA:!6304.03N/02739.63E>090/036/A=001234 On the way"});
    rows.clear();
    for (const auto& [caption, value] : card->rows()) {
        rows.insert(caption, value);
    }
    QCOMPARE(rows.value(QStringLiteral("Digipeated by the ISS")), QStringLiteral("RS0ISS"));
}

void TestAprsLayer::heardByIsLookedUpOncePerStart() {
    AprsHarness h;
    h.beaconwebKnows.insert(QStringLiteral("OH7RDA"), R"("lat":"62.9","lng":"27.7")");
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    const QByteArray heard = "N0CALL-9>APRS,WIDE1-1,qAR,OH7RDA:!6304.03N/02739.63E>";
    const auto lookupsOf = [&h](const QString& name) {
        int count = 0;
        for (const FakeHttpRequest& request : h.beaconweb.requests()) {
            count += request.query().queryItemValue(QStringLiteral("name")) == name ? 1 : 0;
        }
        return count;
    };
    h.send({heard});
    QTRY_COMPARE(h.aprs().model().heardBy().size(), 1);
    h.fake.clock.set(kStart.addSecs(30));
    h.send({heard, heard});
    // A second lookup would be asked at once, on the packet: over loopback it reaches the stand-in
    // within a few milliseconds.
    QTest::qWait(100);
    QCOMPARE(lookupsOf(QStringLiteral("OH7RDA")), 1);
    QCOMPARE(h.aprs().model().heardBy().value(QStringLiteral("OH7RDA")).time, kStart.addSecs(30));
    QCOMPARE(h.aprs().heardByMarkerLayer().count(), 1);
    // The line runs from the station that was heard to the iGate, home or not; the iGate's dot
    // carries its callsign.
    h.aprs().setHome(std::nullopt);
    h.aprs().redrawTick();
    QVERIFY(h.aprs().heardByLineLayer().count() >= 1);
    QVERIFY(h.aprs().heardByMarkerLayer().markers().first().look.contains(QStringLiteral("OH7RDA")));
    // The SSID chips choose the iGates and lines too: with N0CALL-9 left out, none are drawn.
    h.aprs().setFilter(AprsSsidFilter::ssid13);
    QCOMPARE(h.aprs().heardByLineLayer().count(), 0);
    QCOMPARE(h.aprs().heardByMarkerLayer().count(), 0);
    h.aprs().setFilter(AprsSsidFilter::all);
    QCOMPARE(h.aprs().heardByMarkerLayer().count(), 1);
    // The iGate's card.
    h.aprs().selectHeardBy(QStringLiteral("OH7RDA"));
    QVERIFY(h.aprs().selectedStation().isEmpty());
    QCOMPARE(h.page->aprsCard()->findChild<QLabel*>(QStringLiteral("aprsCardFooter"))->text(),
             QStringLiteral("iGate that RF-heard your beacon"));

    // After a restart of the layer it is looked up again (the lookup's own memory answers).
    h.button("aprs_toggle")->click();
    QVERIFY(h.aprs().model().heardBy().isEmpty());
    QVERIFY(h.switchOn());
    h.send({heard});
    QTRY_COMPARE(h.aprs().model().heardBy().size(), 1);
}

void TestAprsLayer::familyPositionsSeedTheMap() {
    AprsHarness h;
    // The plain callsign, set before the page opens, makes the layer look for relatives such as
    // N0CALL-7.
    GlobalData::aprsCallsign = QStringLiteral("N0CALL");
    // In JSON \/ is simply a slash, so the symbol is "/>", the table and then the code. The
    // station below keeps the code alone.
    h.beaconwebKnows.insert(QStringLiteral("N0CALL-7"),
                            R"("lat":"62.5","lng":"26.5","symbol":"\/>","comment":"Café")");
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    // No packet has been sent yet, so this station can come only from the lookup.
    QTRY_COMPARE(h.shownCallsigns(), QStringList{QStringLiteral("N0CALL-7")});
    const AprsStation seeded = h.aprs().model().stations().value(QStringLiteral("N0CALL-7"));
    QCOMPARE(seeded.symbol, std::optional<QString>(QStringLiteral(">")));
    // The answer contains no locator, so the six characters must have been worked out from the
    // coordinates.
    QCOMPARE(seeded.grid.size(), 6);
    QCOMPARE(seeded.comment, std::optional<QString>(QStringLiteral("Café")));
    QCOMPARE(h.item(QStringLiteral("N0CALL-7"))->icon,
             std::optional<QString>(QStringLiteral("directions_car")));
    // A fresher packet from the air moves it and puts the seeded place on its track.
    h.fake.clock.set(kStart.addSecs(60));
    // Half a degree is 30 minutes, so 62°31' is one minute north of the seeded 62.5, and the
    // longitude moves east likewise. The packet is also newer than the seeded time, ten minutes
    // before the start.
    h.send({"N0CALL-7>APRS,TCPIP*,qAC,T2TEST:!6231.00N/02631.00E>"});
    QCOMPARE(h.aprs().model().stations().value(QStringLiteral("N0CALL-7")).track.size(), 1);
}

void TestAprsLayer::symbolsComeFromTheIconFont() {
    AprsHarness h;
    QVERIFY(h.open());
    QFont font(IconFont::family());
    font.setPixelSize(24);
    // Every icon name is one of the font's ligatures: a single glyph, not the name spelt out.
    for (const auto& [code, icon] : AprsSymbols::table()) {
        QTextLayout layout(icon, font);
        // QTextLayout requires the lines to be created between these two calls. Glyph runs can be
        // read only afterwards.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Text may be split into several runs, for instance when a fallback font steps in, so the
        // glyphs are added up over them.
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            glyphs += run.glyphIndexes().size();
        }
        // The symbol code and icon name go into the message, because the loop would not otherwise
        // tell which entry failed.
        QVERIFY2(glyphs == 1, qPrintable(code + QStringLiteral(" → ") + icon));
    }
    // The loop above would also pass on an empty or shortened table. Adding a symbol means
    // changing this number.
    QCOMPARE(AprsSymbols::table().size(), 45);
    QCOMPARE(AprsSymbols::iconFor(QStringLiteral("\\")),
             std::optional<QString>(QStringLiteral("thunderstorm")));
    // Unmapped symbols and stations without a symbol give no icon instead of a default one, so the
    // drawing has to cope with that.
    QVERIFY(!AprsSymbols::iconFor(QStringLiteral("!")));
    QVERIFY(!AprsSymbols::iconFor(std::nullopt));
}

void TestAprsLayer::cardShareWritesASafeFile() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    // An object's name is the sender's choice.
    h.send({"N0CALL-9>APRS,TCPIP*,qAC,T2TEST:;../a b:cX*111111z6304.03N/02739.63E-Camp"});
    QCOMPARE(h.aprs().model().stations().size(), 1);
    // The name is read back from the model, so the test does not depend on how the parser treats
    // its odd characters.
    const QString name = h.aprs().model().stations().cbegin().key();
    h.aprs().selectStation(name);
    // Milliseconds are set as well, since they are part of the file name expected below.
    h.fake.clock.set(QDateTime(QDate(2026, 12, 15), QTime(12, 3, 4, 567), Qt::UTC));
    spawn(h.page->aprsCard()->share());
    QTRY_COMPARE(h.shareSheet.requests.size(), 1);
    // A reference into the list of requests, used only before the second share, which may move its
    // elements.
    const ShareRequest& request = h.shareSheet.requests.first();
    QCOMPARE(request.subject, QStringLiteral("APRS info"));
    const QFileInfo file(request.files.value(0));
    // The "../" in the object's name must not lead the file out of the temporary folder.
    QCOMPARE(file.absolutePath(), QFileInfo(h.fake.paths.temporary()).absoluteFilePath());
    // Each unsuitable character becomes an underscore, so "../a b:cX" turns into "___a_b_cX" after
    // the fixed prefix and its own underscore. In the time, colons and the dot before the
    // milliseconds become dashes.
    QCOMPARE(file.fileName(), QStringLiteral("kestrova_aprs____a_b_cX_2026-12-15T12-03-04-567Z.png"));
    QTRY_COMPARE(h.snack(), QStringLiteral("Image shared successfully"));
    QVERIFY(!h.page->aprsCard()->exporting());

    // A share sheet that fails says why; a dismissed one says nothing.
    h.shareSheet.failWith = QStringLiteral("no handler");
    spawn(h.page->aprsCard()->share());
    // Only the prefix is compared, taken from the label table so that it follows the language in
    // use.
    QTRY_VERIFY(h.snack().startsWith(labels::tr(LabelKey::lblError) + QStringLiteral(": ")));
}

void TestAprsLayer::bulletinsPanel() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    QToolButton* button = h.button("aprs_bulletins");
    // Both senders need a place on the map first, or their bulletins would be dropped like the
    // third one below. Stations alone do not bring up the button.
    h.send({kMobile, kHome});
    QVERIFY(!button->isVisible());
    h.send({"N0CALL-9>APRS,TCPIP*,qAC,T2TEST::BLN1     :Net tonight 20z"});
    // The pause gives the two bulletins different times, on which the order in the panel depends.
    h.fake.clock.set(kStart.addSecs(90));
    h.send({"N0CALL>APRS,TCPIP*,qAC,T2TEST::BLN2     :QRV on RS-44"});
    // Not from a station on the map: dropped.
    h.send({"N9ZZZ>APRS,TCPIP*,qAC,T2TEST::BLN3     :Spam"});
    QTRY_VERIFY(button->isVisible());
    QCOMPARE(button->toolTip(), QStringLiteral("APRS Bulletins"));
    // Far beyond the hour after which a redraw tick drops stations. The click follows without
    // returning to the event loop, so the tick cannot come in between.
    h.fake.clock.set(kStart.addSecs(3 * 3600));
    button->click();
    auto* dialog = h.page->findChild<QDialog*>(QStringLiteral("aprsBulletinsPanel"));
    QVERIFY(dialog != nullptr);
    // The count of 2 also shows that the stranger's bulletin was left out.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("APRS Bulletins (2)"));
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("aprsBulletinText"))) {
        texts.append(label->text());
    }
    // Newest sender first.
    QCOMPARE(texts, (QStringList{"QRV on RS-44", "Net tonight 20z"}));
    shots::save(dialog, QStringLiteral("aprs_bulletins_panel"));
    dialog->close();
    // The filter applies to the bulletins too.
    h.page->aprsChips()->chip(AprsSsidFilter::ssid13)->click();
    // The senders have SSID 9 and none, so nothing is left to list under this filter and the
    // button goes away.
    QVERIFY(!button->isVisible());
}

void TestAprsLayer::pausedWhileHidden() {
    AprsHarness h;
    QVERIFY(h.open());
    QVERIFY(h.switchOn());
    h.send({kMobile});
    h.page->hide();
    // Pausing takes effect at once, while the connection closes a little later and is polled for.
    QVERIFY(h.aprs().paused());
    QTRY_VERIFY(!h.aprs().connected());
    // A pause is not a switch-off: the stations stay, although there is no connection.
    QCOMPARE(h.aprs().model().stations().size(), 1);
    h.page->show();
    // A second login shows that the page really reconnected when shown again. Waiting for it first
    // keeps the next check from passing on an old state.
    QVERIFY(h.aprsIs.waitForLogins(2));
    QTRY_VERIFY(h.aprs().connected());
    QVERIFY(h.aprs().layerShown());
    QCOMPARE(h.aprs().model().stations().size(), 1);
    // Back while APRS was switched off meanwhile: the layer ends.
    h.page->hide();
    GlobalData::aprsEnabled = false;
    // The setting changed while the page was hidden, so the return must end the layer instead of
    // reconnecting.
    h.page->show();
    QTRY_VERIFY(!h.aprs().layerShown());
}

void TestAprsLayer::screenshots_data() {
    shots::addLookRows();
}

void TestAprsLayer::screenshots() {
    // The pictures are for people to look at, so the test is skipped unless a folder is named for
    // them.
    if (shots::folder().isEmpty()) {
        QSKIP("screenshots are taken when KESTROVA_SHOTS names a folder");
    }
    AprsHarness h;
    // The look goes into the stored preferences and must be there before the window is built.
    shots::takeLookOfRow(h.fake.preferences.store);
    h.beaconwebKnows.insert(QStringLiteral("OH7RDA"), R"("lat":"62.75","lng":"27.1")");
    h.beaconwebKnows.insert(QStringLiteral("OH7RDB"), R"("lat":"63.3","lng":"28.3")");
    QVERIFY(h.open(QSize(1100, 800)));
    QVERIFY(h.switchOn());
    h.page->mapView()->moveCamera({63.02, 27.6}, 9);
    // Signals are public in Qt, so the test can announce the end of the camera move itself.
    Q_EMIT h.page->mapView()->moveEnded();
    // A mobile driving east with a track, a weather station, an object and the operator's home.
    for (int i = 0; i < 12; ++i) {
        h.fake.clock.set(kStart.addSecs(i * 120));
        // Degrees and minutes in one number: 27°28.00' grows by 1.4 minutes a step to 27°43.40' at
        // the twelfth. The minutes must stay below 60, or the packet would hold an invalid
        // longitude.
        const QString lon = QString::number(2728.0 + i * 1.4, 'f', 2);
        h.send({"N0CALL-9>APRS,WIDE1-1,qAR,OH7RDA:!6303.50N/0" + lon.toLatin1() +
                "E>090/042/A=000350 QRV RS-44"});
    }
    // Continues the drive by one more step, to 27°44.80', but through another iGate, so that the
    // picture shows two of them.
    h.send({"N0CALL-9>APRS,WIDE1-1,qAR,OH7RDB:!6303.50N/02744.80E>090/042/A=000350 QRV RS-44"});
    h.fake.clock.set(kStart.addSecs(1500));
    h.send(
        {kHome,
         "N0CALL-13>APRS,TCPIP*,qAC,T2TEST:@151200z6258.00N/02742.00E_180/005g010t035r000p000P000h80b10120",
         "N0CALL-9>APRS,TCPIP*,qAC,T2TEST::BLN1     :Net tonight 20z on SO-50",
         "N0CALL-9>APRS,TCPIP*,qAC,T2TEST:>Field day at the lake"});
    h.fake.clock.set(kStart.addSecs(1560));
    h.aprs().selectStation(QStringLiteral("N0CALL-9"));
    // The wait comes first so that tile requests can start. Before that the number in flight is
    // zero too, and the next line would pass too early.
    QTest::qWait(100);
    QVERIFY(QTest::qWaitFor([&h] { return h.tiles->inFlight() == 0; }, 10000));
    // The last tiles have arrived but may not be painted yet.
    QTest::qWait(50);
    // The row's name goes into the file names, so the looks do not overwrite one another.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(shots::save(h.app->window(), QStringLiteral("aprs_layer_%1").arg(tag)));
    QVERIFY(shots::save(h.page->aprsCard(), QStringLiteral("aprs_card_%1").arg(tag)));
    // The same in a narrow window.
    h.app->window()->resize(520, 900);
    // The new size can ask for different tiles, so the whole wait is repeated before the next
    // picture.
    QTest::qWait(100);
    QVERIFY(QTest::qWaitFor([&h] { return h.tiles->inFlight() == 0; }, 10000));
    QTest::qWait(50);
    QVERIFY(shots::save(h.app->window(), QStringLiteral("aprs_layer_narrow_%1").arg(tag)));
    h.button("aprs_bulletins")->click();
    auto* dialog = h.page->findChild<QDialog*>(QStringLiteral("aprsBulletinsPanel"));
    QVERIFY(dialog != nullptr);
    QTest::qWait(50);
    QVERIFY(shots::save(dialog, QStringLiteral("aprs_bulletins_%1").arg(tag)));
    dialog->close();
    // init() does the same before a test, but nothing would follow the last row.
    shots::resetLook();
}

// Widgets need a full QApplication, so this test uses the GUI main.
QTEST_MAIN(TestAprsLayer)
#include "tst_aprs_layer.moc"
