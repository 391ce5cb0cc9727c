// The QSL card: what a logged contact puts on it, how it is drawn, and how it is shared.

#include "core/global_data.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/run_task.h"
#include "fakes/screenshots.h"
#include "i18n/globallables.h"
#include "qso/qsl_card.h"
#include "qso/ui/qsl_card_share.h"
#include "shell/app_snackbar.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <memory>

Q_DECLARE_METATYPE(QsoFields)
Q_DECLARE_METATYPE(QslSpec)

// Failure messages show the whole content.
char* toString(const QslSpec& content) {
    const auto optional = [](const std::optional<QString>& value) {
        return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("none");
    };
    return QTest::toString(
        QStringLiteral(
            "{%1, %2, %3, %4, %5, sat %6, mode %7, band %8, freq %9, rx %10 %11, sat mode %12, rst %13}")
            .arg(content.workedCallsign, content.ownCallsign, content.ownGrid, content.date, content.time,
                 optional(content.satellite), optional(content.mode), optional(content.band),
                 optional(content.frequency))
            .arg(optional(content.downlinkBand), optional(content.downlinkFrequency),
                 optional(content.satMode), optional(content.rst)));
}

namespace {

QslSpec sampleContent() {
    QslSpec content;
    content.workedCallsign = QStringLiteral("QX9ZZZ");
    content.ownCallsign = QStringLiteral("QX1ABC");
    content.ownGrid = QStringLiteral("LL93eo");
    content.date = QStringLiteral("2025-01-01");
    content.time = QStringLiteral("14:30");
    content.satellite = QStringLiteral("AO-91");
    content.mode = QStringLiteral("FM");
    content.band = QStringLiteral("2M");
    content.frequency = QStringLiteral("145.850 MHz");
    content.downlinkBand = QStringLiteral("70CM");
    content.downlinkFrequency = QStringLiteral("435.250 MHz");
    content.satMode = QStringLiteral("V/U");
    content.rst = QStringLiteral("59");
    return content;
}

QsoFields sampleFields() {
    QsoFields fields;
    fields.callsign = QStringLiteral("qx9zzz/p");
    fields.satellite = QStringLiteral("AO-91");
    fields.qsoDate = QStringLiteral("20250101");
    fields.timeOn = QStringLiteral("14:30:00");
    fields.mode = QStringLiteral("FM");
    fields.grid = QStringLiteral("JO22");
    fields.txBand = QStringLiteral("2M");
    fields.txFreq = QStringLiteral("145.850");
    fields.rxBand = QStringLiteral("70CM");
    fields.rxFreq = QStringLiteral("435.250");
    fields.myCallsign = QStringLiteral("QX5OLD");
    fields.myGrid = QStringLiteral("AA00");
    fields.rstSent = QStringLiteral("59");
    fields.rstRcvd = QStringLiteral("57"); // what the other station said of ours: not on our card
    fields.satMode = QStringLiteral("V/U");
    return fields;
}

// The content of sampleFields() with the own station QX1ABC in LL93eo.
QslSpec sampleFieldsContent() {
    QslSpec content = sampleContent();
    content.workedCallsign = QStringLiteral("QX9ZZZ/P");
    return content;
}

// The card's places, in pixels: where each text may draw, with room above and below its line box
// for accents and descenders.
constexpr int kInk = 14;
const QRect kHeaderRoom(68, 70 - kInk, 1264, 44 + 2 * kInk);
const QRect kCallsignRoom(68, 150 - kInk, 1264, 110 + 2 * kInk);
// Lines from the top: date and time, satellite and its mode, mode and RST, uplink, downlink.
QRect valueRoom(int line, int column) {
    const int top = 300 + line * 66 - 4 - kInk;
    return column == 0 ? QRect(90, top, 692 - 90, 44 + 2 * kInk) : QRect(710, top, 1312 - 710, 44 + 2 * kInk);
}

bool near(QRgb actual, QRgb expected, int tolerance) {
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance &&
           qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// The box around every pixel where the two images differ, restricted to `inside` or to all that
// lies outside it. Qt's glyph caching moves antialiased edges by a few levels from one drawing of
// the same text to the next, so only differences beyond that count.
QRect differences(const QImage& a, const QImage& b, const QRect& room, bool inside) {
    constexpr int kEdgeNoise = 40;
    QRect found;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (room.contains(x, y) == inside && !near(a.pixel(x, y), b.pixel(x, y), kEdgeNoise)) {
                found |= QRect(x, y, 1, 1);
            }
        }
    }
    return found;
}

