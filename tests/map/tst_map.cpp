// The map's camera, its tile fetching against a local tile server, and how the view draws tiles.

#include "fakes/fake_tile_server.h"
#include "fakes/paint_recorder.h"
#include "fakes/screenshots.h"
#include "map/map_camera.h"
#include "map/tile_fetcher.h"
#include "map/ui/frame_bands.h"
#include "map/ui/map_layers.h"
#include "map/ui/map_view.h"
#include "map/ui/night_layer.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

Q_DECLARE_METATYPE(GeoPoint)

namespace {
TileFetcher::Options optionsFor(const FakeTileServer& server, const QString& cacheDir = QString()) {
    TileFetcher::Options options = server.fetcherOptions();
    options.cacheDir = cacheDir;
    options.retryDelayMs = 150;
    return options;
}

// Waits until the tile is in memory.
bool waitForTile(TileFetcher& fetcher, const TileKey& key, int timeoutMs = 5000) {
    return QTest::qWaitFor([&] { return fetcher.tile(key) != nullptr; }, timeoutMs);
}

// Pixels of two same-sized pictures whose colour channels differ by more than `tolerance`.
int differingPixels(const QImage& one, const QImage& other, int tolerance) {
    int differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))}) > tolerance;
        }
    }
    return differing;
}

MapCamera cameraAt(GeoPoint centre, double zoom, QSizeF viewport = {1000, 800}) {
    MapCamera camera;
    camera.setViewport(viewport);
    camera.moveTo(centre, zoom);
    return camera;
}
} // namespace

class TestMap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void projectionRoundTrips_data();
    void projectionRoundTrips();
    void screenAndGeoAgree();
    void boundsAtFractionalZoom();
    void zoomAndLatitudeStayInLimits();
    void zoomAroundKeepsThePointUnderThePointer();
    void fitBoundsShowsTheBox();
    void panningWrapsAroundTheWorld();
    void polylinesDrawNearTheCamera();

    void tilesCarryTheUserAgentAndAtMostTwoConnections();
    void cachedTilesShowWithTheServerGone();
    void failedTileIsRetriedLaterWithoutBlocking();
    void memoryCacheIsBounded();
    void endlessTileBodyIsRefusedAtItsCap();
    void drippingTileServerDoesNotHoldTheMap();
    void retryAfterPausesThatServer();
    void tileTooLargeForTheCacheIsHandledOnce_data();
    void tileTooLargeForTheCacheIsHandledOnce();
    void missingTileIsDrawnFromALowerZoom();
    void viewInputMovesTheCamera();
    void wheelZoomAsksForTheLevelItSettlesOn();
    void dragShiftsTheLayersPicture();
    void changedLayerRepaintsOnlyItsPart();
    void frameInBandsMatchesOneDrawing();
    void bandCutFollowsTheSlowerBand_data();
    void bandCutFollowsTheSlowerBand();
    void nightOutlinesFollowTheSun_data();
    void nightOutlinesFollowTheSun();
};

void TestMap::projectionRoundTrips_data() {
    QTest::addColumn<GeoPoint>("point");
    QTest::addColumn<double>("zoom");
    QTest::newRow("origin") << GeoPoint{0, 0} << 3.0;
    QTest::newRow("new york z0.5") << GeoPoint{40.7128, -74.006} << 0.5;
    QTest::newRow("sydney fractional") << GeoPoint{-33.8688, 151.2093} << 7.3;
    QTest::newRow("near the pole") << GeoPoint{85.0, 179.9} << 15.0;
    QTest::newRow("date line west") << GeoPoint{-60.0, -179.99} << 11.5;
}

void TestMap::projectionRoundTrips() {
    QFETCH(GeoPoint, point);
    QFETCH(double, zoom);
    const GeoPoint back = MapCamera::unproject(MapCamera::project(point, zoom), zoom);
    QVERIFY(std::abs(back.latitude - point.latitude) < 1e-9);
    QVERIFY(std::abs(back.longitude - point.longitude) < 1e-9);
    // From the sine of the latitude, as footprints are projected.
    const QPointF fromSine =
        MapCamera::projectSine(std::sin(point.latitude * M_PI / 180.0), point.longitude, zoom);
    QVERIFY((fromSine - MapCamera::project(point, zoom)).manhattanLength() < 1e-6);
}

