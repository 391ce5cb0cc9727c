// The map screen in the shell: the camera commands, the grid input, the grid overlay as the zoom
// changes, the worked grids from the log, the position and its back-off, and pictures of it.

#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_location_provider.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tile_server.h"
#include "fakes/local_elements.h"
#include "fakes/paint_recorder.h"
#include "fakes/run_task.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "geo/coordinate_utils.h"
#include "geo/grid_converter.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/iss_trajectory_predictor.h"
#include "grid_locator/location_poller.h"
#include "grid_locator/satellite_position_fetcher.h"
#include "grid_locator/ui/grid_input_dialog.h"
#include "grid_locator/ui/grid_locator_page.h"
#include "grid_locator/ui/satellite_tracker.h"
#include "i18n/globallables.h"
#include "live/ui/live_pass_window.h"
#include "map/tile_fetcher.h"
#include "map/ui/map_view.h"
#include "n2yo/api_hit_counter.h"
#include "n2yo/n2yo_service.h"
#include "orbit/element_store.h"
#include "orbit/satellite_model.h"
#include "passes/ui/pass_card.h"
#include "qso/qso_storage_manager.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/master_page.h"
#include "shell/my_app.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// The grid goes in exactly as given, so a test can pass lower case, six characters or a square
// that is too short. Satellite, date and time are the same for each contact.
QsoRecord contact(const QString& callsign, const QString& grid) {
    QsoFields fields;
    fields.callsign = callsign;
    fields.grid = grid;
    fields.satellite = QStringLiteral("RS-44");
    fields.qsoDate = QStringLiteral("20261215");
    fields.timeOn = QStringLiteral("12:00");
    return QsoRecord(fields, QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
}

// The map screen as the shell's first destination, over fakes and a local tile server.
struct MapHarness {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    QsoStorageManager qsoStore{fake.paths, fake.clock};
    GridHuntersManager hunters;
    FakeLocationProvider location;
    FakeTileServer tileServer;
    std::unique_ptr<TileFetcher> tiles;
    // Live satellites: elements from a local stand-in of CelesTrak, N2YO a server that records.
    ApiHitCounter counter{settings, fake.clock};
    FakeHttpServer n2yo;
    LocalElements local;
    // Null unless a test fills it, through withSatellites() or by hand. open() hands the raw
    // pointer to the page, so it must be set before that call.
    std::unique_ptr<SatellitePositionFetcher> satellites;
    // Not owned here. The hook in open() sets it when the shell builds its first destination, and
    // it stays null if that never happens.
    GridLocatorPage* page = nullptr;
    std::unique_ptr<MyApp> app;

    MapHarness() {
        fake.clock.set(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
        tileServer.drawLand = true;
        tiles = std::make_unique<TileFetcher>(tileServer.fetcherOptions());
    }
    FakePreferencesStore& store() { return fake.preferences.store; }
    void hunting(bool on) {
        store().setBool(prefkeys::gridHuntingEnabled, on);
        store().setBool(prefkeys::placeWorkedGrids, on);
        store().setBool(prefkeys::placeCoverageCircles, on);
        store().setBool(prefkeys::placeGridLines, true);
    }
    GridLocatorPage* open(QSize size = QSize(1000, 800)) {
        ShellHooks hooks;
        hooks.destinations[0] = [this](QWidget* parent) {
            GridLocatorServices s;
            s.settings = &settings;
            s.hunters = &hunters;
            s.qsoStore = &qsoStore;
            s.location = &location;
            s.tiles = tiles.get();
            s.satellites = satellites.get();
            s.apiHitCounter = &counter;
            s.clock = &fake.clock;
            s.live = {local.elements.get(), &fake.platform, &settings};
            return page = new GridLocatorPage(s, parent);
        };
        app = std::make_unique<MyApp>(hooks, &store());
        app->window()->resize(size);
        app->show();
        if (page == nullptr ||
            !QTest::qWaitFor([this] { return !page->isLoading() && page->mapView()->isReady(); })) {
            return nullptr;
        }
        QTest::qWait(20); // the first fix and the layout after it
        return page;
    }
    QString text(const char* name) const {
        auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr && label->isVisibleTo(page) ? label->text() : QString();
    }
    QString snack() const {
        AppSnackBar* bar = AppSnackBar::current(page);
        return bar != nullptr ? bar->text() : QString();
    }
    // The 77 satellites' elements of 29 February 2024, with the clock a day later.
    // Only the ISS and AO-7 enabled, with the operator near Munich, and the screen open.
    bool withIssAndAo7() {
        if (!withSatellites()) {
            return false;
        }
        for (const QString& name : SatelliteData::selectableSatellites()) {
            store().setBool(prefkeys::satellite(name),
                            name == QStringLiteral("ISS") || name == QStringLiteral("AO-7"));
        }
        location.fix = LocationFix{48.1, 11.6, 10};
        return open() != nullptr;
    }
    bool withSatellites() {
        store().setString(prefkeys::n2yoApiKey, QStringLiteral("TESTKEY-123"));
        if (!local.load(fake, settings, counter, n2yo.baseUrl())) {
            return false;
        }
        satellites =
            std::make_unique<SatellitePositionFetcher>(local.n2yo.get(), fake.clock, local.elements.get());
        return true;
    }
    // The window as map_<name>_<row>, once the tiles in view have come.
    void shoot(const QString& name) {
        QTest::qWait(50); // a resize or move settles and asks for its tiles first
        QVERIFY(QTest::qWaitFor([this] { return tiles->inFlight() == 0; }, 10000));
        QTest::qWait(50);
        QVERIFY(
            shots::save(app->window(),
                        QStringLiteral("map_%1_%2").arg(name, QString::fromLatin1(QTest::currentDataTag()))));
    }
    void camera(GeoPoint centre, double zoom) {
        page->mapView()->moveCamera(centre, zoom);
        Q_EMIT page->mapView()->moveEnded();
    }
};
} // namespace

class TestGridLocatorPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { shots::resetLook(); }
    void zoomButtonsStopAtTheLimits();
    void controlsMirrorInArabic();
    void gridInputJumps_data();
    void gridInputJumps();
    void gridFollowsTheZoomAndTheWheel();
    void workedGridsFromTheLog();
    void workedGridsFollowTheStore_data();
    void workedGridsFollowTheStore();
    void gridLevelsAndWorkedSquaresAtZoom9();
    void failingProviderIsAskedLessOften();
    void figuresKeepTheirOrderInArabic_data();
    void figuresKeepTheirOrderInArabic();
    void unreachableTilesAreSaidPlainly();
    void firstFixOutcomes_data();
    void firstFixOutcomes();
    void trackingFromTheOrbitEngine();
    void trackingRepaintsOnlyWhatMoved();
    void markersStayWithinAPixelAsTimeGoesOn();
    void crowdedLabelsAreLeftOut();
    void homeGridIsTheObserverWithoutAFix();
    void emptyCyclesSwitchTrackingOff_data();
    void emptyCyclesSwitchTrackingOff();
    void passWarningComesAndGoes();
    void nightSideIsRememberedAndMovesOn();
    void extrapolationAgainstTheEngine();
    void trackingScreenshots_data();
    void trackingScreenshots();
    void screenshots_data();
    void screenshots();
};

