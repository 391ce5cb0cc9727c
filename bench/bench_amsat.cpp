/*
 * Times the AMSAT status page parser and the loading of a cached snapshot, both fed by a page
 * enlarged from a stored sample. The page is built before the clock starts, and when the sample
 * can't be opened the benchmark is skipped. The cache benchmark parses and serialises once up
 * front, so its loop measures JSON loading alone.
 */
#include "amsat/amsat_models.h"
#include "amsat/amsat_status_parser.h"

#include <QFile>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

namespace {
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// The real sample page scaled up: its rows repeated to 150, and pop-ups
// with fresh ids added until there are 1000.
QString bigPage() {
    QFile file(QStringLiteral(KESTROVA_SHARED_FIXTURES "/amsat/status_page_A.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString page = QString::fromUtf8(file.readAll());
    const qsizetype firstRow = page.indexOf(QStringLiteral("<tr> <td align=\"right\">"));
    const qsizetype tableEnd = page.indexOf(QStringLiteral("</table>"), firstRow);
    const QString rows = page.mid(firstRow, tableEnd - firstRow);
    const qsizetype rowCount = rows.count(QStringLiteral("<tr> <td align=\"right\">"));
    QString allRows;
    // Only whole copies are added, so the total can pass 150: a sample of 40 rows is repeated four
    // times, giving 160.
    for (qsizetype n = 0; n * rowCount < 150; ++n) {
        allRows += rows;
    }
    const qsizetype scriptEnd = page.indexOf(QStringLiteral("//--></script>"));
    // The match takes in the newline, which keeps the appended copies one to a line.
    const QRegularExpression tipRe(QStringLiteral("tips\\.a\\d+ = new Array\\([^\\n]*\\n"));
    QStringList tips;
    auto it = tipRe.globalMatch(page);
    while (it.hasNext()) {
        tips.append(it.next().captured(0));
    }
    QString extraTips;
    for (int i = 0; tips.size() + i < 1000; ++i) {
        QString tip = tips[i % tips.size()];
        tip.replace(QRegularExpression(QStringLiteral("^tips\\.a\\d+")), QStringLiteral("tips.a9%1").arg(i));
        extraTips += tip;
    }
    // The script must end before the first row for these slices to fit; the new pop-ups land
    // inside the script block.
    return page.left(scriptEnd) + extraTips + page.mid(scriptEnd, firstRow - scriptEnd) + allRows +
           page.mid(tableEnd);
}
} // namespace

static void BM_parseSixDayPage150Rows(benchmark::State& state) {
    const QString page = bigPage();
    if (page.isEmpty()) {
        state.SkipWithError("shared fixtures folder absent");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(AmsatStatusParser::parse(page, kNow));
    }
}
BENCHMARK(BM_parseSixDayPage150Rows)->Unit(benchmark::kMillisecond);

static void BM_loadCacheOf150Rows(benchmark::State& state) {
    const QString page = bigPage();
    if (page.isEmpty()) {
        state.SkipWithError("shared fixtures folder absent");
        return;
    }
    const auto parsed = AmsatStatusParser::parse(page, kNow);
    AmsatSnapshot snapshot;
    snapshot.fetchedAtUtc = kNow;
    for (int i = 0; i < parsed.rows.size(); ++i) {
        // Deals the rows out in turn: with 150 of them, SAT-0 to SAT-72 get two each and the last
        // four keys one.
        snapshot.rowsByLocalKey[QStringLiteral("SAT-%1").arg(i % 77)].append(parsed.rows[i]);
    }
    const QByteArray text = snapshot.toJson();
    for (auto _ : state) {
        benchmark::DoNotOptimize(AmsatSnapshot::fromJson(text));
    }
}
BENCHMARK(BM_loadCacheOf150Rows)->Unit(benchmark::kMillisecond);