void TestMap::screenAndGeoAgree() {
    const MapCamera camera = cameraAt({51.5, -0.12}, 9.25);
    QCOMPARE(camera.geoToScreen({51.5, -0.12}), QPointF(500, 400));
    for (const QPointF screen : {QPointF(0, 0), QPointF(1000, 800), QPointF(123.5, 650.25)}) {
        const QPointF again = camera.geoToScreen(camera.screenToGeo(screen));
        QVERIFY2(std::abs(again.x() - screen.x()) < 1e-6 && std::abs(again.y() - screen.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(again.x()).arg(again.y())));
    }
    // The world is 512 pixels wide at zoom 1: 90 degrees of longitude are 128 pixels there.
    const MapCamera world = cameraAt({0, 0}, 1, {512, 512});
    QCOMPARE(world.geoToScreen({0, 90}).x(), 384.0);
}

void TestMap::boundsAtFractionalZoom() {
    // 1000 pixels at zoom 2.5 span 1000 / (256 * 2^2.5) of the world's 360 degrees.
    const MapCamera camera = cameraAt({0, 10}, 2.5);
    const GeoBounds bounds = camera.visibleBounds();
    const double span = 1000.0 / (256.0 * std::exp2(2.5)) * 360.0;
    QVERIFY(std::abs((bounds.east - bounds.west) - span) < 1e-9);
    QVERIFY(std::abs((bounds.east + bounds.west) / 2 - 10) < 1e-9);
    QVERIFY(std::abs(bounds.north + bounds.south) < 1e-9);
    QVERIFY(bounds.north > 0 && bounds.north < MapCamera::kMaxLatitude);
    // A view taller than the world stops at its edges; a view across the date line runs past 180.
    const GeoBounds tall = cameraAt({0, 175}, 0.5, {400, 2000}).visibleBounds();
    QCOMPARE(tall.north, MapCamera::kMaxLatitude);
    QCOMPARE(tall.south, -MapCamera::kMaxLatitude);
    QVERIFY(tall.east > 180);
}

void TestMap::zoomAndLatitudeStayInLimits() {
    MapCamera camera = cameraAt({0, 0}, 3);
    camera.moveTo({0, 0}, 0.2);
    QCOMPARE(camera.zoom(), MapCamera::kMinZoom);
    camera.moveTo({0, 0}, 16);
    QCOMPARE(camera.zoom(), MapCamera::kMaxZoom);
    camera.moveTo({89.9, 190}, std::nan(""));
    QCOMPARE(camera.zoom(), MapCamera::kMaxZoom);
    QCOMPARE(camera.centre().latitude, MapCamera::kMaxLatitude);
    QCOMPARE(camera.centre().longitude, -170.0);
    camera.moveTo({std::nan(""), 5}, 4);
    QCOMPARE(camera.centre().latitude, MapCamera::kMaxLatitude);
    QCOMPARE(camera.zoom(), 4.0);
    // Points past the map's edge latitude land on its edge.
    QCOMPARE(MapCamera::projectSine(1.0, 10, 2), MapCamera::project({90, 10}, 2));
    QCOMPARE(MapCamera::projectSine(-1.0, 10, 2).y(), MapCamera::worldSize(2));
}

void TestMap::zoomAroundKeepsThePointUnderThePointer() {
    MapCamera camera = cameraAt({48.0, 11.0}, 5.0);
    const QPointF pointer(820, 130);
    const GeoPoint under = camera.screenToGeo(pointer);
    camera.zoomAround(pointer, 6.75);
    QCOMPARE(camera.zoom(), 6.75);
    const QPointF after = camera.geoToScreen(under);
    QVERIFY(std::abs(after.x() - pointer.x()) < 1e-6 && std::abs(after.y() - pointer.y()) < 1e-6);
}

void TestMap::fitBoundsShowsTheBox() {
    MapCamera camera = cameraAt({0, 0}, 3, {800, 600});
    const GeoBounds box{52.0, 35.0, 30.0, -10.0};
    // More room kept at the top, as for a panel over the map.
    camera.fitBounds(box, QMarginsF(60, 200, 60, 60));
    // Both corners inside the padded view, the box centred in it, and one side touching it.
    const QPointF nw = camera.geoToScreen({box.north, box.west});
    const QPointF se = camera.geoToScreen({box.south, box.east});
    QVERIFY(nw.x() >= 60 - 1e-6 && nw.y() >= 200 - 1e-6);
    QVERIFY(se.x() <= 740 + 1e-6 && se.y() <= 540 + 1e-6);
    QVERIFY(std::abs((nw.x() - 60) - (740 - se.x())) < 1e-6);
    QVERIFY(std::abs((nw.y() - 200) - (540 - se.y())) < 1e-6);
    QVERIFY(std::abs(nw.x() - 60) < 1e-6 || std::abs(nw.y() - 200) < 1e-6);
}

