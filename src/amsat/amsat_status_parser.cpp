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

const RE& reportTimeRe() {
    static const RE re = compiled(R"re(^(\d{1,2}):(\d{2}))re", RE::NoPatternOption);
    return re;
}

constexpr int kSlotsPerDay = 12;
constexpr int kMaxDays = 6;

std::optional<QDate> parseReportDate(QStringView line) {
    std::array<int, 3> values{};
    std::size_t count = 0;
    for (const QStringView part : line.tokenize(u'-')) {
        if (count == values.size()) {
            return std::nullopt;
        }
        bool ok = false;
        values[count++] = part.trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    if (count != values.size()) {
        return std::nullopt;
    }
    // Four-digit years only: a later one could not be written to the cache and read back.
    const QDate date(values[0], values[1], values[2]);
    return date.isValid() && date.year() >= 1 && date.year() <= 9999 ? std::optional<QDate>(date)
                                                                     : std::nullopt;
}

std::optional<QTime> parseReportTime(QStringView line) {
    const auto match = reportTimeRe().match(line);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QTime time(match.capturedView(1).toInt(), match.capturedView(2).toInt());
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// PCRE checks the whole subject for valid UTF-16 on every search it starts;
// checked once here, the page is not checked again for each row.
QRegularExpression::MatchOptions optionsFor(const QString& page) {
    return page.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                               : QRegularExpression::NoMatchOption;
}

// Pop-up ids are looked up as views into the page, which outlives the parse.
using TipTable = QHash<QStringView, QList<AmsatReport>>;

TipTable parseTooltips(const QString& page, QRegularExpression::MatchOptions options) {
    TipTable tips;
    auto it = popupRe().globalMatch(page, 0, QRegularExpression::NormalMatch, options);
    while (it.hasNext()) {
        const auto match = it.next();
        tips.insert(match.capturedView(1), AmsatStatusParser::splitReports(match.capturedView(2)));
    }
    return tips;
}

QList<AmsatDayCell> parseCellsInSpan(const QString& page, qsizetype from, qsizetype to,
                                     const QList<QDateTime>& days, const TipTable& tips,
                                     QRegularExpression::MatchOptions options) {
    // AMSAT writes each day newest window first: the day's first cell is
    // 22:00-23:59 UTC, its twelfth 00:00-01:59 UTC.
    std::array<std::optional<AmsatDayCell>, kSlotsPerDay * kMaxDays> placed;
    int index = 0;
    // Matching in a view of the span keeps each row from re-scanning the rest of the page.
    auto it = cellRe().globalMatch(QStringView(page).mid(from, to - from), 0, QRegularExpression::NormalMatch,
                                   options);
    while (it.hasNext()) {
        const auto match = it.next();
        const int day = index / kSlotsPerDay;
        const int slot = kSlotsPerDay - 1 - index % kSlotsPerDay;
        ++index;
        if (day >= days.size()) {
            continue;
        }
        AmsatDayCell cell;
        cell.dayUtc = days[day];
        cell.slotIndex = slot;
        cell.kind = amsatkind::fromPageColour(match.capturedView(1));
        if (match.capturedLength(2) > 0) {
            cell.reports = tips.value(match.capturedView(2));
        }
        placed[static_cast<std::size_t>(day * kSlotsPerDay + slot)] = std::move(cell);
    }
    QList<AmsatDayCell> cells;
    cells.reserve(qsizetype(days.size()) * kSlotsPerDay);
    for (auto& cell : placed) {
        if (cell) {
            cells.append(std::move(*cell));
        }
    }
    return cells;
}

QStringList parseDropdownIds(const QString& page, QRegularExpression::MatchOptions options) {
    QStringList ids;
    const auto selector = selectorRe().match(page, 0, QRegularExpression::NormalMatch, options);
    if (!selector.hasMatch()) {
        return ids;
    }
    const QString optionList = selector.captured(1);
    auto it = optionRe().globalMatch(optionList);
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

static QList<QDateTime> parseDayHeadersWith(const QString& page, const QDateTime& nowUtc,
                                            QRegularExpression::MatchOptions options);

QList<AmsatReport> splitReports(QStringView popupHtml) {
    // Reports are separated by "<br>", blanks, "<br>": a blank piece between
    // two "<br>" ends a report; the other pieces are its lines. Only the first
    // five lines of a report are read.
    QList<AmsatReport> reports;
    std::array<QStringView, 5> lines;
    std::size_t lineCount = 0;
    auto finishBlock = [&reports, &lines, &lineCount]() {
        // A report without a grid has four lines; it is one when its last two
        // lines are a date and a time. Any other short block is not a report.
        const std::size_t dateLine = lineCount == 4 ? 2 : 3;
        if (lineCount >= 4) {
            const auto date = parseReportDate(lines[dateLine]);
            const auto time = parseReportTime(lines[dateLine + 1]);
            if (date && time) {
                reports.append(AmsatReport{lines[0].toString(), lines[1].toString().toUpper(),
                                           dateLine == 3 ? lines[2].toString() : QString(),
                                           QDateTime(*date, *time, Qt::UTC)});
            }
        }
        lineCount = 0;
    };
    auto addLine = [&lines, &lineCount](QStringView line) {
        if (lineCount < lines.size()) {
            lines[lineCount] = line;
        }
        ++lineCount;
    };
    // A blank piece ends a report unless it is the very first or the very last piece.
    bool first = true;
    bool pendingBlank = false;
    for (const QStringView raw : popupHtml.tokenize(u"<br>")) {
        const QStringView piece = raw.trimmed();
        if (pendingBlank) {
            finishBlock();
        }
        pendingBlank = piece.isEmpty() && !first;
        if (!pendingBlank) {
            addLine(piece);
        }
        first = false;
    }
    if (pendingBlank) {
        addLine({});
    }
    finishBlock();
    return reports;
}

QList<QDateTime> parseDayHeaders(const QString& page, const QDateTime& nowUtc) {
    return parseDayHeadersWith(page, nowUtc, optionsFor(page));
}

static QList<QDateTime> parseDayHeadersWith(const QString& page, const QDateTime& nowUtc,
                                            QRegularExpression::MatchOptions options) {
    static const std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime now = nowUtc.toUTC();
    QList<QDateTime> days;
    // Every header holds "colspan=12" inside its first tag, so no header can start before the last ">"
    // ahead of the first such text; the search starts there instead of crawling the pop-up script.
    const qsizetype firstSpan = page.indexOf(QLatin1String("colspan=12"), 0, Qt::CaseInsensitive);
    if (firstSpan < 0) {
        return days;
    }
    // Matched one at a time: a global iterator would already hunt for a seventh header through
    // every cell of the table.
    qsizetype from = page.lastIndexOf(u'>', firstSpan) + 1;
    for (int taken = 0; taken < kMaxDays; ++taken) {
        const auto match = dayHeaderRe().match(page, from, QRegularExpression::NormalMatch, options);
        if (!match.hasMatch()) {
            break;
        }
        from = match.capturedEnd(0);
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
    const auto options = optionsFor(page);
    const auto tips = parseTooltips(page, options);
    const QList<QDateTime> days = parseDayHeadersWith(page, nowUtc, options);
    result.dropdownIds = parseDropdownIds(page, options);
    if (days.isEmpty()) {
        return result;
    }

    struct RowAnchor {
        QString id;
        qsizetype position; // just after the row header
    };
    QList<RowAnchor> anchors;
    auto it = rowHeaderRe().globalMatch(page, 0, QRegularExpression::NormalMatch, options);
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
        row.cells = parseCellsInSpan(page, anchor.position, end, days, tips, options);
        result.rows.append(std::move(row));
    }
    return result;
}

} // namespace AmsatStatusParser