void TestGridLocatorPage::zoomButtonsStopAtTheLimits() {
    MapHarness h;
    QVERIFY(h.open());
    // One step out from 1.3 would give 0.3, and one step in from 14.5 would give 15.5. In both
    // cases the click must leave the zoom exactly where it was.
    h.camera({48, 11}, 1.3);
    QToolButton* zoomOut = h.page->findChild<QToolButton*>(QStringLiteral("zoom_out"));
    QToolButton* zoomIn = h.page->findChild<QToolButton*>(QStringLiteral("zoom_in"));
    zoomOut->click();
    QCOMPARE(h.page->zoom(), 1.3);
    h.camera({48, 11}, 14.5);
    zoomIn->click();
    QCOMPARE(h.page->zoom(), 14.5);
    // Away from the limits a click moves one whole level, from 5 to 6.
    h.camera({48, 11}, 5);
    zoomIn->click();
    QCOMPARE(h.page->zoom(), 6.0);
    // The details follow the move at once: locator of the centre at the zoom's precision.
    QCOMPARE(h.text("mapZoomLine"), QStringLiteral("Zoom: 6.0"));
    QCOMPARE(h.text("mapCurrentLine"),
             QStringLiteral("Current: ") + GridConverter::latLngToMaidenhead(h.page->centre(), 4));
}

void TestGridLocatorPage::controlsMirrorInArabic() {
    // The map itself does not mirror (east stays right), but its controls do, as the rest of the
    // window does: the buttons stand at the left in Arabic, at the right otherwise.
    for (const auto& [language, atLeft] : {std::pair{"en", false}, std::pair{"ar", true}}) {
        GlobalData::languageCode = QString::fromLatin1(language);
        MapHarness h;
        QVERIFY(h.open());
        auto* buttons = h.page->findChild<QWidget*>(QStringLiteral("mapButtons"));
        const QRect map = h.page->mapView()->geometry();
        if (atLeft) {
            QVERIFY2(buttons->geometry().left() < 60, qPrintable(QString::number(buttons->x())));
        } else {
            QVERIFY2(buttons->geometry().right() > map.width() - 60,
                     qPrintable(QString::number(buttons->x())));
        }
        QCOMPARE(h.page->mapView()->layoutDirection(), Qt::LeftToRight);
    }
}

// The zoom column depends on how far the target is from the user: 1.5 from Oman to FN20, 6.5 for
// some 490 km, and 8.0 when there is no position to keep in view. For refused input the 0.0 is a
// filler, as the test returns before comparing it.
void TestGridLocatorPage::gridInputJumps_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("located");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("zoom");
    QTest::newRow("FN20 from Oman") << "FN20" << true << true << 1.5;
    QTest::newRow("JO31 without a position") << "jo31" << false << true << 8.0;
    // The spaces at both ends and after the comma belong to the case: the input must be accepted
    // with them.
    QTest::newRow("pair 490 km away") << " 48.1, 11.6 " << true << true << 6.5;
    QTest::newRow("zz") << "zz" << true << false << 0.0;
    // The latitude 12.5 is valid by itself, so the refusal has to come from the longitude, which
    // lies beyond 180.
    QTest::newRow("longitude out of range") << "12.5,200" << true << false << 0.0;
}

void TestGridLocatorPage::gridInputJumps() {
    QFETCH(QString, input);
    QFETCH(bool, located);
    QFETCH(bool, accepted);
    QFETCH(double, zoom);
    MapHarness h;
    const GeoPoint oman{23.6, 58.4};
    const GeoPoint duesseldorf{51.2, 6.8};
    const bool nearby = input.contains(QLatin1Char(','));
    if (located) {
        const GeoPoint at = nearby ? duesseldorf : oman;
        h.location.fix = LocationFix{at.latitude, at.longitude, 20};
    }
    QVERIFY(h.open());
    h.camera({0, 0}, 3);
    // Through the dialog, as the user types it.
    h.page->showGridInputDialog();
    auto* dialog = h.page->findChild<GridInputDialog*>();
    QVERIFY(dialog != nullptr);
    QTest::keyClicks(dialog->field(), input);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTest::qWait(10);
    if (!accepted) {
        // The message says what is accepted.
        QCOMPARE(h.snack(),
                 QStringLiteral("Invalid input: enter a grid locator such as JN58td or coordinates such as "
                                "48.1, 11.6."));
        QVERIFY(!h.page->pin());
        QCOMPARE(h.page->zoom(), 3.0);
        return;
    }
    const GeoPoint target = *CoordinateUtils::parseGridOrCoordinates(input);
    QCOMPARE(*h.page->pin(), target);
    QCOMPARE(h.page->zoom(), zoom);
    if (located) {
        const GeoPoint from = *h.page->currentLocation();
        QVERIFY(std::abs(h.page->centre().latitude - (from.latitude + target.latitude) / 2) < 1e-6);
        QVERIFY(std::abs(h.page->centre().longitude - (from.longitude + target.longitude) / 2) < 1e-6);
        QVERIFY(h.text("mapDistanceLine").startsWith(QStringLiteral("Bearing distance: ")));
    } else {
        QVERIFY(std::abs(h.page->centre().latitude - target.latitude) < 1e-6);
        QVERIFY(h.text("mapDistanceLine").isEmpty());
    }
    QCOMPARE(h.text("mapPinLine"),
             QStringLiteral("Pinpoint clicked: ") + GridConverter::latLngToMaidenhead(target, 8));
    // Back to where the map was, and the pin goes.
    auto* back = h.page->findChild<QToolButton*>(QStringLiteral("center_north"));
    QCOMPARE(back->toolTip(), QStringLiteral("Return to previous view"));
    back->click();
    QVERIFY(!h.page->pin());
    QCOMPARE(h.page->zoom(), 3.0);
    QVERIFY(back->isHidden());
}