// A screen in a window that shows messages.
struct ShareEnv {
    ShareEnv() {
        AppSnackBar::enableFor(&window);
        window.resize(800, 600);
        screen = new QWidget(&window);
        window.show();
    }

    QString snackText() {
        const AppSnackBar* bar = AppSnackBar::current(&window);
        return bar != nullptr ? bar->text() : QString();
    }
    QStringList cardFiles() const {
        return QDir(paths.temporary()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // What the share threw, empty when it ended normally.
    QString runShare(const QslSpec& content) {
        try {
            runTask(shareQslCard(screen, content, sheet, paths));
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    FakePaths paths;
    FakeShareSheet sheet;
    QWidget window;
    QWidget* screen = nullptr;
};

// A share sheet whose screen is closed while it is open.
class ClosingShareSheet final : public ShareSheet {
public:
    QCoro::Task<ShareResult> share(ShareRequest request) override {
        delete request.origin;
        co_return result;
    }
    ShareResult result = ShareResult::shared;
};

} // namespace

class TestQslCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { GlobalData::resetToInitial(); }
    void cleanup() {
        GlobalData::resetToInitial();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void contentFromRecord_data() {
        QTest::addColumn<QsoFields>("fields");
        QTest::addColumn<QString>("ownCallsign");
        QTest::addColumn<QString>("ownGrid");
        QTest::addColumn<QslSpec>("expected");

        const QsoFields fields = sampleFields();
        QTest::newRow("full contact, uplink band and frequency") << fields << "qx1abc"
                                                                 << "LL93eo" << sampleFieldsContent();

        // The grid is shown as the operator stored it; callsigns are always upper case.
        QslSpec grid = sampleFieldsContent();
        grid.ownGrid = QStringLiteral("ll93EO");
        QTest::newRow("own grid as stored") << fields << "QX1abc"
                                            << "ll93EO" << grid;

        const auto withTime = [&](const QString& timeOn, const QString& time) {
            QsoFields changed = fields;
            changed.timeOn = timeOn;
            QslSpec content = sampleFieldsContent();
            content.time = time;
            QTest::addRow("time %s", qPrintable(timeOn)) << changed << "QX1ABC"
                                                         << "LL93eo" << content;
        };
        withTime(QStringLiteral("09:05"), QStringLiteral("09:05"));
        withTime(QStringLiteral("1430"), QStringLiteral("14:30"));
        withTime(QStringLiteral("143059"), QStringLiteral("14:30"));
        withTime(QStringLiteral("930"), QStringLiteral("930"));
        withTime(QStringLiteral("9:30"), QStringLiteral("9:30"));
        withTime(QString(), QString());

        const auto withDate = [&](const QString& qsoDate, const QString& date) {
            QsoFields changed = fields;
            changed.qsoDate = qsoDate;
            QslSpec content = sampleFieldsContent();
            content.date = date;
            QTest::addRow("date %s", qPrintable(qsoDate)) << changed << "QX1ABC"
                                                          << "LL93eo" << content;
        };
        withDate(QStringLiteral("2025-01-01"), QStringLiteral("2025-01-01"));
        withDate(QStringLiteral("250101"), QStringLiteral("250101"));
        withDate(QString(), QString());

        QsoFields bare = fields;
        bare.satellite.clear();
        bare.mode.clear();
        bare.txBand.clear();
        bare.txFreq.clear();
        bare.rstSent.clear();
        bare.satMode.clear();
        QslSpec absent = sampleFieldsContent();
        absent.satellite.reset();
        absent.mode.reset();
        absent.band.reset();
        absent.frequency.reset();
        absent.rst.reset();
        absent.satMode.reset();
        QTest::newRow("empty fields are absent, not taken from the downlink") << bare << "QX1ABC"
                                                                              << "LL93eo" << absent;
    }

    void contentFromRecord() {
        QFETCH(QsoFields, fields);
        QFETCH(QString, ownCallsign);
        QFETCH(QString, ownGrid);
        QFETCH(QslSpec, expected);
        QCOMPARE(qslSpecFromKestrova(QsoRecord(fields, 0), ownCallsign, ownGrid), expected);
    }

    void contentTakesTheDefaultsFromTheSettings() {
        FakePlatform fake;
        fake.preferences.store.setString(prefkeys::defaultCallsign, QStringLiteral("qx1abc"));
        fake.preferences.store.setString(prefkeys::defaultGridLocation, QStringLiteral("LL93eo"));
        SettingsManager settings(fake.preferences, fake.clock);
        QCOMPARE(runTask(qslSpecFromKestrova(QsoRecord(sampleFields(), 0), settings)), sampleFieldsContent());
    }

    void filename_data() {
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("portable") << "QX9ZZZ/P"
                                  << "2025-01-01"
                                  << "kestrova_qsl_QX9ZZZ_P_20250101.png";
        QTest::newRow("runs become one underscore") << "QX9ZZZ//M M"
                                                    << "20250101"
                                                    << "kestrova_qsl_QX9ZZZ_M_M_20250101.png";
        QTest::newRow("no way up the folders") << "../..\\ETC"
                                               << "2025/01/01"
                                               << "kestrova_qsl__ETC_20250101.png";
        QTest::newRow("letters outside ASCII and a date without digits")
            << QStringLiteral("ÆØÅ1") << "unknown"
            << "kestrova_qsl__1_.png";
        QTest::newRow("only ASCII digits of the date")
            << "QX9ZZZ" << QStringLiteral("٢٠٢٥-01-01") << "kestrova_qsl_QX9ZZZ_0101.png";
        QTest::newRow("an endless callsign stays a legal file name")
            << QString(300, QLatin1Char('A')) << "20250101"
            << QStringLiteral("kestrova_qsl_") + QString(100, QLatin1Char('A')) +
                   QStringLiteral("_20250101.png");
    }

    void filename() {
        QFETCH(QString, callsign);
        QFETCH(QString, date);
        QFETCH(QString, expected);
        QslSpec content = sampleContent();
        content.workedCallsign = callsign;
        content.date = date;
        QCOMPARE(content.filename(), expected);
    }

    void themes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("top");
        QTest::addColumn<QRgb>("bottom");
        QTest::addColumn<QRgb>("accent");
        QTest::addColumn<QRgb>("text");
        QTest::newRow("light") << false << QRgb(0xFFC4F1ED) << QRgb(0xFFF0FAFF) << QRgb(0xFF005AA0)
                               << QRgb(0xFF08162C);
        QTest::newRow("dark") << true << QRgb(0xFF0A192F) << QRgb(0xFF142640) << QRgb(0xFF60C8FF)
                              << QRgb(0xFFF0F8FF);
    }

    void themes() {
        QFETCH(bool, dark);
        QFETCH(QRgb, top);
        QFETCH(QRgb, bottom);
        QFETCH(QRgb, accent);
        QFETCH(QRgb, text);
        const QImage card = renderQslCard(sampleContent(), dark);
        // A card's shape: 140 × 90 mm.
        QCOMPARE(card.size(), QSize(1400, 900));
        QCOMPARE(card.devicePixelRatio(), 1.0);
        QVERIFY(near(card.pixel(700, 0), top, 1));
        QVERIFY(near(card.pixel(700, 899), bottom, 1));
        QCOMPARE(card.pixel(19, 450), accent); // outer frame, left and right
        QCOMPARE(card.pixel(1380, 450), accent);
        QCOMPARE(card.pixel(700, 21), accent); // outer frame, top
        QCOMPARE(card.pixel(50, 850), accent); // a corner dot
        QCOMPARE(card.pixel(1350, 50), accent);
        // The worked callsign is written in the text colour in the middle of the card.
        int textPixels = 0;
        for (int y = 150; y < 260; ++y) {
            for (int x = 350; x < 1050; ++x) {
                textPixels += near(card.pixel(x, y), text, 4) ? 1 : 0;
            }
        }
        QVERIFY2(textPixels > 1000, qPrintable(QString::number(textPixels)));
        // "TNX QSO · 73" in the accent colour below the details.
        int thanksPixels = 0;
        for (int y = 654; y < 710; ++y) {
            for (int x = 450; x < 950; ++x) {
                thanksPixels += near(card.pixel(x, y), accent, 4) ? 1 : 0;
            }
        }
        QVERIFY2(thanksPixels > 1000, qPrintable(QString::number(thanksPixels)));
        QVERIFY(shots::saveDrawn(dark ? QStringLiteral("qsl_card_dark") : QStringLiteral("qsl_card_light"),
                                 [&card] { return card; }));
    }

    // Values read left to right whatever their first letter and the application's direction:
    // a Latin end added to an Arabic word leaves the word where it was.
    void readsLeftToRight() {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        const QString word = QStringLiteral("تردد");
        QslSpec alone = sampleContent();
        alone.mode = word;
        QslSpec withUnit = sampleContent();
        withUnit.mode = word + QStringLiteral(" MHz");
        const QRect changed =
            differences(renderQslCard(withUnit, false), renderQslCard(alone, false), valueRoom(2, 0), true);
        const qreal wordEnd = 90 + QFontMetricsF(qslCardFont(32)).horizontalAdvance(QStringLiteral("MODE:")) +
                              14 + QFontMetricsF(qslCardFont(44)).horizontalAdvance(word);
        QVERIFY2(changed.left() >= wordEnd - 2,
                 qPrintable(QStringLiteral("%1 < %2").arg(changed.left()).arg(wordEnd)));
    }

    void absentValuesAreDashes() {
        for (const auto field :
             {&QslSpec::satellite, &QslSpec::mode, &QslSpec::band, &QslSpec::frequency,
              &QslSpec::downlinkBand, &QslSpec::downlinkFrequency, &QslSpec::satMode, &QslSpec::rst}) {
            QslSpec absent = sampleContent();
            absent.*field = std::nullopt;
            QslSpec dash = sampleContent();
            dash.*field = QStringLiteral("—");
            const QImage card = renderQslCard(absent, false);
            QVERIFY(differences(card, renderQslCard(dash, false), card.rect(), true).isNull());
        }
    }

    // A text too long for its place is drawn smaller within it: the card outside that place is
    // the same as with a short text, and the text still reaches across its place.
    void longTextsStayInTheirPlace_data() {
        QTest::addColumn<QslSpec>("content");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QString>("longText");
        QTest::addColumn<int>("size");

        const QString longCall = QStringLiteral("QX9ZZZ/MM/PORTABLE1234");
        QslSpec content = sampleContent();
        content.workedCallsign = longCall;
        QTest::newRow("long worked callsign") << content << kCallsignRoom << longCall << 110;

        content = sampleContent();
        content.ownCallsign = QStringLiteral("QX1ABCDEFGHIJK/PORTABLE/MM");
        content.ownGrid = QStringLiteral("ÆØÅ-Привет-北京市朝阳区-LL93eo33xx");
        const QString header =
            QStringLiteral("DE: ") + content.ownCallsign + QStringLiteral("   ·   Grid: ") + content.ownGrid;
        QTest::newRow("long own callsign and non-ASCII grid") << content << kHeaderRoom << header << 44;

        const auto value = [](const char* name, std::optional<QString> QslSpec::*field, const QString& text,
                              int line, int column) {
            QslSpec changed = sampleContent();
            changed.*field = text;
            QTest::newRow(name) << changed << valueRoom(line, column) << text << 44;
        };
        value("Cyrillic satellite, left column", &QslSpec::satellite,
              QStringLiteral("Радиолюбительский спутник связи"), 1, 0);
        value("CJK mode, right column", &QslSpec::mode,
              QStringLiteral("多普勒频移补偿模式多普勒频移补偿模式"), 2, 0);
        value("Arabic frequency, right column", &QslSpec::frequency,
              QStringLiteral("تردد الوصلة الصاعدة للقمر الصناعي MHz"), 3, 1);
        value("long band, left column", &QslSpec::band, QStringLiteral("2M/70CM/23CM/13CM/6CM/3CM/1.25CM"), 3,
              0);
        value("long satellite mode, right column", &QslSpec::satMode,
              QStringLiteral("Mode V/U linear inverting transponder"), 1, 1);
        value("long downlink, right column", &QslSpec::downlinkFrequency,
              QStringLiteral("435.250 MHz plus or minus Doppler shift"), 4, 1);

        content = sampleContent();
        content.date = QStringLiteral("the first of January two thousand and twenty-five");
        QTest::newRow("long date as logged") << content << valueRoom(0, 0) << content.date << 44;
        content = sampleContent();
        content.time = QStringLiteral("half past two in the afternoon");
        QTest::newRow("long time as logged")
            << content << valueRoom(0, 1) << content.time + QStringLiteral(" UTC") << 44;
    }

    void longTextsStayInTheirPlace() {
        QFETCH(QslSpec, content);
        QFETCH(QRect, room);
        QFETCH(QString, longText);
        QFETCH(int, size);
        // Only meaningful when the text would not fit at its full size.
        QVERIFY(QFontMetricsF(qslCardFont(size)).horizontalAdvance(longText) > room.width());

        for (const bool dark : {false, true}) {
            const QImage reference = renderQslCard(sampleContent(), dark);
            const QImage card = renderQslCard(content, dark);
            const QRect outside = differences(card, reference, room, false);
            QVERIFY2(outside.isNull(), qPrintable(QStringLiteral("drawn outside its place at %1,%2 %3×%4")
                                                      .arg(outside.x())
                                                      .arg(outside.y())
                                                      .arg(outside.width())
                                                      .arg(outside.height())));
            const QRect inside = differences(card, reference, room, true);
            QVERIFY2(inside.right() >= room.right() - 30, qPrintable(QString::number(inside.right())));
        }
        if (QByteArray(QTest::currentDataTag()) == "long worked callsign") {
            QVERIFY(shots::saveDrawn(QStringLiteral("qsl_card_long_callsign"),
                                     [&content] { return renderQslCard(content, false); }));
        }
    }

    // Characters missing from the card's font come from another installed font: two different
    // words differ on the card, where missing-glyph boxes would look alike.
    void otherScriptsAreNotBoxes_data() {
        QTest::addColumn<int>("writingSystem");
        QTest::addColumn<QString>("word");
        QTest::newRow("Latin letters") << int(QFontDatabase::Latin) << QStringLiteral("ÆØÅ");
        QTest::newRow("Cyrillic") << int(QFontDatabase::Cyrillic) << QStringLiteral("Привет");
        QTest::newRow("Arabic") << int(QFontDatabase::Arabic) << QStringLiteral("مرحبا");
        QTest::newRow("CJK") << int(QFontDatabase::SimplifiedChinese) << QStringLiteral("北京市");
    }

    void otherScriptsAreNotBoxes() {
        QFETCH(int, writingSystem);
        QFETCH(QString, word);
        if (QFontDatabase::families(QFontDatabase::WritingSystem(writingSystem)).isEmpty()) {
            QSKIP("No installed font has this script.");
        }
        QString reversed = word;
        std::reverse(reversed.begin(), reversed.end());
        QslSpec first = sampleContent();
        first.satellite = word;
        QslSpec second = sampleContent();
        second.satellite = reversed;
        const QImage card = renderQslCard(first, true);
        QVERIFY(!differences(card, renderQslCard(second, true), card.rect(), true).isNull());
    }

    // Printed, the card is one page of 140 × 90 mm with nothing cut off.
    void printsOnACardSizedPage() {
        QTemporaryDir folder;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("card.pdf")));
        QVERIFY(printQslCard(printer, renderQslCard(sampleContent(), false)));
        QFile pdf(printer.outputFileName());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 1);
        // 140 × 90 mm in PostScript points.
        const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
        const QRegularExpressionMatch found = box.match(QString::fromLatin1(bytes));
        QVERIFY2(found.hasMatch(), bytes.left(2000).constData());
        QVERIFY(qAbs(found.captured(1).toDouble() - 140 / 25.4 * 72) < 1);
        QVERIFY(qAbs(found.captured(2).toDouble() - 90 / 25.4 * 72) < 1);
    }

    // The card is shown before it goes anywhere: Share… goes on to the share sheet, Close does not.
    void previewComesFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("shares");
        QTest::newRow("share") << "qslShare" << 1;
        QTest::newRow("close") << "qslClose" << 0;
    }

    void previewComesFirst() {
        QFETCH(QString, button);
        ShareEnv env;
        QSize shown;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = env.window.findChild<QDialog*>(QStringLiteral("qslPreview"));
            QVERIFY(dialog != nullptr && dialog->isVisible());
            title = dialog->windowTitle();
            shown = dialog->findChild<QLabel*>(QStringLiteral("qslPreviewCard"))
                        ->pixmap()
                        .deviceIndependentSize()
                        .toSize();
            QVERIFY(env.sheet.requests.isEmpty());
            dialog->findChild<QPushButton*>(button)->click();
        });
        runTask(previewQslCard(env.screen, sampleContent(), env.sheet, env.paths));
        QTEST(int(env.sheet.requests.size()), "shares");
        QCOMPARE(title, labels::trArgs(LabelKey::qslPreviewTitle, {{"call", "QX9ZZZ"}}));
        QCOMPARE(shown.width(), 560);
        QVERIFY(qAbs(shown.height() - 560 * 90 / 140) <= 1);
    }

    void shareOutcomes_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("tone");
        QTest::newRow("shared") << int(ShareResult::shared) << false
                                << labels::tr(LabelKey::qslCardSharedToast) << int(AppSnackTone::success);
        QTest::newRow("shared in dark mode")
            << int(ShareResult::shared) << true << labels::tr(LabelKey::qslCardSharedToast)
            << int(AppSnackTone::success);
        QTest::newRow("dismissed") << int(ShareResult::dismissed) << false << QString() << -1;
        QTest::newRow("unavailable") << int(ShareResult::unavailable) << false
                                     << labels::tr(LabelKey::snackSharingNotAvailable)
                                     << int(AppSnackTone::warn);
    }

    void shareOutcomes() {
        QFETCH(int, result);
        QFETCH(bool, dark);
        QFETCH(QString, snack);
        QFETCH(int, tone);
        GlobalData::isDarkMode = dark;
        ShareEnv env;
        env.sheet.result = ShareResult(result);
        QCOMPARE(env.runShare(sampleContent()), QString());

        QCOMPARE(env.sheet.requests.size(), 1);
        const ShareRequest& request = env.sheet.requests.first();
        const QString path = env.paths.temporary() + QStringLiteral("/kestrova_qsl_QX9ZZZ_20250101.png");
        QCOMPARE(request.files, QStringList{path});
        QVERIFY(request.subject.isEmpty());
        QCOMPARE(request.origin, env.screen);
        QImage card;
        QVERIFY(card.load(path, "PNG"));
        QCOMPARE(card.size(), QSize(1400, 900));
        QVERIFY(near(card.pixel(700, 0), dark ? 0xFF0A192F : 0xFFC4F1ED, 1));

        QCOMPARE(env.snackText(), snack);
        if (tone >= 0) {
            QCOMPARE(int(AppSnackBar::current(&env.window)->tone()), tone);
        }
    }

    void shareNeedsTheOwnStation_data() {
        QTest::addColumn<QString>("ownCallsign");
        QTest::addColumn<QString>("ownGrid");
        QTest::newRow("no callsign") << ""
                                     << "LL93eo";
        QTest::newRow("blank callsign") << "   "
                                        << "LL93eo";
        QTest::newRow("no grid") << "QX1ABC"
                                 << "";
        QTest::newRow("blank grid") << "QX1ABC"
                                    << " \t";
    }

    void shareNeedsTheOwnStation() {
        QFETCH(QString, ownCallsign);
        QFETCH(QString, ownGrid);
        ShareEnv env;
        QslSpec content = sampleContent();
        content.ownCallsign = ownCallsign;
        content.ownGrid = ownGrid;
        QCOMPARE(env.runShare(content), QString());
        QCOMPARE(env.snackText(), labels::tr(LabelKey::qslNeedDefaults));
        QCOMPARE(AppSnackBar::current(&env.window)->tone(), AppSnackTone::warn);
        QVERIFY(env.sheet.requests.isEmpty());
        QVERIFY(env.cardFiles().isEmpty());
    }

    void shareSaysNothingOnceTheScreenIsGone_data() {
        QTest::addColumn<int>("result");
        QTest::newRow("shared") << int(ShareResult::shared);
        QTest::newRow("unavailable") << int(ShareResult::unavailable);
    }

    void shareSaysNothingOnceTheScreenIsGone() {
        QFETCH(int, result);
        ShareEnv env;
        ClosingShareSheet sheet;
        sheet.result = ShareResult(result);
        const QPointer<QWidget> screen(env.screen);
        runTask(shareQslCard(env.screen, sampleContent(), sheet, env.paths));
        QVERIFY(screen.isNull());
        QCOMPARE(env.snackText(), QString());
    }

    // Failures end the caller's task, which records them; nothing half-done is offered.
    void shareFailuresReachTheCaller() {
        ShareEnv env;
        const QString blocked = env.paths.temporary() + QLatin1Char('/') + sampleContent().filename();
        QVERIFY(QDir().mkpath(blocked)); // a folder where the card should go
        QVERIFY(
            env.runShare(sampleContent()).startsWith(QStringLiteral("The QSL card could not be written")));
        QVERIFY(env.sheet.requests.isEmpty());
        QCOMPARE(env.snackText(), QString());

        QVERIFY(QDir(blocked).removeRecursively());
        env.sheet.failWith = QStringLiteral("mail program gone");
        QCOMPARE(env.runShare(sampleContent()), env.sheet.failWith);
        QCOMPARE(env.sheet.requests.size(), 1);
        QCOMPARE(env.snackText(), QString());
    }
};

QTEST_MAIN(TestQslCard)

#include "tst_qsl_card.moc"