void TestMap::panningWrapsAroundTheWorld() {
    MapCamera camera = cameraAt({0, 170}, 2, {512, 512});
    // 1024 pixels of world at zoom 2: dragging 64 pixels to the left moves 22.5 degrees east.
    camera.panBy({-64, 0});
    QVERIFY(std::abs(camera.centre().longitude - (-167.5)) < 1e-9);
    // A marker just west of the date line is drawn in the copy next to the camera.
    QVERIFY(std::abs(camera.geoToScreenNearest({0, 179}).x() - (256 - 13.5 * 1024 / 360.0)) < 1e-6);
}

void TestMap::polylinesDrawNearTheCamera() {
    // A line east of the date line drawn while the camera looks at 170 E lands right of the middle.
    const MapCamera camera = cameraAt({0, 170}, 2, {512, 512});
    const QPolygonF screen = toScreen(projectAtZoom0({{0, -175}, {10, -170}}), camera);
    QVERIFY(screen.first().x() > 256 && screen.first().x() < 512);
    QCOMPARE(screen.size(), 2);
}

void TestMap::tilesCarryTheUserAgentAndAtMostTwoConnections() {
    FakeTileServer server;
    server.setHandler([](const FakeHttpRequest&) {
        FakeHttpResponse response;
        response.body = FakeTileServer::tilePng(1, 0, 0, false);
        response.headers = {{"Content-Type", "image/png"}};
        response.delay = std::chrono::milliseconds(150);
        return response;
    });
    TileFetcher fetcher(optionsFor(server));
    QList<TileKey> keys;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 2; ++y) {
            keys.append({3, x, y, false});
        }
    }
    int mostInFlight = 0;
    connect(&fetcher, &TileFetcher::tileReady, this,
            [&] { mostInFlight = std::max(mostInFlight, fetcher.inFlight()); });
    fetcher.setWanted(keys);
    mostInFlight = fetcher.inFlight();
    QVERIFY(QTest::qWaitFor([&] { return server.requests().size() == 8 && fetcher.inFlight() == 0; }, 10000));
    QCOMPARE(mostInFlight, 2);
    for (const FakeHttpRequest& request : server.requests()) {
        const QByteArray agent = request.header("User-Agent");
        QVERIFY2(agent.startsWith("Kestrova/") && agent.endsWith("(com.quellin.kestrova_app)"),
                 agent.constData());
    }
    // Each tile once, the middle ones first as asked.
    QCOMPARE(server.requests().first().path(), QByteArray("/3/0/0.png"));
    QVERIFY(fetcher.tile({3, 3, 1, false}) != nullptr);
}

void TestMap::cachedTilesShowWithTheServerGone() {
    QTemporaryDir cache;
    const TileKey fresh{2, 1, 1, false};
    const TileKey stale{2, 2, 1, false};
    QString lightTemplate;
    {
        auto server = std::make_unique<FakeTileServer>();
        lightTemplate = server->lightTemplate();
        TileFetcher first(optionsFor(*server, cache.path()));
        first.setWanted({fresh});
        QVERIFY(waitForTile(first, fresh));
        // This one may be kept but must be asked for again before it is used.
        server->cacheControl = "public";
        server->extraHeaders = {{"Last-Modified", "Mon, 01 Dec 2025 10:00:00 GMT"},
                                {"Expires", "Tue, 02 Dec 2025 10:00:00 GMT"}};
        first.setWanted({stale});
        QVERIFY(waitForTile(first, stale));
    }
    // The server is gone: a new fetcher (a later start of the program) still has both from disk.
    TileFetcher::Options options;
    options.lightTemplate = lightTemplate;
    options.cacheDir = cache.path();
    TileFetcher offline(options);
    offline.setWanted({fresh, stale});
    QVERIFY(waitForTile(offline, fresh));
    QVERIFY(waitForTile(offline, stale));
    QCOMPARE(offline.tile(stale)->pixel(100, 100), FakeTileServer::colourOf(2, 2, 1, false).rgb());
}

void TestMap::failedTileIsRetriedLaterWithoutBlocking() {
    FakeTileServer server;
    server.failNext = 1;
    TileFetcher fetcher(optionsFor(server));
    const TileKey key{4, 3, 5, false};
    fetcher.setWanted({key});
    QVERIFY(fetcher.tile(key) == nullptr); // nothing waits for the network
    QVERIFY(server.waitForRequests(1));
    QTRY_COMPARE(fetcher.inFlight(), 0);
    // Asking again straight after the failure does not hammer the server: the retry waits.
    fetcher.setWanted({key});
    QVERIFY(waitForTile(fetcher, key));
    QCOMPARE(server.requests().size(), 2);

    // A tile the view no longer wants is not retried.
    server.failNext = 1;
    const TileKey gone{4, 0, 0, false};
    fetcher.setWanted({gone});
    QVERIFY(server.waitForRequests(3));
    QTRY_COMPARE(fetcher.inFlight(), 0);
    fetcher.setWanted({key});
    // Past the retry delay (150 ms) with room for the request to arrive: a retry would be seen.
    QTest::qWait(250);
    QCOMPARE(server.requests().size(), 3);
}