void TestGridLocatorPage::gridFollowsTheZoomAndTheWheel() {
    MapHarness h;
    // Without worked grids, switching the overlay on has no squares to fit the view to, so the
    // zoom set below holds.
    h.hunting(false);
    h.store().setBool(prefkeys::placeGridLines, true);
    QVERIFY(h.open());
    h.camera({50, 10}, 3.0);
    h.page->toggleGrid();
    QVERIFY(h.page->gridShown());
    QVERIFY(h.page->gridLineCount() > 0);
    QVERIFY(!h.page->gridLabels().isEmpty());
    for (const GridLabel& label : h.page->gridLabels()) {
        // Two characters name a field, the coarsest step of the locator.
        QCOMPARE(label.text.size(), 2);
    }
    // The world has 18 x 18 = 324 fields, so this bound shows that labels are limited to a small
    // part of them.
    QVERIFY(h.page->gridLabels().size() <= 36);

    h.camera({50, 10}, 10.5);
    QVERIFY(!h.page->gridLabels().isEmpty());
    for (const GridLabel& label : h.page->gridLabels()) {
        QCOMPARE(label.text.size(), 6);
    }

    // A wheel zoom counts as a finished move once the wheel rests.
    MapView* view = h.page->mapView();
    const QPointF middle(view->width() / 2.0, view->height() / 2.0);
    // Qt counts 120 units for one notch of the wheel. Four notches towards the user take the zoom
    // from 10.5 to 8.5, which is half a level per notch.
    QWheelEvent wheel(middle, view->mapToGlobal(middle), QPoint(), QPoint(0, -120 * 4), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QCOMPARE(h.page->zoom(), 10.5); // not yet
    // The wait allows five times the settling time. Comparing doubles with == works here because
    // halves are exact in binary.
    QVERIFY(QTest::qWaitFor([&] { return h.page->zoom() == 8.5; }, MapView::kSettleMs * 5));
    QCOMPARE(h.text("mapZoomLine"), QStringLiteral("Zoom: 8.5"));
    for (const GridLabel& label : h.page->gridLabels()) {
        QCOMPARE(label.text.size(), 6);
    }

    // Off again: nothing of the grid stays.
    h.page->toggleGrid();
    QCOMPARE(h.page->gridLineCount(), 0);
    QVERIFY(h.page->gridLabels().isEmpty());
}

void TestGridLocatorPage::workedGridsFromTheLog() {
    MapHarness h;
    h.hunting(true);
    h.location.fix = LocationFix{51.5, -0.12, 10};
    // Three contacts must end as one worked square: fn20 and FN20xr both reduce to FN20, and FN2
    // is too short to name a square, so it is left out.
    QVERIFY(runTask(h.qsoStore.saveQso(contact(QStringLiteral("W1AW"), QStringLiteral("fn20")))));
    QVERIFY(runTask(h.qsoStore.saveQso(contact(QStringLiteral("K2XYZ"), QStringLiteral("FN20xr")))));
    QVERIFY(runTask(h.qsoStore.saveQso(contact(QStringLiteral("N0CALL"), QStringLiteral("FN2")))));
    QVERIFY(h.open());
    QCOMPARE(h.hunters.workedGrids(), QStringList{QStringLiteral("FN20")});

    // The grid overlay fits the view to the one worked square and marks it.
    h.page->toggleGrid();
    QCOMPARE(h.page->zoom(), 8.0);
    QCOMPARE(h.text("mapWorkedLine"), QStringLiteral("Worked Grids: 1"));
    MapView* view = h.page->mapView();
    // Worked out after toggleGrid(), since fitting the view moves the camera and with it the
    // marker's place on the screen.
    const QPointF marker =
        view->camera().geoToScreen(*GridHuntersManager::getGridCenter(QStringLiteral("FN20")));
    QTest::mouseClick(view, Qt::LeftButton, {}, marker.toPoint());
    QCOMPARE(h.page->clickedGrid(), QStringLiteral("FN20"));
    QCOMPARE(h.text("mapClickedGridTitle"), QStringLiteral("Clicked Grid: FN20"));
    QCOMPARE(h.text("mapClickedGridCalls"), QStringLiteral("K2XYZ, W1AW"));
    QVERIFY(h.text("mapClickedGridFacts").contains(QStringLiteral("QSO's: 2")));
    QVERIFY(!h.page->pin()); // the click went to the marker, not the map

    // A newly saved contact shows without reading the log again.
    QVERIFY(runTask(h.qsoStore.saveQso(contact(QStringLiteral("JA1ABC"), QStringLiteral("PM95")))));
    // There is no wait before this check, so the count has to be up to date by the time the save
    // finishes.
    QCOMPARE(h.text("mapWorkedLine"), QStringLiteral("Worked Grids: 2"));
    // The square worked last comes first in the list, although FN20 would sort before PM95.
    QCOMPARE(h.hunters.workedGrids().first(), QStringLiteral("PM95"));

    // The close cross clears the click.
    h.page->findChild<QToolButton*>(QStringLiteral("clickedGridClose"))->click();
    QVERIFY(h.page->clickedGrid().isEmpty());
    QVERIFY(h.text("mapClickedGridTitle").isEmpty());

    // Hunting switched off in the settings: the overlay shows no worked grids at all.
    h.hunting(false);
    // The page learns of the changed preferences through this notice. Its reaction may take some
    // turns of the event loop, hence the wait on the next line.
    GridHuntersNotifier::instance().notifySettingsChanged();
    QVERIFY(QTest::qWaitFor([&] { return h.text("mapWorkedLine").isEmpty(); }));
    QVERIFY(h.hunters.workedGrids().isEmpty());
}

void TestGridLocatorPage::workedGridsFollowTheStore_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("worked");
    QTest::newRow("added") << "add" << QStringList{"QF56", "PM95", "FN20"};
    QTest::newRow("updated") << "update" << QStringList{"QF22", "FN20"};
    QTest::newRow("deleted") << "delete" << QStringList{"FN20"};
    QTest::newRow("imported") << "import" << QStringList{"IO91", "PM95", "FN20"};
    QTest::newRow("cleared") << "clear" << QStringList{};
}

// Any change made through the store reaches the worked squares at once, from what the store
// announces: the log is not read again for it.
void TestGridLocatorPage::workedGridsFollowTheStore() {
    QFETCH(QString, change);
    QFETCH(QStringList, worked);
    MapHarness h;
    h.hunting(true);
    QVERIFY(runTask(h.qsoStore.saveQso(contact(QStringLiteral("W1AW"), QStringLiteral("FN20")))));
    QVERIFY(runTask(h.qsoStore.saveQso(contact(QStringLiteral("JA1ABC"), QStringLiteral("PM95")))));
    QVERIFY(h.open());
    QCOMPARE(h.hunters.workedGrids(), QStringList({"PM95", "FN20"}));
    h.page->toggleGrid(); // the grid overlay says how many
    const int reads = h.qsoStore.loadsForCallers();

    bool done = false;
    if (change == QLatin1String("add")) {
        done = runTask(h.qsoStore.saveQso(contact(QStringLiteral("VK2ABC"), QStringLiteral("QF56"))));
    } else if (change == QLatin1String("update")) {
        done = runTask(h.qsoStore.updateQso(0, contact(QStringLiteral("JA1ABC"), QStringLiteral("QF22"))));
    } else if (change == QLatin1String("delete")) {
        done = runTask(h.qsoStore.deleteQso(0));
    } else if (change == QLatin1String("import")) {
        QsoRecord older = contact(QStringLiteral("G4XYZ"), QStringLiteral("IO91"));
        // Newer than both: the import sorts it in front.
        QsoFields fields = older.fields();
        fields.timeOn = QStringLiteral("13:00");
        done = runTask(h.qsoStore.importQsos({QsoRecord(fields, older.timestamp().addSecs(3600))}))
                   .value_or(0) == 1;
    } else {
        done = runTask(h.qsoStore.clearAll());
    }
    QVERIFY(done);
    QCOMPARE(h.hunters.workedGrids(), worked);
    QCOMPARE(h.text("mapWorkedLine"),
             worked.isEmpty() ? QString() : QStringLiteral("Worked Grids: %1").arg(worked.size()));
    QCOMPARE(h.qsoStore.loadsForCallers(), reads);
}

