// The map's Maidenhead grid (lines, labels and their thinning by zoom, the centre locator's length,
// the zoom of a jump) and the worked-grids tables with what the map draws from them.

#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "geo/coordinate_utils.h"
#include "geo/grid_converter.h"
#include "grid_locator/grid_hunters_manager.h"
#include "grid_locator/grid_overlay.h"
#include "qso/qso_record.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using OptionalPoint = std::optional<GeoPoint>;
Q_DECLARE_METATYPE(GeoBounds)
Q_DECLARE_METATYPE(GeoPoint)
Q_DECLARE_METATYPE(OptionalPoint)

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kKmPerDegree = 6371.0 * 3.14159265358979323846 / 180.0;

bool near(double a, double b, double tolerance = 1e-9) {
    return std::abs(a - b) <= tolerance;
}

GeoBounds box(double south, double north, double west, double east) {
    return GeoBounds{north, south, east, west};
}

// Row and column of a label in the walk: cells counted from the view's first line, off-globe ones
// included.
struct Cell {
    qint64 row;
    qint64 column;
};
Cell cellOf(const GridLabel& label, const GeoBounds& bounds, const GridLevel& level) {
    const double firstLat = std::floor(bounds.south / level.latStep) * level.latStep;
    const double firstLon = std::floor(bounds.west / level.lonStep) * level.lonStep;
    return {std::llround((label.centre.latitude - firstLat) / level.latStep - 0.5),
            std::llround((label.centre.longitude - firstLon) / level.lonStep - 0.5)};
}

// Height and width in degrees of the cell a locator of this length names.
std::pair<double, double> cellSize(int precision) {
    switch (precision) {
    case 2:
        return {10, 20};
    case 4:
        return {1, 2};
    case 6:
        return {1.0 / 24, 1.0 / 12};
    default:
        return {1.0 / 240, 1.0 / 120};
    }
}

// The label walk done the plain way, every row and column visited in turn.
QList<GeoPoint> plainLabelWalk(const GeoBounds& b, const GridLevel& level) {
    const double firstLon = std::floor(b.west / level.lonStep) * level.lonStep;
    const double lastLon = std::ceil(b.east / level.lonStep) * level.lonStep;
    const double firstLat = std::floor(b.south / level.latStep) * level.latStep;
    const double lastLat = std::ceil(b.north / level.latStep) * level.latStep;
    const double cells =
        std::round((lastLon - firstLon) / level.lonStep) * std::round((lastLat - firstLat) / level.latStep);
    int skip = 1;
    if (cells * level.densityFactor > level.labelLimit) {
        skip = std::clamp(static_cast<int>(std::ceil(cells / level.labelLimit)), 1, 10);
    }
    const double eps = 1e-9;
    QList<GeoPoint> out;
    for (int r = 0; firstLat + r * level.latStep < lastLat - eps && out.size() < level.labelLimit; ++r) {
        const double rowLat = firstLat + r * level.latStep;
        if (rowLat < -90 - eps || rowLat > 90 + eps) {
            continue;
        }
        for (int c = 0; firstLon + c * level.lonStep < lastLon - eps && out.size() < level.labelLimit; ++c) {
            const double columnLon = firstLon + c * level.lonStep;
            if (columnLon < -180 - eps || columnLon > 180 + eps) {
                continue;
            }
            const bool labelled =
                skip == 1 || (skip == 2 ? (r + c) % 2 == 0 : r % skip == 0 && c % skip == 0);
            const GeoPoint centre{rowLat + level.latStep / 2, columnLon + level.lonStep / 2};
            if (!labelled || !b.contains(centre) ||
                GridConverter::latLngToMaidenhead(centre, level.precision) == QLatin1String("INVALID")) {
                continue;
            }
            out.append(centre);
        }
    }
    return out;
}

QsoRecord qso(const QString& gridAndCallsign) {
    const qsizetype slash = gridAndCallsign.indexOf(QLatin1Char('/'));
    QsoFields fields;
    fields.grid = gridAndCallsign.left(slash);
    fields.callsign = gridAndCallsign.mid(slash + 1);
    return QsoRecord(fields, qint64(0));
}

// "grid/callsign" entries, newest first as the log is kept.
QList<QsoRecord> logOf(const QStringList& entries) {
    QList<QsoRecord> log;
    for (const QString& entry : entries) {
        log.append(qso(entry));
    }
    return log;
}

struct Switches {
    bool hunting = true;
    bool workedGrids = true;
    bool circles = true;
    QString home = QStringLiteral("FN20");
};

void configure(GridHuntersManager& manager, const Switches& s) {
    FakePreferencesStore store;
    store.setBool(prefkeys::gridHuntingEnabled, s.hunting);
    store.setBool(prefkeys::placeWorkedGrids, s.workedGrids);
    store.setBool(prefkeys::placeCoverageCircles, s.circles);
    store.setBool(prefkeys::placeGridLines, true);
    store.setString(prefkeys::defaultGridLocation, s.home);
    manager.loadSettings(store);
}

