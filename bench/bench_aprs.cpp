/*
 * Times APRS line parsing over a mix of packet forms gathered before the clock starts. The loop
 * goes round the list, one line per iteration, so the result is an average over the mix and not
 * the cost of one form. A line that gives no station is parsed again as auxiliary, and its time
 * covers both attempts.
 */
#include "aprs/aprs_parser.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// The real packets beside the clone when present, else a small mix of the
// forms the feed carries.
QStringList corpus() {
    QStringList lines;
    // The environment variable, when set, takes the place of the folder compiled in.
    QFile file(qEnvironmentVariable("KESTROVA_SHARED_FIXTURES", QStringLiteral(KESTROVA_SHARED_FIXTURES)) +
               QStringLiteral("/aprs/packets.txt"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                lines.append(QString::fromUtf8(line));
            }
        }
        return lines;
    }
    return {
        QStringLiteral("N0CALL>APRS,TCPIP*,qAC,T2TEST:!4903.50N/07201.75W-Test 001234"),
        QStringLiteral(
            "N0CALL-9>APRS,WIDE1-1,DIGI1*,qAR,IGATE1:/092345z4903.50N/07201.75W>088/036/A=001234 hi"),
        QStringLiteral("N0CALL-15>APRS,TCPIP*,qAC,T2TEST:!I0-X;T_Wv&{-Aigate testing"),
        QStringLiteral("N0CALL-2>TQ4W2V,WIDE2-1,qAo,N0CALL:`c51!f?>/]\"3x}="),
        QStringLiteral("N0CALL-13>APRS,TCPIP*:@011444z4903.50N/07201.75W_220/004g005t077r000p010h50b10150"),
        QStringLiteral("N0CALL>APRS:;LEADER   *092345z4903.50N/07201.75W>088/036"),
        QStringLiteral("N0CALL>APRS::BLN1     :Net tonight{12"),
        QStringLiteral("N0CALL>APRS:>On the air"),
        QStringLiteral("N0CALL>APRS::N0CALL-9 :Hello{1"),
        QStringLiteral("# aprsc 2.1.14-g5e22b37")};
}

} // namespace

// The live feed's path for every line: a station, else a status or bulletin.
static void BM_aprsParseMixedLines(benchmark::State& state) {
    const QStringList lines = corpus();
    // Read once, so the clock call stays out of the measured time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype next = 0;
    for (auto _ : state) {
        const QString& line = lines.at(next);
        // Wraps at the end: with the ten built-in lines, index 9 is followed by 0.
        next = (next + 1) % lines.size();
        auto station = AprsParser::parseLine(line, now);
        if (station) {
            benchmark::DoNotOptimize(station);
        } else {
            benchmark::DoNotOptimize(AprsParser::parseAuxiliary(line));
        }
    }
    state.SetItemsProcessed(state.iterations());
    // The count tells the two sources apart: the built-in mix shows as "10 lines".
    state.SetLabel(std::to_string(lines.size()) + " lines");
}
BENCHMARK(BM_aprsParseMixedLines);