void TestMap::memoryCacheIsBounded() {
    FakeTileServer server;
    TileFetcher::Options options = optionsFor(server);
    options.memoryBytes = 4 * 256 * 1024; // four decoded tiles
    TileFetcher fetcher(options);
    QList<TileKey> keys;
    for (int x = 0; x < 8; ++x) {
        keys.append({3, x, 0, false});
    }
    fetcher.setWanted(keys);
    QVERIFY(QTest::qWaitFor([&] { return server.requests().size() == 8 && fetcher.inFlight() == 0; }, 10000));
    QVERIFY(fetcher.memoryBytesUsed() <= options.memoryBytes);
    QVERIFY(fetcher.tile(keys.last()) != nullptr);
}

void TestMap::endlessTileBodyIsRefusedAtItsCap() {
    FakeTileServer server;
    server.setHandler([](const FakeHttpRequest&) {
        FakeHttpResponse response;
        response.headers = {{"Content-Type", "image/png"}};
        response.endless = true;
        return response;
    });
    TileFetcher::Options options = optionsFor(server);
    options.retryDelayMs = 60000; // one request only
    TileFetcher fetcher(options);
    const TileKey key{3, 1, 1, false};
    fetcher.setWanted({key});
    QVERIFY(server.waitForRequests(1));
    // Unbounded, the reader keeps taking whatever comes: stop looking well past the cap.
    constexpr qint64 kGaveUpBytes = 256LL * 1024 * 1024;
    const bool ended = QTest::qWaitFor(
        [&] { return fetcher.inFlight() == 0 || server.streamedBytes() > kGaveUpBytes; }, 20000);
    // What the server got rid of is the 2 MiB cap plus what the sockets buffer on the way.
    QVERIFY2(server.streamedBytes() < 2 * 1024 * 1024 + 8 * 1024 * 1024,
             qPrintable(QString::number(server.streamedBytes())));
    QVERIFY(ended);
    QCOMPARE(fetcher.inFlight(), 0);
    QVERIFY(fetcher.tile(key) == nullptr);
    QCOMPARE(server.requests().size(), 1);
}

void TestMap::drippingTileServerDoesNotHoldTheMap() {
    FakeTileServer server;
    // Tiles of column 0 trickle in a byte at a time, never slowly enough for a transfer time-out.
    server.setHandler([](const FakeHttpRequest& request) {
        FakeHttpResponse response;
        response.headers = {{"Content-Type", "image/png"}};
        response.body = FakeTileServer::tilePng(3, 0, 0, false);
        if (request.path().startsWith("/3/0/")) {
            response.dripEvery = std::chrono::milliseconds(100);
        }
        return response;
    });
    TileFetcher::Options options = optionsFor(server);
    options.tileDeadlineMs = 1000;
    options.retryDelayMs = 60000;
    TileFetcher fetcher(options);
    const TileKey slowA{3, 0, 1, false}, slowB{3, 0, 2, false}, fine{3, 4, 4, false};
    fetcher.setWanted({slowA, slowB, fine});
    // Both connections go to the slow tiles first; once their deadline passed, the next one comes.
    QVERIFY(waitForTile(fetcher, fine, 8000));
    QVERIFY(fetcher.tile(slowA) == nullptr);
    QVERIFY(QTest::qWaitFor([&] { return fetcher.inFlight() == 0; }, 3000));
}

void TestMap::retryAfterPausesThatServer() {
    FakeTileServer server;
    server.failNext = 1;
    server.retryAfter = "3600";
    TileFetcher::Options options = optionsFor(server); // retried after 150 ms otherwise
    // The dark tiles come from another server name (the same fake), which asked for nothing.
    options.darkTemplate = QStringLiteral("http://localhost:%1/dark_all/{z}/{x}/{y}.png").arg(server.port());
    TileFetcher fetcher(options);
    const TileKey busy{4, 3, 5, false}, other{4, 3, 6, false}, dark{4, 3, 5, true};
    fetcher.setWanted({busy});
    QVERIFY(server.waitForRequests(1));
    QVERIFY(QTest::qWaitFor([&] { return fetcher.inFlight() == 0; }));
    fetcher.setWanted({busy, other, dark});
    QVERIFY(waitForTile(fetcher, dark));
    // Past the usual retry delay (150 ms), asked again: the server's pause still holds.
    QTest::qWait(250);
    fetcher.setWanted({busy, other, dark});
    QTest::qWait(100);
    QCOMPARE(server.requests().size(), 2); // the first tile and the dark one, nothing more
    QVERIFY(fetcher.tile(busy) == nullptr);
    QVERIFY(fetcher.tile(other) == nullptr);
}