// Every table of the manager, square by square in its order.
QStringList tables(const GridHuntersManager& manager) {
    QStringList out;
    for (const QString& square : manager.workedGrids()) {
        out << square + QLatin1Char(' ') + QString::number(manager.getQsoCountForGrid(square)) +
                   QLatin1String(" [") + manager.getCallsignsForGrid(square).join(QLatin1Char(',')) +
                   QLatin1String("] [") + manager.getWorkedSquaresForGrid(square).join(QLatin1Char(',')) +
                   QLatin1Char(']');
    }
    return out;
}
} // namespace

class TestGridCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Grid overlay ----

    void levelEdges_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("latStep");
        QTest::addColumn<double>("lonStep");
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("limit");
        QTest::addColumn<double>("density");
        QTest::newRow("15") << 15.0 << 1.0 / 240 << 1.0 / 120 << 8 << 30 << 0.25;
        QTest::newRow("11") << 11.0 << 1.0 / 240 << 1.0 / 120 << 8 << 30 << 0.25;
        QTest::newRow("10.99") << 10.99 << 1.0 / 24 << 1.0 / 12 << 6 << 45 << 0.4;
        QTest::newRow("8") << 8.0 << 1.0 / 24 << 1.0 / 12 << 6 << 45 << 0.4;
        QTest::newRow("7.99") << 7.99 << 1.0 << 2.0 << 4 << 64 << 0.6;
        QTest::newRow("5") << 5.0 << 1.0 << 2.0 << 4 << 64 << 0.6;
        QTest::newRow("4.99") << 4.99 << 10.0 << 20.0 << 2 << 36 << 0.8;
        QTest::newRow("3") << 3.0 << 10.0 << 20.0 << 2 << 36 << 0.8;
        QTest::newRow("2.99") << 2.99 << 30.0 << 60.0 << 2 << 25 << 1.0;
        QTest::newRow("2") << 2.0 << 30.0 << 60.0 << 2 << 25 << 1.0;
        QTest::newRow("1.99") << 1.99 << 60.0 << 120.0 << 2 << 16 << 1.0;
        QTest::newRow("0.5") << 0.5 << 60.0 << 120.0 << 2 << 16 << 1.0;
    }
    void levelEdges() {
        QFETCH(double, zoom);
        QFETCH(double, latStep);
        QFETCH(double, lonStep);
        QFETCH(int, precision);
        QFETCH(int, limit);
        QFETCH(double, density);
        const GridLevel& level = gridLevelForZoom(zoom);
        QCOMPARE(level.latStep, latStep);
        QCOMPARE(level.lonStep, lonStep);
        QCOMPARE(level.precision, precision);
        QCOMPARE(level.labelLimit, limit);
        QCOMPARE(level.densityFactor, density);
    }

    // Zoom 3 over Europe: field lines every 10 and 20 degrees, two-letter labels on the cells whose
    // centres are in view.
    void fieldsOverEurope() {
        const GeoBounds view = box(34, 72, -25, 45);
        const GridOverlay grid = generateGridLines(view, 3.0);
        QVERIFY(grid.level);
        QCOMPARE(grid.level->lineColour, QRgb(0xCCF44336));
        QList<double> meridians;
        QList<double> parallels;
        for (const GridLine& line : grid.lines) {
            if (line.from.longitude == line.to.longitude) {
                QCOMPARE(line.from.latitude, 34.0);
                QCOMPARE(line.to.latitude, 72.0);
                meridians << line.from.longitude;
            } else {
                QCOMPARE(line.from.latitude, line.to.latitude);
                QCOMPARE(line.from.longitude, -25.0);
                QCOMPARE(line.to.longitude, 45.0);
                parallels << line.from.latitude;
            }
        }
        QCOMPARE(meridians, (QList<double>{-40, -20, 0, 20, 40, 60}));
        QCOMPARE(parallels, (QList<double>{30, 40, 50, 60, 70, 80}));
        QStringList texts;
        for (const GridLabel& label : grid.labels) {
            texts << label.text;
        }
        QCOMPARE(texts,
                 (QStringList{"IM", "JM", "KM", "IN", "JN", "KN", "IO", "JO", "KO", "IP", "JP", "KP"}));
        QCOMPARE(grid.labels.first().centre, (GeoPoint{35, -10}));
    }

    // Zoom 10.5 over JO22: subsquare lines; 144 cells thin to every fourth row and column.
    void subsquaresAtZoom10_5() {
        const GridOverlay grid = generateGridLines(box(52.0, 52.5, 4.0, 5.0), 10.5);
        QVERIFY(grid.level);
        QCOMPARE(grid.level->precision, 6);
        QCOMPARE(grid.lines.size(), 13 + 13);
        QCOMPARE(grid.lines.first().from, (GeoPoint{52.0, 4.0}));
        QCOMPARE(grid.lines.at(12).from, (GeoPoint{52.0, 5.0})); // the last meridian, not a hair short
        QCOMPARE(grid.lines.last().to, (GeoPoint{52.5, 5.0}));
        QVERIFY(near(grid.lines.at(13 + 6).from.latitude, 52.25));
        QStringList texts;
        for (const GridLabel& label : grid.labels) {
            texts << label.text;
        }
        QCOMPARE(texts, (QStringList{"JO22aa", "JO22ea", "JO22ia", "JO22ae", "JO22ee", "JO22ie", "JO22ai",
                                     "JO22ei", "JO22ii"}));
    }

    // Zoomed in, the edges of every coarser level up to the fields lie over the finer lines, a
    // pixel heavier per level; the fields (and the frames wider still) have none over them.
    void coarserEdges_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QList<int>>("precisions");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("2.5 frame") << 2.5 << QList<int>{} << QList<double>{};
        QTest::newRow("3 fields") << 3.0 << QList<int>{} << QList<double>{};
        QTest::newRow("5 squares") << 5.0 << QList<int>{2} << QList<double>{2.5};
        QTest::newRow("9 subsquares") << 9.0 << QList<int>{4, 2} << QList<double>{2.0, 3.0};
        QTest::newRow("12 extended") << 12.0 << QList<int>{6, 4, 2} << QList<double>{1.8, 2.8, 3.8};
    }
    void coarserEdges() {
        QFETCH(double, zoom);
        QFETCH(QList<int>, precisions);
        QFETCH(QList<double>, widths);
        // JO22's south-east corner (52 N, 6 E) in view, and the field edge at 50 N.
        const GridOverlay grid = generateGridLines(box(49.5, 52.5, 5.5, 6.5), zoom);
        QCOMPARE(grid.coarser.size(), precisions.size());
        for (qsizetype i = 0; i < grid.coarser.size(); ++i) {
            const GridEdges& edges = grid.coarser.at(i);
            QCOMPARE(edges.level->precision, precisions.at(i));
            QVERIFY(near(edges.lineWidth, widths.at(i)));
            QVERIFY(edges.lineWidth > grid.level->lineWidth);
            QList<double> meridians;
            QList<double> parallels;
            for (const GridLine& line : edges.lines) {
                if (line.from.longitude == line.to.longitude) {
                    meridians << line.from.longitude;
                } else {
                    parallels << line.from.latitude;
                }
            }
            if (edges.level->precision == 4) {
                QCOMPARE(meridians, (QList<double>{4, 6, 8}));
                QCOMPARE(parallels, (QList<double>{49, 50, 51, 52, 53}));
            } else if (edges.level->precision == 2) {
                QCOMPARE(meridians, (QList<double>{0, 20}));
                QCOMPARE(parallels, (QList<double>{40, 50, 60}));
            }
        }
    }

    void thinning_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<GeoBounds>("view");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("texts"); // when given
        // 10 x 11 cells at zoom 5: 110 x 0.6 > 64, so every other cell.
        QTest::newRow("checkerboard") << 5.0 << box(40, 51, 0, 20) << 2 << 55 << QStringList();
        // The first column (182 W) is off the globe: skipped, but it still sets the checkerboard's phase.
        QTest::newRow("checkerboard past the date line")
            << 5.0 << box(40, 51, -182, -162) << 2 << 49 << QStringList();
        // 10 x 12 cells at zoom 11: 120 x 0.25 = 30 is not above the limit, so no thinning, and the
        // walk stops after three full rows at the limit of 30.
        QTest::newRow("limit ends the walk")
            << 11.0 << box(52.001, 52.049, 4.001, 4.08) << 1 << 30 << QStringList();
        // One column more: 132 cells, every fifth row and column.
        QTest::newRow("every fifth") << 11.0 << box(52.001, 52.049, 4.001, 4.088) << 5 << 9 << QStringList();
        // The world at zoom 3: 324 fields, every ninth; the southern row's centres lie on the edge.
        QTest::newRow("every ninth, edges inclusive")
            << 3.0 << box(-85, 85, -180, 180) << 9 << 4 << QStringList{"AA", "JA", "AJ", "JJ"};
        // Ten worlds wide at zoom 2: 720 cells would ask for every 29th; the skip stops at 10.
        QTest::newRow("skip at most 10") << 2.0 << box(-85, 85, -3600, 3600) << 10 << 1 << QStringList{"KB"};
    }
    void thinning() {
        QFETCH(double, zoom);
        QFETCH(GeoBounds, view);
        QFETCH(int, skip);
        QFETCH(int, count);
        QFETCH(QStringList, texts);
        const GridOverlay grid = generateGridLines(view, zoom);
        QVERIFY(grid.level);
        QCOMPARE(grid.labels.size(), count);
        QVERIFY(grid.labels.size() <= grid.level->labelLimit);
        QStringList actualTexts;
        for (const GridLabel& label : grid.labels) {
            const Cell cell = cellOf(label, view, *grid.level);
            const QByteArray where = label.text.toLatin1() + " at row " + QByteArray::number(cell.row) +
                                     ", column " + QByteArray::number(cell.column);
            if (skip == 2) {
                QVERIFY2((cell.row + cell.column) % 2 == 0, where.constData());
            } else {
                QVERIFY2(cell.row % skip == 0 && cell.column % skip == 0, where.constData());
            }
            QVERIFY2(view.contains(label.centre), where.constData());
            actualTexts << label.text;
        }
        if (skip == 1) {
            QVERIFY(cellOf(grid.labels.last(), view, *grid.level).row == 2); // rows 0-2, then the limit
        }
        if (!texts.isEmpty()) {
            QCOMPARE(actualTexts, texts);
        }
    }

    // Views of a 1600 x 1000 pixel window at every quarter zoom over places that touch the date line,
    // the poles and the view edges: the labels are those of the plain walk, each one lies in the cell its
    // text names, and the lines lie on the grid inside the clip.
    void everyViewMatchesThePlainWalk() {
        const QList<GeoPoint> centres{
            {50.3, 10.7}, {0.2, 179.6}, {-60.1, -175.3}, {84.0, 0.1}, {-20.4, -60.2}};
        for (double zoom = 0.5; zoom <= 15.0; zoom += 0.25) {
            for (const GeoPoint& c : centres) {
                const double halfLon = 800.0 / 256.0 * 360.0 / std::exp2(zoom) / 2.0;
                const double halfLat = 500.0 / 256.0 * 180.0 / std::exp2(zoom) / 2.0;
                const GeoBounds view =
                    box(std::max(c.latitude - halfLat, -85.0), std::min(c.latitude + halfLat, 85.0),
                        c.longitude - halfLon, c.longitude + halfLon);
                const QByteArray where = "zoom " + QByteArray::number(zoom) + " at " +
                                         QByteArray::number(c.latitude) + "," +
                                         QByteArray::number(c.longitude);
                const GridOverlay grid = generateGridLines(view, zoom);
                QVERIFY2(grid.level == &gridLevelForZoom(zoom), where.constData());
                const QList<GeoPoint> expected = plainLabelWalk(view, *grid.level);
                QVERIFY2(grid.labels.size() == expected.size(), where.constData());
                for (qsizetype i = 0; i < expected.size(); ++i) {
                    const GridLabel& label = grid.labels.at(i);
                    QVERIFY2(near(label.centre.latitude, expected.at(i).latitude) &&
                                 near(label.centre.longitude, expected.at(i).longitude),
                             where.constData());
                    QVERIFY2(label.text.size() == grid.level->precision, where.constData());
                    // The label sits inside the cell its text names (a field below zoom 3, where
                    // the lines are wider apart than the fields).
                    const auto named = GridConverter::gridToLatLon(label.text);
                    const auto [cellLat, cellLon] = cellSize(grid.level->precision);
                    QVERIFY2(named && std::abs(named->latitude - label.centre.latitude) <= cellLat / 2 &&
                                 std::abs(named->longitude - label.centre.longitude) <= cellLon / 2,
                             (where + " " + label.text.toLatin1()).constData());
                }
                for (const GridLine& line : grid.lines) {
                    const bool meridian = line.from.longitude == line.to.longitude;
                    const double at = meridian ? line.from.longitude : line.from.latitude;
                    const double step = meridian ? grid.level->lonStep : grid.level->latStep;
                    QVERIFY2(near(at / step, std::round(at / step), 1e-6), where.constData());
                    if (meridian) {
                        QVERIFY2(std::abs(at) <= 180 && line.from.latitude >= -85 && line.to.latitude <= 85,
                                 where.constData());
                    } else {
                        QVERIFY2(std::abs(at) <= 90 && line.from.longitude >= -180 &&
                                     line.to.longitude <= 180,
                                 where.constData());
                    }
                }
            }
        }
    }

    void nonFiniteInput_data() {
        QTest::addColumn<GeoBounds>("view");
        QTest::addColumn<double>("zoom");
        QTest::newRow("north NaN") << box(34, kNaN, -25, 45) << 3.0;
        QTest::newRow("south -inf") << box(-kInf, 72, -25, 45) << 3.0;
        QTest::newRow("east inf") << box(34, 72, -25, kInf) << 3.0;
        QTest::newRow("west NaN") << box(34, 72, kNaN, 45) << 3.0;
        QTest::newRow("zoom NaN") << box(34, 72, -25, 45) << kNaN;
    }
    void nonFiniteInput() {
        QFETCH(GeoBounds, view);
        QFETCH(double, zoom);
        const GridOverlay grid = generateGridLines(view, zoom);
        QVERIFY(grid.level == nullptr);
        QVERIFY(grid.lines.isEmpty());
        QVERIFY(grid.labels.isEmpty());
    }

    void centreLocatorPrecision_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("characters");
        QTest::newRow("15") << 15.0 << 8;
        QTest::newRow("12") << 12.0 << 8;
        QTest::newRow("11.99") << 11.99 << 6;
        QTest::newRow("8.5") << 8.5 << 6;
        QTest::newRow("8.49") << 8.49 << 4;
        QTest::newRow("4.5") << 4.5 << 4;
        QTest::newRow("4.49") << 4.49 << 2;
        QTest::newRow("0.5") << 0.5 << 2;
    }
    void centreLocatorPrecision() {
        QFETCH(double, zoom);
        QFETCH(int, characters);
        QCOMPARE(::centreLocatorPrecision(zoom), characters);
    }

    // Each threshold is exclusive: the distance itself belongs to the next row down.
    void jumpZoom_data() {
        QTest::addColumn<double>("distanceKm");
        QTest::addColumn<double>("zoom");
        const double thresholds[] = {15000, 12000, 8000, 6000, 4000, 3000, 2000, 1500,
                                     1000,  800,   600,  400,  200,  100,  50,   25};
        const double zooms[] = {1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 9, 10, 11};
        for (int i = 0; i < 16; ++i) {
            const QByteArray d = QByteArray::number(thresholds[i]);
            QTest::newRow("above " + d) << thresholds[i] + 0.01 << zooms[i];
            QTest::newRow("at " + d) << thresholds[i] << zooms[i + 1];
        }
        QTest::newRow("antipodes") << 1.4 * 20015.0 << 1.5;
        QTest::newRow("same point") << 0.0 << 11.0;
    }
    void jumpZoom() {
        QFETCH(double, distanceKm);
        QFETCH(double, zoom);
        QCOMPARE(zoomForJumpDistance(distanceKm), zoom);
    }

    // ---- Worked grids ----

    void loadCountsEachSquareOnce() {
        GridHuntersManager manager;
        configure(manager, {});
        manager.loadWorkedGrids(
            logOf({"fn20/ K1ABC ", "FN20xr/W1AW", "FN2/N0CALL", "jo22/", "FN20XR/K1ABC"}));
        QCOMPARE(manager.workedGrids(), (QStringList{"FN20", "JO22"}));
        QCOMPARE(manager.getQsoCountForGrid("FN20"), 3);
        QCOMPARE(manager.getQsoCountForGrid("fn20xr"), 3); // looked up by its square
        QCOMPARE(manager.getWorkedSquaresForGrid("FN20"), (QStringList{"FN20", "FN20XR"}));
        QCOMPARE(manager.getCallsignsForGrid("FN20"), (QStringList{"K1ABC", "W1AW"}));
        QCOMPARE(manager.getCallsignsForGrid("JO22"), QStringList());
        QCOMPARE(manager.getQsoCountForGrid("JO22"), 1);
        QCOMPARE(manager.getQsoCountForGrid("FN2"), 0);
        QCOMPARE(manager.getCallsignsForGrid("FN2"), QStringList());

        configure(manager, {.hunting = false});
        manager.loadWorkedGrids(logOf({"FN20/K1ABC"}));
        QVERIFY(manager.workedGrids().isEmpty());
        QCOMPARE(manager.getQsoCountForGrid("FN20"), 0);
    }

    void gridCentre_data() {
        QTest::addColumn<QString>("square");
        QTest::addColumn<OptionalPoint>("centre");
        const OptionalPoint fn20 = GeoPoint{40.5 + 1.0 / 48, -75 + 1.0 / 24};
        QTest::newRow("FN20") << "FN20" << fn20;
        QTest::newRow("lower case") << "fn20" << fn20;
        QTest::newRow("three characters") << "FN2" << OptionalPoint();
        QTest::newRow("six characters") << "FN20xr" << OptionalPoint();
        QTest::newRow("off the globe") << "ZZ99" << OptionalPoint();
    }
    void gridCentre() {
        QFETCH(QString, square);
        QFETCH(OptionalPoint, centre);
        const OptionalPoint actual = GridHuntersManager::getGridCenter(square);
        QCOMPARE(actual.has_value(), centre.has_value());
        if (centre) {
            QVERIFY(near(actual->latitude, centre->latitude) && near(actual->longitude, centre->longitude));
        }
    }

    void loadSettings() {
        GridHuntersManager manager;
        FakePreferencesStore store;
        manager.loadSettings(store);
        QVERIFY(!manager.huntingEnabled() && !manager.showWorkedGrids() && !manager.showCoverageCircles() &&
                !manager.showGridLines());
        QVERIFY(!manager.homePoint());

        store.setBool(prefkeys::gridHuntingEnabled, true);
        store.setBool(prefkeys::placeCoverageCircles, true);
        store.setString(prefkeys::defaultGridLocation, " 40.7128, -74.0060 ");
        manager.loadSettings(store);
        QVERIFY(manager.huntingEnabled() && !manager.showWorkedGrids() && manager.showCoverageCircles() &&
                !manager.showGridLines());
        QCOMPARE(manager.homePoint(), (OptionalPoint{GeoPoint{40.7128, -74.006}}));

        // A text that does not decode, or none at all, keeps the home point read before.
        store.setString(prefkeys::defaultGridLocation, "zz");
        manager.loadSettings(store);
        QCOMPARE(manager.homePoint(), (OptionalPoint{GeoPoint{40.7128, -74.006}}));
        store.remove(prefkeys::defaultGridLocation);
        manager.loadSettings(store);
        QCOMPARE(manager.homePoint(), (OptionalPoint{GeoPoint{40.7128, -74.006}}));

        store.setString(prefkeys::defaultGridLocation, "FN20");
        manager.loadSettings(store);
        QCOMPARE(manager.homePoint(), (OptionalPoint{GeoPoint{40.5, -75}}));
        manager.clear();
        QVERIFY(!manager.homePoint());
    }

    // Which of markers, links and rings appear. The log was loaded with hunting on, so switching it
    // off afterwards must hide what the tables still hold.
    void whatIsDrawn_data() {
        QTest::addColumn<bool>("hunting");
        QTest::addColumn<bool>("workedGrids");
        QTest::addColumn<bool>("circles");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("overlayOn");
        QTest::addColumn<bool>("located");
        QTest::addColumn<bool>("markers");
        QTest::addColumn<bool>("links");
        QTest::addColumn<int>("rings");
        QTest::newRow("everything on") << true << true << true << "FN20" << true << true << true << true << 2;
        QTest::newRow("hunting off") << false << true << true << "FN20" << true << true << false << false
                                     << 0;
        QTest::newRow("no current location")
            << true << true << true << "FN20" << true << false << true << false << 2;
        QTest::newRow("worked grids off")
            << true << false << true << "FN20" << true << true << false << false << 2;
        QTest::newRow("rings off") << true << true << false << "FN20" << true << true << true << true << 0;
        QTest::newRow("no home") << true << true << true << "" << true << true << true << true << 0;
        // The map draws links only while its overlay is on; the builder has no say in that.
        QTest::newRow("overlay off") << true << true << true << "FN20" << false << true << false << true << 0;
    }
    void whatIsDrawn() {
        QFETCH(bool, hunting);
        QFETCH(bool, workedGrids);
        QFETCH(bool, circles);
        QFETCH(QString, home);
        QFETCH(bool, overlayOn);
        QFETCH(bool, located);
        QFETCH(bool, markers);
        QFETCH(bool, links);
        QFETCH(int, rings);
        GridHuntersManager manager;
        configure(manager, {.home = home});
        manager.loadWorkedGrids(logOf({"FN20/K1ABC", "JO22/PA0XYZ", "ZZ99/JUNK"}));
        configure(manager, {hunting, workedGrids, circles, home});
        const OptionalPoint from = located ? OptionalPoint(GeoPoint{51.5, -0.1}) : std::nullopt;

        // ZZ99 has no place on the globe, so two markers at most.
        QCOMPARE(manager.buildWorkedGridMarkers(overlayOn, QString(), 6.0).size(), markers ? 2 : 0);
        QCOMPARE(!manager.buildWorkedGridPolylines(from, QString()).isEmpty(), links);
        QCOMPARE(manager.buildCoverageCircles(overlayOn, 6.0).size(), rings);
    }

    void markers() {
        GridHuntersManager manager;
        configure(manager, {});
        manager.loadWorkedGrids(logOf({"JO22aa/PA0XYZ", "FN20xr/K1ABC"}));
        const auto markers = manager.buildWorkedGridMarkers(true, "fn20", 8.0);
        QCOMPARE(markers.size(), 2);
        const WorkedGridMarker& jo22 = markers.at(0);
        const WorkedGridMarker& fn20 = markers.at(1);
        QCOMPARE(jo22.square, QStringLiteral("JO22"));
        QCOMPARE(fn20.square, QStringLiteral("FN20"));
        QVERIFY(near(fn20.centre.latitude, 40.520833333333) &&
                near(fn20.centre.longitude, -74.958333333333, 1e-9));
        QVERIFY(fn20.clicked && !jo22.clicked);
        QCOMPARE(jo22.diameter, 24.0);
        QCOMPARE(fn20.diameter, 28.0); // clicked: 4 larger
        QCOMPARE(qAlpha(jo22.colour), qRound(0.85 * 255));
        QCOMPARE(qAlpha(fn20.colour), 255);
        QVERIFY(qRed(fn20.colour) > 200 && qGreen(fn20.colour) < 100 && qBlue(fn20.colour) < 100);
        QCOMPARE(qRgb(qRed(jo22.colour), qGreen(jo22.colour), qBlue(jo22.colour)),
                 qRgb(qRed(fn20.colour), qGreen(fn20.colour), qBlue(fn20.colour)));
    }

    void markerDiameter_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("diameter");
        QTest::newRow("15") << 15.0 << 28.0;
        QTest::newRow("10") << 10.0 << 28.0;
        QTest::newRow("9.99") << 9.99 << 24.0;
        QTest::newRow("8") << 8.0 << 24.0;
        QTest::newRow("6") << 6.0 << 20.0;
        QTest::newRow("5.99") << 5.99 << 16.0;
        QTest::newRow("4") << 4.0 << 16.0;
        QTest::newRow("2") << 2.0 << 14.0;
        QTest::newRow("1.99") << 1.99 << 12.0;
    }
    void markerDiameter() {
        QFETCH(double, zoom);
        QFETCH(double, diameter);
        GridHuntersManager manager;
        configure(manager, {});
        manager.loadWorkedGrids(logOf({"FN20/K1ABC"}));
        const auto markers = manager.buildWorkedGridMarkers(true, QString(), zoom);
        QCOMPARE(markers.size(), 1);
        QCOMPARE(markers.first().diameter, diameter);
    }

    // The clicked square's link is orange and wider; the others stay teal. A link that crosses the
    // date line comes in pieces, and a piece of a single point is dropped.
    void links() {
        GridHuntersManager manager;
        configure(manager, {});
        manager.loadWorkedGrids(logOf({"AJ00/ZL1AA", "QJ00/JA1AA"}));

        const auto fromPacific = manager.buildWorkedGridPolylines(GeoPoint{0, 170}, "AJ00");
        QCOMPARE(fromPacific.size(), 3); // AJ00 across the date line in two pieces, then QJ00
        for (const MapPolyline& piece : fromPacific) {
            QVERIFY(piece.points.size() >= 2);
        }
        QCOMPARE(fromPacific.at(0).points.size() + fromPacific.at(1).points.size(), 51);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(qRgb(qRed(fromPacific.at(i).colour), qGreen(fromPacific.at(i).colour),
                          qBlue(fromPacific.at(i).colour)),
                     qRgb(0xFF, 0x98, 0x00));
            QCOMPARE(qAlpha(fromPacific.at(i).colour), qRound(0.9 * 255));
            QCOMPARE(fromPacific.at(i).width, 2.5);
        }
        QCOMPARE(fromPacific.at(2).colour, qRgba(0x00, 0x80, 0x80, qRound(0.6 * 255)));
        QCOMPARE(fromPacific.at(2).width, 1.5);

        // From 127 E only the last of the 51 points lies past the date line.
        const auto fromFurtherWest = manager.buildWorkedGridPolylines(GeoPoint{0, 127}, QString());
        QCOMPARE(fromFurtherWest.size(), 2);
        QCOMPARE(fromFurtherWest.at(0).points.size(), 50);
        QCOMPARE(fromFurtherWest.at(0).colour, fromFurtherWest.at(1).colour);
    }

    void coverageRings() {
        GridHuntersManager manager;
        configure(manager, {.home = "JJ00"});
        const GeoPoint home{0.5, 1.0};
        const auto rings = manager.buildCoverageCircles(true, 4.0);
        QCOMPARE(rings.size(), 2);
        const double radiiKm[] = {6000, 7000};
        const QRgb colours[] = {0x409743, 0xFFBA3B};
        for (int i = 0; i < 2; ++i) {
            const MapCircle& ring = rings.at(i);
            QCOMPARE(ring.outline.size(), CoordinateUtils::kCirclePoints);
            // The ring is drawn on the 6378.137 km sphere, distances are measured on the 6371 km one.
            const double expectedKm = radiiKm[i] * 6371.0 / 6378.137;
            for (qsizetype p = 0; p < ring.outline.size(); p += 540) {
                QVERIFY(near(CoordinateUtils::calculateDistanceWithDateLine(home, ring.outline.at(p)),
                             expectedKm, 0.01));
            }
            QCOMPARE(qRgb(qRed(ring.fill), qGreen(ring.fill), qBlue(ring.fill)), qRgb(0, 0, 0) | colours[i]);
            QCOMPARE(qRgb(qRed(ring.border), qGreen(ring.border), qBlue(ring.border)),
                     qRgb(0, 0, 0) | colours[i]);
            QCOMPARE(ring.borderWidth, 0.3);
        }
        QCOMPARE(qAlpha(rings.at(0).fill), qRound(0.1 * 255));
        QCOMPARE(qAlpha(rings.at(0).border), qRound(0.5 * 255));
        QCOMPARE(qAlpha(rings.at(1).fill), qRound(0.05 * 255));
        QCOMPARE(qAlpha(rings.at(1).border), qRound(0.4 * 255));

        const std::pair<double, double> widths[] = {
            {2.99, 0.1}, {3.0, 0.3}, {4.99, 0.3}, {5.0, 0.5}, {15, 0.5}};
        for (const auto& [zoom, width] : widths) {
            QCOMPARE(manager.buildCoverageCircles(true, zoom).value(1).borderWidth, width);
        }
    }

    // Along a meridian the distances are plain: degrees of latitude times 111.19493 km.
    void clickedDetails_data() {
        QTest::addColumn<GeoPoint>("from");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<QString>("compassPoint");
        QTest::addColumn<double>("furthestKm");
        QTest::addColumn<int>("qsos");
        // JJ00xx (0.979 N, 1.958 E) lies due north, 10.979 degrees away; the square's centre
        // (0.521 N, 1.042 E) is nearer, a little west of north: 354.99 degrees rounds into "N".
        QTest::newRow("a logged locator beyond the centre")
            << GeoPoint{-10, 2 - 1.0 / 24} << QStringList{"JJ00xx/A", "JJ00/B", "JJ00/C", "FN20/D"} << 354.99
            << "N" << 10.9791667 * kKmPerDegree << 3;
        // Straight south to the centre, 9.479 degrees; the logged subsquare MX is nearer.
        QTest::newRow("the centre furthest") << GeoPoint{10, 1 + 1.0 / 24} << QStringList{"JJ00mx/A"} << 180.0
                                             << "S" << 9.4791667 * kKmPerDegree << 1;
    }
    void clickedDetails() {
        QFETCH(GeoPoint, from);
        QFETCH(QStringList, log);
        QFETCH(double, bearing);
        QFETCH(QString, compassPoint);
        QFETCH(double, furthestKm);
        QFETCH(int, qsos);
        GridHuntersManager manager;
        configure(manager, {});
        manager.loadWorkedGrids(logOf(log));
        const auto details = manager.clickedDetails("JJ00", from);
        QVERIFY(details);
        QVERIFY2(near(details->bearingDeg, bearing, 0.005), QByteArray::number(details->bearingDeg));
        QCOMPARE(details->compassPoint, compassPoint);
        QVERIFY2(near(details->furthestKm, furthestKm, 0.01), QByteArray::number(details->furthestKm));
        QCOMPARE(details->qsoCount, qsos);
    }

    void compassPoints_data() {
        QTest::addColumn<GeoPoint>("to");
        QTest::addColumn<QString>("point");
        // From 0,0 to the centres of squares around it.
        QTest::newRow("east") << GeoPoint{0, 10} << "E";
        QTest::newRow("south-west") << GeoPoint{-5, -5} << "SW";
        QTest::newRow("west") << GeoPoint{0, -10} << "W";
        QTest::newRow("north-west") << GeoPoint{5, -5} << "NW";
    }
    void compassPoints() {
        QFETCH(GeoPoint, to);
        QFETCH(QString, point);
        GridHuntersManager manager;
        configure(manager, {});
        const QString square = GridConverter::latLngToMaidenhead(to, 4);
        const auto centre = GridHuntersManager::getGridCenter(square);
        QVERIFY(centre);
        const auto details = manager.clickedDetails(
            square, GeoPoint{centre->latitude - to.latitude, centre->longitude - to.longitude});
        QVERIFY(details);
        QCOMPARE(details->compassPoint, point);
        QCOMPARE(details->qsoCount, 0);
    }

    // A saved contact taken in on its own leaves the tables as a reload of the longer log would.
    void savedQsoMatchesReload_data() {
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("saved"); // in the order they are saved
        QTest::addColumn<bool>("huntingAtSave");
        QTest::addColumn<QStringList>("squares");
        QTest::newRow("into an empty log")
            << QStringList() << QStringList{"FN20xr/K1ABC"} << true << QStringList{"FN20"};
        QTest::newRow("square already worked comes first")
            << QStringList{"AA00/A", "BB11/B", "CC22/C"} << QStringList{"bb11/D"} << true
            << QStringList{"BB11", "AA00", "CC22"};
        QTest::newRow("callsign already there comes first")
            << QStringList{"FN20/W1AW", "FN20aa/K1ABC", "FN20aa/W1AW", "FN20xr/K1ABC", "JO22/K1ABC"}
            << QStringList{"FN20xr/K1ABC"} << true << QStringList{"FN20", "JO22"};
        QTest::newRow("full locator already there comes first")
            << QStringList{"FN20aa/A", "FN20XR/B", "FN20/C"} << QStringList{"fn20xr/D"} << true
            << QStringList{"FN20"};
        QTest::newRow("several saves")
            << QStringList{"AA00/A", "BB11/B", "AA00xx/C"} << QStringList{"CC22/C", "AA00xx/B", "BB11/ A "}
            << true << QStringList{"BB11", "AA00", "CC22"};
        QTest::newRow("a square saved again after others")
            << QStringList{"AA00/A", "BB11/B"} << QStringList{"CC22/C", "BB11/B", "AA00/A", "BB11/D"} << true
            << QStringList{"BB11", "AA00", "CC22"};
        QTest::newRow("too short, or without callsign")
            << QStringList{"FN20/A"} << QStringList{"FN2/B", "FN20/", "JO22/   "} << true
            << QStringList{"JO22", "FN20"};
        QTest::newRow("hunting switched off")
            << QStringList{"FN20/A"} << QStringList{"JO22/B"} << false << QStringList();
    }
    void savedQsoMatchesReload() {
        QFETCH(QStringList, log);
        QFETCH(QStringList, saved);
        QFETCH(bool, huntingAtSave);
        QFETCH(QStringList, squares);

        GridHuntersManager incremental;
        configure(incremental, {});
        incremental.loadWorkedGrids(logOf(log));
        configure(incremental, {.hunting = huntingAtSave});
        QStringList longer = log;
        for (const QString& entry : saved) {
            incremental.addSavedQso(qso(entry));
            longer.prepend(entry);
        }

        GridHuntersManager reloaded;
        configure(reloaded, {.hunting = huntingAtSave});
        reloaded.loadWorkedGrids(logOf(longer));
        QCOMPARE(tables(incremental), tables(reloaded));
        QCOMPARE(incremental.workedGrids(), squares);
    }
};

QTEST_GUILESS_MAIN(TestGridCore)
#include "tst_grid_core.moc"
