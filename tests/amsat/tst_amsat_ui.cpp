// Status dots, the activity dialog, its share flow and the share cards.

#include "amsat/amsat_presentation.h"
#include "amsat/amsat_status_service.h"
#include "amsat/ui/amsat_activity_grid.h"
#include "amsat/ui/amsat_share_card.h"
#include "amsat/ui/amsat_status_dialog.h"
#include "amsat/ui/amsat_status_dot.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/run_task.h"
#include "fakes/screenshots.h"
#include "fakes/ui_texts.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

namespace {
// Labels such as "today", the stale marks and the ages of share images are all measured from this
// instant.
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
using K = AmsatStatusKind;

// Cells name their day by its midnight in UTC, so dates must be built this way to match.
QDateTime day(int d) {
    return QDateTime(QDate(2026, 12, d), QTime(0, 0), Qt::UTC);
}

AmsatReport report(const char* status, const char* call, const char* grid, int d, int h, int m) {
    return {QString::fromUtf8(status), QString::fromUtf8(call), QString::fromUtf8(grid),
            QDateTime(QDate(2026, 12, d), QTime(h, m), Qt::UTC)};
}

// ISS with two rows over three days, AO-91 with one grey row, SO-50 not on the page.
AmsatSnapshot sampleSnapshot(const QDateTime& fetched) {
    AmsatSnapshot s;
    s.fetchedAtUtc = fetched;
    AmsatRow fm{"ISS_[FM]", "ISS", "FM", {}};
    AmsatRow sstv{"ISS_[SSTV]", "ISS", "SSTV", {}};
    // Newest day first with twelve slots each, so a cell's index is 12 times the days back plus
    // its slot: [12 + 11] is 22:00 on the 14th. The 13th stays grey throughout, which lets the
    // dialog test show that it gets no cells.
    for (int d : {15, 14, 13}) {
        for (int slot = 0; slot < 12; ++slot) {
            fm.cells.append({day(d), slot, K::empty, {}});
            sstv.cells.append({day(d), slot, K::empty, {}});
        }
    }
    // Heard and not heard within the same two hours: the conflict that puts the "?" on the ISS
    // dot.
    fm.cells[2] = {
        day(15),
        2,
        K::conflict,
        {report("Heard", "W1AW", "FN31", 15, 4, 16), report("Not Heard", "DK5XYZ", "", 15, 5, 31)}};
    // At 22:00 on the 14th this lies within 24 hours of kNow, so it makes the ISS dot active even
    // though the newer window is a conflict.
    fm.cells[12 + 11] = {day(14), 11, K::active, {report("Heard", "JA1XYZ", "PM95", 14, 22, 46)}};
    fm.cells[12 + 9] = {day(14), 9, K::empty, {}};
    sstv.cells[5] = {day(15), 5, K::telemetry, {report("Telemetry Only", "G7XYZ/P", "", 15, 10, 0)}};
    // Midnight on the 14th is 36 hours before kNow, so this window shows in the grid but falls
    // outside the dot's 24 hours.
    sstv.cells[12 + 0] = {day(14), 0, K::noSignal, {report("Not Heard", "VE3ABC", "FN03", 14, 0, 16)}};
    // SSTV is put in first on purpose: where FM leads in the dialog or on the card, the ordering
    // code must have moved it.
    s.rowsByLocalKey.insert("ISS", {sstv, fm});
    // FM and SSTV have rows, so UHF_Digi and APRS are left as the modes without reports, in this
    // order.
    s.allDropdownModesByLocalKey.insert("ISS", {"FM", "SSTV", "UHF_Digi", "APRS"});
    // Listed in the dropdown but without any row, which must still read as not tracked.
    s.allDropdownModesByLocalKey.insert("SO-50", {"FM"});
    AmsatRow grey{"AO-91_[FM]", "AO-91", "FM", {}};
    grey.cells.append({day(15), 3, K::empty, {}});
    s.rowsByLocalKey.insert("AO-91", {grey});
    return s;
}

// The order of members matters: the service is built from the paths and clock in fakes and is
// destroyed before them. The platform keeps a plain pointer to shareSheet, so both have to live as
// long as the dialogs that use them.
struct Env {
    FakePlatform fakes;
    FakeShareSheet shareSheet;
    AmsatStatusService service;
    Env()
        : service(fakes.paths, fakes.clock, unreachable(), AmsatResolver({"ISS", "AO-91", "SO-50"})) {
        fakes.clock.set(kNow);
        fakes.platform.shareSheet = &shareSheet;
    }
    // Static, because the constructor calls it while the service member is still being built.
    static Endpoints unreachable() {
        Endpoints e = Endpoints::defaults();
        e.amsatBase = QStringLiteral("http://127.0.0.1:9");
        return e;
    }
    // Loads `snapshot` the way the program does: from the cache file.
    void load(const AmsatSnapshot& snapshot) {
        QFile file(service.cachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(snapshot.toJson());
        // Closing flushes the text to disk; without it the service could read an empty or partial
        // file.
        file.close();
        // For a snapshot older than the fresh limit this also tries a refresh, which fails at the
        // unreachable address and leaves the loaded data in place. That is how the tests get a
        // stale snapshot.
        runTask(service.ensureFresh());
        QVERIFY(service.snapshot());
    }
};

// A label that does not exist gives "<missing>" instead of an empty text, so a test can tell the
// two apart and can also check that a label has gone.
QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Windows with reports are the enabled ones. The order is that of the child widgets, row by row
// with the newest day first, and tests pick cells by index from it.
QList<AmsatWindowCell*> tappableCells(QWidget* root) {
    QList<AmsatWindowCell*> out;
    for (auto* cell : root->findChildren<AmsatWindowCell*>()) {
        if (cell->isEnabled()) {
            out.append(cell);
        }
    }
    return out;
}
} // namespace

class TestAmsatUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppStyle::registerFonts(); }

    void init() {
        // Some tests change the language or dark mode and do not put them back. The reset must
        // come before applyTheme(), which would otherwise apply the colours the previous test
        // left.
        GlobalData::resetToInitial();
        AppStyle::applyTheme();
    }

    void dotVisual_data() {
        QTest::addColumn<DotInputs>("in");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("border");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QRgb>("badgeColour");
        QTest::addColumn<QString>("tooltip");
        // The last three values are has rows, has snapshot and stale. These cases have both rows
        // and a snapshot, so they differ in kind, conflict and age alone.
        auto rows = [](K kind, bool conflict = false, bool stale = false) {
            return DotInputs{kind, conflict, true, true, stale};
        };
        QTest::newRow("loading") << DotInputs{} << true << QRgb(0xFFBDBDBD) << QRgb(0xFF9E9E9E) << "·"
                                 << "" << QRgb(0) << "AMSAT — loading";
        // The stale flag is set, yet neither badge nor tooltip shows it: with no rows there is
        // nothing that could be out of date. A fill of 0 is fully transparent, which leaves just
        // the ring.
        QTest::newRow("not tracked") << DotInputs{std::nullopt, false, false, true, true} << true << QRgb(0)
                                     << QRgb(0xFF9E9E9E) << ""
                                     << "" << QRgb(0) << "Not tracked by AMSAT";
        QTest::newRow("active") << rows(K::active) << true << QRgb(0xFF648FFF) << QRgb(0xFF3B5FC9) << "✓"
                                << "" << QRgb(0) << "AMSAT — active in 24h";
        QTest::newRow("crew") << rows(K::crewActive) << true << QRgb(0xFF785EF0) << QRgb(0xFF4F3FC0) << "✓"
                              << "" << QRgb(0) << "AMSAT — ISS crew voice active";
        QTest::newRow("telemetry, stale")
            << rows(K::telemetry, false, true) << true << QRgb(0xFFFFB000) << QRgb(0xFFB07700) << "~"
            << "!" << QRgb(0xFF616161) << "AMSAT — telemetry/beacon only (stale)";
        // Conflict and stale compete for the one badge, and conflict wins; the age then shows in
        // the tooltip alone. On the orange conflict dot the "?" is white.
        QTest::newRow("conflict kind")
            << rows(K::conflict, true, true) << true << QRgb(0xFFFE6100) << QRgb(0xFFB04500) << "~"
            << "?" << QRgb(0xFFFFFFFF) << "AMSAT — conflicting reports (stale)";
        // When the dot has another kind but a conflict exists elsewhere in the period, the "?" is
        // purple instead of white.
        QTest::newRow("no signal with a conflict")
            << rows(K::telemetry, true, true) << true << QRgb(0xFFFFB000) << QRgb(0xFFB07700) << "~"
            << "?" << QRgb(0xFF7E57C2) << "AMSAT — telemetry/beacon only (stale)";
        QTest::newRow("no signal") << rows(K::noSignal) << true << QRgb(0xFFDC267F) << QRgb(0xFFA01A60) << "·"
                                   << "" << QRgb(0) << "AMSAT — no signal reported";
        QTest::newRow("no reports") << rows(K::empty) << true << QRgb(0xFFC0C0C0) << QRgb(0xFF757575) << "·"
                                    << "" << QRgb(0) << "AMSAT — no reports";
        QTest::newRow("loading, stale: no badge") << DotInputs{std::nullopt, false, false, false, true}
                                                  << true << QRgb(0xFFBDBDBD) << QRgb(0xFF9E9E9E) << "·"
                                                  << "" << QRgb(0) << "AMSAT — loading";
        // The static form has no tooltip, and its "?" stays purple even on a conflict dot, where
        // the interactive one turns white.
        QTest::newRow("static conflict kind")
            << rows(K::conflict, true, false) << false << QRgb(0xFFFE6100) << QRgb(0xFFB04500) << "~"
            << "?" << QRgb(0xFF7E57C2) << "";
        QTest::newRow("static stale")
            << rows(K::active, false, true) << false << QRgb(0xFF648FFF) << QRgb(0xFF3B5FC9) << "✓"
            << "!" << QRgb(0xFF616161) << "";
        QTest::newRow("static not tracked, stale")
            << DotInputs{std::nullopt, false, false, true, true} << false << QRgb(0) << QRgb(0xFF9E9E9E) << ""
            << "" << QRgb(0) << "";
    }

    void dotVisual() {
        QFETCH(DotInputs, in);
        QFETCH(bool, interactive);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, border);
        QFETCH(QString, glyph);
        QFETCH(QString, badge);
        QFETCH(QRgb, badgeColour);
        QFETCH(QString, tooltip);
        const DotVisual v = dotVisualFor(in, interactive);
        QCOMPARE(v.fill.rgba(), fill);
        QCOMPARE(v.border.rgba(), border);
        QCOMPARE(v.glyph, glyph);
        QCOMPARE(v.badge.value_or(QString()), badge);
        // A missing badge colour is compared as 0, the value the rows above use for "no badge".
        QCOMPARE(v.badgeColour ? v.badgeColour->rgba() : QRgb(0), badgeColour);
        QCOMPARE(v.tooltip, tooltip);
        // The halo is opaque light grey while there is nothing to report: still loading, not
        // tracked, or no reports. Otherwise it is the fill colour at 15 percent.
        const bool plainHalo = !in.hasSnapshot || !in.hasRows || in.kind == K::empty;
        QCOMPARE(v.halo.rgb(), plainHalo ? QRgb(0xFFF5F5F5) : fill);
        // QColor does not store 0.15 exactly, so the opacity is compared in whole percent.
        QCOMPARE(qRound(v.halo.alphaF() * 100), plainHalo ? 100 : 15);
    }

    void texts_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slot 0") << amsattext::windowHours(0) << "0:00–1:59 UTC";
        // A slot is two hours long and starts at twice its number: slot 2 runs from 4:00 to 5:59.
        QTest::newRow("slot 2") << amsattext::windowHours(2) << "4:00–5:59 UTC";
        QTest::newRow("slot 11") << amsattext::windowHours(11) << "22:00–23:59 UTC";
        QTest::newRow("report with grid")
            << amsattext::reportLine(report("Heard", "W1AW", "FN31", 15, 4, 6), true)
            << "• Heard — W1AW (FN31)  @ 04:06 UTC";
        // With false the line leaves out the "UTC" that the dialog shows. Without a grid the
        // brackets disappear too.
        QTest::newRow("card report without grid")
            << amsattext::reportLine(report("Not Heard", "K1ABC", "", 15, 23, 59), false)
            << "• Not Heard — K1ABC  @ 23:59";
        // Each character that is not allowed becomes one underscore, dots included: " (" gives two
        // and ")/../" gives five. No path step can survive in the name.
        QTest::newRow("file name with blanks and slashes")
            << amsattext::exportFileName("GEOSCAN-2 (RS92S2)/../x",
                                         QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)))
            << "kestrova_amsat_GEOSCAN-2__RS92S2_____x_2026-12-15_09-05-07.png";
        // File names are commonly limited to 255 characters. The fixed start takes 15 and the time
        // with its ending 24, so 216 of the 300 letters remain and the ending is kept whole.
        QTest::newRow("file name of a very long satellite name")
            << amsattext::exportFileName(QString(300, u'S'), QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)))
            << "kestrova_amsat_" + QString(255 - 15 - 24, u'S') + "_2026-12-15_09-05-07.png";
        // The newest two days get a word in brackets, counted from the given time; older days get
        // the date alone.
        QTest::newRow("days") << amsattext::dayLabel(day(15), kNow) + "|" +
                                     amsattext::dayLabel(day(14), kNow) + "|" +
                                     amsattext::dayLabel(day(3), kNow)
                              << "Dec 15 (today)|Dec 14 (yesterday)|Dec 3";
    }

    void texts() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void rowOrderPutsTheSatelliteModeFirst() {
        const QList<AmsatRow> rows{{"X_[SSTV]", "X", "SSTV", {}},
                                   {"X_[APRS]", "X", "APRS", {}},
                                   {"X_[UHF_Digi]", "X", "UHF_Digi", {}},
                                   {"X_[FM]", "X", "FM", {}}};
        auto modes = [](const QList<AmsatRow>& list) {
            QStringList out;
            for (const auto& r : list) {
                out.append(r.modeTag);
            }
            return out;
        };
        // Blanks around the wanted mode and its case are ignored. The other modes follow in
        // alphabetical order.
        QCOMPARE(modes(amsatgrid::orderedRows(rows, QStringLiteral(" fm "))),
                 (QStringList{"FM", "APRS", "SSTV", "UHF_Digi"}));
        // The satellite's mode may be written with a space where the page uses an underscore.
        QCOMPARE(modes(amsatgrid::orderedRows(rows, QStringLiteral("UHF DIGI"))),
                 (QStringList{"UHF_Digi", "APRS", "FM", "SSTV"}));
        QCOMPARE(modes(amsatgrid::orderedRows(rows, std::nullopt)),
                 (QStringList{"APRS", "FM", "SSTV", "UHF_Digi"}));
    }

    void dotsFollowTheService() {
        Env env;
        AmsatStatusDot dot(env.service, env.fakes.platform, "ISS", QStringLiteral("FM"));
        QCOMPARE(dot.toolTip(), QStringLiteral("AMSAT — loading"));
        // The dot was built before any data existed and must change through the service's signal,
        // without being built again.
        env.load(sampleSnapshot(kNow.addSecs(-60)));
        QCOMPARE(dot.toolTip(), QStringLiteral("AMSAT — active in 24h"));
        QCOMPARE(dot.visual().badge.value_or(QString()), QStringLiteral("?"));
        // The snapshot is now 960 seconds old, past the limit of 900. Moving the clock tells
        // nobody, so the signal is sent by hand to make the dot look again.
        env.fakes.clock.set(kNow.addSecs(900));
        Q_EMIT env.service.changed();
        QCOMPARE(dot.toolTip(), QStringLiteral("AMSAT — active in 24h (stale)"));
        // The static copy reads once: it keeps what it saw.
        AmsatStatusDotStatic copy(env.service, "AO-91");
        QCOMPARE(copy.visual().badge.value_or(QString()), QStringLiteral("!"));
        QCOMPARE(copy.visual().fill.rgba(), QRgb(0xFFC0C0C0));

        // A strip of every state for the eye.
        QWidget strip;
        auto* row = new QHBoxLayout(&strip);
        const QList<DotInputs> states{DotInputs{},
                                      DotInputs{std::nullopt, false, false, true, false},
                                      DotInputs{K::active, false, true, true, false},
                                      DotInputs{K::crewActive, false, true, true, false},
                                      DotInputs{K::telemetry, false, true, true, false},
                                      DotInputs{K::conflict, true, true, true, false},
                                      DotInputs{K::noSignal, false, true, true, false},
                                      DotInputs{K::empty, false, true, true, false},
                                      DotInputs{K::active, false, true, true, true},
                                      DotInputs{K::noSignal, true, true, true, true}};
        class Painted : public QWidget {
        public:
            Painted(DotVisual v, QWidget* parent)
                : QWidget(parent)
                , m_v(std::move(v)) {
                // A fixed size gives the layout something to work with, since the class has no
                // size hint of its own.
                setFixedSize(24, 24);
            }
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                paintAmsatDot(p, QPointF(1, 1), m_v, 16, 12);
            }
            DotVisual m_v;
        };
        for (const auto& s : states) {
            // The strip owns these widgets and deletes them at the end of the test.
            row->addWidget(new Painted(dotVisualFor(s, true), &strip));
        }
        strip.setStyleSheet(QStringLiteral("background: white;"));
        // The strip is never shown, so it has to be given its size before the picture is taken.
        strip.resize(strip.sizeHint());
        QVERIFY(shots::save(&strip, QStringLiteral("amsat_dots")));
    }

    void dialogStatesWithoutData() {
        Env env;
        {
            // This dialog lives in its own block, so it is gone before the data is loaded and
            // shows nothing but the state without a snapshot. Such a state counts as stale, with a
            // dash for the time.
            AmsatStatusDialog dialog(env.service, env.fakes.platform, "ISS", std::nullopt);
            QCOMPARE(labelText(&dialog, "amsatBodyText"),
                     QStringLiteral("Loading AMSAT activity… please check back shortly."));
            QCOMPARE(labelText(&dialog, "amsatFooterText"), QStringLiteral("As of —  (stale)"));
            QVERIFY(dialog.findChild<QLabel*>("amsatStaleIcon"));
        }
        env.load(sampleSnapshot(kNow));
        // SO-50 is in the dropdown list but has no rows. The dialog must say it is not tracked and
        // must not also list FM as a mode without reports.
        AmsatStatusDialog dialog(env.service, env.fakes.platform, "SO-50", std::nullopt);
        QCOMPARE(
            labelText(&dialog, "amsatBodyText"),
            QStringLiteral(
                "AMSAT does not currently track this satellite. Activity reports are not collected for it."));
        QVERIFY(!dialog.findChild<QLabel*>("amsatDropdownOnly"));
        QCOMPARE(labelText(&dialog, "amsatFooterText"), QStringLiteral("As of 2026-12-15 12:00 UTC"));
        QVERIFY(dialog.findChild<QLabel*>("amsatFreshIcon"));
        // The source box opens and closes.
        QTest::mouseClick(dialog.findChild<QToolButton*>("amsatSourceLink"), Qt::LeftButton);
        QVERIFY(dialog.findChild<QFrame*>("amsatSourceBox"));
        QTest::mouseClick(dialog.findChild<QToolButton*>("amsatSourceLink"), Qt::LeftButton);
        // The closed box is deleted later, through a posted event. No event loop runs here, so
        // without this line findChild() would still see the box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog.findChild<QFrame*>("amsatSourceBox"));
    }

    void dialogGridSelectsWindowsWithReports() {
        Env env;
        env.load(sampleSnapshot(kNow.addSecs(-30)));
        AmsatStatusDialog dialog(env.service, env.fakes.platform, "ISS", QStringLiteral("FM"));
        dialog.show();
        // The key press below needs a cell with focus, which needs a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Two visible days of three; four windows with reports on them.
        QCOMPARE(dialog.findChildren<AmsatWindowCell*>().size(), 2 * 2 * 12);
        // FM has reports in slot 2 of the 15th and slot 11 of the 14th, SSTV in slot 5 of the 15th
        // and slot 0 of the 14th.
        const auto cells = tappableCells(&dialog);
        QCOMPARE(cells.size(), 4);
        QCOMPARE(labelText(&dialog, "amsatDropdownOnly"),
                 QStringLiteral("No reports in last 6 days for: UHF Digi, APRS"));

        // The FM row comes first: its first tappable window is slot 2 of the 15th.
        cells.first()->setFocus();
        QTest::keyClick(cells.first(), Qt::Key_Space);
        QCOMPARE(labelText(&dialog, "amsatWindowHeading"), QStringLiteral("Tue, Dec 15  •  4:00–5:59 UTC"));
        QCOMPARE(labelText(&dialog, "amsatWindowReports"),
                 QStringLiteral("• Heard — W1AW (FN31)  @ 04:16 UTC\n• Not Heard — DK5XYZ  @ 05:31 UTC"));
        const QList<AmsatWindowCell*> all = dialog.findChildren<AmsatWindowCell*>();
        QVERIFY(
            std::any_of(all.cbegin(), all.cend(), [](AmsatWindowCell* c) { return c->isSelectedWindow(); }));
        QVERIFY(shots::save(&dialog, QStringLiteral("amsat_dialog_light")));

        QTest::mouseClick(dialog.findChild<QToolButton*>("amsatWindowClose"), Qt::LeftButton);
        QCOMPARE(labelText(&dialog, "amsatWindowHeading"), QStringLiteral("<missing>"));

        // The window of 22:00 on the 14th.
        QTest::mouseClick(tappableCells(&dialog)[1], Qt::LeftButton);
        QCOMPARE(labelText(&dialog, "amsatWindowHeading"), QStringLiteral("Mon, Dec 14  •  22:00–23:59 UTC"));
    }

    void dialogScreensDarkAndArabic() {
        Env env;
        // At 1200 seconds the snapshot is past the limit of 900, so the footer must carry the
        // stale mark in both languages.
        env.load(sampleSnapshot(kNow.addSecs(-1200)));
        for (const auto& [dark, language, name] :
             {std::tuple{true, "en", "amsat_dialog_dark"}, std::tuple{false, "ar", "amsat_dialog_arabic"}}) {
            // Language, dark mode and theme have to be in place before the dialog is built, since
            // it takes its texts and direction from them.
            GlobalData::isDarkMode = dark;
            GlobalData::languageCode = QString::fromLatin1(language);
            AppStyle::applyTheme();
            AmsatStatusDialog dialog(env.service, env.fakes.platform, "ISS", QStringLiteral("SSTV"));
            QCOMPARE(dialog.layoutDirection(),
                     QString::fromLatin1(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // With SSTV as the satellite's mode its row leads, so the first window with reports is
            // slot 5 of the 15th, 10:00 to 11:59.
            QTest::mouseClick(tappableCells(&dialog).first(), Qt::LeftButton);
            // Day and month names in the interface language, digits as everywhere.
            const QLocale locale(QString::fromLatin1(language));
            // QLocale counts days from Monday as 1, so 2 is Tuesday, the weekday of 15 December
            // 2026.
            QCOMPARE(labelText(&dialog, "amsatWindowHeading"),
                     locale.dayName(2, QLocale::ShortFormat) + QStringLiteral(", ") +
                         locale.monthName(12, QLocale::ShortFormat) +
                         QStringLiteral(" 15  •  10:00–11:59 UTC"));
            QVERIFY(labelText(&dialog, "amsatFooterText")
                        .endsWith(QStringLiteral("  ") + labels::tr(LabelKey::amsatStale)));
            QTest::mouseClick(dialog.findChild<QToolButton*>("amsatSourceLink"), Qt::LeftButton);
            QVERIFY(shots::save(&dialog, QString::fromLatin1(name)));
        }
    }

    void shareWritesTheCardAndOffersIt_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("snack");
        QTest::newRow("shared") << int(ShareResult::shared) << ""
                                << "Image shared successfully";
        QTest::newRow("dismissed") << int(ShareResult::dismissed) << ""
                                   << "";
        // The error text contains a link with a query. The expected message stops before the link,
        // and the test body checks that the query does not reach the user.
        QTest::newRow("share sheet fails")
            << int(ShareResult::shared) << "mail program gone at https://x.example/?apiKey=1"
            << "Share failed: mail program gone at";
    }

    void shareWritesTheCardAndOffersIt() {
        QFETCH(int, result);
        QFETCH(QString, failure);
        QFETCH(QString, snack);
        Env env;
        env.load(sampleSnapshot(kNow));
        env.shareSheet.result = ShareResult(result);
        env.shareSheet.failWith = failure;
        AmsatStatusDialog dialog(env.service, env.fakes.platform, "ISS", QStringLiteral("FM"));
        dialog.show();
        // Choosing a window first means the dialog has a selection when it is shared.
        QTest::mouseClick(tappableCells(&dialog).first(), Qt::LeftButton);
        // The task begins before anyone waits for it, so the busy flag is set and the button
        // disabled at once. It is kept in a variable so that a second call can be made while it is
        // still open.
        auto running = dialog.share();
        QVERIFY(dialog.isSharing());
        QVERIFY(!dialog.findChild<QToolButton*>("amsatShareButton")->isEnabled());
        runTask(dialog.share()); // ignored while the first runs
        runTask(std::move(running));
        QVERIFY(!dialog.isSharing());
        QVERIFY(dialog.findChild<QToolButton*>("amsatShareButton")->isEnabled());
        // One request after two calls proves that the second was dropped and not queued.
        QCOMPARE(env.shareSheet.requests.size(), 1);
        const QString path = env.shareSheet.requests.first().files.first();
        QVERIFY(path.startsWith(env.fakes.paths.temporary() + QStringLiteral("/kestrova_amsat_ISS_")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The format is named, so a file with other content gives an empty image and fails the
        // width check.
        const QImage image = QImage::fromData(file.readAll(), "PNG");
        QCOMPARE(image.width(), 900); // 300 px at ratio 3
        auto* bar = AppSnackBar::current(&dialog);
        // Compares just the start of the message, as a failure goes on with the reason from the
        // share sheet.
        QCOMPARE(bar ? bar->text().left(snack.size()) : QString(), snack);
        if (!failure.isEmpty()) {
            // The comparison above has already ended the test if there was no bar, because a
            // failure case expects a text.
            QVERIFY(!bar->text().contains(QStringLiteral("apiKey")));
        }
    }

    // Share images stay for the share target to read; the next opening sweeps those an hour old.
    void openingSweepsOldShareImages() {
        Env env;
        const QString folder = env.fakes.paths.temporary();
        // A folder whose name fits the pattern of the images must survive the sweep. Creating it
        // also creates the temporary folder that the files below go into.
        QVERIFY(QDir().mkpath(folder + "/kestrova_amsat_folder.png"));
        auto make = [&](const QString& name, qint64 ageSeconds) {
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("png");
            QVERIFY(file.flush()); // before the time is set, or the write would stamp it anew
            QVERIFY(file.setFileTime(kNow.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        };
        // Exactly one hour old is swept, one second less is kept. Both names carry a time more
        // than an hour before kNow, so the age must come from the file's modification time and not
        // from its name.
        make("kestrova_amsat_ISS_2026-12-15_09-00-00.png", 3600);
        make("kestrova_amsat_ISS_2026-12-15_10-55-00.png", 3599);
        // This one has the right beginning but the wrong ending, the next the right ending but
        // another beginning. Both are older than an hour and must stay, since an image has to
        // match at both ends.
        make("kestrova_amsat_notes.txt", 7200);
        make("Pass_Timeline_old.png", 7200);
        // Building the dialog is enough to run the sweep; it is not shown here.
        AmsatStatusDialog dialog(env.service, env.fakes.platform, "ISS", QStringLiteral("FM"));
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Sorting by character code gives a fixed order, with the capital P ahead of the small k.
        left.sort();
        QCOMPARE(left.join(' '),
                 QStringLiteral("Pass_Timeline_old.png kestrova_amsat_ISS_2026-12-15_10-55-00.png "
                                "kestrova_amsat_folder.png kestrova_amsat_notes.txt"));
    }

    // Everything but what operators reported follows the language, in the dialog and on the card.
    void everyTextFollowsTheLanguage() {
        Env env;
        // A stale snapshot brings the stale texts into the check as well.
        env.load(sampleSnapshot(kNow.addSecs(-1200)));
        for (const char* code : {"de", "ja", "ar"}) {
            const QString language = QString::fromLatin1(code);
            GlobalData::languageCode = language;
            AmsatStatusDialog dialog(env.service, env.fakes.platform, "ISS", QStringLiteral("FM"));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTest::mouseClick(tappableCells(&dialog).first(), Qt::LeftButton);
            // Opening a window's details and the source box puts their texts on screen, so that
            // they are searched too.
            QTest::mouseClick(dialog.findChild<QToolButton*>("amsatSourceLink"), Qt::LeftButton);
            // These two labels hold operators' reports and mode names, which stay as they were
            // sent, so they are exempt.
            const QSet<QString> reports{QStringLiteral("amsatWindowReports"),
                                        QStringLiteral("amsatDropdownOnly")};
            QStringList found = uitexts::unexplainedTexts(&dialog, language, reports);
            // Three different tooltips: active for ISS, no reports for AO-91 and not tracked for
            // SO-50.
            for (const char* name : {"ISS", "AO-91", "SO-50"}) {
                AmsatStatusDot dot(env.service, env.fakes.platform, name, QStringLiteral("FM"));
                found += uitexts::unexplainedTexts(&dot, language);
            }
            // Leftover texts are gathered first, so one failure lists all of them for that
            // language.
            QVERIFY2(found.isEmpty(),
                     qPrintable(language + QLatin1Char('\n') + found.join(QLatin1Char('\n'))));
        }
    }

    void shareCards() {
        for (bool dark : {false, true}) {
            GlobalData::isDarkMode = dark;
            const AmsatSnapshot s = sampleSnapshot(kNow);
            AmsatShareCard::Data data;
            data.satelliteName = QStringLiteral("ISS");
            // Ordering for FM makes it the first row, which is why cells[2] below is the conflict
            // window of 4:00 on the 15th.
            const auto rows = amsatgrid::orderedRows(s.rowsFor("ISS"), QStringLiteral("FM"));
            data.visibleDays = amsatgrid::visibleDays(rows);
            for (const auto& r : rows) {
                data.windowsByMode.append({r.modeTag, r.cells});
            }
            data.dropdownOnlyModes = s.dropdownOnlyModesFor("ISS");
            data.selectedWindow = rows.first().cells[2];
            data.selectedModeTag = QStringLiteral("FM");
            data.fetchedAtUtc = s.fetchedAtUtc;
            data.amsatHost = QStringLiteral("www.amsat.org");
            // The card gets the current time as data, like everything else it shows, so it can be
            // drawn here without a service or a clock.
            data.nowUtc = kNow;
            AmsatShareCard card(data);
            // The card is never shown, so nothing else would give it its full size before the
            // picture is taken.
            card.resize(card.sizeHint());
            // On the card the heading names UTC once and the report lines leave it out, unlike in
            // the dialog.
            QCOMPARE(labelText(&card, "amsatCardDetail"),
                     QStringLiteral("FM  •  Tue, Dec 15  •  4:00–5:59 UTC\n• Heard — W1AW (FN31)  @ 04:16\n"
                                    "• Not Heard — DK5XYZ  @ 05:31"));
            QVERIFY(shots::save(&card, dark ? QStringLiteral("amsat_card_dark")
                                            : QStringLiteral("amsat_card_light")));
        }
        CompactInfoShareCard compact(QStringLiteral("ISS pass over JO62 — excellent, 78° max"),
                                     {{"AOS", "14:02 local"}, {"LOS", "14:13 local"}, {"Mode", "FM"}},
                                     QDateTime(QDate(2026, 12, 15), QTime(13, 0)));
        compact.resize(compact.sizeHint());
        // The width must stay at 360 even with a title this long.
        QCOMPARE(compact.width(), 360);
        QVERIFY(shots::save(&compact, QStringLiteral("amsat_compact_card")));
    }
};

// One test class is enough for the macro here. It builds a full widget application, which the
// dialogs, dots and cards need.
QTEST_MAIN(TestAmsatUi)
#include "tst_amsat_ui.moc"