void TestMap::tileTooLargeForTheCacheIsHandledOnce_data() {
    QTest::addColumn<qint64>("memoryBytes");
    QTest::addColumn<bool>("kept");
    QTest::newRow("scaled to a tile") << qint64(1024 * 1024) << true;
    QTest::newRow("dropped: the cache is smaller than a tile") << qint64(100 * 1024) << false;
}

void TestMap::tileTooLargeForTheCacheIsHandledOnce() {
    QFETCH(qint64, memoryBytes);
    QFETCH(bool, kept);
    FakeTileServer server;
    // A 2048-pixel picture: 16 MB decoded, far more than the memory cache holds.
    QImage huge(2048, 2048, QImage::Format_RGB32);
    huge.fill(FakeTileServer::colourOf(3, 1, 1, false));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    huge.save(&buffer, "PNG");
    server.setHandler([png](const FakeHttpRequest&) {
        FakeHttpResponse response;
        response.headers = {{"Content-Type", "image/png"}};
        response.body = png;
        return response;
    });
    TileFetcher::Options options = optionsFor(server);
    options.memoryBytes = memoryBytes;
    options.retryDelayMs = 60000;
    TileFetcher fetcher(options);
    const TileKey key{3, 1, 1, false};
    // The view asks for its tiles again at every change it draws, as after every tile that arrives.
    QTimer viewChanges;
    connect(&viewChanges, &QTimer::timeout, this, [&] { fetcher.setWanted({key}); });
    viewChanges.start(20);
    QSignalSpy ready(&fetcher, &TileFetcher::tileReady);
    QVERIFY(server.waitForRequests(1));
    QTRY_COMPARE(fetcher.inFlight(), 0);
    // Ten more asks of the view after the answer was handled: none of them sends it again.
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(ready.size(), kept ? 1 : 0);
    QCOMPARE(fetcher.tile(key) != nullptr, kept);
    if (kept) {
        QCOMPARE(fetcher.tile(key)->size(), QSize(256, 256));
        QCOMPARE(fetcher.tile(key)->pixel(100, 100), FakeTileServer::colourOf(3, 1, 1, false).rgb());
    }
}

void TestMap::missingTileIsDrawnFromALowerZoom() {
    FakeTileServer server;
    TileFetcher fetcher(optionsFor(server));
    const TileKey parent{1, 0, 0, false};
    fetcher.setWanted({parent});
    QVERIFY(waitForTile(fetcher, parent));
    server.failNext = 1000; // no tile of zoom 2 can be had
    MapView view(&fetcher);
    view.resize(512, 512);
    view.moveCamera({0, 0}, 2.0);
    QImage image(view.size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        view.paintMap(painter);
    }
    // The north-west quarter of the view shows tile 2/1/1, which lies inside tile 1/0/0.
    QCOMPARE(image.pixel(100, 100), FakeTileServer::colourOf(1, 0, 0, false).rgb());
    // Tile 2/2/1 lies in 1/1/0, which is not there either: the background shows, never garbage.
    QCOMPARE(image.pixel(400, 100), QColor(0x4D, 0x8F, 0xD1).rgb());
}

