// The pass compass: the chart's geometry, the small compass on cards, and the compass dialog
// with its save and share flows.

#include "core/global_data.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/run_task.h"
#include "fakes/screenshots.h"
#include "fakes/ui_texts.h"
#include "i18n/globallables.h"
#include "passes/ui/azimuth_compass.h"
#include "passes/ui/compass_dialog.h"
#include "passes/ui/enlarged_compass_painter.h"
#include "platform/file_picker.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <numbers>
#include <stdexcept>

using Geometry = EnlargedCompassPainter::Geometry;
using OptDouble = std::optional<double>;
Q_DECLARE_METATYPE(OptDouble)

namespace {
// Berlin in December is UTC+1: local and UTC texts differ by an hour.
const QDateTime kNowUtc(QDate(2026, 12, 15), QTime(12, 34, 5), Qt::UTC);
const QDateTime kAosLocal(QDate(2026, 12, 15), QTime(13, 50), Qt::LocalTime);
const QRectF kSquare(0, 0, 300, 300); // centre (150, 150), horizon radius 140

QVariantList path(std::initializer_list<std::pair<double, double>> samples) {
    QVariantList list;
    for (const auto& [az, el] : samples) {
        list.append(QVariant(QVariantList{az, el, QStringLiteral("2026-12-15T12:00:00Z")}));
    }
    return list;
}

bool near(const QPointF& a, const QPointF& b, double tolerance = 1e-6) {
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= tolerance;
}

QString text(const QPointF& p) {
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

// Whether a pixel within `reach` of `at` is close to `colour` (each channel within 40).
bool colourNear(const QImage& image, const QPointF& at, QRgb colour, int reach = 1) {
    const QColor want = QColor::fromRgba(colour);
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(int(std::floor(at.x())) + dx, int(std::floor(at.y())) + dy);
            if (!image.rect().contains(p)) {
                continue;
            }
            const QColor got = image.pixelColor(p);
            if (std::abs(got.red() - want.red()) <= 40 && std::abs(got.green() - want.green()) <= 40 &&
                std::abs(got.blue() - want.blue()) <= 40) {
                return true;
            }
        }
    }
    return false;
}