namespace {
// The map view as drawn now, once its tiles have come.
QImage mapPicture(MapHarness& h) {
    QTest::qWait(50);
    if (!QTest::qWaitFor([&h] { return h.tiles->inFlight() == 0; }, 10000)) {
        return {};
    }
    QTest::qWait(50);
    return h.page->mapView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels wide a line straight up the picture at column `x` is: in each row, the columns
// within 5 pixels of it that differ from the ground 12 pixels to its left; the median of the rows
// (labels cross some of them).
int lineWidthAt(const QImage& picture, int x, int fromY, int toY) {
    QList<int> widths;
    for (int y = fromY; y < toY; ++y) {
        const QRgb ground = picture.pixel(x - 12, y);
        int width = 0;
        for (int dx = -5; dx <= 5; ++dx) {
            width += picture.pixel(x + dx, y) != ground ? 1 : 0;
        }
        widths.append(width);
    }
    std::sort(widths.begin(), widths.end());
    return widths.isEmpty() ? -1 : widths.at(widths.size() / 2);
}

int redness(QRgb pixel) {
    return qRed(pixel) - (qGreen(pixel) + qBlue(pixel)) / 2;
}
} // namespace

// Zoomed in, the square and field edges stand out among the subsquare lines, and a worked square is
// shaded all over (not only marked at its centre); a click in it names it, a second one pins.
void TestGridLocatorPage::gridLevelsAndWorkedSquaresAtZoom9() {
    MapHarness h;
    h.hunting(true);
    h.store().setBool(prefkeys::placeCoverageCircles, false);
    h.location.fix = LocationFix{40.0, -100.0, 10}; // far away: no marker in the picture
    QVERIFY(runTask(h.qsoStore.saveQso(contact(QStringLiteral("PA0ABC"), QStringLiteral("JO22")))));
    QVERIFY(h.open(QSize(1000, 800)));
    h.page->toggleGrid();
    // The edge between JO22 and JO32 (lon 6) in the middle, a field edge (lat 50) below the view.
    h.camera({52.3, 6.0}, 9.0);
    MapView* view = h.page->mapView();
    const MapCamera& camera = view->camera();
    const QImage worked = mapPicture(h);
    QVERIFY(!worked.isNull());
    const int panelBottom =
        h.page->findChild<QFrame*>(QStringLiteral("mapDetailsPanel"))->geometry().bottom();
    const int top = view->mapFrom(h.page, QPoint(0, panelBottom)).y() + 10;
    const int bottom = worked.height() - 30;
    const auto column = [&camera](double longitude) {
        return qRound(camera.geoToScreen({52.3, longitude}).x());
    };
    const int squareEdge = lineWidthAt(worked, column(6.0), top, bottom);
    const int subsquareEdge = lineWidthAt(worked, column(6.0 + 1.0 / 12.0), top, bottom);
    QVERIFY2(subsquareEdge >= 1, qPrintable(QString::number(subsquareEdge)));
    QVERIFY2(squareEdge > subsquareEdge,
             qPrintable(QStringLiteral("%1 %2").arg(squareEdge).arg(subsquareEdge)));
    // Nothing of the grid under the details panel shows through it: down its middle (between its
    // left-hand lines and the zoom on the right) it is one colour.
    const auto* panel = h.page->findChild<QFrame*>(QStringLiteral("mapDetailsPanel"));
    QWidget* window = h.app->window();
    const QImage panelPicture = window->grab(QRect(panel->mapTo(window, QPoint(0, 0)), panel->size()))
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
    const int middle = panelPicture.width() / 2;
    for (int y = 4; y < panelPicture.height() - 4; ++y) {
        QCOMPARE(panelPicture.pixel(middle, y), panelPicture.pixel(middle, 4));
    }

    // Without the worked grids, the same places inside JO22 (west of lon 6) are less red.
    h.store().setBool(prefkeys::placeWorkedGrids, false);
    GridHuntersNotifier::instance().notifySettingsChanged();
    QVERIFY(QTest::qWaitFor([&] { return h.text("mapWorkedLine").isEmpty(); }));
    h.camera({52.3, 6.0}, 9.0);
    const QImage plain = mapPicture(h);
    int shaded = 0;
    int samples = 0;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            const GeoPoint inside{52.05 + 0.06 * i + 0.01, 5.3 + 0.08 * j + 0.02};
            const QPoint at = camera.geoToScreen(inside).toPoint();
            if (at.y() < top || at.y() >= bottom || at.x() < 0 || at.x() >= worked.width()) {
                continue;
            }
            ++samples;
            shaded += redness(worked.pixel(at)) > redness(plain.pixel(at)) + 20 ? 1 : 0;
        }
    }
    QVERIFY(samples > 20);
    QVERIFY2(shaded * 10 >= samples * 9, qPrintable(QStringLiteral("%1 of %2").arg(shaded).arg(samples)));

    // A click in the shaded square, far from its centre, names it; a second one pins the point.
    h.store().setBool(prefkeys::placeWorkedGrids, true);
    GridHuntersNotifier::instance().notifySettingsChanged();
    QVERIFY(QTest::qWaitFor([&] { return !h.text("mapWorkedLine").isEmpty(); }));
    h.camera({52.3, 6.0}, 9.0);
    const QPoint inJo22 = camera.geoToScreen({52.4, 5.7}).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, inJo22);
    QCOMPARE(h.page->clickedGrid(), QStringLiteral("JO22"));
    QVERIFY(!h.page->pin());
    QTest::mouseClick(view, Qt::LeftButton, {}, inJo22 + QPoint(0, 20));
    QVERIFY(h.page->pin());
    QCOMPARE(h.page->clickedGrid(), QStringLiteral("JO22"));
    // A click that brings the keyboard to the map from elsewhere only does that; the next one pins.
    h.page->findChild<QToolButton*>(QStringLiteral("zoom_in"))->setFocus(Qt::TabFocusReason);
    QVERIFY(!view->hasFocus());
    const QPoint outside = camera.geoToScreen({52.4, 6.3}).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, outside);
    QVERIFY(view->hasFocus());
    QVERIFY(std::abs(h.page->pin()->longitude - 6.3) > 0.1); // still the pin of before
    // A click outside any worked square pins as everywhere.
    QTest::mouseClick(view, Qt::LeftButton, {}, camera.geoToScreen({52.4, 6.3}).toPoint());
    QVERIFY(std::abs(h.page->pin()->longitude - 6.3) < 0.01);
}

// With no way to the tile server the map says so in plain words, once, and what still works.
void TestGridLocatorPage::unreachableTilesAreSaidPlainly() {
    MapHarness h;
    TileFetcher::Options away = h.tileServer.fetcherOptions();
    // Nothing listens on the discard port of this computer: every connection is refused.
    for (QString* address : {&away.lightTemplate, &away.darkTemplate}) {
        address->replace(QRegularExpression(QStringLiteral(":\\d+/")), QStringLiteral(":9/"));
    }
    h.tiles = std::make_unique<TileFetcher>(away);
    QVERIFY(h.open());
    QTRY_VERIFY(!h.tiles->serverReachable());
    QTRY_COMPARE(h.snack(), labels::tr(LabelKey::mapTilesUnreachable));
    QVERIFY(h.snack().contains(QStringLiteral("cannot be reached")));
}

// A figure and its unit (or the parts of a pair) stay in their order on the map page's right-to-left
// lines: laid out right to left, `first` lies left of `second` ("408 km", not "km 408").
void TestGridLocatorPage::figuresKeepTheirOrderInArabic_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    GlobalData::languageCode = QStringLiteral("ar");
    QTest::newRow("altitude") << labels::trArgs(LabelKey::trackAltitude, {{"km", "408"}}) << "408"
                              << "km";
    QTest::newRow("speed") << labels::trArgs(LabelKey::trackSpeed, {{"speed", "7.66"}}) << "7.66"
                           << "km/s";
    // The compass point is a word of the language: it follows the figure in reading order.
    const QString bearing =
        labels::trArgs(LabelKey::mapBearing, {{"degrees", "291"}, {"point", passtexts::pointShown(6)}});
    QTest::newRow("bearing") << bearing << "291"
                             << "°";
    QTest::newRow("bearing point") << bearing << passtexts::pointShown(6) << "291";
    const QString details = labels::trArgs(LabelKey::trackDetails, {{"name", "IO-86"},
                                                                    {"distance", "7562"},
                                                                    {"elevation", "23.6"},
                                                                    {"bearing", "323"},
                                                                    {"source", "x"}});
    QTest::newRow("distance") << details << "7562"
                              << "km";
    QTest::newRow("elevation") << details << "23.6"
                               << "°";
    QTest::newRow("pin distance") << labels::trArgs(LabelKey::mapBearingDistance, {{"km", "5941.49"}})
                                  << "5941.49"
                                  << "km";
    QTest::newRow("furthest") << labels::trArgs(LabelKey::mapFurthest, {{"km", "5937"}}) << "5937"
                              << "km";
    QTest::newRow("coordinates example") << labels::tr(LabelKey::mapGridFieldHint) << "40.7128"
                                         << "-74.0060";
    GlobalData::languageCode = QStringLiteral("en");
}

void TestGridLocatorPage::figuresKeepTheirOrderInArabic() {
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, second);
    // `second` is looked for after `first`, else anywhere (a word read before a figure).
    const qsizetype at = text.indexOf(first);
    const qsizetype after = text.indexOf(second, at + first.size());
    const qsizetype then = after >= 0 ? after : text.indexOf(second);
    QVERIFY2(at >= 0 && then >= 0, qPrintable(text));
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    // The left edge of each part's first character, wherever the layout put it.
    const auto leftOf = [&line](qsizetype index) {
        return std::min(line.cursorToX(static_cast<int>(index)), line.cursorToX(static_cast<int>(index) + 1));
    };
    QVERIFY2(leftOf(at) < leftOf(then), qPrintable(text));
}

