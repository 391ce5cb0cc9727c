#include "amsat/amsat_resolver.h"
#include "amsat/amsat_status_parser.h"
#include "catalogue/satellite_defaults.h"

#include "amsat_test_pages.h"

#include <QFile>
#include <QtTest>

using namespace testpages;

namespace {
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
const QStringList kSixDays{"Dec 15", "Dec 14", "Dec 13", "Dec 12", "Dec 11", "Dec 10"};

QDateTime day(int month, int dayOfMonth, int year = 2026) {
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0), Qt::UTC);
}

const AmsatDayCell* cellAt(const AmsatRow& row, const QDateTime& dayUtc, int slot) {
    for (const auto& cell : row.cells) {
        if (cell.dayUtc == dayUtc && cell.slotIndex == slot) {
            return &cell;
        }
    }
    return nullptr;
}

QList<AmsatDayCell> cellsWithReports(const AmsatRow& row) {
    QList<AmsatDayCell> out;
    for (const auto& cell : row.cells) {
        if (!cell.reports.isEmpty()) {
            out.append(cell);
        }
    }
    return out;
}

AmsatReport report(const char* status, const char* call, const char* grid, const QDateTime& at) {
    return AmsatReport{QString::fromUtf8(status), QString::fromUtf8(call), QString::fromUtf8(grid), at};
}

QDateTime utc(int month, int dayOfMonth, int hour, int minute) {
    return QDateTime(QDate(2026, month, dayOfMonth), QTime(hour, minute), Qt::UTC);
}
} // namespace

