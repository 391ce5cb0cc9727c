// The New QSO form, the statistics, the QSO list, its exports and imports.

#include "catalogue/satellite_defaults.h"
#include "i18n/date_forms.h"
#include "i18n/globallables.h"
#include "qso/adif_bands.h"
#include "qso/adif_import.h"
#include "qso/qso_entry.h"
#include "qso/qso_exchange_formats.h"
#include "qso/qso_import_file.h"
#include "qso/qso_list_rows.h"
#include "qso/qso_statistics.h"
#include "qso/ui/qso_list_view.h"
#include "qso/ui/qso_statistics_card.h"
#include "qso_screen_harness.h"
#include "qso_test_support.h"
#include "shell/app_style.h"
#include "shell/placeholder_page.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace std::chrono_literals;

namespace {
QsoRecord stamped(const QString& call, const QString& date, const QString& time, qint64 stampMs,
                  const QString& grid = QStringLiteral("JO62"),
                  const QString& myGrid = QStringLiteral("LL93EO")) {
    QsoFields f = makeQso(call, date, time).fields();
    f.grid = grid;
    f.myGrid = myGrid;
    return QsoRecord(f, stampMs);
}

// A log file written directly, newest first, as the store keeps it.
void writeLog(QsoStorageManager& store, const QList<QsoRecord>& records) {
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        QVERIFY(runTask(store.saveQso(*it)));
    }
}

QLineEdit* field(QWidget* page, const char* name) {
    return page->findChild<QLineEdit*>(QString::fromLatin1(name));
}
} // namespace

class TestQsoScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { shots::resetLook(); }

    // --- rules of the form and the figures ---------------------------------

    void timeNormalisation_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("four digits") << "0930"
                                     << "09:30:00";
        QTest::newRow("six digits") << "093015"
                                    << "09:30:15";
        QTest::newRow("hours and minutes") << "09:30"
                                           << "09:30:00";
        QTest::newRow("full, trimmed") << " 14:30:00 "
                                       << "14:30:00";
        QTest::newRow("one-digit hour kept") << "9:30"
                                             << "9:30";
        QTest::newRow("three digits kept") << "930"
                                           << "930";
        QTest::newRow("blanks") << "   "
                                << "";
    }
    void timeNormalisation() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(qsoentry::normaliseTime(typed), stored);
    }

    // What the exports could not write truthfully is refused at entry; what they can is taken.
    void entryProblemsOfGridDateAndTime_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("problems");
        QTest::newRow("sound, 4 characters") << "JN48"
                                             << "20240315"
                                             << "1430"
                                             << "";
        QTest::newRow("sound, 8 characters, any case") << "jn48QW12"
                                                       << "20240229"
                                                       << "23:59:59"
                                                       << "";
        QTest::newRow("tomorrow is still taken") << "JN48"
                                                 << "20270105"
                                                 << "00:00"
                                                 << "";
        QTest::newRow("field past R") << "ZZ99"
                                      << "20240315"
                                      << "1430"
                                      << "grid";
        QTest::newRow("subsquare past X, odd length") << "JN48zz"
                                                      << "20240315"
                                                      << "1430"
                                                      << "grid";
        QTest::newRow("five characters") << "JN48q"
                                         << "20240315"
                                         << "1430"
                                         << "grid";
        QTest::newRow("30 February") << "JN48"
                                     << "20240230"
                                     << "1430"
                                     << "date";
        QTest::newRow("29 February of a common year") << "JN48"
                                                      << "20230229"
                                                      << "1430"
                                                      << "date";
        QTest::newRow("two days ahead") << "JN48"
                                        << "20270106"
                                        << "1430"
                                        << "date";
        QTest::newRow("date with dashes") << "JN48"
                                          << "2024-03-15"
                                          << "1430"
                                          << "date";
        QTest::newRow("25:61") << "JN48"
                               << "20240315"
                               << "25:61"
                               << "time";
        QTest::newRow("three digits") << "JN48"
                                      << "20240315"
                                      << "930"
                                      << "time";
        QTest::newRow("all three") << "AA"
                                   << "20241301"
                                   << "24:00"
                                   << "grid,date,time";
    }
    void entryProblemsOfGridDateAndTime() {
        QFETCH(QString, grid);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, problems);
        qsoentry::FormValues form;
        form.grid = grid;
        form.date = date;
        form.time = time;
        QStringList found;
        const QDateTime now(QDate(2027, 1, 4), QTime(22, 30), Qt::UTC);
        for (const qsoentry::EntryProblem problem : qsoentry::entryProblems(form, now)) {
            found.append(problem == qsoentry::EntryProblem::grid   ? QStringLiteral("grid")
                         : problem == qsoentry::EntryProblem::date ? QStringLiteral("date")
                                                                   : QStringLiteral("time"));
        }
        QCOMPARE(found.join(u','), problems);
    }

    void statisticsPickTheNearestYear() {
        // Newest first, as the log is kept: 2024 then 2022.
        const QList<QsoRecord> log{stamped("A", "20240601", "10:00", 1),
                                   stamped("B", "20220101", "10:00", 2)};
        const QsoYearStatistics stats = qsostats::computeYearStatistics(log, 2025);
        QCOMPARE(stats.year, 2024);
        QCOMPARE(stats.availableYears, (QList<int>{2022, 2024}));
        QCOMPARE(stats.previousYear(), std::optional(2022));
        QCOMPARE(stats.nextYear(), std::nullopt);
        // Equally far: the year the log meets later (2023, below the newer 2025) wins.
        const QList<QsoRecord> tie{stamped("A", "20250101", "10:00", 1),
                                   stamped("B", "20230101", "10:00", 2)};
        QCOMPARE(qsostats::computeYearStatistics(tie, 2024).year, 2023);
        const QsoYearStatistics empty = qsostats::computeYearStatistics({}, 2026);
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.year, 2026);
        QVERIFY(!empty.furthestGrid);
    }

    void statisticsCountAndMeasure() {
        const QList<QsoRecord> log{
            stamped("qx2aa", "20250301", "10:00", 1, "FN31pr", "JO62qm"),
            stamped("QX2AA", "20250302", "10:00", 2, "fn31", "JO62"),
            stamped("QX3BB", "20250402", "10:00", 3, "JO62", "JO62"),
            stamped("QX4CC", "20250403", "10:00", 4, "K", "JO62"),    // too short to count
            stamped("QX5DD", "20240101", "10:00", 5, "PM95", "JO62"), // another year
        };
        const QsoYearStatistics stats = qsostats::computeYearStatistics(log, 2025);
        QCOMPARE(stats.total, 4);
        QCOMPARE(stats.uniqueStations, 3);
        QCOMPARE(stats.uniqueGrids, 2); // FN31, JO62
        QCOMPARE(stats.perMonth[2], 2);
        QCOMPARE(stats.perMonth[3], 2);
        QCOMPARE(stats.furthestGrid, std::optional(QStringLiteral("FN31")));
        // The further of JO62qm-FN31pr (6,227 km) and JO62-FN31 centre to centre (6,240 km).
        QVERIFY2(stats.furthestKm > 6235 && stats.furthestKm < 6245,
                 qPrintable(QString::number(stats.furthestKm)));
        // Measured from where the operator was, as precisely as the log says: the corner subsquare
        // JO62aa lies 84 km from the centre of JO62, inside the same square.
        const QList<QsoRecord> near{stamped("A", "20250101", "10:00", 1, "JO62", "JO62aa")};
        const QsoYearStatistics inside = qsostats::computeYearStatistics(near, 2025);
        QCOMPARE(inside.furthestGrid, std::optional(QStringLiteral("JO62")));
        QVERIFY2(inside.furthestKm > 80 && inside.furthestKm < 90,
                 qPrintable(QString::number(inside.furthestKm)));
        // The same locator both sides: that square at 0 km.
        const QList<QsoRecord> same{stamped("A", "20250101", "10:00", 1, "JO62", "JO62"),
                                    stamped("B", "20250102", "10:00", 2, "JO62", "JO62")};
        const QsoYearStatistics zero = qsostats::computeYearStatistics(same, 2025);
        QCOMPARE(zero.furthestGrid, std::optional(QStringLiteral("JO62")));
        QCOMPARE(zero.furthestKm, 0.0);
    }

    void monthlyChart_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("lastUpcoming");
        QTest::newRow("March of this year") << 2025 << QDate(2025, 3, 10) << 4 << true;
        QTest::newRow("December of this year") << 2025 << QDate(2025, 12, 1) << 12 << false;
        QTest::newRow("another year") << 2024 << QDate(2025, 3, 10) << 12 << false;
    }
    void monthlyChart() {
        QFETCH(int, year);
        QFETCH(QDate, today);
        QFETCH(int, bars);
        QFETCH(bool, lastUpcoming);
        QsoYearStatistics stats;
        stats.year = year;
        stats.perMonth = {10, 0, 5, 3, 0, 0, 0, 0, 0, 0, 0, 1};
        const QList<qsostats::MonthBar> chart = qsostats::monthlyBars(stats, today);
        QCOMPARE(chart.size(), bars);
        QCOMPARE(chart.last().upcoming, lastUpcoming);
        QCOMPARE(chart[0].height, 50.0);
        QCOMPARE(chart[1].height, 2.0); // an empty month still shows a sliver
        QCOMPARE(chart[2].height, 25.0);
        QCOMPARE(chart[3].count, 3); // April: the upcoming bar in March still carries its count
    }

    // --- the list's rules -------------------------------------------------

    void listFilters_data() {
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("satellite");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("nothing set") << ""
                                     << "" << QDate() << QDate() << QList<int>{0, 1, 2, 3};
        QTest::newRow("callsign in any case") << " Qx2 "
                                              << "" << QDate() << QDate() << QList<int>{0, 1};
        QTest::newRow("satellite part") << ""
                                        << "so-5" << QDate() << QDate() << QList<int>{1};
        QTest::newRow("from the record's own day") << ""
                                                   << "" << QDate(2025, 3, 2) << QDate() << QList<int>{0};
        QTest::newRow("to the record's own day") << ""
                                                 << "" << QDate() << QDate(2025, 3, 1) << QList<int>{1, 2, 3};
        QTest::newRow("a bad date counts as 1970")
            << ""
            << "" << QDate(1970, 1, 1) << QDate(1970, 1, 1) << QList<int>{2, 3};
    }
    void listFilters() {
        QFETCH(QString, callsign);
        QFETCH(QString, satellite);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<int>, shown);
        const QList<QsoRecord> log{
            makeQso("qx2aa", "20250302", "10:00"), makeQso("QX2BB", "20250301", "10:00", "SO-50"),
            makeQso("QX3CC", "2025031", "10:00"), makeQso("QX4DD", "20251340", "10:00")};
        qsolist::Index index;
        index.reset(log);
        qsolist::Filter filter{callsign, satellite, from.isValid() ? std::optional(from) : std::nullopt,
                               to.isValid() ? std::optional(to) : std::nullopt};
        QCOMPARE(index.apply(filter), shown);
    }

    void groupedRowsAndLocate() {
        const QList<QsoRecord> log{makeQso("A", "20250301", "10:00"), makeQso("B", "20241201", "10:00"),
                                   makeQso("C", "20250115", "10:00"), makeQso("D", "20250302", "10:00")};
        qsolist::Index index;
        index.reset(log);
        const QList<int> all{0, 1, 2, 3};
        QCOMPARE(qsolist::latestYearMonth(all, index), std::optional(202503));
        const QList<qsolist::Row> rows = qsolist::groupedRows(all, index, {2025}, {202503});
        // 2025 (3) > March (2) > A, D > January (1, closed) > 2024 (1, closed)
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0].kind, qsolist::RowKind::year);
        QCOMPARE(rows[0].count, 3);
        QCOMPARE(rows[1].key, 202503);
        QCOMPARE(rows[1].count, 2);
        QCOMPARE(rows[2].record, 0);
        QCOMPARE(rows[3].record, 3);
        QCOMPARE(rows[4].key, 202501);
        QVERIFY(!rows[4].open);
        QCOMPARE(rows[5].key, 2024);
        QCOMPARE(rows[5].count, 1);
        // Twins that differ only in their creation time are told apart.
        const QList<QsoRecord> twins{stamped("A", "20250101", "10:00", 1000),
                                     stamped("A", "20250101", "10:00", 2000)};
        QCOMPARE(qsolist::locate(twins, twins[1]), std::optional(1));
        QCOMPARE(qsolist::locate(twins, stamped("A", "20250101", "10:00", 3000)), std::nullopt);
    }

    // --- the form ---------------------------------------------------------

    void formFillsAndValidates() {
        QsoScreenHarness h;
        HomePage2* page = h.open();
        auto* save = page->findChild<QPushButton*>(QStringLiteral("qsoSave"));
        const auto requiredShown = [page] {
            const QList<QLabel*> labels = page->findChildren<QLabel*>();
            return std::count_if(labels.begin(), labels.end(), [](QLabel* l) {
                return l->isVisible() && l->text() == labels::tr(LabelKey::qsoFieldRequired);
            });
        };
        // Enter in an empty form: every field says it is required, nothing is written.
        QTest::keyClick(field(page, "qsoCallsign"), Qt::Key_Return);
        QCOMPARE(requiredShown(), 10);
        QCOMPARE(runTask(h.store.loadQsos()).size(), 0);

        QTest::keyClicks(field(page, "qsoCallsign"), "qx9zzz");
        QCOMPARE(field(page, "qsoCallsign")->text(), QStringLiteral("QX9ZZZ"));
        page->fillNow();
        QCOMPARE(field(page, "qsoDate")->text(), QStringLiteral("20260315"));
        QCOMPARE(field(page, "qsoTime")->text(), QStringLiteral("14:30:05"));
        // Not in the catalogue: nothing changes.
        field(page, "qsoSatellite")->setText(QStringLiteral("NOT-A-SAT"));
        page->fillSatelliteDefaults();
        QCOMPARE(field(page, "qsoMode")->text(), QString());
        QCOMPARE(h.snack(page), labels::trArgs(LabelKey::qsoEntrySnackNoDefaults, {{"sat", "NOT-A-SAT"}}));
        const auto& [name, defaults] = SatelliteDefaultsData::defaults().constFirst();
        field(page, "qsoSatellite")->setText(name);
        page->fillSatelliteDefaults();
        QCOMPARE(field(page, "qsoTxFreq")->text(), defaults.txFreq);
        QCOMPARE(field(page, "qsoRxFreq")->text(), defaults.rxFreq);
        QCOMPARE(field(page, "qsoMode")->text(), defaults.mode.toUpper());
        // A click with the grid still empty says so, and writes nothing.
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(requiredShown(), 1);
        QCOMPARE(runTask(h.store.loadQsos()).size(), 0);
        field(page, "qsoGrid")->setText(QStringLiteral("ll93EO"));
        QCOMPARE(field(page, "qsoGrid")->text(), QStringLiteral("LL93eo"));
        field(page, "qsoTime")->setText(QStringLiteral("0930"));
        QVERIFY(save->isEnabled());

        QSignalSpy finished(page, &HomePage2::saveFinished);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        const QList<QsoRecord> log = runTask(h.store.loadQsos());
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].timeOn(), QStringLiteral("09:30:00"));
        QCOMPARE(log[0].myCallsign(), QStringLiteral("QX1ABC"));
        QCOMPARE(log[0].myGrid(), QStringLiteral("JO62qm"));
        QCOMPARE(log[0].timestampMs(), h.fake.clock.nowMs());
        // Ready for the next station: callsign and grid empty, time now, radio kept.
        QCOMPARE(field(page, "qsoCallsign")->text(), QString());
        QCOMPARE(field(page, "qsoTime")->text(), QStringLiteral("14:30:05"));
        QCOMPARE(field(page, "qsoSatellite")->text(), name);
        QCOMPARE(h.snack(page), labels::tr(LabelKey::qsoEntrySnackAdded));
        QVERIFY(QTest::qWaitFor([page] { return page->statistics().total == 1; }));
    }

    // The reports and the satellite mode are optional; a band that its frequency contradicts is named
    // beside the field but does not stop the save.
    void optionalDetailsAndBandWarning() {
        QsoScreenHarness h;
        HomePage2* page = h.open();
        const auto shownTexts = [page] {
            QStringList shown;
            for (QLabel* label : page->findChildren<QLabel*>()) {
                if (label->isVisible()) {
                    shown.append(label->text());
                }
            }
            return shown;
        };
        field(page, "qsoSatellite")->setText(QStringLiteral("ISS"));
        page->fillSatelliteDefaults();
        const SatelliteDefaults iss = *SatelliteDefaultsData::getDefaults(QStringLiteral("ISS"));
        QCOMPARE(field(page, "qsoSatMode")->text(), adifbands::satelliteMode(iss.txBand, iss.rxBand));
        QVERIFY(!field(page, "qsoSatMode")->text().isEmpty());
        field(page, "qsoCallsign")->setText(QStringLiteral("QX1ABC"));
        field(page, "qsoGrid")->setText(QStringLiteral("JN48"));
        page->fillNow();
        field(page, "qsoTxBand")->setText(QStringLiteral("2M"));
        field(page, "qsoTxFreq")->setText(QStringLiteral("437.500"));
        const QString warning =
            labels::trArgs(LabelKey::qsoBandDisagrees, {{"freq", "437.500"}, {"band", "70CM"}});
        QCOMPARE(shownTexts().count(warning), 1);
        field(page, "qsoTxFreq")->setText(QStringLiteral("145.990"));
        QCOMPARE(shownTexts().count(warning), 0);
        field(page, "qsoTxFreq")->setText(QStringLiteral("437.500"));
        field(page, "qsoRstSent")->setText(QStringLiteral("59"));

        QSignalSpy finished(page, &HomePage2::saveFinished);
        QTest::keyClick(field(page, "qsoRstSent"), Qt::Key_Return);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(shownTexts().count(labels::tr(LabelKey::qsoFieldRequired)), 0);
        const QList<QsoRecord> log = runTask(h.store.loadQsos());
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].rstSent(), QStringLiteral("59"));
        QCOMPARE(log[0].rstRcvd(), QString());
        QCOMPARE(log[0].satMode(), field(page, "qsoSatMode")->text());
        QCOMPARE(log[0].txBand(), QStringLiteral("2M")); // kept as typed; the exports write 70CM
        // The next contact starts without the last one's reports; the warning stays with its fields.
        QCOMPARE(field(page, "qsoRstSent")->text(), QString());
        QCOMPARE(shownTexts().count(warning), 1);

        auto* editor = new HomePage2(h.services(), log[0], 0);
        h.window()->push(new PushedPage(QStringLiteral("HomePage2Edit"), QStringLiteral("Edit"), editor));
        QCOMPARE(field(editor, "qsoRstSent")->text(), QStringLiteral("59"));
        QCOMPARE(field(editor, "qsoSatMode")->text(), log[0].satMode());
    }

    // Tab goes through the fields in reading order, then the form's buttons, then the helper buttons
    // that sit between the fields.
    void tabFollowsTheFieldsInReadingOrder() {
        QsoScreenHarness h;
        HomePage2* page = h.open();
        const QStringList expected = {
            "qsoCallsign",    "qsoGrid",   "qsoDate",     "qsoTime",   "qsoSatellite",         "qsoMode",
            "qsoTxBand",      "qsoTxFreq", "qsoRxBand",   "qsoRxFreq", "qsoRstSent",           "qsoRstRcvd",
            "qsoSatMode",     "qsoSave",   "qsoViewList", "qsoClear",  "qsoClearCallsignGrid", "qsoNow",
            "qsoFillDefaults"};
        QStringList seen;
        QWidget* at = field(page, "qsoCallsign");
        for (qsizetype i = 0; i < expected.size(); ++i) {
            seen.append(at->objectName());
            at = at->nextInFocusChain();
            while (at != nullptr && (at->focusPolicy() & Qt::TabFocus) == 0) {
                at = at->nextInFocusChain();
            }
            QVERIFY(at != nullptr);
        }
        QCOMPARE(seen, expected);
    }

    void workedBeforeIsSaidWhileTyping() {
        QsoScreenHarness h;
        writeLog(h.store, {makeQso("QX2AA", "20260105", "10:00", "AO-91"),
                           makeQso("QX2AA", "20251120", "09:00", "AO-91"),
                           makeQso("QX3BB", "20260101", "10:00", "ISS")});
        HomePage2* page = h.open();
        auto* note = page->findChild<QLabel*>(QStringLiteral("qsoWorkedBefore"));
        const auto noted = [note] { return note->isVisible() ? note->text() : QString(); };
        QTest::keyClicks(field(page, "qsoCallsign"), "qx2aa");
        QCOMPARE(noted(), QString()); // no satellite yet
        field(page, "qsoSatellite")->setText(QStringLiteral(" ao-91"));
        // The log is read with the figures, soon after the screen opens.
        QTRY_COMPARE(noted(),
                     labels::trArgs(LabelKey::qsoWorkedBefore, {{"sat", "ao-91"}, {"date", "05/01/2026"}}));
        field(page, "qsoSatellite")->setText(QStringLiteral("ISS"));
        QCOMPARE(noted(), QString()); // worked, but on another satellite
        field(page, "qsoCallsign")->setText(QStringLiteral("QX3BB"));
        QVERIFY(!noted().isEmpty());
        field(page, "qsoCallsign")->setText(QStringLiteral("QX3B"));
        QCOMPARE(noted(), QString());

        // A contact just logged counts at once for the next one.
        field(page, "qsoCallsign")->setText(QStringLiteral("QX4CC"));
        field(page, "qsoGrid")->setText(QStringLiteral("JN48"));
        page->fillNow();
        for (const char* name : {"qsoMode", "qsoTxBand", "qsoTxFreq", "qsoRxBand", "qsoRxFreq"}) {
            field(page, name)->setText(QStringLiteral("1"));
        }
        QSignalSpy loaded(page, &HomePage2::statisticsLoaded);
        runTask(page->save());
        QTRY_VERIFY(loaded.size() > 0);
        field(page, "qsoCallsign")->setText(QStringLiteral("qx4cc"));
        QCOMPARE(noted(),
                 labels::trArgs(LabelKey::qsoWorkedBefore, {{"sat", "ISS"}, {"date", "15/03/2026"}}));
    }

    // A grid that is no locator says so at once, beside the required marks of the empty fields.
    void badGridIsNamedWhileOtherFieldsAreEmpty() {
        QsoScreenHarness h;
        HomePage2* page = h.open();
        field(page, "qsoCallsign")->setText(QStringLiteral("QX1ABC"));
        field(page, "qsoGrid")->setText(QStringLiteral("ZZ99"));
        QTest::keyClick(field(page, "qsoGrid"), Qt::Key_Return);
        QStringList shown;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                shown.append(label->text());
            }
        }
        QCOMPARE(shown.count(labels::tr(LabelKey::qsoInvalidGrid)), 1);
        QCOMPARE(shown.count(labels::tr(LabelKey::qsoFieldRequired)), 8);
        QCOMPARE(runTask(h.store.loadQsos()).size(), 0);
    }

    void failedSaveKeepsTheForm() {
        QsoScreenHarness h;
        writeLog(h.store, {makeQso("QX2AA", "20260101", "10:00")});
        HomePage2* page = h.open();
        // A folder where the new file goes: the write fails.
        QVERIFY(QDir().mkdir(h.store.temporaryFilePath()));
        const char* names[] = {"qsoCallsign", "qsoGrid",   "qsoDate",   "qsoTime",   "qsoSatellite",
                               "qsoMode",     "qsoTxBand", "qsoTxFreq", "qsoRxBand", "qsoRxFreq"};
        for (const char* name : names) {
            field(page, name)->setText(QStringLiteral(" "));
        }
        field(page, "qsoCallsign")->setText(QStringLiteral("QX7KEEP"));
        field(page, "qsoGrid")->setText(QStringLiteral("JN48"));
        field(page, "qsoDate")->setText(QStringLiteral("20260101"));
        field(page, "qsoTime")->setText(QStringLiteral("1000"));
        QSignalSpy finished(page, &HomePage2::saveFinished);
        runTask(page->save());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(h.snack(page), labels::tr(LabelKey::qsoEntrySnackAddError));
        QCOMPARE(field(page, "qsoCallsign")->text(), QStringLiteral("QX7KEEP"));
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("qsoSave"))->isEnabled());
        QCOMPARE(runTask(h.store.loadQsos()).size(), 1);
    }

    void editWritesTheSameIndexAndCloses() {
        QsoScreenHarness h;
        writeLog(h.store,
                 {stamped("QX2AA", "20260101", "10:00", 1000), stamped("QX3BB", "20260102", "11:00", 2000)});
        h.open();
        // The log keeps the newest contact first: QX3BB is at 0.
        const QList<QsoRecord> before = runTask(h.store.loadQsos());
        QCOMPARE(before[1].callsign(), QStringLiteral("QX2AA"));
        auto* editor = new HomePage2(h.services(), before[1], 1);
        auto* frame = new PushedPage(QStringLiteral("HomePage2Edit"), QStringLiteral("Edit"), editor);
        h.window()->push(frame);
        QCOMPARE(field(editor, "qsoCallsign")->text(), QStringLiteral("QX2AA"));
        QVERIFY(!editor->findChild<QPushButton*>(QStringLiteral("qsoClear"))->isVisible());
        field(editor, "qsoCallsign")->setText(QStringLiteral("QX2AB"));
        h.prefs().setString(prefkeys::defaultCallsign, QStringLiteral("QX1NEW"));
        auto* save = editor->findChild<QPushButton*>(QStringLiteral("qsoSave"));
        runTask(editor->save());
        QVERIFY(!save->isEnabled()); // updated: disabled until a clear action
        const QList<QsoRecord> after = runTask(h.store.loadQsos());
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[1].callsign(), QStringLiteral("QX2AB"));
        QCOMPARE(after[1].myCallsign(), QStringLiteral("QX1NEW"));
        QCOMPARE(after[1].timestampMs(), 1000);
        QCOMPARE(after[0], before[0]);
        const QPointer<PushedPage> gone(frame);
        QVERIFY(QTest::qWaitFor([&gone] { return gone.isNull(); }, 3000));
        QCOMPARE(h.window()->depth(), 1);
    }

    void statisticsCardFollowsTheYears() {
        QsoScreenHarness h;
        h.fake.clock.set(QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC));
        writeLog(h.store, {makeQso("A", "20240101", "10:00"), makeQso("B", "20220101", "10:00")});
        HomePage2* page = h.open();
        QVERIFY(QTest::qWaitFor([page] { return page->statistics().year == 2024; }));
        auto* previous = page->findChild<QToolButton*>(QStringLiteral("qsoStatsPrevYear"));
        auto* next = page->findChild<QToolButton*>(QStringLiteral("qsoStatsNextYear"));
        QVERIFY(previous->isEnabled());
        QVERIFY(!next->isEnabled());
        QSignalSpy loaded(page, &HomePage2::statisticsLoaded);
        previous->click();
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(page->statistics().year, 2022);
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());

        // The shared image: 600 px at ratio 3, shared and removed 15 s later.
        runTask(page->exportStatistics());
        QCOMPARE(h.shareSheet.requests.size(), 1);
        const QString file = h.shareSheet.requests[0].files.value(0);
        QVERIFY(file.contains(QStringLiteral("kestrova_statistics_20250601_")));
        const QImage image(file);
        QCOMPARE(image.width(), QsoStatisticsCard::kExportWidth * 3);
        QCOMPARE(h.snack(page), labels::tr(LabelKey::snackImageShared));
        QVERIFY(shots::saveDrawn(QStringLiteral("qso_statistics_export"), [&image] { return image; }));
    }

    // --- the list ---------------------------------------------------------

    void listDeleteAndClearAskFirst() {
        QsoScreenHarness h;
        writeLog(h.store,
                 {stamped("QX2AA", "20260101", "10:00", 1000), stamped("QX2AA", "20260101", "10:00", 2000)});
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        QCOMPARE(list->title(), labels::trArgs(LabelKey::qsoListTitle, {{"count", "2"}}));
        // The question names the contact; Cancel keeps everything.
        QString asked;
        QsoScreenHarness::answerDialog(QStringLiteral("deleteQsoDialog"), QStringLiteral("btnCancel"),
                                       &asked);
        runTask(list->deleteRecord(1));
        QCOMPARE(runTask(h.store.loadQsos()).size(), 2);
        QCOMPARE(
            asked,
            labels::trArgs(LabelKey::qsoDeleteTextNamed,
                           {{"call", "QX2AA"}, {"sat", "AO-91"}, {"date", "01/01/2026"}, {"time", "10:00"}}));
        // Delete removes the twin with its own creation time.
        QSignalSpy loaded(list, &MyQsoListPage::loaded);
        QsoScreenHarness::answerDialog(QStringLiteral("deleteQsoDialog"), QStringLiteral("btnConfirm"));
        runTask(list->deleteRecord(1));
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(list->allRecords().size(), 1);
        QCOMPARE(list->allRecords()[0].timestampMs(), 1000);
        // Clearing one contact says so in the singular.
        QString question;
        QsoScreenHarness::answerDialog(QStringLiteral("clearQsosDialog"), QStringLiteral("btnConfirm"),
                                       &question);
        runTask(list->clearLog());
        QTRY_COMPARE(loaded.size(), 2);
        QCOMPARE(question, labels::trArgs(LabelKey::qsoClearTextOne, {{"count", "1"}}));
        QCOMPARE(h.snack(list), QStringLiteral("1 QSO cleared"));
        QVERIFY(list->allRecords().isEmpty());
        QCOMPARE(list->findChild<QLabel*>(QStringLiteral("qsoListMessage"))->text(),
                 labels::tr(LabelKey::qsoListEmptyLog));
    }

    void tableSorts_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("calls"); // shown from the top
        // The log, newest first: C (2026-01-03 08:00), a (2026-01-02 23:00), B (2026-01-01 12:00).
        QTest::newRow("date, newest first")
            << int(qsolist::Column::date) << int(Qt::DescendingOrder) << "C,a,B";
        QTest::newRow("date, oldest first")
            << int(qsolist::Column::date) << int(Qt::AscendingOrder) << "B,a,C";
        QTest::newRow("time of day") << int(qsolist::Column::time) << int(Qt::AscendingOrder) << "C,B,a";
        QTest::newRow("call, any case")
            << int(qsolist::Column::callsign) << int(Qt::AscendingOrder) << "a,B,C";
        QTest::newRow("call, descending")
            << int(qsolist::Column::callsign) << int(Qt::DescendingOrder) << "C,B,a";
        QTest::newRow("satellite, ties keep log order")
            << int(qsolist::Column::satellite) << int(Qt::AscendingOrder) << "C,B,a";
        QTest::newRow("grid") << int(qsolist::Column::grid) << int(Qt::AscendingOrder) << "B,a,C";
        QTest::newRow("mode") << int(qsolist::Column::mode) << int(Qt::AscendingOrder) << "a,C,B";
    }

    void tableSorts() {
        QFETCH(int, column);
        QFETCH(int, order);
        QsoScreenHarness h;
        writeLog(h.store,
                 {makeQso("C", "20260103", "08:00", "AO-91").copyWith({.mode = "FM", .grid = "KN05"}),
                  makeQso("a", "20260102", "23:00", "SO-50").copyWith({.mode = "CW", .grid = "JO62"}),
                  makeQso("B", "20260101", "12:00", "AO-91").copyWith({.mode = "SSB", .grid = "FN31"})});
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        auto* toggle = list->findChild<QToolButton*>(QStringLiteral("qsoViewToggle"));
        QCOMPARE(toggle->accessibleName(), labels::tr(LabelKey::qsoListTableView));
        toggle->click();
        QVERIFY(list->isTableView());
        QCOMPARE(toggle->accessibleName(), labels::tr(LabelKey::qsoListCardView));
        auto* table = list->findChild<QTableView*>(QStringLiteral("qsoTable"));
        QVERIFY(table->isVisible());
        table->sortByColumn(column, static_cast<Qt::SortOrder>(order));
        QStringList calls;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            calls.append(table->model()->index(row, int(qsolist::Column::callsign)).data().toString());
        }
        QTEST(calls.join(u','), "calls");
        // A row stands for its contact whatever the order: Enter edits that one.
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Return);
        HomePage2* editor = nullptr;
        for (HomePage2* page : h.window()->findChildren<HomePage2*>()) {
            editor = page->isEditMode() ? page : editor;
        }
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->formValues().callsign, calls.first().toUpper());
    }

    // After a filter changes the shown contacts start at the top, in the cards and in the table.
    void filterChangeScrollsToTheTop() {
        QsoScreenHarness h;
        QList<QsoRecord> log;
        for (int i = 0; i < 120; ++i) {
            log.append(makeQso(QStringLiteral("QX%1").arg(i, 3, 10, QLatin1Char('0')),
                               QStringLiteral("202601%1").arg(28 - i / 5, 2, 10, QLatin1Char('0')), "10:00",
                               i % 2 == 0 ? QStringLiteral("AO-91") : QStringLiteral("SO-50")));
        }
        writeLog(h.store, log);
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        auto* satellite = list->findChild<QLineEdit*>(QStringLiteral("qsoFilterSatellite"));
        auto* callsign = list->findChild<QLineEdit*>(QStringLiteral("qsoFilterCallsign"));
        for (const bool table : {false, true}) {
            list->setTableView(table);
            QAbstractItemView* view = table ? static_cast<QAbstractItemView*>(list->findChild<QTableView*>())
                                            : list->findChild<QTreeView*>(QStringLiteral("qsoList"));
            QCoreApplication::processEvents();
            QScrollBar* bar = view->verticalScrollBar();
            QVERIFY(bar->maximum() > 0);
            bar->setValue(bar->maximum());
            satellite->setText(QStringLiteral("AO"));
            QCOMPARE(list->shownRecords().size(), 60);
            QCOMPARE(bar->value(), 0);
            QCoreApplication::processEvents();
            bar->setValue(bar->maximum());
            QVERIFY(bar->value() > 0);
            // A filter that leaves the same contacts keeps the place.
            const int place = bar->value();
            callsign->setText(QStringLiteral("Q"));
            QCOMPARE(bar->value(), place);
            callsign->clear();
            satellite->clear();
            QCOMPARE(bar->value(), 0);
        }
    }

    void listGroupsOpenAndCloseAndAnUnreadableLogIsSaid() {
        QsoScreenHarness h;
        GlobalData::collapsibleQsoList = true;
        writeLog(h.store, {makeQso("QX2AA", "20260301", "10:00"), makeQso("QX3BB", "20250101", "10:00")});
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        // The newest month is open: 2026, March, its card, then 2025 closed.
        QsoListModel* model = list->model();
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->row(3).key, 2025);
        list->toggleHeader(3);
        QCOMPARE(model->rowCount(), 5); // 2025 open with its (closed) January
        list->toggleHeader(0);
        QCOMPARE(model->rowCount(), 3); // 2026 closed
        QVERIFY(!list->openYears().contains(2026));
        // Filtering opens nothing it closed, and the title counts what is shown.
        list->findChild<QLineEdit*>(QStringLiteral("qsoFilterSatellite"))->setText(QStringLiteral("zzz"));
        QCOMPARE(list->title(), labels::trArgs(LabelKey::qsoListTitle, {{"count", "0"}}));
        QCOMPARE(list->findChild<QLabel*>(QStringLiteral("qsoListMessage"))->text(),
                 labels::tr(LabelKey::qsoListNoMatch));
        list->clearFilters();
        QCOMPARE(list->shownRecords().size(), 2);

        // A log that cannot be read: said plainly, nothing shown, the file left alone.
        const QByteArray damaged("[{\"callsign\":");
        for (const QString& suffix : {QString(), QStringLiteral(".bak1"), QStringLiteral(".bak2")}) {
            writeBytes(h.store.logFilePath() + suffix, damaged);
        }
        QSignalSpy loaded(list, &MyQsoListPage::loaded);
        runTask(list->load());
        QVERIFY(list->hasLoadError());
        QCOMPARE(h.snack(list), labels::tr(LabelKey::qsoListLoadWarning));
        QCOMPARE(list->findChild<QLabel*>(QStringLiteral("qsoListMessage"))->text(),
                 labels::tr(LabelKey::qsoListLoadErrorTitle));
        QCOMPARE(readBytes(h.store.logFilePath()), damaged);
        // Importing stays possible.
        QVERIFY(list->menu()->findChild<QAction*>(QStringLiteral("import")) != nullptr);
    }

    // A long callsign chip leaves the "added" date too little room in Arabic at 520 px and text
    // scale 1.4: the card shows the whole date rather than "14/11/20…".
    void cardHeaderKeepsTheWholeDate() {
        QsoScreenHarness h;
        shots::takeLook(h.prefs(), shots::Look{false, QStringLiteral("ar"), 1.4});
        GlobalData::collapsibleQsoList = false;
        QsoFields f = makeQso(QStringLiteral("QX3BB/P"), QStringLiteral("20261114"), QStringLiteral("10:00"),
                              QStringLiteral("SO-50"))
                          .fields();
        QList<QsoRecord> log{QsoRecord(f, QDateTime(QDate(2026, 11, 14), QTime(10, 5)).toMSecsSinceEpoch())};
        for (int i = 0; i < 8; ++i) { // enough cards for the list to scroll
            log.append(
                makeQso(QStringLiteral("QX%1A").arg(i), QStringLiteral("20260101"), QStringLiteral("10:00")));
        }
        writeLog(h.store, log);
        h.open(QSize(520, 900));
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        auto* view = list->findChild<QTreeView*>(QStringLiteral("qsoList"));
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        QsoListModel* model = list->model();
        int at = 0;
        while (at < model->rowCount() &&
               model->record(model->row(at)).callsign() != QStringLiteral("QX3BB/P")) {
            ++at;
        }
        QVERIFY(at < model->rowCount());
        const QRect card = QsoCardDelegate::cardRect(view->visualRect(model->index(at, 0)));
        const auto header = QsoCardDelegate::cardHeader(model->record(model->row(at)), card.width(), true);
        QVERIFY2(header.added.contains(dates::shown(QDate(2026, 11, 14))), qPrintable(header.added));
        QVERIFY(QFontMetrics(AppStyle::textFont(11)).horizontalAdvance(header.added) <= header.addedWidth);
        shots::resetLook();
    }

    void listExportsShareTheShownRecords_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::newRow("csv") << int(MyQsoListPage::FileExport::csv) << "kestrova_qso_log.csv"
                             << "CSV";
        QTest::newRow("json") << int(MyQsoListPage::FileExport::json) << "kestrova_qso_log.json"
                              << "JSON";
        QTest::newRow("adif") << int(MyQsoListPage::FileExport::adif) << "kestrova_qso_log.adi"
                              << "ADIF";
        QTest::newRow("lotw") << int(MyQsoListPage::FileExport::adifLotw) << "kestrova_qso_log_lotw.adi"
                              << "ADIF (LoTW)";
    }
    void listExportsShareTheShownRecords() {
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QsoScreenHarness h;
        writeLog(h.store,
                 {makeQso("QX2AA", "20260101", "10:00", "ISS"), makeQso("QX3BB", "20260102", "10:00")});
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        list->findChild<QLineEdit*>(QStringLiteral("qsoFilterCallsign"))->setText(QStringLiteral("qx2"));
        QCOMPARE(list->shownRecords().size(), 1);
        const QList<QsoRecord> shown = list->shownRecords();
        const QDateTime created = h.fake.clock.nowUtc();
        const auto expected = [&] {
            switch (static_cast<MyQsoListPage::FileExport>(format)) {
            case MyQsoListPage::FileExport::csv:
                return qsoexchange::generateCsvContent(shown);
            case MyQsoListPage::FileExport::json:
                return qsoexchange::generateJsonContent(shown);
            case MyQsoListPage::FileExport::adif:
                return qsoexchange::generateAdifContent(shown, created);
            case MyQsoListPage::FileExport::adifLotw:
                break;
            }
            return qsoexchange::generateAdifContent(shown, created, qsoexchange::AdifFlavour::lotw);
        }();
        // Shared: the file as exported, removed later.
        h.shareSheet.result = ShareResult::shared;
        runTask(list->exportFile(static_cast<MyQsoListPage::FileExport>(format)));
        QCOMPARE(h.shareSheet.requests.size(), 1);
        const ShareRequest& request = h.shareSheet.requests[0];
        QCOMPARE(QFileInfo(request.files.value(0)).fileName(), file);
        QCOMPARE(readBytes(request.files[0]), expected);
        QCOMPARE(request.subject, QStringLiteral("QSO Log %1 - 1 QSOs").arg(kind));
        QCOMPARE(h.snack(list), labels::tr(LabelKey::snackImageShared));
        // Dismissed: the file goes at once.
        h.shareSheet.result = ShareResult::dismissed;
        runTask(list->exportFile(static_cast<MyQsoListPage::FileExport>(format)));
        QVERIFY(!QFile::exists(h.shareSheet.requests[1].files[0]));
        QCOMPARE(h.snack(list), labels::tr(LabelKey::snackShareCancelled));
        // Unavailable: the file stays and its place is named.
        h.shareSheet.result = ShareResult::unavailable;
        runTask(list->exportFile(static_cast<MyQsoListPage::FileExport>(format)));
        QVERIFY(QFile::exists(h.shareSheet.requests[2].files[0]));
        QVERIFY(h.snack(list).contains(h.shareSheet.requests[2].files[0]));
    }

    // Contacts of an older version whose date cannot be read are left out of an ADIF file and the
    // operator is told how many and why; with only such contacts, no file is offered at all.
    void adifExportSaysWhatWasLeftOut() {
        QsoScreenHarness h;
        writeLog(h.store, {makeQso("QX2AA", "20260101", "10:00"), makeQso("QX3BB", "2026011", "10:00"),
                           makeQso("QX4CC", "20260103", "9h")});
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        h.shareSheet.result = ShareResult::shared;
        runTask(list->exportFile(MyQsoListPage::FileExport::adif));
        QCOMPARE(h.shareSheet.requests.size(), 1);
        QCOMPARE(h.shareSheet.requests[0].subject, QStringLiteral("QSO Log ADIF - 1 QSOs"));
        QCOMPARE(readBytes(h.shareSheet.requests[0].files[0]).count("<EOR>"), 1);
        QCOMPARE(h.snack(list), labels::trArgs(LabelKey::qsoAdifLeftOutMany, {{"count", "2"}}));

        list->findChild<QLineEdit*>(QStringLiteral("qsoFilterCallsign"))->setText(QStringLiteral("qx3"));
        QCOMPARE(list->shownRecords().size(), 1);
        runTask(list->exportFile(MyQsoListPage::FileExport::adifLotw));
        QCOMPARE(h.shareSheet.requests.size(), 1);
        QCOMPARE(h.snack(list), labels::trArgs(LabelKey::qsoAdifLeftOutOne, {{"count", "1"}}));
    }

    void listImageAndEmailShares() {
        QsoScreenHarness h;
        writeLog(h.store, {makeQso("QX2AA", "20260101", "10:00"), makeQso("QX3BB", "20260102", "10:00")});
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        runTask(list->emailShare());
        QCOMPARE(h.shareSheet.requests[0].files.size(), 2);
        QCOMPARE(h.shareSheet.requests[0].subject, QStringLiteral("QSO Log - 2 QSOs"));
        runTask(list->exportImage());
        const QImage image(h.shareSheet.requests[1].files.value(0));
        QCOMPARE(image.width(), 1200);
        QVERIFY(image.height() > 2 * 2 * 100);
        QVERIFY(shots::saveDrawn(QStringLiteral("qso_list_export"), [&image] { return image; }));
        // A failing share sheet is reported, not taken for a share.
        h.shareSheet.failWith = QStringLiteral("no handler");
        runTask(list->emailShare());
        QVERIFY(h.snack(list).startsWith(labels::tr(LabelKey::qsoListExportFailed)));
    }

    void jsonImportAddsNothingTheSecondTime() {
        QsoScreenHarness h;
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        const QString path = h.fake.paths.documents() + QStringLiteral("/backup.json");
        QByteArray json = qsoexchange::generateJsonContent(
            {makeQso("QX2AA", "20260101", "10:00"), makeQso("QX3BB", "20260102", "10:00")});
        json.insert(json.size() - 1, R"(,{"callsign":"QX4CC","qso_date":"20260103","time_on":"1000"})");
        writeBytes(path, json);
        h.filePicker.answer = path;
        QSignalSpy loaded(list, &MyQsoListPage::loaded);
        runTask(list->importFile(MyQsoListPage::ImportFormat::json));
        QCOMPARE(h.filePicker.offered.value(0), QStringList{QStringLiteral("json")});
        QCOMPARE(h.snack(list), QStringLiteral("2 QSOs imported successfully (1 skipped)"));
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(list->allRecords().size(), 2);
        runTask(list->importFile(MyQsoListPage::ImportFormat::json));
        QCOMPARE(h.snack(list), QStringLiteral("No new QSOs imported (1 invalid) (2 duplicates)"));
        QCOMPARE(runTask(h.store.loadQsos()).size(), 2);
        // Every element without a satellite: the failure with the count.
        writeBytes(path, R"([{"callsign":"A","qso_date":"20260101","time_on":"1000"},{"callsign":"B"}])");
        runTask(list->importFile(MyQsoListPage::ImportFormat::json));
        QCOMPARE(h.snack(list), labels::tr(LabelKey::snackOpFailed) + QStringLiteral(" (2)"));
        writeBytes(path, R"({"not":"an array"})");
        runTask(list->importFile(MyQsoListPage::ImportFormat::json));
        QCOMPARE(h.snack(list), labels::tr(LabelKey::qsoListImportFailed));
    }

    void adifImportOfAnotherLogger() {
        QsoScreenHarness h;
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        const QString path = QStringLiteral(KESTROVA_TEST_FIXTURES "/qso/multi_logger.adi");
        const qsoexchange::AdifReadResult read =
            qsoexchange::readAdifContent(readBytes(path), h.fake.clock.nowUtc());
        QVERIFY(!read.records.isEmpty());
        h.filePicker.answer = path;
        runTask(list->importFile(MyQsoListPage::ImportFormat::adif));
        QCOMPARE(h.filePicker.offered.value(0), (QStringList{QStringLiteral("adi"), QStringLiteral("adif")}));
        QVERIFY(h.snack(list).startsWith(QStringLiteral("%1 QSO").arg(read.records.size())));
        if (read.skipped > 0) {
            QVERIFY(h.snack(list).contains(QStringLiteral("(%1 skipped)").arg(read.skipped)));
        }
        QCOMPARE(runTask(h.store.loadQsos()).size(), read.records.size());
        runTask(list->importFile(MyQsoListPage::ImportFormat::adif));
        QVERIFY2(h.snack(list).startsWith(labels::tr(LabelKey::qsoImportNoneNew)), qPrintable(h.snack(list)));
    }

    void failedImportWriteIsNotCalledDuplicates() {
        QsoScreenHarness h;
        writeLog(h.store, {makeQso("QX2AA", "20260101", "10:00")});
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        const QString path = h.fake.paths.documents() + QStringLiteral("/backup.json");
        writeBytes(path, qsoexchange::generateJsonContent(
                             {makeQso("QX2AA", "20260101", "10:00"), makeQso("QX3BB", "20260102", "10:00")}));
        h.filePicker.answer = path;
        // A folder where the new log goes: the write fails.
        QVERIFY(QDir().mkdir(h.store.temporaryFilePath()));
        runTask(list->importFile(MyQsoListPage::ImportFormat::json));
        QCOMPARE(h.snack(list), labels::tr(LabelKey::qsoImportWriteFailed));
        QCOMPARE(runTask(h.store.loadQsos()).size(), 1);
    }

    void largeImportsAreBoundedAndTheWindowAnswers() {
        QsoScreenHarness h;
        h.open();
        auto* list = new MyQsoListPage(h.services());
        h.window()->push(list);
        QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
        const QString path = h.fake.paths.documents() + QStringLiteral("/big.adi");
        h.filePicker.answer = path;
        // Past the cap: refused before it is read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qsoexchange::kMaxImportFileBytes + 1));
        file.close();
        runTask(list->importFile(MyQsoListPage::ImportFormat::adif));
        QCOMPARE(h.snack(list), labels::trArgs(LabelKey::qsoImportTooLarge, {{"size", "64"}}));
        // Under the cap but slow to read (a 40 MB field this log does not keep): the window's events
        // go on while it is read.
        writeBytes(path, "<CALL:5>QX2AA<QSO_DATE:8>20260101<TIME_ON:4>1000<SAT_NAME:5>AO-91<NOTES:40000000>" +
                             QByteArray(40'000'000, 'n') + "<EOR>");
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(0);
        runTask(list->importFile(MyQsoListPage::ImportFormat::adif));
        ticker.stop();
        QCOMPARE(h.snack(list), QStringLiteral("1 QSO imported successfully"));
        QVERIFY2(ticks > 0, "the window's events waited for the whole file");
    }

    // --- what the screens look like ----------------------------------------

    void screenshots_data() { shots::addLookRows(); }
    void screenshots() {
        if (shots::folder().isEmpty()) {
            QSKIP("KESTROVA_SHOTS names no folder");
        }
        QsoScreenHarness h;
        shots::takeLookOfRow(h.prefs());
        GlobalData::collapsibleQsoList = true;
        QList<QsoRecord> log;
        const char* calls[] = {"QX2AA", "QX3BB/P", "QX4CCC", "QX5DD", "QX6EE", "QX7FF"};
        for (int i = 0; i < 6; ++i) {
            QsoFields f = makeQso(QString::fromLatin1(calls[i]),
                                  QStringLiteral("202603%1").arg(10 - i, 2, 10, QChar('0')),
                                  QStringLiteral("1%1:2%1:00").arg(i),
                                  i % 2 ? QStringLiteral("SO-50") : QStringLiteral("ISS"))
                              .fields();
            f.grid = i % 2 ? QStringLiteral("FN31pr") : QStringLiteral("KP20le");
            log.append(QsoRecord(f, qint64(1700000000000) + i));
        }
        log.append(makeQso("QX8GG", "20260214", "08:15:00"));
        log.append(makeQso("QX9HH", "20251224", "20:00:00"));
        writeLog(h.store, log);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        for (const QSize size : {QSize(1200, 860), QSize(520, 900)}) {
            HomePage2* page = h.open(size);
            QVERIFY(QTest::qWaitFor([page] { return page->statistics().total > 0; }));
            field(page, "qsoCallsign")->setText(QStringLiteral("QX9ZZZ"));
            field(page, "qsoGrid")->setText(QStringLiteral("LL93eo"));
            field(page, "qsoSatellite")->setText(QStringLiteral("ISS"));
            page->fillNow();
            page->fillSatelliteDefaults();
            QTest::qWait(50);
            const QString wide = size.width() > 600 ? QStringLiteral("wide") : QStringLiteral("narrow");
            QVERIFY(shots::save(h.app->window(), QStringLiteral("qso_entry_%1_%2").arg(wide, tag)));
            for (const bool grouped : {true, false}) {
                GlobalData::collapsibleQsoList = grouped;
                QWidget* frame = MyQsoListPage::pushed(h.services());
                h.window()->push(frame);
                auto* list = frame->findChild<MyQsoListPage*>();
                QVERIFY(QTest::qWaitFor([list] { return !list->isLoading(); }));
                QTest::qWait(50);
                QVERIFY(shots::save(
                    h.app->window(),
                    QStringLiteral("qso_list_%1_%2_%3").arg(grouped ? "grouped" : "flat", wide, tag)));
                if (grouped) {
                    list->setTableView(true);
                    QTest::qWait(50);
                    QVERIFY(shots::save(h.app->window(), QStringLiteral("qso_table_%1_%2").arg(wide, tag)));
                }
                h.window()->pop();
                QTest::qWait(10);
            }
            h.app.reset();
        }
    }
};

QTEST_MAIN(TestQsoScreens)
#include "tst_qso_screens.moc"