void TestGridLocatorPage::failingProviderIsAskedLessOften() {
    FakeLocationProvider provider; // gives no position
    LocationPoller poller(provider);
    QList<int> askedOn;
    for (int tick = 1; tick <= 100; ++tick) {
        // Comparing the count before and after a tick tells whether that tick really asked the
        // provider or was skipped by the back-off.
        const int before = provider.positionRequests;
        runTask(poller.tick());
        if (provider.positionRequests != before) {
            askedOn.append(tick);
        }
    }
    // Three failures in a row start the back-off. From then on 30 ticks are skipped between tries,
    // so the next ones fall on 3 + 31 = 34, then 65 and 96.
    QCOMPARE(askedOn, (QList<int>{1, 2, 3, 34, 65, 96}));
    // A position resets the back-off.
    provider.fix = LocationFix{10, 20, 5};
    // The next try after 96 falls on tick 127, so the loop must run that far before the new
    // position is seen.
    for (int tick = 101; tick <= 127; ++tick) {
        runTask(poller.tick());
    }
    QCOMPARE(poller.failures(), 0);
    QCOMPARE(poller.lastFix()->longitude, 20.0);
    const int before = provider.positionRequests;
    // Tick 128 asks again straight away, which shows that the skipping has ended and not just that
    // the failure count reads zero.
    runTask(poller.tick());
    QCOMPARE(provider.positionRequests, before + 1);
}

void TestGridLocatorPage::firstFixOutcomes_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("permission");
    QTest::newRow("service off") << false << int(LocationPermission::granted);
    QTest::newRow("refused") << true << int(LocationPermission::denied);
    QTest::newRow("refused for good") << true << int(LocationPermission::deniedForever);
}

void TestGridLocatorPage::firstFixOutcomes() {
    QFETCH(bool, enabled);
    QFETCH(int, permission);
    MapHarness h;
    h.location.enabled = enabled;
    h.location.permission = static_cast<LocationPermission>(permission);
    // The provider does have a position to give. Its absence from the page, with no request
    // counted, shows that the page stops at the service or permission check.
    h.location.fix = LocationFix{1, 2, 3};
    QVERIFY(h.open());
    // No made-up position: without a fix there is no "You" and no "You are here".
    QVERIFY(!h.page->currentLocation());
    QVERIFY(h.text("mapYouLine").isEmpty());
    QCOMPARE(h.location.positionRequests, 0);
    // The service is judged before the permission, so the first row expects the message about the
    // service. A plain refusal gets an explanation, and a final one gets instructions for enabling
    // location.
    const LabelKey expected = !enabled ? LabelKey::locationServicesDisabled
                              : permission == int(LocationPermission::denied)
                                  ? LabelKey::locationEnhancesTracking
                                  : LabelKey::locationEnableInstructions;
    QCOMPARE(h.snack(), labels::tr(expected));
}

void TestGridLocatorPage::trackingFromTheOrbitEngine() {
    MapHarness h;
    QVERIFY(h.withSatellites());
    h.location.fix = LocationFix{48.1, 11.6, 10};
    QVERIFY(h.open());
    SatelliteTracker* tracker = h.page->tracker();
    QVERIFY(tracker != nullptr);
    auto* toggle = h.page->findChild<QToolButton*>(QStringLiteral("toggle_iss"));
    toggle->click();
    QVERIFY(QTest::qWaitFor([&] { return !tracker->positions().isEmpty() && !tracker->updating(); }));

    // Every enabled satellite from this computer's engine: not one request to N2YO.
    QCOMPARE(tracker->positions().size(), tracker->enabledSatellites().size());
    QVERIFY(h.n2yo.requests().isEmpty());
    QCOMPARE(tracker->selected(), QStringLiteral("ISS"));
    QCOMPARE(tracker->markerLayer().count(), tracker->positions().size());
    QCOMPARE(tracker->footprintLayer().count(), tracker->positions().size());

    // The ISS's marker sits where the engine puts it, to the pixel.
    const auto iss = h.local.elements->elementsFor(25544);
    QVERIFY(iss.has_value());
    const orbit::SatellitePosition engine =
        orbit::SatelliteModel(iss->set).positionAt(h.fake.clock.nowUtc().toSecsSinceEpoch());
    const TrackedPosition shown = tracker->positions().value(QStringLiteral("ISS"));
    const MapCamera& camera = h.page->mapView()->camera();
    const QPointF expected =
        camera.geoToScreenNearest({engine.subPoint.latitudeDeg, engine.subPoint.longitudeDeg});
    const QPointF drawn = camera.geoToScreenNearest(shown.position);
    QVERIFY2(std::abs(expected.x() - drawn.x()) < 1 && std::abs(expected.y() - drawn.y()) < 1,
             qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                            .arg(drawn.x())
                            .arg(drawn.y())
                            .arg(expected.x())
                            .arg(expected.y())));
    QVERIFY(h.text("mapSatelliteLine").startsWith(QStringLiteral("ISS, Distance: ")));
    QVERIFY(h.text("mapSatelliteLine").contains(QStringLiteral("computed on this computer")));

    // The ground track: 90 minutes from the engine.
    auto* groundTrack = h.page->findChild<QToolButton*>(QStringLiteral("toggle_ground_track"));
    QVERIFY(!groundTrack->isHidden());
    groundTrack->click();
    QVERIFY(QTest::qWaitFor([&] { return tracker->groundTrackPoints() > 0; }));
    QCOMPARE(tracker->groundTrackPoints(), 540);
    QVERIFY(tracker->groundTrackLayer().count() >= 1);
    QVERIFY(h.n2yo.requests().isEmpty());

    // Beside the selected satellite: its live view, seen from where the map puts the operator.
    auto* live = h.page->findChild<QToolButton*>(QStringLiteral("open_live_view"));
    QVERIFY(!live->isHidden());
    QCOMPARE(live->accessibleName(), QStringLiteral("Live view of ISS"));
    live->click();
    QPointer<LivePassWindow> window = LivePassWindow::windowOf(QStringLiteral("ISS"));
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QCOMPARE(window->target().observer.latitudeDeg, h.page->observer()->latitude);
    delete window.data();

    // Hidden by the shell, tracking rests; shown again, it goes on.
    h.app->shell()->setCurrentIndex(1);
    QVERIFY(tracker->trackingOn());
    h.fake.clock.advanceSecs(60);
    const GeoPoint before = tracker->positions().value(QStringLiteral("ISS")).position;
    // One cycle would have ended within a poll interval had tracking gone on.
    QTest::qWait(SatelliteTracker::kPollMs + 100);
    QCOMPARE(tracker->positions().value(QStringLiteral("ISS")).position, before);
    h.app->shell()->setCurrentIndex(0);
    QVERIFY(QTest::qWaitFor(
        [&] { return tracker->positions().value(QStringLiteral("ISS")).position != before; }));

    // Off: everything of the layer goes.
    toggle->click();
    QVERIFY(QTest::qWaitFor([&] { return !tracker->trackingOn(); }));
    QCOMPARE(tracker->markerLayer().count(), 0);
    QVERIFY(h.text("mapSatelliteLine").isEmpty());
}

