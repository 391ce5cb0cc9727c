#include "amsat/amsat_status_parser.h"

#include "amsat/amsat_resolver.h"

#include <QHash>
#include <QRegularExpression>

#include <array>

namespace {
using RE = QRegularExpression;

RE compiled(const char* pattern, RE::PatternOptions options) {
    RE re(QString::fromLatin1(pattern), options);
    re.optimize();
    return re;
}

const RE& dayHeaderRe() {
    static const RE re = compiled(
        R"re(<td[^>]*colspan=12[^>]*>\s*<font[^>]*>\s*([A-Za-z]{3})\s+(\d{1,2})\s*</font>\s*</td>)re",
        RE::CaseInsensitiveOption);
    return re;
}

// A row header with or without the link AMSAT adds for satellites that have a
// web site. The identifier is taken whole; rows without a bracketed mode are
// kept so they show up as unresolved instead of swelling the row above.
const RE& rowHeaderRe() {
    static const RE re =
        compiled(R"re(<tr>\s*<td[^>]*align="right"[^>]*>\s*(?:<a[^>]*>)?([^<]+)(?:</a>)?\s*</td>)re",
                 RE::CaseInsensitiveOption);
    return re;
}

// Colours are matched as any word so that a named colour ("yellow" on older
// pages) still counts as a cell and keeps the cells after it in their windows.
const RE& cellRe() {
    static const RE re = compiled(
        R"re(<td\s+width=9\s+bgcolor="?([#A-Za-z0-9]+)"?[^>]*>(?:[^<]*<a[^>]*docTips\.show\(\x27(a\d+)\x27\)[^>]*>[^<]*</a>)?\s*</td>)re",
        RE::CaseInsensitiveOption);
    return re;
}

const RE& popupRe() {
    static const RE re =
        compiled(R"re(tips\.(a\d+)\s*=\s*new Array\(\s*\d+\s*,\s*\d+\s*,\s*\d+\s*,\s*'([^']*)'\s*\))re",
                 RE::NoPatternOption);
    return re;
}

const RE& selectorRe() {
    static const RE re = compiled(R"re(<select\s+name="SatName"[^>]*>(.*?)</select>)re",
                                  RE::CaseInsensitiveOption | RE::DotMatchesEverythingOption);
    return re;
}

const RE& optionRe() {
    static const RE re = compiled(R"re(<option\s+value="([^"]*)")re", RE::CaseInsensitiveOption);
    return re;
}

const RE& blockSplitRe() {
    static const RE re = compiled(R"re(<br>\s*<br>)re", RE::NoPatternOption);
    return re;
}

const RE& reportTimeRe() {
    static const RE re = compiled(R"re(^(\d{1,2}):(\d{2}))re", RE::NoPatternOption);
    return re;
}

constexpr int kSlotsPerDay = 12;
constexpr int kMaxDays = 6;

std::optional<QDate> parseReportDate(const QString& line) {
    const QStringList parts = line.split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    std::array<int, 3> values{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[static_cast<std::size_t>(i)] = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    const QDate date(values[0], values[1], values[2]);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QTime> parseReportTime(const QString& line) {
    const auto match = reportTimeRe().match(line);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt());
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

QHash<QString, QList<AmsatReport>> parseTooltips(const QString& page) {
    QHash<QString, QList<AmsatReport>> tips;
    auto it = popupRe().globalMatch(page);
    while (it.hasNext()) {
        const auto match = it.next();
        tips.insert(match.captured(1), AmsatStatusParser::splitReports(match.captured(2)));
    }
    return tips;
}

QList<AmsatDayCell> parseCellsInSpan(const QString& page, qsizetype from, qsizetype to,
                                     const QList<QDateTime>& days,
                                     const QHash<QString, QList<AmsatReport>>& tips) {
    // AMSAT writes each day newest window first: the day's first cell is
    // 22:00-23:59 UTC, its twelfth 00:00-01:59 UTC.
    std::array<std::optional<AmsatDayCell>, kSlotsPerDay * kMaxDays> placed;
    int index = 0;
    auto it = cellRe().globalMatch(page, from);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.capturedEnd(0) > to) {
            break;
        }
        const int day = index / kSlotsPerDay;
        const int slot = kSlotsPerDay - 1 - index % kSlotsPerDay;
        ++index;
        if (day >= days.size()) {
            continue;
        }
        AmsatDayCell cell;
        cell.dayUtc = days[day];
        cell.slotIndex = slot;
        cell.kind = amsatkind::fromPageColour(match.captured(1));
        const QString tipId = match.captured(2);
        if (!tipId.isEmpty()) {
            cell.reports = tips.value(tipId);
        }
        placed[static_cast<std::size_t>(day * kSlotsPerDay + slot)] = std::move(cell);
    }
    QList<AmsatDayCell> cells;
    for (auto& cell : placed) {
        if (cell) {
            cells.append(std::move(*cell));
        }
    }
    return cells;
}

QStringList parseDropdownIds(const QString& page) {
    QStringList ids;
    const auto selector = selectorRe().match(page);
    if (!selector.hasMatch()) {
        return ids;
    }
    const QString options = selector.captured(1);
    auto it = optionRe().globalMatch(options);
    while (it.hasNext()) {
        const QString value = it.next().captured(1).trimmed();
        if (!value.isEmpty() && value.contains(QLatin1String("_["))) {
            ids.append(value);
        }
    }
    return ids;
}
} // namespace

namespace AmsatStatusParser {

QList<AmsatReport> splitReports(const QString& popupHtml) {
    QList<AmsatReport> reports;
    const QStringList blocks = popupHtml.split(blockSplitRe());
    for (const QString& block : blocks) {
        QStringList lines = block.split(QLatin1String("<br>"));
        for (QString& line : lines) {
            line = line.trimmed();
        }
        // A report without a grid has four lines; it is one when its last two
        // lines are a date and a time. Any other short block is not a report.
        int dateLine = 3;
        if (lines.size() == 4) {
            dateLine = 2;
        } else if (lines.size() < 5) {
            continue;
        }
        const auto date = parseReportDate(lines[dateLine]);
        const auto time = parseReportTime(lines[dateLine + 1]);
        if (!date || !time) {
            continue;
        }
        reports.append(AmsatReport{lines[0], lines[1].toUpper(), dateLine == 3 ? lines[2] : QString(),
                                   QDateTime(*date, *time, Qt::UTC)});
    }
    return reports;
}

QList<QDateTime> parseDayHeaders(const QString& page, const QDateTime& nowUtc) {
    static const std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime now = nowUtc.toUTC();
    QList<QDateTime> days;
    auto it = dayHeaderRe().globalMatch(page);
    for (int taken = 0; taken < kMaxDays && it.hasNext(); ++taken) {
        const auto match = it.next();
        const QString raw = match.captured(1);
        const QString monthText = raw.left(1).toUpper() + raw.mid(1).toLower();
        int month = 0;
        for (std::size_t m = 0; m < months.size(); ++m) {
            if (monthText == QLatin1String(months[m])) {
                month = static_cast<int>(m) + 1;
            }
        }
        bool ok = false;
        const int day = match.captured(2).toInt(&ok);
        if (month == 0 || !ok) {
            continue;
        }
        QDate date(now.date().year(), month, day);
        if (!date.isValid()) {
            continue;
        }
        // The page shows only past days, so a date well ahead of now belongs to last year.
        const qint64 daysAhead =
            (QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) /
            86400000LL;
        if (daysAhead > 30) {
            date = QDate(now.date().year() - 1, month, day);
            if (!date.isValid()) {
                continue;
            }
        }
        days.append(QDateTime(date, QTime(0, 0), Qt::UTC));
    }
    return days;
}

AmsatParseResult parse(const QString& page, const QDateTime& nowUtc) {
    AmsatParseResult result;
    const auto tips = parseTooltips(page);
    const QList<QDateTime> days = parseDayHeaders(page, nowUtc);
    result.dropdownIds = parseDropdownIds(page);
    if (days.isEmpty()) {
        return result;
    }

    struct RowAnchor {
        QString id;
        qsizetype position; // just after the row header
    };
    QList<RowAnchor> anchors;
    auto it = rowHeaderRe().globalMatch(page);
    while (it.hasNext()) {
        const auto match = it.next();
        anchors.append(RowAnchor{match.captured(1).trimmed(), match.capturedEnd(0)});
    }

    const qsizetype tableEnd =
        page.indexOf(QLatin1String("</table>"), anchors.isEmpty() ? 0 : anchors.last().position);
    for (qsizetype i = 0; i < anchors.size(); ++i) {
        const RowAnchor& anchor = anchors[i];
        qsizetype end = 0;
        if (i + 1 < anchors.size()) {
            const qsizetype nextEnd = anchors[i + 1].position;
            const qsizetype tr = page.lastIndexOf(QLatin1String("<tr"), nextEnd);
            end = tr >= anchor.position ? tr : nextEnd;
        } else {
            end = tableEnd >= 0 ? tableEnd : page.size();
        }
        AmsatRow row;
        row.amsatId = anchor.id;
        if (const auto split = AmsatResolver::splitAmsatId(anchor.id)) {
            row.designation = split->first;
            row.modeTag = split->second;
        } else {
            row.designation = anchor.id;
        }
        row.cells = parseCellsInSpan(page, anchor.position, end, days, tips);
        result.rows.append(std::move(row));
    }
    return result;
}

} // namespace AmsatStatusParser