void TestMap::viewInputMovesTheCamera() {
    MapView view(nullptr);
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.moveCamera({20, 10}, 4);
    QSignalSpy ended(&view, &MapView::moveEnded);
    QSignalSpy tapped(&view, &MapView::tapped);

    // A drag pans and ends the move once, on release.
    const GeoPoint before = view.camera().centre();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 200), view.mapToGlobal(QPointF(200, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QCOMPARE(ended.size(), 0);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(ended.size(), 1);
    QVERIFY(view.camera().centre().longitude > before.longitude);
    QCOMPARE(tapped.size(), 0);

    // A click without travel is a tap at that place.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(300, 200));
    QCOMPARE(tapped.size(), 1);

    // Keys zoom and pan; the move ends after a pause.
    QTest::keyClick(&view, Qt::Key_Plus);
    QCOMPARE(view.camera().zoom(), 5.0);
    QTest::keyClick(&view, Qt::Key_Minus);
    QTest::keyClick(&view, Qt::Key_Minus);
    QCOMPARE(view.camera().zoom(), 3.0);
    QCOMPARE(ended.size(), 1);
    QVERIFY(ended.wait(MapView::kSettleMs * 4));
    QCOMPARE(ended.size(), 2);

    // Double click zooms in at once and counts as a finished move.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(300, 200));
    QCOMPARE(view.camera().zoom(), 4.0);
    QVERIFY(ended.size() >= 3);
}

void TestMap::wheelZoomAsksForTheLevelItSettlesOn() {
    FakeTileServer server;
    TileFetcher fetcher(optionsFor(server));
    MapView view(&fetcher);
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.moveCamera({20, 10}, 3);
    QVERIFY(QTest::qWaitFor([&] { return fetcher.inFlight() == 0; }, 5000));
    QTest::qWait(50);
    const qsizetype before = server.requests().size();
    // Five notches in quick succession: from zoom 3 to 5.5, through 3.5, 4, 4.5 and 5.
    for (int notch = 0; notch < 5; ++notch) {
        QWheelEvent wheel(QPointF(300, 200), view.mapToGlobal(QPointF(300, 200)), {}, QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        QTest::qWait(20);
    }
    QSignalSpy ended(&view, &MapView::moveEnded);
    QVERIFY(ended.wait(MapView::kSettleMs * 4));
    QVERIFY(QTest::qWaitFor([&] { return fetcher.inFlight() == 0; }, 5000));
    const QList<FakeHttpRequest> asked = server.requests().mid(before);
    QVERIFY(!asked.isEmpty());
    const int settled = static_cast<int>(std::lround(view.camera().zoom()));
    for (const FakeHttpRequest& request : asked) {
        QVERIFY2(request.path().startsWith('/' + QByteArray::number(settled) + '/'),
                 request.path().constData());
    }
}

void TestMap::dragShiftsTheLayersPicture() {
    const auto render = [](MapView& view) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        view.paintMap(painter);
        return image;
    };
    PolylineLayer lines;
    lines.add({{40, 0}, {50, 20}, {45, 30}}, {Qt::red, 3});
    MarkerLayer markers;
    markers.add(
        {{47, 12}, {20, 20}, [](QPainter& p, const QRectF& box) { p.fillRect(box, Qt::black); }, {}, {}});
    MapView view(nullptr);
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.addLayer(&lines);
    view.addLayer(&markers);
    view.moveCamera({45, 15}, 4);
    const auto dragTo = [&view](QPointF to) {
        QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    };
    // Drawn straight onto the view outside a drag.
    render(view);
    QCOMPARE(view.overlayRenders(), 0);

    // In a drag the picture is made once and shifted; it shows what a fresh drawing would.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(250, 200));
    dragTo({240, 200});
    render(view);
    QCOMPARE(view.overlayRenders(), 1);
    dragTo({190, 235});
    const QImage shifted = render(view);
    QCOMPARE(view.overlayRenders(), 1);
    MapView fresh(nullptr);
    fresh.resize(500, 400);
    fresh.addLayer(&lines);
    fresh.addLayer(&markers);
    fresh.moveCamera(view.camera().centre(), 4);
    // The same picture, give or take a rounding step of the smoothing along the line's edges.
    const QImage expected = render(fresh);
    QCOMPARE(differingPixels(shifted, expected, 8), 0);

    // A changed layer, or a drag past the margin, makes it again.
    markers.add(
        {{44, 18}, {10, 10}, [](QPainter& p, const QRectF& box) { p.fillRect(box, Qt::blue); }, {}, {}});
    render(view);
    QCOMPARE(view.overlayRenders(), 2);
    dragTo({190 - MapView::kOverlayMargin - 20, 235});
    render(view);
    QCOMPARE(view.overlayRenders(), 3);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(190 - MapView::kOverlayMargin - 20, 235));
}