// Far out, the labels of the 77 satellites would cover one another: the ones that would are left
// out (their names stay in the tooltips), the selected satellite's is kept, and closer in they come
// back.
void TestGridLocatorPage::crowdedLabelsAreLeftOut() {
    MapHarness h;
    QVERIFY(h.withSatellites());
    h.location.fix = LocationFix{48.1, 11.6, 10};
    QVERIFY(h.open());
    h.camera({30, 0}, 1);
    SatelliteTracker* tracker = h.page->tracker();
    h.page->findChild<QToolButton*>(QStringLiteral("toggle_iss"))->click();
    QVERIFY(QTest::qWaitFor([&] { return !tracker->positions().isEmpty() && !tracker->updating(); }));
    const auto labelled = [tracker] {
        QStringList names;
        for (const MapMarker& marker : tracker->markerLayer().markers()) {
            if (!marker.look.section(u'|', 1, 1).isEmpty()) {
                names.append(marker.look.section(u'|', 0, 0));
            }
        }
        return names;
    };
    const QList<MapMarker>& markers = tracker->markerLayer().markers();
    QVERIFY(markers.size() > 20);
    const QStringList farOut = labelled();
    QVERIFY2(farOut.size() < markers.size(), qPrintable(QString::number(farOut.size())));
    QVERIFY(farOut.contains(tracker->selected()));
    for (const MapMarker& marker : markers) {
        QVERIFY(marker.toolTip.contains(marker.look.section(u'|', 0, 0)));
    }
    // No label covers another label or another satellite's disc, but the selected satellite's.
    const auto clear = [tracker] {
        const QList<SatelliteTracker::LabelPlacement>& placements = tracker->labelPlacements();
        for (const SatelliteTracker::LabelPlacement& one : placements) {
            for (const SatelliteTracker::LabelPlacement& other : placements) {
                if (one.label.isEmpty() || other.name == one.name) {
                    continue;
                }
                if (other.label.intersects(one.label) ||
                    (one.name != tracker->selected() && other.disc.intersects(one.label))) {
                    qWarning() << one.name << "over" << other.name;
                    return false;
                }
            }
        }
        return !placements.isEmpty();
    };
    QVERIFY(clear());
    const qsizetype shown =
        std::count_if(tracker->labelPlacements().cbegin(), tracker->labelPlacements().cend(),
                      [](const auto& p) { return !p.label.isEmpty(); });
    QCOMPARE(shown, farOut.size());
    // Closer in there is room for more of them.
    h.camera({30, 0}, 5);
    QTRY_VERIFY(labelled().size() > farOut.size());
    QVERIFY(clear());
}

void TestGridLocatorPage::trackingRepaintsOnlyWhatMoved() {
    MapHarness h;
    QVERIFY(h.withIssAndAo7());
    h.camera({30, 0}, 3);
    SatelliteTracker* tracker = h.page->tracker();
    h.page->findChild<QToolButton*>(QStringLiteral("toggle_iss"))->click();
    QVERIFY(QTest::qWaitFor([&] { return tracker->positions().size() == 2 && !tracker->updating(); }));
    QVERIFY(QTest::qWaitFor([&] { return h.tiles->inFlight() == 0; }, 10000));
    MapView* view = h.page->mapView();
    // Waits until `count` more tracking cycles have ended; a cycle's repaint is done by the next one.
    const auto cycles = [tracker](int count) {
        QSignalSpy ended(tracker, &SatelliteTracker::changed);
        return QTest::qWaitFor([&ended, count] { return ended.size() >= count; },
                               SatelliteTracker::kPollMs * (count + 4));
    };
    QVERIFY(cycles(1));
    PaintRecorder paints(view);
    // What the map drew besides the part under the details panel, whose figures change with
    // every cycle.
    const QRect panel = h.page->findChild<QFrame*>(QStringLiteral("mapDetailsPanel"))->geometry();
    const auto asked = [&paints, panel] { return paints.take().subtracted(panel); };
    // The satellites' markers sit within a pixel of where the engine has them now.
    const auto markersTrue = [&] {
        const MapCamera& camera = view->camera();
        for (const MapMarker& marker : tracker->markerLayer().markers()) {
            const QString name = marker.look.section(u'|', 0, 0);
            const std::optional<GeoPoint> now = h.satellites->engineAt(name, h.fake.clock.nowUtc());
            if (!now) {
                return false;
            }
            const QPointF off = camera.geoToScreenNearest(marker.point) - camera.geoToScreenNearest(*now);
            if (std::abs(off.x()) >= 1 || std::abs(off.y()) >= 1) {
                return false;
            }
        }
        return true;
    };

    // Cycles in which nothing moves a pixel draw nothing.
    QVERIFY(cycles(2));
    QCOMPARE(asked(), QRegion());
    h.fake.clock.advanceMs(400); // about 3 km for the ISS: a fifth of a pixel at zoom 3
    QVERIFY(cycles(2));
    QCOMPARE(asked(), QRegion());
    QVERIFY(markersTrue());

    // Half a minute on, the map repaints by itself, around the satellites only.
    h.fake.clock.advanceSecs(30);
    QRegion moved;
    QVERIFY(QTest::qWaitFor(
        [&] {
            moved += asked();
            return !moved.isEmpty();
        },
        SatelliteTracker::kPollMs * 4));
    QVERIFY(cycles(1));
    moved += asked();
    const QRect whole = view->rect();
    QVERIFY2(moved.boundingRect().width() * moved.boundingRect().height() <
                 whole.width() * whole.height() / 2,
             qPrintable(QStringLiteral("%1 x %2 of %3 x %4")
                            .arg(moved.boundingRect().width())
                            .arg(moved.boundingRect().height())
                            .arg(whole.width())
                            .arg(whole.height())));
    QVERIFY(markersTrue());
}

void TestGridLocatorPage::markersStayWithinAPixelAsTimeGoesOn() {
    MapHarness h;
    QVERIFY(h.withIssAndAo7());
    SatelliteTracker* tracker = h.page->tracker();
    h.page->findChild<QToolButton*>(QStringLiteral("toggle_iss"))->click();
    QVERIFY(QTest::qWaitFor([&] { return tracker->positions().size() == 2 && !tracker->updating(); }));
    QTest::qWait(SatelliteTracker::kPollMs);
    // Close in on the ISS: it crosses a pixel in a fraction of a second.
    h.camera(tracker->positions().value(QStringLiteral("ISS")).position, 7);
    const MapCamera camera = h.page->mapView()->camera();
    const QRectF view(QPointF(0, 0), camera.viewport());
    // The most any marker in view is off where the engine has its satellite now, in pixels.
    const auto worstOff = [&] {
        double worst = 0;
        for (const MapMarker& marker : tracker->markerLayer().markers()) {
            if (!view.contains(camera.geoToScreenNearest(marker.point))) {
                continue;
            }
            const std::optional<GeoPoint> now =
                h.satellites->engineAt(marker.look.section(u'|', 0, 0), h.fake.clock.nowUtc());
            if (!now) {
                return 99.0;
            }
            const QPointF off = camera.geoToScreenNearest(marker.point) - camera.geoToScreenNearest(*now);
            worst = std::max({worst, std::abs(off.x()), std::abs(off.y())});
        }
        return worst;
    };
    // Time goes on in small steps, never faster than the timers see it. Once the cycles have seen
    // the satellites move, drawn ahead or behind, every marker stays within a pixel, and the markers
    // are not drawn again at every step.
    for (int step = 0; step < 10; ++step) {
        h.fake.clock.advanceMs(100);
        QTest::qWait(100);
    }
    int cycles = 0;
    int drawnAgain = 0;
    QList<GeoPoint> before;
    for (int step = 0; step < 60; ++step) {
        h.fake.clock.advanceMs(100);
        QTest::qWait(100);
        QVERIFY2(worstOff() < 1.0, qPrintable(QStringLiteral("%1 px at step %2").arg(worstOff()).arg(step)));
        QList<GeoPoint> now;
        for (const MapMarker& marker : tracker->markerLayer().markers()) {
            now.append(marker.point);
        }
        cycles += step > 0 && now != before ? 1 : 0;
        for (qsizetype i = 0; i < std::min(now.size(), before.size()); ++i) {
            drawnAgain += now.at(i) == before.at(i) ? 0 : 1;
        }
        before = now;
    }
    QVERIFY2(cycles > 0 && drawnAgain < 2 * 59, qPrintable(QString::number(drawnAgain)));
}