class TestAmsatParser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Expected values below were read off the page by hand.
    void realPageParsesEveryRowWindowAndReport() {
        QFile file(QStringLiteral(KESTROVA_SHARED_FIXTURES "/amsat/status_page_A.html"));
        if (!file.exists()) {
            QSKIP("shared fixtures folder absent: ../shared/fixtures/amsat/status_page_A.html");
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto result = AmsatStatusParser::parse(QString::fromUtf8(file.readAll()), kNow);

        const QStringList ids{"AO-123_[FM]",    "AO-27_[FM]",        "AO-73_[U/v]",
                              "AO-7_[U/v]",     "AO-7_[V/a]",        "AO-91_[FM]",
                              "BOGUS-1_[FM]",   "CAS-3H_[FM]",       "CSS_[FM]",
                              "FO-118_[V/u]",   "FO-29_[V/u]",       "Foresail-1p_[Digi]",
                              "GRBBeta_[FM]",   "HYPERVIEW-1G_[FM]", "IO-117_[Digi]",
                              "IO-86_[FM]",     "ISS_[APRS]",        "ISS_[Crew]",
                              "ISS_[FM]",       "ISS_[SSTV]",        "ISS_[UHF_Digi]",
                              "ISS_[VHF_Digi]", "JO-97_[U/v]",       "LILACSAT-2_[FM]",
                              "NOSUCH-7_[U/v]", "PO-101_[FM]",       "QO-100_[NB]",
                              "RS-44_[V/u]",    "RS18S_[SSTV]",      "RS40S_[SSTV]",
                              "SO-124_[FM]",    "SO-125_[FM]",       "SO-50_[FM]",
                              "SONATE-2+APRS",  "TEVEL2-1_[FM]",     "TEVEL2-3_[FM]",
                              "TEVEL2-7_[FM]",  "Tiangong_[FM]",     "TO-108_[V/u]",
                              "UmKA-1_[SSTV]",  "UVSQ-SAT",          "XW-2A"};
        QStringList parsedIds;
        QHash<AmsatStatusKind, int> kinds;
        int reports = 0;
        for (const auto& row : result.rows) {
            parsedIds.append(row.amsatId);
            QCOMPARE(row.cells.size(), 72);
            for (const auto& cell : row.cells) {
                kinds[cell.kind] += 1;
                reports += int(cell.reports.size());
            }
        }
        QCOMPARE(parsedIds, ids);
        QCOMPARE(kinds.value(AmsatStatusKind::active), 95);
        QCOMPARE(kinds.value(AmsatStatusKind::crewActive), 8);
        QCOMPARE(kinds.value(AmsatStatusKind::noSignal), 36);
        QCOMPARE(kinds.value(AmsatStatusKind::conflict), 20);
        QCOMPARE(kinds.value(AmsatStatusKind::telemetry), 21);
        QCOMPARE(kinds.value(AmsatStatusKind::empty), 42 * 72 - 180);
        QCOMPARE(reports, 327);

        // FO-118: page cells 9, 21, 22, 23 and 63 carry reports.
        const AmsatRow& fo118 = result.rows[9];
        QCOMPARE(fo118.designation, QStringLiteral("FO-118"));
        QCOMPARE(fo118.modeTag, QStringLiteral("V/u"));
        QCOMPARE(cellsWithReports(fo118).size(), 5);
        const AmsatDayCell* c = cellAt(fo118, day(12, 15), 2);
        QVERIFY(c);
        QCOMPARE(c->kind, AmsatStatusKind::noSignal);
        QCOMPARE(c->reports, QList<AmsatReport>{report("Not Heard", "IK2XYZ", "JN45", utc(12, 15, 4, 46))});
        c = cellAt(fo118, day(12, 14), 2);
        QVERIFY(c);
        QCOMPARE(c->reports,
                 (QList<AmsatReport>{report("Not Heard", "DL1ABC", "JO62", utc(12, 14, 5, 31)),
                                     report("Not Heard", "PA3XYZ", "JO22", utc(12, 14, 5, 31)),
                                     report("Telemetry Only", "DK5XYZ", "JN58", utc(12, 14, 5, 16))}));
        QCOMPARE(cellAt(fo118, day(12, 14), 1)->kind, AmsatStatusKind::telemetry);
        QCOMPARE(cellAt(fo118, day(12, 14), 0)->kind, AmsatStatusKind::active);
        c = cellAt(fo118, day(12, 10), 8);
        QVERIFY(c);
        QCOMPARE(c->reports, QList<AmsatReport>{report("Heard", "G7XYZ/P", "IO92", utc(12, 10, 16, 31))});
        // Each day runs slot 0 to 11, newest day first.
        QCOMPARE(fo118.cells.first().dayUtc, day(12, 15));
        QCOMPARE(fo118.cells.first().slotIndex, 0);
        QCOMPARE(fo118.cells[11].slotIndex, 11);
        QCOMPARE(fo118.cells.last().dayUtc, day(12, 10));

        // Reports without a grid, beside one with a grid; and a row without a link.
        const AmsatRow& iss = result.rows[17];
        QCOMPARE(iss.amsatId, QStringLiteral("ISS_[Crew]"));
        c = cellAt(iss, day(12, 14), 0);
        QVERIFY(c);
        QCOMPARE(c->kind, AmsatStatusKind::crewActive);
        QCOMPARE(c->reports.size(), 4);
        QCOMPARE(c->reports[1], report("Crew Active", "HB9DEF", "", utc(12, 14, 1, 31)));
        QCOMPARE(c->reports[3], report("Crew Active", "EA8/DL2XYZ", "IL18", utc(12, 14, 1, 16)));
        QCOMPARE(cellAt(iss, day(12, 14), 8)->kind, AmsatStatusKind::active);

        QCOMPARE(result.rows[6].amsatId, QStringLiteral("BOGUS-1_[FM]"));
        QCOMPARE(result.rows[40].modeTag, QString());
        QCOMPARE(result.rows[40].designation, QStringLiteral("UVSQ-SAT"));

        QCOMPARE(result.dropdownIds.size(), 43);
        QCOMPARE(result.dropdownIds.first(), QStringLiteral("AO-123_[FM]"));
        QVERIFY(result.dropdownIds.contains(QStringLiteral("LUCA_[SSDV]")));
        QVERIFY(!result.dropdownIds.contains(QStringLiteral("SONATE-2+APRS")));
    }

    void cellColoursAndPositions_data() {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<AmsatStatusKind>("kind");
        QTest::newRow("active") << "#648fff" << AmsatStatusKind::active;
        QTest::newRow("active upper case") << "#648FFF" << AmsatStatusKind::active;
        QTest::newRow("telemetry") << "#ffb000" << AmsatStatusKind::telemetry;
        QTest::newRow("no signal") << "#dc267f" << AmsatStatusKind::noSignal;
        QTest::newRow("conflict") << "#fe6100" << AmsatStatusKind::conflict;
        QTest::newRow("crew") << "#785ef0" << AmsatStatusKind::crewActive;
        QTest::newRow("grey with hash") << "#C0C0C0" << AmsatStatusKind::empty;
        QTest::newRow("old heard blue") << "#4169E1" << AmsatStatusKind::empty;
        QTest::newRow("named colour") << "yellow" << AmsatStatusKind::empty;
    }

    void cellColoursAndPositions() {
        QFETCH(QString, colour);
        QFETCH(AmsatStatusKind, kind);
        // The coloured cell is the 2nd of the 2nd day; a reported cell behind it
        // shows that it kept its place in the numbering.
        const QString tips = tip("a2", "Heard<br>W1AW<br>FN31<br>2026-12-14<br>19:16-:30 UTC") +
                             tip("a1", "Heard<br>W1AW<br>FN31<br>2026-12-14<br>21:16-:30 UTC");
        QStringList cells(12, greyCell());
        cells << tipCell(QStringLiteral("#648fff"), QStringLiteral("a1"));
        cells << QStringLiteral("<td width=9 bgcolor=\"%1\"> </td>").arg(colour);
        cells << tipCell(QStringLiteral("#648fff"), QStringLiteral("a2"));
        const auto result = AmsatStatusParser::parse(page(tips, kSixDays, row("AO-91_[FM]", cells)), kNow);
        QCOMPARE(result.rows.size(), 1);
        const AmsatRow& r = result.rows.first();
        QCOMPARE(r.cells.size(), 72);
        QCOMPARE(cellAt(r, day(12, 14), 10)->kind, kind);
        QCOMPARE(cellAt(r, day(12, 14), 11)->reports.first().utcAt, utc(12, 14, 21, 16));
        QCOMPARE(cellAt(r, day(12, 14), 9)->reports.first().utcAt, utc(12, 14, 19, 16));
    }

    void cellsBeyondTheKnownDaysAreDropped_data() {
        QTest::addColumn<int>("headers");
        QTest::addColumn<int>("cellCount");
        QTest::addColumn<int>("expected");
        QTest::newRow("six days, 80 cells") << 6 << 80 << 72;
        QTest::newRow("four days, 72 cells") << 4 << 72 << 48;
        QTest::newRow("eight headers count as six") << 8 << 96 << 72;
    }

    void cellsBeyondTheKnownDaysAreDropped() {
        QFETCH(int, headers);
        QFETCH(int, cellCount);
        QFETCH(int, expected);
        const QStringList days = (kSixDays + QStringList{"Dec 9", "Dec 8"}).mid(0, headers);
        const QString rows = row("AO-91_[FM]", {}, cellCount) + row("SO-50_[FM]", {tipCell("#dc267f", "a9")});
        const auto result = AmsatStatusParser::parse(
            page(tip("a9", "Not Heard<br>K1ABC<br>2026-12-15<br>22:00-:15 UTC"), days, rows), kNow);
        QCOMPARE(result.rows.size(), 2);
        QCOMPARE(result.rows[0].cells.size(), expected);
        QCOMPARE(result.rows[0].cells.last().dayUtc, day(12, 15 - std::min(headers, 6) + 1));
        // The next row starts its own numbering.
        QCOMPARE(cellAt(result.rows[1], day(12, 15), 11)->kind, AmsatStatusKind::noSignal);
    }

    void popupsRowsAndSelectorIrregularities() {
        const QString tips =
            tip("a5",
                "Heard<br>w1aw<br>FN31<br>2026-12-15<br>1:16-:30 UTC<br><br>Telemetry Only<br>K6GHI<br>2026-12-15<br>0:00-:15 UTC"
                "<br> <br>Heard<br>N8MNO<br>2026-12-15<br>soon UTC") +
            tip("a6",
                "Heard<br>VE3ABC<br>FN03<br>2026-12<br>3:00-:15 UTC<br><br>Heard<br>VE3ABC<br>extra<br>3:00-:15 UTC"
                "<br><br>Heard<br>VE3ABC<br>2026-12-15<br><br>Heard<br>VE3XYZ<br>FN25<br>2026-12-15<br>3:46-:59 UTC<br>trailing") +
            QStringLiteral(
                "tips.a7=new Array(5,5,120,'Not Heard<br>DK5XYZ<br>JN58<br>2026-12-15<br>5:00-:15 UTC');\n") +
            tip("a5", "Heard<br>LATER<br>2026-12-15<br>1:00-:15 UTC");
        const QString rows =
            row("AO-91_[FM]",
                {greyCell(), greyCell(), greyCell(), greyCell(), greyCell(), greyCell(), greyCell(),
                 greyCell(), greyCell(), greyCell(), greyCell(), tipCell("#648fff", "a5")}) +
            row("RS40S_[SSTV]",
                {greyCell(), greyCell(), greyCell(), greyCell(), greyCell(), greyCell(), greyCell(),
                 greyCell(), greyCell(), greyCell(), tipCell("#648fff", "a6")},
                72, false) +
            row("SO-50_[FM]", {greyCell(), greyCell(), greyCell(), greyCell(), greyCell(), greyCell(),
                               greyCell(), greyCell(), tipCell("#dc267f", "a7"), tipCell("#dc267f", "a404")});
        const QString select = selector(
            {"AO-91_[FM]", "AO-91 [FM]", " ISS_[FM] ", "ISS [FM]", "SONATE-2+APRS", "SONATE-2 APRS"});
        const auto result = AmsatStatusParser::parse(page(tips, kSixDays, rows, select), kNow);

        QCOMPARE(result.rows.size(), 3);
        // A later pop-up with the same id replaces the earlier one.
        QCOMPARE(cellAt(result.rows[0], day(12, 15), 0)->reports,
                 QList<AmsatReport>{report("Heard", "LATER", "", utc(12, 15, 1, 0))});
        // Of four blocks only the well-formed ones count; lines beyond the fifth are ignored.
        QCOMPARE(cellAt(result.rows[1], day(12, 15), 1)->reports,
                 QList<AmsatReport>{report("Heard", "VE3XYZ", "FN25", utc(12, 15, 3, 46))});
        QCOMPARE(result.rows[1].amsatId, QStringLiteral("RS40S_[SSTV]"));
        // Unquoted compact pop-up script; a cell whose pop-up has no script entry.
        QCOMPARE(cellAt(result.rows[2], day(12, 15), 3)->reports.size(), 1);
        QCOMPARE(cellAt(result.rows[2], day(12, 15), 2)->kind, AmsatStatusKind::noSignal);
        QVERIFY(cellAt(result.rows[2], day(12, 15), 2)->reports.isEmpty());
        QCOMPARE(result.dropdownIds, (QStringList{"AO-91_[FM]", "ISS_[FM]"}));
    }

    void splitReports_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QList<AmsatReport>>("expected");
        const auto at = utc(8, 2, 14, 16);
        QTest::newRow("with grid") << "Heard<br>W1AW<br>FN31<br>2026-08-02<br>14:16-:30 UTC"
                                   << QList<AmsatReport>{report("Heard", "W1AW", "FN31", at)};
        QTest::newRow("without grid") << "Heard<br>w1aw<br>2026-08-02<br>14:16-:30 UTC"
                                      << QList<AmsatReport>{report("Heard", "W1AW", "", at)};
        QTest::newRow("unknown period") << "Heard<br>W1AW<br>2026-08-02<br>14:??" << QList<AmsatReport>{};
        QTest::newRow("four lines, third not a date")
            << "Heard<br>W1AW<br>FN31<br>14:16-:30 UTC" << QList<AmsatReport>{};
        QTest::newRow("three lines") << "Heard<br>W1AW<br>2026-08-02" << QList<AmsatReport>{};
        QTest::newRow("date with two parts")
            << "Heard<br>W1AW<br>FN31<br>2026-08<br>14:16-:30 UTC" << QList<AmsatReport>{};
        QTest::newRow("time without minutes")
            << "Heard<br>W1AW<br>FN31<br>2026-08-02<br>14 UTC" << QList<AmsatReport>{};
        QTest::newRow("impossible date")
            << "Heard<br>W1AW<br>FN31<br>2026-02-30<br>14:16-:30 UTC" << QList<AmsatReport>{};
        QTest::newRow("year past 9999")
            << "Heard<br>W1AW<br>FN31<br>10000-08-02<br>14:16-:30 UTC" << QList<AmsatReport>{};
        QTest::newRow("date with four parts")
            << "Heard<br>W1AW<br>FN31<br>2026-08-02-1<br>14:16-:30 UTC" << QList<AmsatReport>{};
        QTest::newRow("two reports, blanks between, the second without grid")
            << "Heard<br>W1AW<br>FN31<br>2026-08-02<br>14:16-:30 UTC<br> <br>Not Heard<br>k1abc<br>2026-08-02<br>"
               "14:16-:30 UTC"
            << QList<AmsatReport>{report("Heard", "W1AW", "FN31", at), report("Not Heard", "K1ABC", "", at)};
        QTest::newRow("lines after the fifth and a trailing break")
            << "Heard<br>W1AW<br>FN31<br>2026-08-02<br>14:16-:30 UTC<br>via ISS<br>"
            << QList<AmsatReport>{report("Heard", "W1AW", "FN31", at)};
        QTest::newRow("empty") << "" << QList<AmsatReport>{};
    }

    void splitReports() {
        QFETCH(QString, html);
        QFETCH(QList<AmsatReport>, expected);
        QCOMPARE(AmsatStatusParser::splitReports(html), expected);
    }

    void dayHeaderYear_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("31 Dec read on 3 Jan")
            << QDateTime(QDate(2027, 1, 3), QTime(8, 0), Qt::UTC) << "Dec 31" << day(12, 31, 2026);
        QTest::newRow("30 days ahead stays")
            << QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC) << "Mar 31" << day(3, 31, 2026);
        QTest::newRow("31 days ahead goes back")
            << QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC) << "Apr 1" << day(4, 1, 2025);
        QTest::newRow("past stays") << kNow << "Jan 10" << day(1, 10, 2026);
        QTest::newRow("month in capitals") << kNow << "DEC 2" << day(12, 2, 2026);
        QTest::newRow("unknown month") << kNow << "Foo 2" << QDateTime();
        QTest::newRow("no such day") << kNow << "Feb 30" << QDateTime();
    }

    void dayHeaderYear() {
        QFETCH(QDateTime, now);
        QFETCH(QString, header);
        QFETCH(QDateTime, expected);
        const auto days = AmsatStatusParser::parseDayHeaders(dayHeaders({header, "Dec 1"}), now);
        QCOMPARE(days.size(), expected.isValid() ? 2 : 1);
        if (expected.isValid()) {
            QCOMPARE(days.first(), expected);
        }
    }

    void pageWithoutDayHeadersKeepsTheSelector() {
        QString text = page(QString(), {}, row("AO-91_[FM]", {tipCell("#648fff", "a1")}),
                            selector({"AO-91_[FM]", "AO-91"}));
        const auto result = AmsatStatusParser::parse(text, kNow);
        QVERIFY(result.rows.isEmpty());
        QCOMPARE(result.dropdownIds, QStringList{"AO-91_[FM]"});
        QVERIFY(AmsatStatusParser::parse(QStringLiteral("<html>garbage <tr> <td"), kNow).rows.isEmpty());
    }

    void resolve_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mode");
        QTest::newRow("exact") << "AO-91_[FM]"
                               << "AO-91"
                               << "FM";
        QTest::newRow("exact, other case") << "iss_[Crew]"
                                           << "ISS"
                                           << "Crew";
        QTest::newRow("underscores as blanks") << "D-STAR_ONE_iSat_[Digi]"
                                               << "D-STAR ONE iSat"
                                               << "Digi";
        QTest::newRow("blanks collapsed") << "SNUGLITE-3__HANA_[FM]"
                                          << "SNUGLITE-3 HANA"
                                          << "FM";
        QTest::newRow("blank before final digit") << "FOX1_[FM]"
                                                  << "FOX 1"
                                                  << "FM";
        QTest::newRow("alias in parentheses") << "CAS-6_[V/u]"
                                              << "TO-108 (CAS-6)"
                                              << "V/u";
        QTest::newRow("fixed alias") << "LUCA_[SSDV]"
                                     << "Luca (RS90S)"
                                     << "SSDV";
        QTest::newRow("underscored mode") << "ISS_[UHF_Digi]"
                                          << "ISS"
                                          << "UHF_Digi";
        QTest::newRow("no mode") << "XW-2A"
                                 << ""
                                 << "";
        QTest::newRow("unknown") << "NOSUCH-7_[U/v]"
                                 << ""
                                 << "";
        QTest::newRow("empty brackets") << "ISS_[]"
                                        << ""
                                        << "";
    }

    void resolve() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, mode);
        const AmsatResolver resolver({"ISS", "AO-91", "TO-108 (CAS-6)", "D-STAR ONE iSat", "SNUGLITE-3 HANA",
                                      "FOX 1", "Lobachevsky (RS83S)"});
        const auto resolved = resolver.resolve(id);
        QCOMPARE(resolved.has_value(), !name.isEmpty());
        if (resolved) {
            QCOMPARE(resolved->name, name);
            QCOMPARE(resolved->modeTag, mode);
        }
    }

    void resolvesAgainstTheBuiltInList() {
        const AmsatResolver resolver(SatelliteData::selectableSatellites());
        for (const auto& [id, name] :
             {std::pair{"SO-50_[FM]", "SO-50"}, std::pair{"CAS-6_[V/u]", "TO-108 (CAS-6)"},
              std::pair{"LUCA_[SSDV]", "Luca (RS90S)"}, std::pair{"AO-91_[FM]", "AO-91"},
              // AMSAT's ids that name the designation before the catalogue's parentheses.
              std::pair{"TO-108_[V/u]", "TO-108 (CAS-6)"},
              std::pair{"HYPERVIEW-1G_[FM]", "HYPERVIEW-1G (RS66S)"},
              std::pair{"LILACSAT-2_[FM]", "LILACSAT-2 (CAS-3H)"},
              std::pair{"Tiangong_[FM]", "Tiangong (CSS)"}, std::pair{"UmKA-1_[SSTV]", "UmKA-1 (RS40S)"}}) {
            const auto resolved = resolver.resolve(QString::fromLatin1(id));
            QVERIFY2(resolved.has_value(), id);
            QCOMPARE(resolved->name, QString::fromLatin1(name));
        }
    }

    void cellsInLast24hCutsAtWindowStarts() {
        AmsatRow row;
        for (int slot = 0; slot < 12; ++slot) {
            row.cells.append(AmsatDayCell{day(12, 15), slot, AmsatStatusKind::empty, {}});
            row.cells.append(AmsatDayCell{day(12, 14), slot, AmsatStatusKind::empty, {}});
        }
        // 13:00 on the 15th: cut-off 13:00 on the 14th; the 12:00 window of the 14th started earlier.
        const auto cells = row.cellsInLast24h(QDateTime(QDate(2026, 12, 15), QTime(13, 0), Qt::UTC));
        QCOMPARE(cells.size(), 12 + 5);
        QCOMPARE(row.cellsInLast24h(QDateTime(QDate(2026, 12, 15), QTime(14, 0), Qt::UTC)).size(), 12 + 5);
        QCOMPARE(row.cellsInLast24h(QDateTime(QDate(2026, 12, 17), QTime(0, 0), Qt::UTC)).size(), 0);
    }

    void snapshotJsonRoundTripAndTolerantReading() {
        AmsatSnapshot snapshot;
        snapshot.fetchedAtUtc = QDateTime(QDate(2026, 12, 15), QTime(11, 58, 7, 250), Qt::UTC);
        snapshot.unresolvedAmsatIds = {"XW-2A", "XW-2A"};
        snapshot.allDropdownModesByLocalKey.insert("ISS", {"FM", "SSTV"});
        AmsatRow row{"ISS_[FM]", "ISS", "FM", {}};
        row.cells.append(AmsatDayCell{
            day(12, 15),
            3,
            AmsatStatusKind::crewActive,
            // A U+FEFF opening a text is part of it.
            {AmsatReport{QString(QChar(0xFEFF)) + "Crew Active", "W1AW", "", utc(12, 15, 6, 16)}}});
        row.cells.append(AmsatDayCell{day(12, 14), 11, AmsatStatusKind::conflict, {}});
        snapshot.rowsByLocalKey.insert("ISS", {row});

        const QByteArray text = snapshot.toJson();
        QVERIFY(text.startsWith("{\"fetchedAtUtc\":\"2026-12-15T11:58:07.250Z\",\"unresolvedAmsatIds\":"));
        QVERIFY(text.indexOf("\"allDropdownModesByLocalKey\"") < text.indexOf("\"rowsByLocalKey\""));
        const auto back = AmsatSnapshot::fromJson(text);
        QVERIFY(back);
        QCOMPARE(back->fetchedAtUtc, snapshot.fetchedAtUtc);
        QCOMPARE(back->unresolvedAmsatIds, snapshot.unresolvedAmsatIds);
        QCOMPARE(back->allDropdownModesByLocalKey, snapshot.allDropdownModesByLocalKey);
        QCOMPARE(back->rowsByLocalKey, snapshot.rowsByLocalKey);
        QCOMPARE(back->dropdownOnlyModesFor("ISS"), QStringList{"SSTV"});

        const auto tolerant = AmsatSnapshot::fromJson(R"({"fetchedAtUtc":"2026-12-15T11:00:00Z",
            "unresolvedAmsatIds":"none", "extra":{"nested":[1,2,{"deep":null}]},
            "rowsByLocalKey":{"ISS":[{"amsatId":"ISS_[FM]","designation":"ISS","modeTag":"FM","cells":[
              {"dayUtc":"2026-12-15T00:00:00.000Z","slotIndex":2,"kind":"blinking"},
              {"dayUtc":"2026-12-15T00:00:00.000Z","slotIndex":3.0,"kind":"active","reports":[{"status":"Heard","call":"K1\u0041BC","utcAt":"2026-12-15T06:00:00.000Z"}]},
              {"dayUtc":"2026-12-15T00:00:00.000Z","slotIndex":4.5,"kind":"active"},
              {"dayUtc":"not a day","slotIndex":4,"kind":"active"},
              {"dayUtc":"2026-12-15T00:00:00.000Z","slotIndex":12,"kind":"active"}]}]}})");
        QVERIFY(tolerant);
        QVERIFY(tolerant->unresolvedAmsatIds.isEmpty());
        const auto cells = tolerant->rowsFor("ISS").first().cells;
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells[0].kind, AmsatStatusKind::empty);
        QVERIFY(cells[0].reports.isEmpty());
        QCOMPARE(cells[1].slotIndex, 3);
        QCOMPARE(cells[1].reports.first().call, QString("K1ABC"));
        QCOMPARE(cells[1].reports.first().grid, QString());
        QCOMPARE(cells[2].slotIndex, 0); // not a whole number: read as absent
        // Damaged files are refused whole, so the backup copy gets its turn.
        const QByteArray good = snapshot.toJson();
        for (const QByteArray& damaged :
             {good.left(good.size() / 2), good + "x", QByteArray("[]"),
              QByteArray(R"({"fetchedAtUtc":"2026-12-15T11:00:00Z",})"),
              QByteArray("{\"fetchedAtUtc\":\"2026-12-15T11:00:00Z\",\"a\":\"\xff\"}"), QByteArray()}) {
            QVERIFY2(!AmsatSnapshot::fromJson(damaged), damaged.left(60).constData());
        }
        QVERIFY(!AmsatSnapshot::fromJson(R"({"rowsByLocalKey":{}})"));
    }
};

QTEST_GUILESS_MAIN(TestAmsatParser)
#include "tst_amsat_parser.moc"