void TestMap::changedLayerRepaintsOnlyItsPart() {
    const auto square = [](QColor colour) {
        return [colour](QPainter& p, const QRectF& box) { p.fillRect(box, colour); };
    };
    PolygonLayer shapes;
    shapes.add({{47, 8}, {47, 22}, {42, 22}, {42, 8}}, QColor(255, 255, 0, 90), {Qt::black, 1});
    MarkerLayer markers;
    markers.add({{45, 15}, {20, 20}, square(Qt::black), {}, {}, QStringLiteral("black")});
    markers.add({{44, 18}, {12, 12}, square(Qt::blue), {}, {}});
    MapView view(nullptr);
    view.resize(500, 400);
    view.addLayer(&shapes);
    view.addLayer(&markers);
    view.moveCamera({45, 15}, 5);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    PaintRecorder paints(&view);
    QTest::qWait(50);
    paints.regions.clear();

    // Nothing but a layer's change, and the view repaints around the marker's old and new places.
    const QPointF before = view.camera().geoToScreen({45, 15});
    markers.replace(0, {{45.05, 15.1}, {20, 20}, square(Qt::red), {}, {}, QStringLiteral("red")});
    const QPointF after = view.camera().geoToScreen({45.05, 15.1});
    QTRY_VERIFY(!paints.regions.isEmpty());
    QRegion asked = paints.take();
    QVERIFY(asked.contains(QRect((before - QPointF(10, 10)).toPoint(), QSize(20, 20))));
    QVERIFY(asked.contains(QRect((after - QPointF(10, 10)).toPoint(), QSize(20, 20))));
    QVERIFY2(asked.boundingRect().width() * asked.boundingRect().height() < 60 * 60,
             qPrintable(QStringLiteral("repainted %1 x %2")
                            .arg(asked.boundingRect().width())
                            .arg(asked.boundingRect().height())));

    // An outline put in another's place: its old and new extents only, not the whole view.
    shapes.replace(0, projectAtZoom0({{46, 9}, {46, 12}, {44, 12}, {44, 9}}), QColor(0, 200, 0, 90),
                   {Qt::black, 1});
    QTRY_VERIFY(!paints.regions.isEmpty());
    asked = paints.take();
    QVERIFY(asked.boundingRect().width() < view.width() || asked.boundingRect().height() < view.height());

    // The frame kept by the view and drawn again in parts is the one a fresh view draws whole.
    QImage kept(view.width() + 1, view.height() + 1, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&kept);
        view.paintMap(painter, QRect(0, 0, 1, 1));
    }
    MapView fresh(nullptr);
    fresh.resize(view.size());
    fresh.addLayer(&shapes);
    fresh.addLayer(&markers);
    fresh.moveCamera({45, 15}, 5);
    QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&whole);
        fresh.paintMap(painter);
    }
    QCOMPARE(differingPixels(kept.copy(view.rect()), whole, 2), 0);
    fresh.removeLayer(&shapes);
    fresh.removeLayer(&markers);
}

void TestMap::frameInBandsMatchesOneDrawing() {
    // Two threads, whatever this computer has, so that the frame is cut; the pool is given back
    // as it was for the tests after this one.
    QThreadPool* const pool = QThreadPool::globalInstance();
    const int threadsBefore = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    const auto restorePool = qScopeGuard([pool, threadsBefore] { pool->setMaxThreadCount(threadsBefore); });
    PolylineLayer lines;
    // Thin smooth lines across the cut in the middle: shallow, steep, and one lying along it.
    lines.add({{40, 0}, {50, 20}, {45, 30}}, {QColor(200, 0, 0, 180), 1.5});
    lines.add({{52, 10}, {38, 11}}, {Qt::black, 1});
    lines.add({{45.02, 2}, {44.98, 28}}, {Qt::darkGreen, 1});
    lines.add({{41, 5}, {49, 25}}, {QColor(0, 0, 255, 120), 4});
    PolygonLayer shapes;
    shapes.add({{47, 8}, {47, 22}, {42, 22}, {42, 8}}, QColor(255, 255, 0, 60), {QColor(0, 0, 0, 128), 1});
    MarkerLayer markers;
    const auto disc = [](QPainter& p, const QRectF& box) {
        p.setBrush(Qt::magenta);
        p.drawEllipse(box);
    };
    markers.add({{45, 15}, {24, 24}, disc, {}, {}, QStringLiteral("disc")});
    markers.add({{45, 20}, {24, 24}, disc, {}, {}});
    MapView view(nullptr);
    view.resize(500, 401);
    for (MapLayer* layer : std::initializer_list<MapLayer*>{&shapes, &lines, &markers}) {
        view.addLayer(layer);
    }
    view.moveCamera({45, 15}, 5);
    QImage banded(view.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&banded);
        view.paintMap(painter);
    }
    // The same layers drawn in one piece.
    QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&whole);
        painter.fillRect(whole.rect(), QColor(0x4D, 0x8F, 0xD1));
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (MapLayer* layer : std::initializer_list<MapLayer*>{&shapes, &lines, &markers}) {
            layer->prepare(view.camera(), painter.font(), 1.0);
            layer->paint(painter, view.camera());
        }
    }
    QCOMPARE(whole.pixel(250, 200) == QColor(0x4D, 0x8F, 0xD1).rgb(), false); // something drawn there
    QCOMPARE(differingPixels(banded, whole, 2), 0);
}

void TestMap::bandCutFollowsTheSlowerBand_data() {
    QTest::addColumn<int>("upperRows");
    QTest::addColumn<int>("lowerRows");
    QTest::addColumn<qint64>("upperNs");
    QTest::addColumn<qint64>("lowerNs");
    QTest::addColumn<double>("split");
    QTest::newRow("even") << 500 << 500 << qint64(3000) << qint64(3000) << 0.5;
    // The lower band took 3 ms more at 10 us a row: half of the 150 rows that would even it out.
    QTest::newRow("lower slower") << 500 << 500 << qint64(2000) << qint64(5000) << (500 + 75) / 1000.0;
    QTest::newRow("upper slower") << 600 << 400 << qint64(6000) << qint64(2000) << (600 - 100) / 1000.0;
    QTest::newRow("never below a tenth") << 100 << 900 << qint64(9000000) << qint64(1000) << 0.1;
    QTest::newRow("nothing timed") << 300 << 700 << qint64(0) << qint64(0) << 0.5;
}

