// The pass timeline: reading pass records, grouping satellites, the chart's geometry and what is
// painted where, the export's size bound and failure messages; then the timeline page with its
// zooming view and its share flow.

#include "core/global_data.h"
#include "core/image_size.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/run_task.h"
#include "fakes/screenshots.h"
#include "i18n/globallables.h"
#include "passes/pass_reader.h"
#include "passes/timeline_painter.h"
#include "passes/ui/pass_details_dialog.h"
#include "passes/ui/pass_timeline_page.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

using OptDouble = std::optional<double>;
Q_DECLARE_METATYPE(OptDouble)

namespace {
using passes::TimelinePainter;
namespace tl = passes::timeline;

// Local time, so that the texts below do not depend on the machine's zone.
const QDateTime kStart(QDate(2026, 12, 15), QTime(13, 0), Qt::LocalTime);
const QDateTime kEnd3h = kStart.addSecs(3 * 3600);

// A pass of `satellite` from `from` to `to` seconds after kStart; no elevation key for none.
PassRecord pass(const QString& satellite, qint64 from, qint64 to, OptDouble maxEl = 40.0) {
    PassRecord record{{QStringLiteral("satellite_name"), satellite},
                      {QStringLiteral("start"), kStart.addSecs(from).toString(Qt::ISODateWithMs)},
                      {QStringLiteral("end"), kStart.addSecs(to).toString(Qt::ISODateWithMs)}};
    if (maxEl) {
        record.insert(QStringLiteral("max_elevation"), *maxEl);
    }
    return record;
}

// `count` satellites SAT-1, SAT-2, ... each with `perSatellite` ten-minute passes spread over `hours`.
QList<PassRecord> manyPasses(int count, int perSatellite, int hours) {
    QList<PassRecord> list;
    for (int s = 0; s < count; ++s) {
        for (int p = 0; p < perSatellite; ++p) {
            const qint64 from = 3600LL * hours * p / perSatellite + 97LL * s;
            list.append(
                pass(QStringLiteral("SAT-%1").arg(s + 1), from, from + 600, 5.0 + (s * 7 + p * 13) % 80));
        }
    }
    return list;
}

// Three satellites over three hours: SO-50 with two passes, AO-91 and RS-44 with one each.
QList<PassRecord> threeSatellites() {
    return {pass(QStringLiteral("AO-91"), 1800, 5400, 55.0), pass(QStringLiteral("SO-50"), 6000, 7800, 20.0),
            pass(QStringLiteral("SO-50"), 9000, 10500, std::nullopt),
            pass(QStringLiteral("RS-44"), 600, 1500, 33.0)};
}

bool near(QRgb got, QRgb want, int tolerance = 3) {
    return std::abs(qRed(got) - qRed(want)) <= tolerance &&
           std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(got) - qBlue(want)) <= tolerance;
}