QImage drawn(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

QStringList serviceLines(QWidget* root) {
    QStringList lines;
    for (auto* label : root->findChildren<QLabel*>(QStringLiteral("compassService"))) {
        lines.append(label->text());
    }
    return lines;
}

QString snackText(QWidget* dialog) {
    auto* bar = AppSnackBar::current(dialog);
    return bar ? bar->text() : QString();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

CompassPass issPass() {
    CompassPass pass;
    pass.aosAzimuth = 200;
    pass.losAzimuth = 20;
    pass.maxElevation = 72.1;
    pass.azElTime = path({{200, 0}, {250, 35.5}, {300, 72.1}, {20, 0}});
    pass.satelliteName = QStringLiteral("ISS");
    pass.aosTime = kAosLocal;
    pass.locationText = QStringLiteral("JN58td");
    // It goes into the Earth's shadow after its peak.
    passes::PassLight light;
    light.atLos = passes::Light::umbra;
    light.shadow.append({kAosLocal.addSecs(330).toUTC(), kAosLocal.addSecs(600).toUTC(), false, true});
    pass.light = light;
    pass.path = {{200, 0, false},  {225, 20, false}, {250, 35.5, false}, {300, 72.1, false},
                 {340, 50, false}, {350, 40, true},  {5, 20, true},      {20, 0, true}};
    return pass;
}

// Reads the offered file while the share is under way (it is gone afterwards), then answers
// as the fake share sheet is told to.
class ReadingShareSheet final : public ShareSheet {
public:
    QCoro::Task<ShareResult> share(ShareRequest request) override {
        if (!request.files.isEmpty()) {
            QFile file(request.files.first());
            if (file.open(QIODevice::ReadOnly)) {
                image = QImage::fromData(file.readAll(), "PNG");
            }
        }
        co_return co_await inner.share(std::move(request));
    }
    FakeShareSheet inner;
    QImage image;
};

class FakeGallerySaver final : public GallerySaver {
public:
    QCoro::Task<std::optional<QString>> saveImage(QByteArray png, QString fileName) override {
        names.append(fileName);
        image = QImage::fromData(png, "PNG");
        if (fails) {
            throw std::runtime_error("gallery refused the picture");
        }
        co_return QStringLiteral("/gallery/") + fileName;
    }
    bool fails = false;
    QStringList names;
    QImage image;
};

struct Env {
    FakePlatform fakes;
    ReadingShareSheet shareSheet;
    Env() {
        fakes.clock.set(kNowUtc);
        fakes.platform.shareSheet = &shareSheet;
    }
};
} // namespace

class TestPassCompass : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        AppStyle::registerFonts();
    }

    void init() {
        GlobalData::resetToInitial();
        AppStyle::applyTheme();
    }

    // ---- geometry ----

    void pointFor_data() {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("north on the horizon") << 0.0 << 0.0 << QPointF(150, 10);
        QTest::newRow("east on the horizon") << 90.0 << 0.0 << QPointF(290, 150);
        QTest::newRow("south at 45°") << 180.0 << 45.0 << QPointF(150, 220);
        QTest::newRow("west at 60°") << 270.0 << 60.0 << QPointF(150 - 140.0 / 3, 150);
        QTest::newRow("zenith") << 123.0 << 90.0 << QPointF(150, 150);
        QTest::newRow("north-east on the horizon")
            << 45.0 << 0.0 << QPointF(150 + 140 / std::sqrt(2.0), 150 - 140 / std::sqrt(2.0));
    }

    void pointFor() {
        QFETCH(double, azimuth);
        QFETCH(double, elevation);
        QFETCH(QPointF, expected);
        const QPointF got = EnlargedCompassPainter::pointFor(azimuth, elevation, QPointF(150, 150), 140);
        QVERIFY2(near(got, expected, 1e-9), qPrintable(text(got)));
    }

    void chartGeometry_data() {
        QTest::addColumn<OptDouble>("aos");
        QTest::addColumn<OptDouble>("los");
        QTest::addColumn<OptDouble>("maxElevation");
        QTest::addColumn<QVariantList>("azElTime");
        QTest::addColumn<OptDouble>("highestAzimuth"); // none: no highest point, no arrows
        QTest::addColumn<double>("highestDistance");   // from the centre, in px
        const OptDouble none;
        QTest::newRow("across north without a path: peaks north")
            << OptDouble(350) << OptDouble(10) << OptDouble(40) << QVariantList() << OptDouble(0)
            << 140 * 50 / 90.0;
        QTest::newRow("across south without a path") << OptDouble(170) << OptDouble(190) << OptDouble(30)
                                                     << QVariantList() << OptDouble(180) << 140 * 60 / 90.0;
        QTest::newRow("the short way from north-west to north-east")
            << OptDouble(300) << OptDouble(60) << OptDouble(20) << QVariantList() << OptDouble(0)
            << 140 * 70 / 90.0;
        QTest::newRow("east to west, the short way is over south")
            << OptDouble(100) << OptDouble(260) << OptDouble(45) << QVariantList() << OptDouble(180) << 70.0;
        QTest::newRow("the path's highest sample")
            << OptDouble(200) << OptDouble(20) << OptDouble(72.1)
            << path({{200, 0}, {250, 35.5}, {300, 72.1}, {10, 20}, {20, 0}}) << OptDouble(300)
            << 140 * (90 - 72.1) / 90;
        QTest::newRow("a flat path stays at the AOS azimuth")
            << OptDouble(200) << OptDouble(20) << OptDouble(5) << path({{200, 0}, {240, 0}, {20, 0}})
            << OptDouble(200) << 140 * 85 / 90.0;
        QVariantList unreadable{QVariant(QVariantList{QStringLiteral("250"), 30}),
                                QVariant(QVariantList{260.0}), QVariant(42),
                                QVariant(QVariantList{std::nan(""), 50.0})};
        QTest::newRow("unreadable samples count as no path")
            << OptDouble(350) << OptDouble(10) << OptDouble(40) << unreadable << OptDouble(0)
            << 140 * 50 / 90.0;
        QTest::newRow("above the zenith: drawn at the centre")
            << OptDouble(10) << OptDouble(170) << OptDouble(95) << QVariantList() << OptDouble(90) << 0.0;
        QTest::newRow("below the horizon: drawn on it")
            << OptDouble(10) << OptDouble(70) << OptDouble(-3) << QVariantList() << OptDouble(40) << 140.0;
        QTest::newRow("no AOS azimuth")
            << none << OptDouble(10) << OptDouble(40) << QVariantList() << none << 0.0;
        QTest::newRow("no LOS azimuth")
            << OptDouble(10) << none << OptDouble(40) << QVariantList() << none << 0.0;
        QTest::newRow("no maximum elevation")
            << OptDouble(10) << OptDouble(70) << none << path({{10, 0}, {40, 20}}) << none << 0.0;
    }

    void chartGeometry() {
        QFETCH(OptDouble, aos);
        QFETCH(OptDouble, los);
        QFETCH(OptDouble, maxElevation);
        QFETCH(QVariantList, azElTime);
        QFETCH(OptDouble, highestAzimuth);
        QFETCH(double, highestDistance);
        const EnlargedCompassPainter painter({aos, los, maxElevation, azElTime, false});
        const Geometry g = painter.geometry(kSquare);
        QCOMPARE(g.centre, QPointF(150, 150));
        QCOMPARE(g.radius, 140.0);
        // Markers sit 5 px inside the horizon, each only when its azimuth is known.
        QCOMPARE(g.aos.has_value(), aos.has_value());
        QCOMPARE(g.los.has_value(), los.has_value());
        if (aos) {
            QVERIFY(near(*g.aos, EnlargedCompassPainter::pointFor(*aos, 0, g.centre, 135)));
        }
        if (los) {
            QVERIFY(near(*g.los, EnlargedCompassPainter::pointFor(*los, 0, g.centre, 135)));
        }
        QCOMPARE(g.highest.has_value(), highestAzimuth.has_value());
        QCOMPARE(g.aosArrow.has_value(), highestAzimuth.has_value());
        QCOMPARE(g.losArrow.has_value(), highestAzimuth.has_value());
        if (!highestAzimuth) {
            return;
        }
        QVERIFY(g.highestAzimuth);
        const double off = std::fmod(*g.highestAzimuth - *highestAzimuth + 360.0, 360.0);
        QVERIFY2(off < 1e-9 || off > 360 - 1e-9, qPrintable(QString::number(*g.highestAzimuth)));
        QVERIFY(*g.highestAzimuth >= 0 && *g.highestAzimuth < 360);
        // Where it lands: straight from the azimuth and the distance, independent of pointFor.
        const double rad = *highestAzimuth * std::numbers::pi / 180;
        const QPointF expected(150 + highestDistance * std::sin(rad), 150 - highestDistance * std::cos(rad));
        QVERIFY2(near(*g.highest, expected, 1e-6), qPrintable(text(*g.highest) + " vs " + text(expected)));
    }

    void arrowsRunFromTheHighestPointTowardsTheHorizon() {
        // Highest point in the centre, AOS due east, LOS due north.
        const EnlargedCompassPainter painter(
            {OptDouble(90), OptDouble(0), OptDouble(90), QVariantList(), false});
        const Geometry g = painter.geometry(kSquare);
        QVERIFY(g.aosArrow && g.losArrow);
        const QPolygonF east = *g.aosArrow;
        QCOMPARE(east.size(), 3);
        QVERIFY2(near(east[0], QPointF(186, 150)), qPrintable(text(east[0])));
        QVERIFY(near(east[1], QPointF(168, 156)) || near(east[1], QPointF(168, 144)));
        QVERIFY(near(east[2], QPointF(168, 156)) || near(east[2], QPointF(168, 144)));
        QVERIFY(!near(east[1], east[2]));
        QVERIFY2(near((*g.losArrow)[0], QPointF(150, 114)), qPrintable(text((*g.losArrow)[0])));
        // On the horizon at the AOS itself there is no direction left to point in.
        QVERIFY(!EnlargedCompassPainter::arrowTowards(QPointF(10, 10), QPointF(10, 10)));
    }

    void maxElevationLabel_data() {
        QTest::addColumn<double>("maxElevation");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("above the zenith, labelled as given") << 95.0 << "95.0°" << QRgb(0xFF4CAF50);
        QTest::newRow("50 is green") << 50.0 << "50.0°" << QRgb(0xFF4CAF50);
        QTest::newRow("just below 50 is blue") << 49.95 << "50.0°" << QRgb(0xFF2196F3);
        QTest::newRow("25 is blue") << 25.0 << "25.0°" << QRgb(0xFF2196F3);
        QTest::newRow("10 is deep orange") << 10.0 << "10.0°" << QRgb(0xFFFF5722);
        QTest::newRow("9.9 is red") << 9.9 << "9.9°" << QRgb(0xFFF44336);
        QTest::newRow("0 is red") << 0.0 << "0.0°" << QRgb(0xFFF44336);
    }

    void maxElevationLabel() {
        QFETCH(double, maxElevation);
        QFETCH(QString, label);
        QFETCH(QRgb, colour);
        QCOMPARE(EnlargedCompassPainter::maxElevationText(maxElevation), label);
        QCOMPARE(EnlargedCompassPainter::maxElevationColor(maxElevation).rgba(), colour);
    }

    // What is painted is where the geometry says it is.
    void chartPaintsItsMarkers() {
        // AOS at 80°, LOS at 280°: the pass peaks due north.
        const QPointF centre(150, 150);
        for (const bool withAos : {true, false}) {
            EnlargedCompassPainter painter({withAos ? OptDouble(80) : OptDouble(), OptDouble(280),
                                            OptDouble(60), QVariantList(), false});
            QImage image(300, 300, QImage::Format_ARGB32);
            image.fill(Qt::white);
            {
                QPainter p(&image);
                painter.paint(p, kSquare);
            }
            const QPointF aos = EnlargedCompassPainter::pointFor(80, 0, centre, 135);
            QCOMPARE(colourNear(image, aos, EnlargedCompassPainter::kAosColour), withAos);
            QVERIFY(colourNear(image, EnlargedCompassPainter::pointFor(280, 0, centre, 135),
                               EnlargedCompassPainter::kLosColour));
            // The highest point's ring (radius 13 around it), only with an AOS.
            const QPointF highest = EnlargedCompassPainter::pointFor(0, 60, centre, 140);
            QCOMPARE(colourNear(image, highest + QPointF(13, 0), 0xFF2196F3), withAos);
            QVERIFY(colourNear(image, QPointF(150, 150), 0xFF616161)); // centre dot
        }
    }

    // The track is drawn in two lights: solid in sunlight, dashed in the Earth's shadow, each
    // piece from where the last one ended.
    void chartDrawsTheShadowedPartOfThePath() {
        EnlargedCompassPainter::Inputs inputs{OptDouble(90), OptDouble(270), OptDouble(90), QVariantList(),
                                              false};
        inputs.path = {{90, 0, false}, {90, 45, false}, {90, 90, false},
                       {90, 90, true}, {270, 45, true}, {270, 0, true}};
        EnlargedCompassPainter painter(inputs);
        const Geometry g = painter.geometry(kSquare);
        QCOMPARE(g.sunlitPath.size(), 1);
        QCOMPARE(g.shadowPath.size(), 1);
        QVERIFY(near(g.sunlitPath.first().last(), QPointF(150, 150)));
        QVERIFY(near(g.shadowPath.first().first(), QPointF(150, 150)));
        QImage image(300, 300, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            painter.paint(p, kSquare);
        }
        const QPointF centre(150, 150);
        // Halfway out on each side: east is sunlit, west in the shadow.
        QVERIFY(colourNear(image, EnlargedCompassPainter::pointFor(90, 30, centre, 140),
                           EnlargedCompassPainter::kSunlitPathColour));
        QVERIFY(!colourNear(image, EnlargedCompassPainter::pointFor(90, 30, centre, 140),
                            EnlargedCompassPainter::kShadowPathColour));
        QVERIFY(colourNear(image, EnlargedCompassPainter::pointFor(270, 30, centre, 140),
                           EnlargedCompassPainter::kShadowPathColour, 4));
        QVERIFY(!colourNear(image, EnlargedCompassPainter::pointFor(270, 30, centre, 140),
                            EnlargedCompassPainter::kSunlitPathColour, 4));
        // Without a track nothing is drawn along it.
        QVERIFY(EnlargedCompassPainter({OptDouble(90), OptDouble(270), OptDouble(90), QVariantList(), false})
                    .geometry(kSquare)
                    .shadowPath.isEmpty());
    }

    // ---- the small compass ----

    void smallCompassDots_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<OptDouble>("aos");
        QTest::addColumn<OptDouble>("los");
        QTest::newRow("pass card, north to south") << 40 << OptDouble(0) << OptDouble(180);
        QTest::newRow("pass card, east to west") << 40 << OptDouble(90) << OptDouble(270);
        QTest::newRow("notification card, south-west to north-east") << 30 << OptDouble(225) << OptDouble(45);
        QTest::newRow("no AOS") << 40 << OptDouble() << OptDouble(120);
        QTest::newRow("no LOS") << 30 << OptDouble(300) << OptDouble();
    }

    void smallCompassDots() {
        QFETCH(int, size);
        QFETCH(OptDouble, aos);
        QFETCH(OptDouble, los);
        AzimuthCompass compass(aos, los, size);
        QCOMPARE(compass.size(), QSize(size, size));
        // Dots 2 px inside the horizon circle of radius size / 2 - 2.
        const QPointF north = AzimuthCompass::dotCentre(0, size);
        QVERIFY(near(north, QPointF(size / 2.0, 4)));
        const QImage image = drawn(compass);
        for (const auto& [azimuth, colour] :
             {std::pair{aos, AzimuthCompass::kAosColour}, std::pair{los, AzimuthCompass::kLosColour}}) {
            if (azimuth) {
                QVERIFY2(colourNear(image, AzimuthCompass::dotCentre(*azimuth, size), colour, 0),
                         qPrintable(QString::number(*azimuth)));
            }
            // Nothing of that colour anywhere else on the rim.
            for (int a = 0; a < 360; a += 30) {
                if (!azimuth || std::abs(std::remainder(a - *azimuth, 360.0)) > 20) {
                    QVERIFY2(!colourNear(image, AzimuthCompass::dotCentre(a, size), colour, 0),
                             qPrintable(QString::number(a)));
                }
            }
        }
    }

    void smallCompassActivates() {
        GlobalData::languageCode = QStringLiteral("de");
        AzimuthCompass compass(OptDouble(10), OptDouble(200), AzimuthCompass::kNotificationCardSize);
        QCOMPARE(compass.toolTip(), QStringLiteral("Überflug-Kompass öffnen"));
        QVERIFY(compass.accessibleDescription().contains(QStringLiteral("10°")));
        QVERIFY(uitexts::unexplainedTexts(&compass, QStringLiteral("de")).isEmpty());
        QCOMPARE(compass.focusPolicy(), Qt::StrongFocus);
        QSignalSpy activated(&compass, &AzimuthCompass::activated);
        compass.show();
        QVERIFY(QTest::qWaitForWindowExposed(&compass));
        QTest::mouseClick(&compass, Qt::LeftButton);
        QTest::keyClick(&compass, Qt::Key_Space);
        QTest::keyClick(&compass, Qt::Key_Return);
        QTest::keyClick(&compass, Qt::Key_Enter);
        QTest::keyClick(&compass, Qt::Key_A);
        QTest::mouseClick(&compass, Qt::RightButton);
        QCOMPARE(activated.size(), 4);
    }

    // ---- the dialog ----

    void fileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("parentheses go, spaces join") << "TO-108 (CAS-6)"
                                                     << "TO-108_CAS-6";
        QTest::newRow("runs of white space") << "HADES-ICM \t (SO-125)"
                                             << "HADES-ICM_SO-125";
        QTest::newRow("plain") << "ISS"
                               << "ISS";
        QTest::newRow("path separators and climbing") << "../a/b\\c"
                                                      << "__a_b_c";
        QTest::newRow("what Windows refuses") << "A:B*C?\"<>|"
                                              << "A_B_C";
        QTest::newRow("letters of other scripts stay") << "Сириус 2"
                                                       << "Сириус_2";
    }

    void fileNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(CompassDialog::fileSafeName(name), safe);
        const QString file = CompassDialog::imageFileName(name, kNowUtc.toLocalTime());
        QCOMPARE(file, QStringLiteral("kestrova_compass_") + safe + QStringLiteral("_20261215_133405.png"));
        QVERIFY(!file.contains(QLatin1Char('/')) && !file.contains(QStringLiteral("..")));
    }

    void longNameFitsAFileNameWithRoomForANumber() {
        // Cyrillic letters are two bytes each: 200 of them are 400 bytes.
        const QString file = CompassDialog::imageFileName(QString(200, QChar(0x0421)), kNowUtc.toLocalTime());
        QVERIFY2(file.toUtf8().size() <= 255 - 4, qPrintable(QString::number(file.toUtf8().size())));
        QVERIFY(file.endsWith(QStringLiteral("_20261215_133405.png")));
    }

    void headerAndServiceLines_data() {
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QStringList>("header"); // uplink, downlink, where/when on screen
        QTest::addColumn<QString>("cardWhereWhen");
        QTest::addColumn<QStringList>("services");
        QTest::newRow("ISS") << "ISS"
                             << "JN58td" << true
                             << QStringList{"TX: 145.990 MHz", "RX: 437.800 MHz",
                                            "JN58td - 12/15/2026 - 13:50"}
                             << "JN58td - 12/15/2026 - 12:50 UTC"
                             << QStringList{"SSTV: 145.800 MHz", "Digital: 145.825 MHz"};
        QTest::newRow("TO-108, no time")
            << "TO-108 (CAS-6)"
            << "Home" << false << QStringList{"TX: 435.280 MHz", "RX: 145.925 MHz", "Home"} << "Home"
            << QStringList();
        QTest::newRow("not in the catalogue, no location")
            << "NEWSAT-1"
            << "" << true << QStringList{"<missing>", "<missing>", "12/15/2026 - 13:50"}
            << "12/15/2026 - 12:50 UTC" << QStringList();
        QTest::newRow("nothing to say where or when")
            << "NEWSAT-1"
            << "" << false << QStringList{"<missing>", "<missing>", "<missing>"} << "<missing>"
            << QStringList();
    }

    void headerAndServiceLines() {
        QFETCH(QString, satellite);
        QFETCH(QString, location);
        QFETCH(bool, withTime);
        QFETCH(QStringList, header);
        QFETCH(QString, cardWhereWhen);
        QFETCH(QStringList, services);
        Env env;
        CompassPass pass = issPass();
        pass.satelliteName = satellite;
        pass.locationText = location;
        pass.aosTime = withTime ? std::optional<QDateTime>(kAosLocal) : std::nullopt;
        CompassDialog dialog(pass, env.fakes.platform);
        QCOMPARE(labelText(&dialog, "compassName"), satellite);
        QCOMPARE(QStringList({labelText(&dialog, "compassUplink"), labelText(&dialog, "compassDownlink"),
                              labelText(&dialog, "compassWhereWhen")}),
                 header);
        QCOMPARE(serviceLines(&dialog), services);
        QCOMPARE(dialog.findChild<CompassChart*>()->size(), QSize(300, 300));

        CompassExportCard card(pass);
        QCOMPARE(card.width(), 400);
        QCOMPARE(labelText(&card, "compassUplink"), header[0]);
        QCOMPARE(labelText(&card, "compassWhereWhen"), cardWhereWhen);
        QCOMPARE(serviceLines(&card), services);
        QCOMPARE(labelText(&card, "compassGeneratedBy"), QStringLiteral("Generated by Kestrova"));
        QVERIFY(!dialog.findChild<QLabel*>("compassGeneratedBy"));
    }

    void keyboardReachesTheButtonsAndEscapeCloses() {
        Env env;
        CompassDialog dialog(issPass(), env.fakes.platform);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* save = dialog.findChild<QToolButton*>("compassSaveButton");
        auto* share = dialog.findChild<QToolButton*>("compassShareButton");
        auto* close = dialog.findChild<QToolButton*>("compassCloseButton");
        QCOMPARE(QStringList({save->toolTip(), share->toolTip(), close->toolTip()}),
                 QStringList({"Save image", "Share", "Close"}));
        save->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), share);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), close);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void busyDisablesSaveAndShare() {
        Env env;
        CompassDialog dialog(issPass(), env.fakes.platform);
        dialog.show();
        QSignalSpy busy(&dialog, &CompassDialog::busyChanged);
        auto* save = dialog.findChild<QToolButton*>("compassSaveButton");
        auto* share = dialog.findChild<QToolButton*>("compassShareButton");
        auto saving = dialog.save();
        QVERIFY(dialog.isBusy());
        QVERIFY(!save->isEnabled() && !share->isEnabled());
        runTask(dialog.share()); // refused while the save runs
        QVERIFY(!runTask(dialog.save()));
        QVERIFY(env.shareSheet.inner.requests.isEmpty());
        QVERIFY(runTask(std::move(saving)));
        QVERIFY(!dialog.isBusy());
        QVERIFY(save->isEnabled() && share->isEnabled());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(filesIn(env.fakes.paths.pictures()).size(), 1);
    }

    void shareOffersTheCardThenDeletesIt_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("snack");
        QTest::newRow("shared") << int(ShareResult::shared) << ""
                                << "Image shared successfully";
        QTest::newRow("dismissed") << int(ShareResult::dismissed) << ""
                                   << "Share cancelled";
        QTest::newRow("unavailable") << int(ShareResult::unavailable) << ""
                                     << "Sharing unavailable";
        QTest::newRow("share sheet fails")
            << int(ShareResult::shared) << "mail program gone at https://x.example/send?apiKey=ABCDEF123456"
            << "Error: mail program gone at";
    }

    void shareOffersTheCardThenDeletesIt() {
        QFETCH(int, result);
        QFETCH(QString, failure);
        QFETCH(QString, snack);
        Env env;
        env.shareSheet.inner.result = ShareResult(result);
        env.shareSheet.inner.failWith = failure;
        CompassPass pass = issPass();
        pass.satelliteName = QStringLiteral("TO-108 (CAS-6)");
        CompassDialog dialog(pass, env.fakes.platform);
        dialog.show();
        runTask(dialog.share());
        QCOMPARE(env.shareSheet.inner.requests.size(), 1);
        const ShareRequest request = env.shareSheet.inner.requests.first();
        QCOMPARE(request.files, QStringList{env.fakes.paths.temporary() +
                                            "/kestrova_compass_TO-108_CAS-6_20261215_133405.png"});
        QCOMPARE(request.subject, QStringLiteral("TO-108 (CAS-6) Pass - 12/15/2026 - 12:50 UTC"));
        QCOMPARE(env.shareSheet.image.width(), 800); // 400 px at ratio 2
        QVERIFY(filesIn(env.fakes.paths.temporary()).isEmpty());
        QVERIFY2(snackText(&dialog).startsWith(snack), qPrintable(snackText(&dialog)));
        QVERIFY(!snackText(&dialog).contains(QStringLiteral("ABCDEF123456")));
        QVERIFY(!dialog.isBusy());
    }

    void shareWithoutAShareSheetIsUnavailable() {
        Env env;
        env.fakes.platform.shareSheet = nullptr;
        CompassDialog dialog(issPass(), env.fakes.platform);
        dialog.show();
        runTask(dialog.share());
        QCOMPARE(snackText(&dialog), QStringLiteral("Sharing unavailable"));
        QVERIFY(filesIn(env.fakes.paths.temporary()).isEmpty());
        QVERIFY(!dialog.isBusy());
    }

    void saveWritesIntoThePicturesFolder() {
        Env env;
        CompassPass pass = issPass();
        pass.satelliteName = QStringLiteral("TO-108 (CAS-6)");
        CompassDialog dialog(pass, env.fakes.platform);
        dialog.show();
        QSignalSpy saved(&dialog, &CompassDialog::imageSaved);
        const auto first = runTask(dialog.save());
        const auto second = runTask(dialog.save()); // the same second: a new name, not over the first
        const QString folder = env.fakes.paths.pictures();
        QCOMPARE(first,
                 std::optional<QString>(folder + "/kestrova_compass_TO-108_CAS-6_20261215_133405.png"));
        QCOMPARE(second,
                 std::optional<QString>(folder + "/kestrova_compass_TO-108_CAS-6_20261215_133405_2.png"));
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.first().first().toString(), *first);
        QCOMPARE(QImage(*first, "PNG").width(), 800);
        QCOMPARE(snackText(&dialog), QStringLiteral("Image saved to ") + QDir::toNativeSeparators(folder));
    }

    void saveThroughTheGallery_data() {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("snack");
        QTest::newRow("saved") << false << "Image saved to /gallery";
        QTest::newRow("refused") << true << "Operation failed.";
    }

    void saveThroughTheGallery() {
        QFETCH(bool, fails);
        QFETCH(QString, snack);
        Env env;
        FakeGallerySaver gallery;
        gallery.fails = fails;
        env.fakes.platform.gallerySaver = &gallery;
        CompassDialog dialog(issPass(), env.fakes.platform);
        dialog.show();
        const auto path = runTask(dialog.save());
        QCOMPARE(gallery.names, QStringList{"kestrova_compass_ISS_20261215_133405.png"});
        QCOMPARE(gallery.image.width(), 800);
        QCOMPARE(path.has_value(), !fails);
        QCOMPARE(snackText(&dialog), snack);
        QVERIFY(filesIn(env.fakes.paths.pictures()).isEmpty());
        QVERIFY(!dialog.isBusy());
    }

    void saveWithoutAnywhereToSaveFails() {
        Env env;
        env.fakes.platform.paths = nullptr;
        CompassDialog dialog(issPass(), env.fakes.platform);
        dialog.show();
        QVERIFY(!runTask(dialog.save()));
        QCOMPARE(snackText(&dialog), QStringLiteral("Operation failed."));
    }

    // Everything but the satellite's and the place's names follows the language, on screen and on
    // the image; right-to-left languages lay the dialog out right to left.
    void everyTextFollowsTheLanguage_data() { uitexts::addLanguageRows(); }

    void everyTextFollowsTheLanguage() {
        QFETCH(QString, language);
        GlobalData::languageCode = language;
        Env env;
        const QSet<QString> place{QStringLiteral("compassWhereWhen")};
        CompassDialog dialog(issPass(), env.fakes.platform);
        QCOMPARE(dialog.layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(labelText(&dialog, "compassUplink"),
                 labels::trArgs(LabelKey::compassUplink,
                                {{"freq", labels::quantity(QStringLiteral("145.990 MHz"))}}));
        QStringList found = uitexts::unexplainedTexts(&dialog, language, place);
        CompassExportCard card(issPass());
        found += uitexts::unexplainedTexts(&card, language, place);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    void screenshots() {
        if (shots::folder().isEmpty()) {
            QSKIP("KESTROVA_SHOTS is not set");
        }
        for (const auto& [dark, language, name] :
             {std::tuple{false, "en", "compass_dialog_light"}, std::tuple{true, "en", "compass_dialog_dark"},
              std::tuple{false, "ar", "compass_dialog_arabic"}}) {
            GlobalData::isDarkMode = dark;
            GlobalData::languageCode = QString::fromLatin1(language);
            AppStyle::applyTheme();
            Env env;
            CompassDialog dialog(issPass(), env.fakes.platform);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(shots::save(&dialog, QString::fromLatin1(name)));
            QVERIFY(shots::saveDrawn(QString::fromLatin1(name) + QStringLiteral("_card"), [&dialog] {
                return QImage::fromData(runTask(dialog.renderCard()).value_or(QByteArray()), "PNG");
            }));
        }
        AzimuthCompass small(OptDouble(200), OptDouble(20), AzimuthCompass::kPassCardSize);
        QVERIFY(shots::saveDrawn(QStringLiteral("compass_small"), [&small] {
            return small.grab().scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }));
    }
};

QTEST_MAIN(TestPassCompass)
#include "tst_pass_compass.moc"