void TestGridLocatorPage::homeGridIsTheObserverWithoutAFix() {
    MapHarness h;
    QVERIFY(h.withSatellites());
    h.store().setString(prefkeys::defaultGridLocation, QStringLiteral("JN58td"));
    QVERIFY(h.open()); // the location service has no fix to give
    QVERIFY(!h.page->currentLocation().has_value());
    QCOMPARE(h.page->observer(), CoordinateUtils::parseGridOrCoordinates(QStringLiteral("JN58td")));

    // Look angles from the home grid, and the panel says so.
    SatelliteTracker* tracker = h.page->tracker();
    h.page->findChild<QToolButton*>(QStringLiteral("toggle_iss"))->click();
    QVERIFY(QTest::qWaitFor([&] { return !tracker->positions().isEmpty() && !tracker->updating(); }));
    QVERIFY2(h.text("mapSatelliteLine").startsWith(QStringLiteral("ISS, Distance: ")),
             qPrintable(h.text("mapSatelliteLine")));
    QVERIFY(h.text("mapSatelliteLine").contains(QStringLiteral("Elevation: ")));
    QCOMPARE(h.text("mapObserverLine"), labels::tr(LabelKey::mapObserverQth));
    QVERIFY(tracker->arrowLayer().count() > 0);

    // A pinned point's distance is from the home grid too.
    h.page->handleGridInput(QStringLiteral("JO31"));
    QVERIFY(h.page->pinDistanceKm() > 400 && h.page->pinDistanceKm() < 700);
    QVERIFY(!h.text("mapDistanceLine").isEmpty());
}

void TestGridLocatorPage::emptyCyclesSwitchTrackingOff_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<LabelKey>("said");
    // An answer that refuses points at the settings and the key; no way to the service, at the
    // connection.
    QTest::newRow("refused") << true << LabelKey::trackNoSatellites;
    QTest::newRow("unreachable") << false << LabelKey::trackServicesUnreachable;
}

void TestGridLocatorPage::emptyCyclesSwitchTrackingOff() {
    QFETCH(bool, reachable);
    QFETCH(LabelKey, said);
    MapHarness h;
    // No elements at all, and N2YO answering with errors (or nothing listening): every cycle comes
    // back empty.
    h.store().setString(prefkeys::n2yoApiKey, QStringLiteral("TESTKEY-123"));
    h.n2yo.setDefaultResponse(FakeHttpResponse::json("{}", 500));
    const QString base = reachable ? h.n2yo.baseUrl() : QStringLiteral("http://127.0.0.1:1");
    Endpoints endpoints = Endpoints::defaults();
    endpoints.n2yoApiBase = base;
    N2YOService service(h.settings, &h.counter, endpoints);
    h.satellites = std::make_unique<SatellitePositionFetcher>(&service, h.fake.clock, nullptr);
    QVERIFY(h.open());
    SatelliteTracker* tracker = h.page->tracker();
    runTask(tracker->setTracking(true));
    for (int cycle = 2; cycle <= SatelliteTracker::kMaxFailures + 1 && tracker->trackingOn(); ++cycle) {
        h.fake.clock.advanceSecs(400); // past any buffer
        runTask(tracker->updateSatellitePositions());
    }
    QVERIFY(!tracker->trackingOn());
    QCOMPARE(h.snack(), labels::tr(said));
    QCOMPARE(h.n2yo.requests().isEmpty(), !reachable);
}

void TestGridLocatorPage::passWarningComesAndGoes() {
    MapHarness h;
    QVERIFY(h.withSatellites());
    // The operator stands where the ISS will be in five minutes.
    const auto iss = h.local.elements->elementsFor(25544);
    QVERIFY(iss.has_value());
    const qint64 start = h.fake.clock.nowUtc().toSecsSinceEpoch();
    const orbit::SatellitePosition ahead = orbit::SatelliteModel(iss->set).positionAt(start + 300);
    h.location.fix = LocationFix{ahead.subPoint.latitudeDeg, ahead.subPoint.longitudeDeg, 10};
    QVERIFY(h.open());
    SatelliteTracker* tracker = h.page->tracker();
    // Runs the first update to its end, so the warning is already decided when the next lines
    // check it.
    runTask(tracker->setTracking(true));
    QCOMPARE(tracker->selected(), QStringLiteral("ISS"));
    QVERIFY(tracker->alertActive());
    QVERIFY(h.text("mapPassAlert")
                .contains(QStringLiteral("ISS footprint approaching / approached your location!")));
    // It blinks while it lasts.
    const bool blink = tracker->blinkOn();
    // Which half of the blink comes first is left open; the test just needs to see it change
    // within four intervals.
    QVERIFY(QTest::qWaitFor([&] { return tracker->blinkOn() != blink; }, SatelliteTracker::kBlinkMs * 4));
    // Twenty minutes on the ISS is thousands of kilometres away and going: the warning ends.
    h.fake.clock.advanceSecs(20 * 60);
    // Moving the clock starts no update by itself, so the cycle is run by hand. By now the ISS is
    // 15 minutes past the operator.
    runTask(tracker->updateSatellitePositions());
    QVERIFY(!tracker->alertActive());
    QVERIFY(h.text("mapPassAlert").isEmpty());
}

void TestGridLocatorPage::extrapolationAgainstTheEngine() {
    // Three samples of the ISS a second apart, as the map hands them over, then five minutes ahead.
    MapHarness h;
    QVERIFY(h.withSatellites());
    const auto iss = h.local.elements->elementsFor(25544);
    QVERIFY(iss.has_value());
    const orbit::SatelliteModel model(iss->set);
    const qint64 start = h.fake.clock.nowUtc().toSecsSinceEpoch();
    // Gives the engine's position at a whole second, in the form the tracker uses. It serves both
    // as input for the predictor and as the true path for the warning check.
    const auto sampleAt = [&](qint64 t) {
        const orbit::SatellitePosition p = model.positionAt(static_cast<double>(t));
        TrackedPosition sample;
        sample.name = QStringLiteral("ISS");
        sample.position = {p.subPoint.latitudeDeg, p.subPoint.longitudeDeg};
        sample.altitudeKm = p.subPoint.altitudeKm;
        sample.timestamp = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
        return sample;
    };
    double worstKm = 0;
    double sumKm = 0;
    int count = 0;
    // 5400 / 300 gives 18 starting points, so the model is tried at many latitudes and on both the
    // northward and the southward half of the orbit.
    for (qint64 offset = 0; offset < 5400; offset += 300) { // around one orbit
        // A new predictor for each start, so that samples from one part of the orbit do not affect
        // the next.
        ISSTrajectoryPredictor predictor;
        for (qint64 t = 0; t < 3; ++t) {
            predictor.addPosition(sampleAt(start + offset + t));
        }
        // This is the third sample again. The prediction counts from it, so the true position is
        // taken at offset + 2 + 300.
        const TrackedPosition last = sampleAt(start + offset + 2);
        const orbit::SatellitePosition truth =
            model.positionAt(static_cast<double>(start + offset + 2 + 300));
        // Near the date line a prediction and the truth may lie on opposite sides. Longitudes 179
        // and -179 are 2 degrees apart, not 358.
        const double km = CoordinateUtils::calculateDistanceWithDateLine(
            predictor.predictPosition(last, 300), {truth.subPoint.latitudeDeg, truth.subPoint.longitudeDeg});
        worstKm = std::max(worstKm, km);
        sumKm += km;
        ++count;
    }
    qInfo("ISS five minutes ahead: the simple model strays %.0f km on average and at most %.0f km from the "
          "orbit engine",
          sumKm / count, worstKm);
    // It ignores the Earth's turning (some 140 km at the equator in five minutes) and guesses where
    // in its orbit the satellite is from its latitude alone, which is loose near the turning points.
    QVERIFY2(worstKm < 1200 && sumKm / count < 600, qPrintable(QString::number(worstKm)));

    // So the warning follows the engine's path where there is one: an operator the ISS reaches in
    // four minutes is warned, one it left ten minutes ago is not.
    ISSTrajectoryPredictor predictor;
    for (qint64 t = 0; t < 3; ++t) {
        predictor.addPosition(sampleAt(start + t));
    }
    const TrackedPosition now = sampleAt(start + 2);
    // Takes seconds counted from now and rounds them to whole ones, so 3.6 becomes 4. The optional
    // allows for a path without an answer, which does not occur here.
    const ExactPath exact = [&](double seconds) -> std::optional<GeoPoint> {
        return sampleAt(start + 2 + qRound64(seconds)).position;
    };
    const GeoPoint ahead = sampleAt(start + 2 + 240 + 300).position; // footprint edge reaches it in time
    const GeoPoint behind = sampleAt(start + 2 - 600).position;
    const PassAlertCheck coming = checkUpcomingFootprintPass(predictor, now, ahead, exact);
    QVERIFY(coming.approaching);
    QVERIFY2(coming.alert, qPrintable(QString::number(coming.minimumKm)));
    // The same satellite and moment as above with just the operator moved, so the different result
    // comes from which way the ISS is heading.
    const PassAlertCheck gone = checkUpcomingFootprintPass(predictor, now, behind, exact);
    QVERIFY(!gone.approaching);
    QVERIFY(!gone.alert);
}