QString hex(QRgb colour) {
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QImage drawn(const TimelinePainter& chart, bool dark, const QRect& exposed = QRect(),
             QRgb fill = 0xFFFF00FF) {
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    const QRect area = exposed.isNull() ? image.rect() : exposed;
    painter.setClipRect(area);
    chart.paint(painter, QRectF(area), dark);
    return image;
}

bool samePoint(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

// The page in a window of its own that can show messages, over the fakes.
struct PageHost {
    FakePlatform fake;
    FakeShareSheet shareSheet;
    QWidget window;
    PassTimelinePage* page = nullptr;

    explicit PageHost(const QList<PassRecord>& passes, const QDateTime& end = kEnd3h,
                      QSize size = QSize(1000, 640), const std::optional<QDateTime>& now = std::nullopt) {
        if (now) {
            fake.clock.set(*now);
        }
        fake.platform.shareSheet = &shareSheet;
        AppSnackBar::enableFor(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new PassTimelinePage(passes, QStringLiteral("JO31"), kStart, end, &fake.platform, &window);
        layout->addWidget(page);
        window.resize(size);
        window.show();
    }
    bool shown() { return QTest::qWaitForWindowExposed(&window); }
    TimelineView* view() const { return page->view(); }
    QString snack() const {
        AppSnackBar* bar = AppSnackBar::current(page);
        return bar != nullptr ? bar->text() : QString();
    }
    QString text(const char* name) const {
        auto* label = page->findChild<QLabel*>(QLatin1String(name));
        return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    QStringList files() const { return QDir(fake.paths.temporary()).entryList(QDir::Files); }
    void wheel(const QPointF& at, int delta) {
        QWheelEvent event(at, view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view()->viewport(), &event);
    }
    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, view()->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &event);
    }
};
} // namespace

class TestTimeline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        GlobalData::languageCode = QStringLiteral("en");
        GlobalData::isDarkMode = false;
        GlobalData::fontScale = 1.0;
        AppStyle::applyTheme();
    }
    // The screenshots switch to Arabic and the dark theme; nothing after them should inherit it.
    void cleanup() { init(); }

    // ---- readers ----

    void readers_data() {
        QTest::addColumn<PassRecord>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("start"); // invalid: none
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<OptDouble>("elevation");
        const QDateTime aos(QDate(2026, 12, 15), QTime(11, 0), Qt::UTC);
        const QDateTime los = aos.addSecs(600);
        const QString aosText = QStringLiteral("2026-12-15T11:00:00.000Z");
        const QString losText = QStringLiteral("2026-12-15T11:10:00Z"); // without milliseconds
        const auto track = [](QVariantList samples) {
            return QVariantMap{{QStringLiteral("az_el_time"), samples}};
        };
        const OptDouble none;

        QTest::newRow("satellite_name before satellite")
            << PassRecord{{"satellite_name", "SO-50"}, {"satellite", QVariantMap{{"name", "AO-91"}}}}
            << "SO-50" << QDateTime() << QDateTime() << none;
        QTest::newRow("satellite map") << PassRecord{{"satellite", QVariantMap{{"name", "AO-91"}}}} << "AO-91"
                                       << QDateTime() << QDateTime() << none;
        QTest::newRow("satellite map without a name") << PassRecord{{"satellite", QVariantMap{{"id", 43017}}}}
                                                      << "" << QDateTime() << QDateTime() << none;
        QTest::newRow("satellite text")
            << PassRecord{{"satellite", "RS-44"}} << "RS-44" << QDateTime() << QDateTime() << none;
        QTest::newRow("satellite a number")
            << PassRecord{{"satellite", 7}} << "" << QDateTime() << QDateTime() << none;
        QTest::newRow("start / end") << PassRecord{{"start", aosText}, {"end", losText}} << "" << aos << los
                                     << none;
        QTest::newRow("start_time / end_time")
            << PassRecord{{"start_time", aosText}, {"end_time", losText}} << "" << aos << los << none;
        QTest::newRow("aos_time / los_time")
            << PassRecord{{"aos_time", aosText}, {"los_time", losText}} << "" << aos << los << none;
        QTest::newRow("aos / los") << PassRecord{{"aos", aosText}, {"los", losText}} << "" << aos << los
                                   << none;
        QTest::newRow("time") << PassRecord{{"time", aosText}} << "" << aos << QDateTime() << none;
        QTest::newRow("start before aos")
            << PassRecord{{"aos", losText}, {"start", aosText}} << "" << aos << QDateTime() << none;
        QTest::newRow("date-time values")
            << PassRecord{{"start", aos}, {"end", los}} << "" << aos << los << none;
        QTest::newRow("unreadable times") << PassRecord{{"start", "soon"}, {"end", "2026-13-40T99:00"}} << ""
                                          << QDateTime() << QDateTime() << none;
        QTest::newRow("max_elevation")
            << PassRecord{{"max_elevation", 41.5}} << "" << QDateTime() << QDateTime() << OptDouble(41.5);
        QTest::newRow("elevation") << PassRecord{{"elevation", 12.0}} << "" << QDateTime() << QDateTime()
                                   << OptDouble(12.0);
        QTest::newRow("max_el") << PassRecord{{"max_el", 3}} << "" << QDateTime() << QDateTime()
                                << OptDouble(3);
        QTest::newRow("peak_elevation")
            << PassRecord{{"peak_elevation", 88.8}} << "" << QDateTime() << QDateTime() << OptDouble(88.8);
        // The pass cards read a numeric text as no number; the chart gives the pass the same class.
        QTest::newRow("numeric text")
            << PassRecord{{"max_elevation", "45"}} << "" << QDateTime() << QDateTime() << none;
        QTest::newRow("track peak wins")
            << PassRecord{{"pass", track({QVariantList{10.0, 0.0}, QVariantList{90.0, 62.5},
                                          QVariantList{170.0, 1.0}})},
                          {"max_elevation", 20.0}}
            << "" << QDateTime() << QDateTime() << OptDouble(62.5);
        QTest::newRow("track all at 0 hides max_elevation")
            << PassRecord{{"pass", track({QVariantList{10.0, 0.0}, QVariantList{170.0, 0.0}})},
                          {"max_elevation", 70.0}}
            << "" << QDateTime() << QDateTime() << none;
        QTest::newRow("short and odd samples skipped")
            << PassRecord{{"pass", track({QVariantList{10.0}, QVariantList{20.0, "high"}, QVariant(5.0),
                                          QVariantList{30.0, 17.0, "2026-12-15T11:05:00Z"}})}}
            << "" << QDateTime() << QDateTime() << OptDouble(17.0);
        QTest::newRow("pass without a track")
            << PassRecord{{"pass", QVariantMap{{"az", 1}}}, {"max_el", 24.0}} << "" << QDateTime()
            << QDateTime() << OptDouble(24.0);
    }

    void readers() {
        QFETCH(PassRecord, record);
        QFETCH(QString, name);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(OptDouble, elevation);
        QCOMPARE(tl::satelliteName(record), name);
        const auto aos = tl::start(record);
        const auto los = tl::end(record);
        QCOMPARE(aos.has_value(), start.isValid());
        QCOMPARE(los.has_value(), end.isValid());
        if (aos) {
            QCOMPARE(*aos, start);
            QCOMPARE(aos->timeSpec(), Qt::LocalTime);
        }
        if (los) {
            QCOMPARE(*los, end);
        }
        QCOMPARE(tl::maxElevation(record), elevation);
    }

    // ---- grouping and geometry ----

    void chartSize_data() {
        QTest::addColumn<qint64>("windowSeconds");
        QTest::addColumn<int>("satellites");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("hours");
        QTest::newRow("3 h, 2 satellites") << 3 * 3600LL << 2 << QSize(1400, 180) << 4;
        QTest::newRow("3 h 59 min") << 3 * 3600LL + 3599 << 1 << QSize(1400, 140) << 4;
        QTest::newRow("no length") << 0LL << 1 << QSize(500, 140) << 1;
        QTest::newRow("end before start") << -7200LL << 1 << QSize(500, 140) << 1;
        QTest::newRow("72 h, 77 satellites") << 72 * 3600LL << 77 << QSize(22100, 3180) << 73;
    }

    void chartSize() {
        QFETCH(qint64, windowSeconds);
        QFETCH(int, satellites);
        QFETCH(QSize, size);
        QFETCH(int, hours);
        const TimelinePainter chart(manyPasses(satellites, 1, 1), kStart, kStart.addSecs(windowSeconds));
        QCOMPARE(chart.hours(), hours);
        QCOMPARE(chart.rows(), satellites);
        QCOMPARE(chart.size(), size);
    }

    void barGeometry_data() {
        QTest::addColumn<qint64>("from"); // seconds after the window's start
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("one minute is 5 px") << 1800LL << 1860LL << QRectF(300, 58, 5, 24);
        QTest::newRow("an hour is 300 px") << 0LL << 3600LL << QRectF(150, 58, 300, 24);
        QTest::newRow("seconds do not count") << 1859LL << 1919LL << QRectF(300, 58, 5, 24);
        QTest::newRow("reversed: 2 px at its start") << 1800LL << 1200LL << QRectF(300, 58, 2, 24);
        QTest::newRow("no length: 2 px") << 1800LL << 1800LL << QRectF(300, 58, 2, 24);
        // Minutes before the window are truncated toward zero too.
        QTest::newRow("before the window") << -630LL << 30LL << QRectF(100, 58, 50, 24);
    }

    void barGeometry() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QRectF, rect);
        const TimelinePainter chart({pass(QStringLiteral("AO-91"), from, to)}, kStart, kEnd3h);
        QCOMPARE(chart.bars(0).size(), 1);
        QCOMPARE(chart.bars(0).first().rect, rect);
    }

    void barsSitInTheirSatellitesRow() {
        const TimelinePainter chart(threeSatellites(), kStart, kEnd3h);
        QCOMPARE(chart.satellites(), (QStringList{"SO-50", "AO-91", "RS-44"}));
        QCOMPARE(chart.bars(0).size(), 2);
        QCOMPARE(chart.bars(2).size(), 1);
        for (int row = 0; row < chart.rows(); ++row) {
            for (const passes::TimelineBar& bar : chart.bars(row)) {
                QCOMPARE(bar.row, row);
                QCOMPARE(bar.rect.top(), 58.0 + 40 * row);
                QCOMPARE(bar.outline, chart.colorOf(chart.satellites().at(row)));
            }
        }
    }

    void fillAndLabel_data() {
        QTest::addColumn<PassRecord>("extra"); // keys added to a pass of AO-91
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QString>("label");
        const auto track = [](double peak) {
            return QVariantMap{
                {QStringLiteral("az_el_time"),
                 QVariantList{QVariantList{10.0, 0.0}, QVariantList{90.0, peak}, QVariantList{170.0, 0.0}}}};
        };
        QTest::newRow("50 is excellent")
            << PassRecord{{"max_elevation", 50.0}} << 10 << QRgb(0xFFA5D6A7) << "Max:50.0°";
        QTest::newRow("49.9 is good")
            << PassRecord{{"max_elevation", 49.94}} << 10 << QRgb(0xFF90CAF9) << "Max:49.9°";
        QTest::newRow("30 is good") << PassRecord{{"max_elevation", 30.0}} << 10 << QRgb(0xFF90CAF9)
                                    << "Max:30.0°";
        QTest::newRow("15 is fair") << PassRecord{{"max_elevation", 15.0}} << 10 << QRgb(0xFFFFCC80)
                                    << "Max:15.0°";
        QTest::newRow("14.9 is poor")
            << PassRecord{{"max_elevation", 14.9}} << 10 << QRgb(0xFFEF9A9A) << "Max:14.9°";
        QTest::newRow("unknown is grey") << PassRecord{} << 10 << QRgb(0xFFE0E0E0) << "";
        QTest::newRow("track at 0: grey despite max_elevation")
            << PassRecord{{"max_elevation", 70.0}, {"pass", track(0.0)}} << 10 << QRgb(0xFFE0E0E0) << "";
        QTest::newRow("track peak") << PassRecord{{"max_elevation", 10.0}, {"pass", track(62.34)}} << 10
                                    << QRgb(0xFFA5D6A7) << "Max:62.3°";
        // The text only where it fits inside the bar, never running over its neighbour.
        QTest::newRow("25 px: no room") << PassRecord{{"max_elevation", 40.0}} << 5 << QRgb(0xFF90CAF9) << "";
        QTest::newRow("35 px: no room") << PassRecord{{"max_elevation", 40.0}} << 7 << QRgb(0xFF90CAF9) << "";
        QTest::newRow("60 px: text") << PassRecord{{"max_elevation", 40.0}} << 12 << QRgb(0xFF90CAF9)
                                     << "Max:40.0°";
    }

    void fillAndLabel() {
        QFETCH(PassRecord, extra);
        QFETCH(int, minutes);
        QFETCH(QRgb, fill);
        QFETCH(QString, label);
        PassRecord record = pass(QStringLiteral("AO-91"), 600, 600 + 60LL * minutes, std::nullopt);
        record.insert(extra);
        const TimelinePainter chart({record}, kStart, kEnd3h);
        QCOMPARE(chart.bars(0).size(), 1);
        const passes::TimelineBar& bar = chart.bars(0).first();
        QCOMPARE(bar.rect.width(), 5.0 * minutes);
        QCOMPARE(hex(bar.fill.rgba()), hex(fill));
        QCOMPARE(bar.label, label);
    }

    void satellitesOrderedByPassCount() {
        // Unnamed passes are not drawn; equal counts keep the order names were first met in.
        PassRecord unnamed = pass(QString(), 0, 600);
        unnamed.remove(QStringLiteral("satellite_name"));
        const QList<PassRecord> list{
            pass("AO-91", 0, 600),   pass("SO-50", 700, 900),   unnamed,
            pass("RS-44", 100, 200), pass("SO-50", 1000, 1200), pass("RS-44", 300, 400),
            pass("RS-44", 500, 600), pass("AO-91", 800, 1000),  pass("", 0, 60)};
        const TimelinePainter chart(list, kStart, kEnd3h);
        QCOMPARE(chart.satellites(), (QStringList{"RS-44", "AO-91", "SO-50"}));
        QCOMPARE(chart.passesOf(QStringLiteral("RS-44")).size(), 3);
        // Colours follow the order names were met in, not the order of rows.
        QCOMPARE(chart.colorOf(QStringLiteral("AO-91")).rgba(), tl::kPalette[0]);
        QCOMPARE(chart.colorOf(QStringLiteral("SO-50")).rgba(), tl::kPalette[1]);
        QCOMPARE(chart.colorOf(QStringLiteral("RS-44")).rgba(), tl::kPalette[2]);
        QCOMPARE(chart.size().height(), 100 + 3 * 40);
    }

    void paletteStartsAgainAfterFifteen() {
        const TimelinePainter chart(manyPasses(16, 1, 3), kStart, kEnd3h);
        QCOMPARE(chart.rows(), 16);
        QCOMPARE(chart.colorOf(QStringLiteral("SAT-15")).rgba(), tl::kPalette[14]);
        QCOMPARE(chart.colorOf(QStringLiteral("SAT-16")).rgba(), tl::kPalette[0]);
        QCOMPARE(chart.bars(15).first().outline.rgba(), tl::kPalette[0]);
    }

    // At a larger text scale the rows grow with the texts, and a bar needs more room for its text.
    void followsTheTextScale() {
        const auto shortestWithText = [] {
            for (int minutes = 1; minutes <= 60; ++minutes) {
                const TimelinePainter chart({pass(QStringLiteral("AO-91"), 600, 600 + 60LL * minutes, 40.0)},
                                            kStart, kEnd3h);
                if (!chart.bars(0).first().label.isEmpty()) {
                    return std::pair{minutes, chart.bars(0).first().rect.height()};
                }
            }
            return std::pair{0, 0.0};
        };
        const auto [normalMinutes, normalBar] = shortestWithText();
        const TimelinePainter normal(threeSatellites(), kStart, kEnd3h);
        GlobalData::fontScale = 1.4;
        const auto [largeMinutes, largeBar] = shortestWithText();
        const TimelinePainter large(threeSatellites(), kStart, kEnd3h);
        QVERIFY(normalMinutes > 0);
        QVERIFY2(largeMinutes > normalMinutes, qPrintable(QString::number(largeMinutes)));
        QVERIFY(largeBar > normalBar);
        QCOMPARE(normal.rowHeight(), tl::kRowHeight);
        QCOMPARE(large.rowHeight(), 56);
        QVERIFY(large.size().height() > normal.size().height() + 3 * 16);
        // Time keeps its scale across.
        QCOMPARE(large.size().width(), normal.size().width());
    }

    // ---- painting ----

    // A row's faint name in each hour column stays off the row's bars: a bar under a column's
    // middle keeps its fill there; a free column still shows the name.
    void namesInTheColumnsStayOffTheBars() {
        // A grey bar (no elevation, so no text of its own) from x 250 to 350, across the middle of
        // the first hour's column (x 300).
        const TimelinePainter chart({pass(QStringLiteral("AO-91"), 1200, 2400, std::nullopt)}, kStart,
                                    kEnd3h);
        const QImage image = drawn(chart, false);
        const passes::TimelineBar& bar = chart.bars(0).first();
        QVERIFY(bar.rect.left() < 300 && bar.rect.right() > 300);
        QStringList marked;
        for (int y = int(bar.rect.center().y()) - 4; y <= int(bar.rect.center().y()) + 4; ++y) {
            for (int x = int(bar.rect.left()) + 4; x <= int(bar.rect.right()) - 4; ++x) {
                if (!near(image.pixel(x, y), bar.fill.rgb(), 2) && x % 50 != 0) { // minor grid lines
                    marked.append(QStringLiteral("(%1, %2)").arg(x).arg(y));
                }
            }
        }
        QVERIFY2(marked.isEmpty(), qPrintable(marked.mid(0, 10).join(QLatin1Char(' '))));
        // The second hour's column (middle at x 600) is free: the name is there.
        const QRgb background = image.pixel(560, 70);
        bool named = false;
        for (int x = 580; x <= 620 && !named; ++x) {
            named = !near(image.pixel(x, 70), background, 25);
        }
        QVERIFY(named);
    }

    // The now line where the clock stands, across the rows; none outside the chart's hours.
    void nowLine_data() {
        QTest::addColumn<qint64>("fromStart");
        QTest::addColumn<bool>("shown");
        QTest::newRow("90 minutes in") << 5400LL << true;
        QTest::newRow("before the window") << -600LL << false;
        QTest::newRow("after the chart") << 5 * 3600LL << false;
    }
    void nowLine() {
        QFETCH(qint64, fromStart);
        QFETCH(bool, shown);
        TimelinePainter chart(threeSatellites(), kStart, kEnd3h);
        const QImage without = drawn(chart, false);
        chart.setNow(kStart.addSecs(fromStart));
        QCOMPARE(chart.nowX().has_value(), shown);
        const QImage with = drawn(chart, false);
        if (!shown) {
            QCOMPARE(with, without);
            return;
        }
        QCOMPARE(*chart.nowX(), 150.0 + 90 * 5);
        // Red over each row's free strip above its bars.
        for (int row = 0; row < chart.rows(); ++row) {
            const QRgb at = with.pixel(600, tl::kTop + row * tl::kRowHeight + 4);
            QVERIFY2(qRed(at) > 180 && qGreen(at) < 90 && qBlue(at) < 90, qPrintable(hex(at)));
        }
    }

    // Each bar's fill inside it and its satellite's colour on its top edge; the background where
    // nothing is drawn, in both themes.
    void paintsWhereTheGeometrySays() {
        const TimelinePainter chart(threeSatellites(), kStart, kEnd3h);
        for (const bool dark : {false, true}) {
            const QImage image = drawn(chart, dark);
            for (int row = 0; row < chart.rows(); ++row) {
                for (const passes::TimelineBar& bar : chart.bars(row)) {
                    const QPoint inside(int(bar.rect.left()) + 4, int(bar.rect.center().y()));
                    QVERIFY2(near(image.pixel(inside), bar.fill.rgb()),
                             qPrintable(hex(image.pixel(inside)) + " at " + QString::number(inside.x())));
                    const QPoint edge(int(bar.rect.left() + bar.rect.width() / 4), int(bar.rect.top()));
                    QVERIFY2(near(image.pixel(edge), bar.outline.rgb(), 8),
                             qPrintable(hex(image.pixel(edge))));
                    // Above the bar, in the row's free strip, is background.
                    const QPoint above(int(bar.rect.left()) + 25, int(bar.rect.top()) - 4);
                    const QRgb background = image.pixel(above);
                    if (dark) {
                        QVERIFY2(near(background, 0xFF1E2D3C), qPrintable(hex(background)));
                    } else {
                        QVERIFY2(qRed(background) >= 0xB3 - 2 && qRed(background) <= 0xE3 + 2 &&
                                     qGreen(background) >= 0xE5 - 2 && qBlue(background) >= 0xFC - 2,
                                 qPrintable(hex(background)));
                    }
                }
            }
            // SO-50's row (0) has nothing where AO-91's bar (row 1, x 300..600) is.
            QVERIFY(!near(image.pixel(340, 70), chart.bars(1).first().fill.rgb(), 20));
            QVERIFY(near(image.pixel(340, 110), chart.bars(1).first().fill.rgb()));
        }
    }

    // Painting only a part draws there exactly what painting the whole chart draws.
    void partialPaintMatchesWhole_data() {
        QTest::addColumn<QRect>("exposed");
        QTest::newRow("middle, through bars and a name") << QRect(420, 60, 380, 90);
        QTest::newRow("left column") << QRect(0, 40, 170, 120);
        QTest::newRow("axis") << QRect(590, 0, 250, 55);
        QTest::newRow("right edge") << QRect(1300, 0, 100, 220);
        QTest::newRow("footer") << QRect(600, 170, 300, 50);
    }

    void partialPaintMatchesWhole() {
        QFETCH(QRect, exposed);
        const TimelinePainter chart(threeSatellites(), kStart, kEnd3h);
        const QImage whole = drawn(chart, false);
        const QImage part = drawn(chart, false, exposed);
        // Antialiased edges of lines cut at the exposed edge may round a step differently.
        QStringList differing;
        for (int y = exposed.top(); y <= exposed.bottom(); ++y) {
            for (int x = exposed.left(); x <= exposed.right(); ++x) {
                if (!near(part.pixel(x, y), whole.pixel(x, y), 2)) {
                    differing.append(QStringLiteral("(%1, %2)").arg(x).arg(y));
                }
            }
        }
        QVERIFY2(differing.isEmpty(), qPrintable(differing.mid(0, 10).join(QLatin1Char(' '))));
        // And the part is not blank: something of the chart was drawn there.
        QVERIFY(part.pixel(exposed.center()) != 0xFFFF00FF);
    }

    void renderPngHasTheImageSize() {
        const TimelinePainter chart(threeSatellites(), kStart, kEnd3h);
        const auto png = chart.renderPng(0.625, true);
        QVERIFY(png);
        const QImage image = QImage::fromData(*png, "PNG");
        QCOMPARE(image.size(), QSize(875, 138)); // 1400 x 220 at 0.625, rounded up
        QVERIFY(near(image.pixel(image.width() - 1, image.height() - 1), 0xFF1E2D3C));
        QVERIFY(!chart.renderPng(0, false));
    }

    // ---- export rules ----

    void cappedPixelRatio_data() {
        QTest::addColumn<QSizeF>("logical");
        QTest::addColumn<double>("wanted");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<qint64>("maxPixels");
        QTest::addColumn<double>("expected"); // NaN: below `wanted`, at the limit
        const double atLimit = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("small chart keeps 5") << QSizeF(1400, 180) << 5.0 << 16384 << 100'000'000LL << 5.0;
        QTest::newRow("77 satellites x 72 h")
            << QSizeF(22100, 3180) << 5.0 << 16384 << 100'000'000LL << atLimit;
        QTest::newRow("pixel count binds") << QSizeF(14000, 9000) << 5.0 << 16384 << 100'000'000LL << atLimit;
        QTest::newRow("side 1500") << QSizeF(1000, 500) << 2.0 << 1500 << 100'000'000LL << 1.5;
        QTest::newRow("exactly at the side") << QSizeF(1000, 500) << 1.5 << 1500 << 100'000'000LL << 1.5;
        QTest::newRow("odd sizes") << QSizeF(333.3, 77.7) << 5.0 << 1000 << 50'000LL << atLimit;
        QTest::newRow("empty") << QSizeF() << 3.0 << 16384 << 100'000'000LL << 3.0;
    }

    void cappedPixelRatio() {
        QFETCH(QSizeF, logical);
        QFETCH(double, wanted);
        QFETCH(int, maxSide);
        QFETCH(qint64, maxPixels);
        QFETCH(double, expected);
        const qreal ratio = ::cappedPixelRatio(logical, wanted, maxSide, maxPixels);
        if (!std::isnan(expected)) {
            QCOMPARE(ratio, expected);
        }
        QVERIFY(ratio > 0 && ratio <= wanted);
        if (logical.isEmpty()) {
            return;
        }
        const auto fits = [&](qreal r) {
            const QSize pixels = imagePixelSize(logical, r);
            return pixels.width() <= maxSide && pixels.height() <= maxSide &&
                   qint64(pixels.width()) * pixels.height() <= maxPixels;
        };
        QVERIFY(fits(ratio));
        if (ratio < wanted) {
            // The largest that fits: a hair more does not.
            QVERIFY(!fits(ratio * (1 + 1e-6)));
        }
    }

    void exportFailureMessages_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("key");
        QTest::newRow("render") << "render_context"
                                << "timelineRenderFailed";
        QTest::newRow("conversion") << "image_conversion failed"
                                    << "imageConversionFailed";
        QTest::newRow("file") << "file_creation: Unknown error"
                              << "imageFileSaveFailed";
        QTest::newRow("permission") << "Permission denied"
                                    << "exportPermissionDenied";
        QTest::newRow("space") << "No space left on device"
                               << "exportNoSpace";
        QTest::newRow("storage") << "Insufficient STORAGE"
                                 << "exportNoSpace";
        QTest::newRow("first match wins") << "render_context lost: permission"
                                          << "timelineRenderFailed";
        QTest::newRow("file before space") << "file_creation: no space left"
                                           << "imageFileSaveFailed";
        QTest::newRow("permission before space") << "permission denied, disk space fine"
                                                 << "exportPermissionDenied";
        QTest::newRow("other") << "share target crashed"
                               << "snackExportFailedRetry";
        QTest::newRow("nothing said") << ""
                                      << "snackExportFailedRetry";
    }

    void exportFailureMessages() {
        QFETCH(QString, error);
        QFETCH(QString, key);
        QCOMPARE(labels::keyName(passes::timelineExportFailure(error)), key);
    }

    void exportFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");
        QTest::newRow("written here") << "kestrova_pass_timeline_20261215_130000.png" << true;
        QTest::newRow("older name") << "Satellite_Pass_Timeline_2026-12-15.png" << true;
        QTest::newRow("not a png") << "kestrova_pass_timeline_20261215_130000.csv" << false;
        QTest::newRow("png in the middle") << "kestrova_pass_timeline_x.png.part" << false;
        QTest::newRow("other screen's image") << "kestrova_passes_IO-86_20261215_130000.png" << false;
        QTest::newRow("case matters") << "Kestrova_Pass_Timeline.png" << false;
        QTest::newRow("lower-case inside") << "my_pass_timeline_1.png" << false;
        QTest::newRow("a path") << "sub/kestrova_pass_timeline_1.png" << false;
    }

    void exportFileNames() {
        QFETCH(QString, name);
        QFETCH(bool, own);
        QCOMPARE(passes::isTimelineExportFileName(name), own);
    }

    // ---- the page ----

    void infoLineCountsAndTitle() {
        QList<PassRecord> list = threeSatellites();
        PassRecord unnamed = pass(QString(), 100, 700);
        unnamed.remove(QStringLiteral("satellite_name"));
        list.append(unnamed);
        PageHost h(list);
        QVERIFY(h.shown());
        QCOMPARE(h.text("timelineLocation"), labels::trArgs(LabelKey::timelineLocation, {{"text", "JO31"}}));
        QCOMPARE(h.text("timelinePassCount"), labels::trArgs(LabelKey::timelinePasses, {{"count", "5"}}));
        QCOMPARE(h.text("timelineSatelliteCount"),
                 labels::trArgs(LabelKey::timelineSatellites, {{"count", "3"}}));
        QStringList legend;
        for (QWidget* item : h.page->findChildren<QWidget*>(QStringLiteral("timelineLegend"))) {
            legend += item->findChildren<QLabel*>().last()->text();
        }
        QCOMPARE(legend,
                 (QStringList{labels::tr(LabelKey::qualityExcellent), labels::tr(LabelKey::qualityGood),
                              labels::tr(LabelKey::qualityFair), labels::tr(LabelKey::qualityPoor)}));
        QCOMPARE(h.page->title(), labels::tr(LabelKey::timelineTitlePrefix) +
                                      QStringLiteral(" 12/15/2026 13:00 - 12/15/2026 16:00"));
        QVERIFY(h.view() != nullptr && h.view()->isVisible());
        QVERIFY(h.page->findChild<QLabel*>(QStringLiteral("timelineEmpty")) == nullptr);
    }

    void withoutNamedSatellitesNothingIsDrawn() {
        PassRecord unnamed = pass(QString(), 100, 700);
        unnamed.remove(QStringLiteral("satellite_name"));
        PageHost h({unnamed, pass(QString(), 800, 900)});
        QVERIFY(h.shown());
        QVERIFY(h.view() == nullptr);
        QVERIFY(h.page->findChild<TimelineView*>() == nullptr);
        auto* empty = h.page->findChild<QLabel*>(QStringLiteral("timelineEmpty"));
        QVERIFY(empty != nullptr && empty->isVisible());
        QCOMPARE(empty->text(), labels::tr(LabelKey::passesNoPassesToDisplay));
        QCOMPARE(h.text("timelinePassCount"), labels::trArgs(LabelKey::timelinePasses, {{"count", "2"}}));
        QCOMPARE(h.text("timelineSatelliteCount"),
                 labels::trArgs(LabelKey::timelineSatellites, {{"count", "0"}}));
        runTask(h.page->exportImage());
        QCOMPARE(h.snack(), labels::tr(LabelKey::timelineRenderFailed));
    }

    void initialZoom_data() {
        QTest::addColumn<int>("satellites");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rows fit: actual size") << 3 << 6 << "actual";
        QTest::newRow("too tall: fit") << 20 << 24 << "fit";
        QTest::newRow("far too large: fit") << 77 << 72 << "fit";
        QTest::newRow("a few rows, the whole chart") << 6 << 3 << "whole";
    }

    // "Fit" shows the whole chart where its rows stay readable, else rows of the readable height
    // and a scroll bar; zooming out by hand still goes as far as the whole chart (not below 0.1).
    void initialZoom() {
        QFETCH(int, satellites);
        QFETCH(int, hours);
        QFETCH(QString, expected);
        PageHost h(manyPasses(satellites, 2, hours), kStart.addSecs(3600LL * hours), QSize(1000, 340));
        QVERIFY(h.shown());
        TimelineView* view = h.view();
        const qreal fit = view->fitZoom();
        const qreal rowOnScreen = fit * h.page->chart().rowHeight();
        QVERIFY2(rowOnScreen >= TimelineView::kReadableRowHeight - 1e-9,
                 qPrintable(QString::number(rowOnScreen)));
        if (expected == "actual") {
            QCOMPARE(view->zoom(), 1.0);
            return;
        }
        view->actualSize();
        view->fit();
        QCOMPARE(view->zoom(), fit);
        QCOMPARE(view->minZoom(), std::max(std::min(view->wholeZoom(), 1.0), 0.1));
        const QPointF corner =
            view->viewPointOf(QPointF(h.page->chart().size().width(), h.page->chart().size().height()));
        if (expected == "whole") {
            // The whole chart is in view: its far corner is inside the view.
            QCOMPARE(fit, view->wholeZoom());
            QVERIFY(corner.x() <= view->viewport()->width() + 0.5);
            QVERIFY(corner.y() <= view->viewport()->height() + 0.5);
        } else {
            // Rows of the readable height, the rest reached by scrolling.
            QVERIFY(view->wholeZoom() < fit);
            QCOMPARE(rowOnScreen, TimelineView::kReadableRowHeight);
            QVERIFY(view->verticalScrollBar()->maximum() > 0);
        }
    }

    void wheelZoomKeepsThePointUnderThePointer() {
        PageHost h(manyPasses(20, 2, 24), kStart.addSecs(24 * 3600), QSize(1000, 560));
        QVERIFY(h.shown());
        TimelineView* view = h.view();
        view->actualSize();
        view->pan(QPointF(3000, 150) - view->scrollPosition());
        QVERIFY(samePoint(view->scrollPosition(), QPointF(3000, 150)));
        const QPointF pointer(300, 200);
        const QPointF under = view->chartPointAt(pointer);
        h.wheel(pointer, 120);
        QCOMPARE(view->zoom(), TimelineView::kZoomStep);
        QVERIFY2(samePoint(view->chartPointAt(pointer), under),
                 qPrintable(QString::number(view->chartPointAt(pointer).x())));
        h.wheel(pointer, -240);
        QVERIFY(qFuzzyCompare(view->zoom(),
                              TimelineView::kZoomStep / (TimelineView::kZoomStep * TimelineView::kZoomStep)));
        QVERIFY(samePoint(view->chartPointAt(pointer), under));
        QCOMPARE(view->horizontalScrollBar()->value(), qRound(view->scrollPosition().x()));
        QCOMPARE(view->verticalScrollBar()->value(), qRound(view->scrollPosition().y()));

        // A drag moves the chart with the pointer.
        const QPointF before = view->scrollPosition();
        h.mouse(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton, Qt::LeftButton);
        h.mouse(QEvent::MouseMove, QPointF(340, 290), Qt::NoButton, Qt::LeftButton);
        h.mouse(QEvent::MouseMove, QPointF(300, 270), Qt::NoButton, Qt::LeftButton);
        h.mouse(QEvent::MouseButtonRelease, QPointF(300, 270), Qt::LeftButton, Qt::NoButton);
        QVERIFY(samePoint(view->scrollPosition(), before + QPointF(100, 30)));
        h.mouse(QEvent::MouseMove, QPointF(100, 100), Qt::NoButton, Qt::NoButton);
        QVERIFY(samePoint(view->scrollPosition(), before + QPointF(100, 30)));
    }

    void keysZoomWithinTheLimits() {
        PageHost h(manyPasses(20, 2, 24), kStart.addSecs(24 * 3600));
        QVERIFY(h.shown());
        TimelineView* view = h.view();
        auto* zoomIn = h.page->findChild<QToolButton*>(QStringLiteral("timelineZoomIn"));
        auto* zoomOut = h.page->findChild<QToolButton*>(QStringLiteral("timelineZoomOut"));
        QVERIFY(zoomIn && zoomOut);
        const qreal fit = view->fitZoom();
        const qreal least = view->minZoom();
        QVERIFY(least > 0.1 && least < fit && fit < 1);
        QCOMPARE(view->zoom(), fit);
        QVERIFY(zoomOut->isEnabled());
        QTest::keyClick(view, Qt::Key_Plus);
        QCOMPARE(view->zoom(), fit * TimelineView::kZoomStep);
        QTest::keyClick(view, Qt::Key_Equal);
        QCOMPARE(view->zoom(), fit * TimelineView::kZoomStep * TimelineView::kZoomStep);
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(view, Qt::Key_Plus);
        }
        QCOMPARE(view->zoom(), 4.0);
        QVERIFY(!zoomIn->isEnabled());
        QVERIFY(zoomOut->isEnabled());
        QTest::keyClick(view, Qt::Key_Minus);
        QCOMPARE(view->zoom(), 4.0 / TimelineView::kZoomStep);
        // Arrow keys move the view; at the chart's edge they stop.
        const QPointF at = view->scrollPosition();
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->scrollPosition(), at + QPointF(TimelineView::kKeyStep, TimelineView::kKeyStep));
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(view, Qt::Key_Minus);
        }
        QCOMPARE(view->zoom(), least);
        QVERIFY(!zoomOut->isEnabled());
        QTest::keyClick(view, Qt::Key_Left);
        QCOMPARE(view->scrollPosition().x(), 0.0);
        zoomIn->click();
        QCOMPARE(view->zoom(), least * TimelineView::kZoomStep);
        QTest::keyClick(view, Qt::Key_0);
        QCOMPARE(view->zoom(), fit);
        view->actualSize();
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->zoom(), fit);
        QCOMPARE(view->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(view->accessibleName(), labels::tr(LabelKey::timelineChartName));
    }

    void shareFlow_data() {
        QTest::addColumn<int>("result"); // ShareResult
        QTest::addColumn<QString>("failWith");
        QTest::addColumn<QString>("message"); // key name; the path follows it after ": " when unavailable
        QTest::addColumn<bool>("kept");
        QTest::newRow("shared") << int(ShareResult::shared) << ""
                                << "snackTimelineShared" << true;
        QTest::newRow("dismissed") << int(ShareResult::dismissed) << ""
                                   << "snackExportCancelled" << false;
        QTest::newRow("unavailable") << int(ShareResult::unavailable) << ""
                                     << "snackSharingNotAvailable" << true;
        QTest::newRow("no space") << int(ShareResult::shared) << "No space left on device"
                                  << "exportNoSpace" << false;
        QTest::newRow("other failure") << int(ShareResult::shared) << "share target crashed"
                                       << "snackExportFailedRetry" << false;
    }

    void shareFlow() {
        QFETCH(int, result);
        QFETCH(QString, failWith);
        QFETCH(QString, message);
        QFETCH(bool, kept);
        PageHost h(threeSatellites());
        QVERIFY(h.shown());
        h.shareSheet.result = static_cast<ShareResult>(result);
        h.shareSheet.failWith = failWith;
        runTask(h.page->exportImage());
        QCOMPARE(h.shareSheet.requests.size(), 1);
        const ShareRequest& request = h.shareSheet.requests.first();
        QCOMPARE(request.subject, labels::tr(LabelKey::timelineShareSubject));
        QCOMPARE(request.files.size(), 1);
        const QString path = request.files.first();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(h.fake.paths.temporary()).absoluteFilePath());
        QCOMPARE(QFileInfo(path).fileName(),
                 QStringLiteral("kestrova_pass_timeline_") +
                     QLocale::c().toString(h.fake.clock.nowLocal(), QStringLiteral("yyyyMMdd_HHmmss")) +
                     QStringLiteral(".png"));
        QCOMPARE(QFile::exists(path), kept);
        QString expected;
        for (int i = 0; i < kLabelKeyCount; ++i) {
            if (labels::keyName(static_cast<LabelKey>(i)) == message) {
                expected = labels::tr(static_cast<LabelKey>(i));
            }
        }
        QVERIFY(!expected.isEmpty());
        if (message == QLatin1String("snackSharingNotAvailable")) {
            expected += QStringLiteral(": ") + path;
        }
        QCOMPARE(h.snack(), expected);
        if (kept) {
            // The chart of 1400 x 220 px at the full ratio of 5.
            const QImage image(path);
            QCOMPARE(image.size(), QSize(7000, 1100));
            QCOMPARE(image.size(), imagePixelSize(QSizeF(h.page->chart().size()),
                                                  ::cappedPixelRatio(QSizeF(h.page->chart().size()), 5.0)));
        } else {
            QVERIFY(h.files().isEmpty());
        }
        QVERIFY(!h.page->isExporting());
        auto* share = h.page->findChild<QToolButton*>(QStringLiteral("timelineShare"));
        QVERIFY(share->isVisible() && share->isEnabled());
        QVERIFY(!h.page->findChild<QProgressBar*>(QStringLiteral("timelineBusy"))->isVisible());
    }

    // However long the window, the shared image has no side longer than 8,192 px.
    void exportedImageStaysWithinItsBound() {
        PageHost h(manyPasses(77, 1, 72), kStart.addSecs(72 * 3600));
        QVERIFY(h.shown());
        runTask(h.page->exportImage());
        QCOMPARE(h.shareSheet.requests.size(), 1);
        const QImage image(h.shareSheet.requests.first().files.first());
        QVERIFY(!image.isNull());
        QCOMPARE(std::max(image.width(), image.height()), PassTimelinePage::kExportMaxSide);
    }

    // A click on a bar opens that pass's details; a drag that starts on a bar only moves the chart.
    void clickingABarOpensItsDetails() {
        PageHost h(threeSatellites());
        QVERIFY(h.shown());
        TimelineView* view = h.view();
        view->actualSize();
        const passes::TimelineBar bar = h.page->chart().bars(1).first(); // AO-91's only pass
        QPointF at = view->viewPointOf(bar.rect.center());
        h.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        h.mouse(QEvent::MouseMove, at + QPointF(40, 0), Qt::NoButton, Qt::LeftButton);
        h.mouse(QEvent::MouseButtonRelease, at + QPointF(40, 0), Qt::LeftButton, Qt::NoButton);
        QVERIFY(h.page->findChildren<PassDetailsDialog*>().isEmpty());
        at = view->viewPointOf(bar.rect.center());
        h.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        h.mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        const QList<PassDetailsDialog*> opened = h.page->findChildren<PassDetailsDialog*>();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first()->title(), QStringLiteral("Pass #1 - AO-91"));
        QVERIFY(opened.first()->isVisible());
        // A click beside every bar opens nothing more.
        h.mouse(QEvent::MouseButtonPress, view->viewPointOf(QPointF(1000, 110)), Qt::LeftButton,
                Qt::LeftButton);
        h.mouse(QEvent::MouseButtonRelease, view->viewPointOf(QPointF(1000, 110)), Qt::LeftButton,
                Qt::NoButton);
        QCOMPARE(h.page->findChildren<PassDetailsDialog*>().size(), 1);
    }

    // Without a pointer: Page Down and Page Up walk the passes in time, ringed and told to a screen
    // reader, and Enter opens the chosen one's details.
    void keyboardChoosesAndOpensAPass() {
        PageHost h(threeSatellites());
        QVERIFY(h.shown());
        TimelineView* view = h.view();
        const passes::TimelinePainter& chart = h.page->chart();
        QList<std::pair<qreal, std::pair<int, int>>> byStart;
        for (int row = 0; row < chart.rows(); ++row) {
            for (int i = 0; i < chart.bars(row).size(); ++i) {
                byStart.append({chart.bars(row).at(i).rect.left(), {row, i}});
            }
        }
        std::stable_sort(byStart.begin(), byStart.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QVERIFY(byStart.size() >= 3);
        QTest::keyClick(view, Qt::Key_Return); // nothing chosen yet: nothing opens
        QVERIFY(h.page->findChildren<PassDetailsDialog*>().isEmpty());
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->chosenBar(), byStart.at(0).second);
        QTest::keyClick(view, Qt::Key_PageDown);
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->chosenBar(), byStart.at(2).second);
        QTest::keyClick(view, Qt::Key_PageUp);
        const std::pair<int, int> chosen = byStart.at(1).second;
        QCOMPARE(view->chosenBar(), chosen);
        const passes::TimelineBar& bar = chart.bars(chosen.first).at(chosen.second);
        QVERIFY(view->accessibleDescription().startsWith(labels::trArgs(
            LabelKey::a11yTimelineChosen, {{"satellite", chart.satellites().at(chosen.first)},
                                           {"aos", passes::cardTime(chart.passOf(bar), false)}})));
        QTest::keyClick(view, Qt::Key_Return);
        const QList<PassDetailsDialog*> opened = h.page->findChildren<PassDetailsDialog*>();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(
            opened.first()->title(),
            QStringLiteral("Pass #%1 - %2").arg(bar.passIndex + 1).arg(chart.satellites().at(chosen.first)));
    }

    // "Actual size" puts the now line in the middle of the view.
    void actualSizeCentresOnNow() {
        PageHost h(manyPasses(20, 2, 24), kStart.addSecs(24 * 3600), QSize(1000, 560),
                   kStart.addSecs(20 * 3600 + 600));
        QVERIFY(h.shown());
        TimelineView* view = h.view();
        const std::optional<qreal> now = h.page->chart().nowX();
        QVERIFY(now.has_value());
        view->fit();
        view->actualSize();
        QCOMPARE(view->zoom(), 1.0);
        const qreal middle = view->chartPointAt(QPointF(view->viewport()->width() / 2.0, 0)).x();
        QVERIFY2(std::abs(middle - *now) < 1, qPrintable(QString::number(middle - *now)));
    }

    void hiddenViewCannotBeRendered() {
        PageHost h(threeSatellites());
        QVERIFY(h.shown());
        h.view()->hide();
        runTask(h.page->exportImage());
        QCOMPARE(h.snack(), labels::tr(LabelKey::timelineRenderFailed));
        QVERIFY(h.shareSheet.requests.isEmpty());
        QVERIFY(h.files().isEmpty());
        QVERIFY(!h.page->isExporting());
    }

    void closingThePageDuringAnExport() {
        PageHost h(threeSatellites());
        QVERIFY(h.shown());
        QCoro::Task<void> task = h.page->exportImage();
        // Busy while it runs: the share button gives way to the indicator.
        QVERIFY(h.page->isExporting());
        QVERIFY(h.page->findChild<QProgressBar*>(QStringLiteral("timelineBusy"))->isVisible());
        QVERIFY(!h.page->findChild<QToolButton*>(QStringLiteral("timelineShare"))->isEnabled());
        delete h.page;
        QVERIFY(QTest::qWaitFor([&task] { return task.isReady(); }));
        QVERIFY(h.shareSheet.requests.isEmpty());
        QVERIFY(h.files().isEmpty());
    }

    void oldExportsAreSweptAtStart() {
        FakePlatform fake;
        const QString folder = fake.paths.temporary();
        const QDateTime now = fake.clock.nowUtc();
        const auto write = [&folder](const QString& name, const QDateTime& modified) {
            QFile file(folder + QLatin1Char('/') + name);
            // Written out before the time is set, so closing does not touch it again.
            return file.open(QIODevice::WriteOnly) && file.write("png") == 3 && file.flush() &&
                   file.setFileTime(modified, QFileDevice::FileModificationTime);
        };
        QVERIFY(write(QStringLiteral("kestrova_pass_timeline_20261215_100000.png"), now.addSecs(-2 * 3600)));
        QVERIFY(write(QStringLiteral("Satellite_Pass_Timeline_1.png"), now.addSecs(-3600)));
        QVERIFY(write(QStringLiteral("kestrova_pass_timeline_20261215_125000.png"), now.addSecs(-600)));
        QVERIFY(write(QStringLiteral("kestrova_passes_IO-86_20261215_100000.png"), now.addSecs(-2 * 3600)));
        PassTimelinePage page(threeSatellites(), QStringLiteral("JO31"), kStart, kEnd3h, &fake.platform);
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{"kestrova_pass_timeline_20261215_125000.png",
                              "kestrova_passes_IO-86_20261215_100000.png"}));
    }

    // Arabic lays the page out right to left; the chart's time still runs left to right.
    void followsTheLanguage() {
        PageHost h(threeSatellites());
        QVERIFY(h.shown());
        QCOMPARE(h.page->layoutDirection(), Qt::LeftToRight);
        const QSize size = h.page->chart().size();
        GlobalData::languageCode = QStringLiteral("ar");
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(h.page, &change);
        QCOMPARE(h.page->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(h.view()->layoutDirection(), Qt::LeftToRight);
        QVERIFY(h.page->title().startsWith(labels::tr(LabelKey::timelineTitlePrefix, QStringLiteral("ar"))));
        QCOMPARE(h.text("timelinePassCount"), labels::trArgs(LabelKey::timelinePasses, {{"count", "4"}}));
        QCOMPARE(h.page->chart().size(), size);
        QVERIFY(h.view()->toolTip().startsWith(labels::tr(LabelKey::timelineKeysHint, QStringLiteral("ar"))));
        QVERIFY(h.view()->toolTip().endsWith(labels::tr(LabelKey::a11yTimelineKeys, QStringLiteral("ar"))));
    }

    void screenshots() {
        if (shots::folder().isEmpty()) {
            QSKIP("Set KESTROVA_SHOTS to a folder to draw the screens.");
        }
        QList<PassRecord> list = manyPasses(8, 5, 6);
        list += threeSatellites();
        for (const auto& [dark, language, scale, name] :
             {std::tuple{false, "en", 1.0, "timeline_light"}, std::tuple{true, "en", 1.0, "timeline_dark"},
              std::tuple{false, "ar", 1.0, "timeline_arabic"},
              std::tuple{false, "en", 1.4, "timeline_large"}}) {
            GlobalData::isDarkMode = dark;
            GlobalData::languageCode = QString::fromLatin1(language);
            GlobalData::fontScale = scale;
            AppStyle::applyTheme();
            PageHost h(list, kStart.addSecs(6 * 3600), QSize(1100, 700), kStart.addSecs(2 * 3600 + 420));
            QVERIFY(h.shown());
            QTest::keyClick(h.view(), Qt::Key_PageDown); // a pass chosen with the keyboard, ringed
            QTest::keyClick(h.view(), Qt::Key_PageDown);
            QVERIFY(shots::save(&h.window, QString::fromLatin1(name)));
            h.window.resize(520, 700);
            QTest::qWait(50);
            QVERIFY(shots::save(&h.window, QString::fromLatin1(name) + QStringLiteral("_narrow")));
            const bool inDark = dark;
            QVERIFY(shots::saveDrawn(QString::fromLatin1(name) + QStringLiteral("_chart"), [&h, inDark] {
                return QImage::fromData(h.page->chart().renderPng(1.0, inDark).value_or(QByteArray()), "PNG");
            }));
        }
    }
};

QTEST_MAIN(TestTimeline)
#include "tst_timeline.moc"