void TestMap::bandCutFollowsTheSlowerBand() {
    QFETCH(int, upperRows);
    QFETCH(int, lowerRows);
    QFETCH(qint64, upperNs);
    QFETCH(qint64, lowerNs);
    QFETCH(double, split);
    QCOMPARE(FrameBands::rebalanced(upperRows, lowerRows, upperNs, lowerNs), split);
}

QTEST_MAIN(TestMap)
#include "tst_map.moc"

void TestMap::nightOutlinesFollowTheSun_data() {
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<GeoPoint>("centre");
    QTest::addColumn<double>("zoom");
    QTest::newRow("world, December") << QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC)
                                     << GeoPoint{0, 0} << 1.0;
    QTest::newRow("world across the antimeridian, June")
        << QDateTime(QDate(2025, 6, 21), QTime(3, 30), Qt::UTC) << GeoPoint{20, 170} << 1.6;
    QTest::newRow("equinox, both poles in twilight")
        << QDateTime(QDate(2025, 3, 20), QTime(9, 1), Qt::UTC) << GeoPoint{0, -60} << 1.2;
    QTest::newRow("Europe at dusk") << QDateTime(QDate(2026, 12, 15), QTime(15, 40), Qt::UTC)
                                    << GeoPoint{50, 10} << 4.5;
}

// Every place on the screen is shaded as the Sun's elevation there says: night beyond the end of
// civil twilight, the grey line between it and the horizon, nothing by day. Places within a
// column's width of an edge are left out.
void TestMap::nightOutlinesFollowTheSun() {
    QFETCH(QDateTime, at);
    QFETCH(GeoPoint, centre);
    QFETCH(double, zoom);
    const MapCamera camera = cameraAt(centre, zoom, {1000, 700});
    NightLayer layer;
    const double t = static_cast<double>(at.toSecsSinceEpoch());
    layer.setTime(t);
    const NightLayer::Outlines outlines = layer.outlines(camera);
    const orbit::SunlitEarth earth(t);
    int night = 0, twilight = 0, day = 0;
    for (double y = 5; y < 700; y += 23) {
        for (double x = 3; x < 1000; x += 17) {
            const GeoPoint p = camera.screenToGeo({x, y});
            if (std::abs(p.latitude) >= MapCamera::kMaxLatitude) {
                continue;
            }
            const double el = earth.elevationDeg(p.latitude, p.longitude);
            // How far the Sun's elevation moves over a column's width here, with room to spare.
            const GeoPoint side =
                camera.screenToGeo({x + 2 * NightLayer::kColumnStep, y + 2 * NightLayer::kColumnStep});
            const double margin = std::abs(earth.elevationDeg(side.latitude, side.longitude) - el) + 0.05;
            if (std::abs(el) < margin || std::abs(el - NightLayer::kTwilightDeg) < margin) {
                continue;
            }
            const bool inNight = outlines.night.containsPoint({x, y}, Qt::OddEvenFill);
            const bool inTwilight = outlines.twilight.contains(QPointF(x, y));
            QVERIFY2(inNight == (el < NightLayer::kTwilightDeg) &&
                         inTwilight == (el < 0 && el > NightLayer::kTwilightDeg),
                     qPrintable(QStringLiteral("(%1, %2) at %3, %4: elevation %5, night %6, twilight %7")
                                    .arg(x)
                                    .arg(y)
                                    .arg(p.latitude)
                                    .arg(p.longitude)
                                    .arg(el)
                                    .arg(inNight)
                                    .arg(inTwilight)));
            (inNight ? night : inTwilight ? twilight : day) += 1;
        }
    }
    QVERIFY(night > 0 && twilight > 0 && day > 0);
    if (!shots::folder().isEmpty()) {
        layer.prepare(camera, QFont(), 1.0);
        QVERIFY(shots::saveDrawn(QStringLiteral("map_night_") +
                                     QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'),
                                 [&] {
                                     QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
                                     image.fill(QColor(0x4D, 0x8F, 0xD1));
                                     QPainter painter(&image);
                                     layer.paint(painter, camera);
                                     return image;
                                 }));
    }
    // The sub-solar point lies by day, at the Sun's declination.
    const orbit::Geodetic sun = layer.subSolarPoint();
    QVERIFY(earth.elevationDeg(sun.latitudeDeg, sun.longitudeDeg) > 89.9);
}