void TestGridLocatorPage::nightSideIsRememberedAndMovesOn() {
    const double now =
        static_cast<double>(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    {
        MapHarness h;
        QVERIFY(h.open());
        QVERIFY(!h.page->nightShown());
        auto* button = h.page->findChild<QToolButton*>(QStringLiteral("toggle_night"));
        QVERIFY(button != nullptr && button->isVisible());
        QCOMPARE(button->accessibleName(), labels::tr(LabelKey::mapTipShowNight));
        button->click();
        QVERIFY(h.page->nightShown());
        QCOMPARE(button->accessibleName(), labels::tr(LabelKey::mapTipHideNight));
        QCOMPARE(h.page->nightLayer().time().value_or(0), now);
        QVERIFY(QTest::qWaitFor([&] { return h.store().boolOr(prefkeys::mapNightShown, false); }));
        // A minute on, the night side has moved with the clock.
        auto* minute = h.page->findChild<QTimer*>(QStringLiteral("nightTimer"));
        QVERIFY(minute != nullptr && minute->isActive());
        QCOMPARE(minute->interval(), 60 * 1000);
        h.fake.clock.advanceSecs(60);
        QVERIFY(QMetaObject::invokeMethod(minute, "timeout"));
        QCOMPARE(h.page->nightLayer().time().value_or(0), now + 60);
        // The Sun stands over the southern summer's tropic near Greenwich at noon.
        QVERIFY(std::fabs(h.page->nightLayer().subSolarPoint().latitudeDeg + 23.2) < 0.3);
        QVERIFY(std::fabs(h.page->nightLayer().subSolarPoint().longitudeDeg + 0.1) < 2.0);
        // Hidden screens do not tick.
        h.page->hide();
        QVERIFY(!minute->isActive());
    }
    // The next start remembers it.
    MapHarness again;
    again.store().setBool(prefkeys::mapNightShown, true);
    QVERIFY(again.open());
    QVERIFY(again.page->nightShown());
}

void TestGridLocatorPage::trackingScreenshots_data() {
    shots::addLookRows();
}

void TestGridLocatorPage::trackingScreenshots() {
    if (shots::folder().isEmpty()) {
        QSKIP("KESTROVA_SHOTS names no folder");
    }
    MapHarness h;
    shots::takeLookOfRow(h.store());
    QVERIFY(h.withSatellites());
    // The operator stands where the ISS will be in two minutes: its footprint is on the way.
    const auto iss = h.local.elements->elementsFor(25544);
    const orbit::SatellitePosition ahead =
        orbit::SatelliteModel(iss->set).positionAt(h.fake.clock.nowUtc().toSecsSinceEpoch() + 120);
    h.location.fix = LocationFix{ahead.subPoint.latitudeDeg, ahead.subPoint.longitudeDeg, 10};
    QVERIFY(h.open(QSize(1100, 800)));
    SatelliteTracker* tracker = h.page->tracker();
    h.page->findChild<QToolButton*>(QStringLiteral("toggle_iss"))->click();
    QVERIFY(QTest::qWaitFor([&] { return !tracker->positions().isEmpty() && !tracker->updating(); }));
    for (int i = 0; i < 3; ++i) {
        h.fake.clock.advanceSecs(2);
        runTask(tracker->updateSatellitePositions());
    }
    h.page->findChild<QToolButton*>(QStringLiteral("toggle_ground_track"))->click();
    QVERIFY(QTest::qWaitFor([&] { return tracker->groundTrackPoints() > 0; }));
    QVERIFY(tracker->alertActive());
    h.shoot(QStringLiteral("tracking"));
    h.camera({30, 0}, 1.5);
    // The night side with it, and the satellites in the Earth's shadow darker.
    h.page->toggleNight();
    h.shoot(QStringLiteral("tracking_world"));
    h.app->window()->resize(520, 900);
    h.shoot(QStringLiteral("tracking_narrow"));
    shots::resetLook();
}

void TestGridLocatorPage::screenshots_data() {
    shots::addLookRows();
}

void TestGridLocatorPage::screenshots() {
    if (shots::folder().isEmpty()) {
        QSKIP("KESTROVA_SHOTS names no folder");
    }
    MapHarness h;
    shots::takeLookOfRow(h.store());
    h.hunting(true);
    h.store().setString(prefkeys::defaultGridLocation, QStringLiteral("JO31ne"));
    h.location.fix = LocationFix{52.37, 4.9, 15};
    for (const auto& [call, grid] :
         {std::pair{"W1AW", "FN31pr"}, std::pair{"K2XYZ", "FN20xr"}, std::pair{"VK2ABC", "QF56od"},
          std::pair{"JA1XYZ", "PM95"}, std::pair{"ZS6ABC", "KG33"}, std::pair{"PY2ABC", "GG66"}}) {
        QVERIFY(runTask(h.qsoStore.saveQso(contact(QString::fromLatin1(call), QString::fromLatin1(grid)))));
    }
    QVERIFY(h.open(QSize(1100, 800)));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    h.page->toggleGrid(); // grid on, fitted to the worked grids
    h.page->clickWorkedGrid(QStringLiteral("FN20"));
    h.shoot(QStringLiteral("worked"));
    // Shaded squares over the fields at zoom 3, and at zoom 9 among the subsquares and square edges.
    h.camera({40.5, -75.5}, 3.0);
    h.shoot(QStringLiteral("worked_z3"));
    h.camera({40.6, -74.3}, 9.0);
    h.shoot(QStringLiteral("worked_z9"));
    h.page->clickWorkedGrid(QString());
    h.store().setBool(prefkeys::placeWorkedGrids, false);
    h.store().setBool(prefkeys::placeCoverageCircles, false);
    GridHuntersNotifier::instance().notifySettingsChanged();
    QTest::qWait(50);
    for (const auto& [zoom, name] :
         {std::pair{3.0, "grid_z3"}, std::pair{6.0, "grid_z6"}, std::pair{10.5, "grid_z10"}}) {
        h.camera({52.37, 4.9}, zoom);
        h.shoot(QString::fromLatin1(name));
    }
    h.page->handleGridInput(QStringLiteral("FN20"));
    h.shoot(QStringLiteral("pin"));
    h.page->showGridInputDialog();
    auto* dialog = h.page->findChild<GridInputDialog*>();
    QTest::keyClicks(dialog->field(), QStringLiteral("ll93eo"));
    QTest::qWait(50);
    QVERIFY(shots::save(dialog, QStringLiteral("map_dialog_%1").arg(tag)));
    dialog->reject();
    h.app->window()->resize(520, 900);
    h.shoot(QStringLiteral("narrow"));
    shots::resetLook();
}

// Supplies main() with a QApplication, which the widgets need. The generated .moc is included
// after it because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestGridLocatorPage)
#include "tst_grid_locator_page.moc"
