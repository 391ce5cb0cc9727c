#include "qso/qso_entry.h"

#include "geo/grid_converter.h"
#include "geo/maidenhead_grid_formatter.h"

#include <QRegularExpression>

namespace qsoentry {

QDate dateOf(const QString& yyyymmdd) {
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    return eightDigits.match(yyyymmdd).hasMatch() ? QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"))
                                                  : QDate();
}

bool isTimeOfDay(const QString& stored) {
    static const QRegularExpression clock(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9])?$"));
    return clock.match(stored).hasMatch();
}

QList<EntryProblem> entryProblems(const FormValues& form, const QDateTime& nowUtc) {
    QList<EntryProblem> problems;
    if (!GridConverter::isLocator(form.grid)) {
        problems.append(EntryProblem::grid);
    }
    const QDate date = dateOf(form.date.trimmed());
    if (!date.isValid() || date > nowUtc.toUTC().date().addDays(1)) {
        problems.append(EntryProblem::date);
    }
    // Typed times are stored with their seconds; anything else stays as typed and is refused.
    const QString time = normaliseTime(form.time);
    if (!isTimeOfDay(time) || time.size() != 8) {
        problems.append(EntryProblem::time);
    }
    return problems;
}

QString normaliseTime(const QString& text) {
    const QString t = text.trimmed();
    static const QRegularExpression full(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"));
    static const QRegularExpression minutes(QStringLiteral("^\\d{2}:\\d{2}$"));
    static const QRegularExpression six(QStringLiteral("^\\d{6}$"));
    static const QRegularExpression four(QStringLiteral("^\\d{4}$"));
    if (full.match(t).hasMatch()) {
        return t;
    }
    if (minutes.match(t).hasMatch()) {
        return t + QStringLiteral(":00");
    }
    if (six.match(t).hasMatch()) {
        return t.left(2) + u':' + t.mid(2, 2) + u':' + t.mid(4, 2);
    }
    if (four.match(t).hasMatch()) {
        return t.left(2) + u':' + t.mid(2, 2) + QStringLiteral(":00");
    }
    return t;
}

QsoFields toFields(const FormValues& form, const QString& myCallsign, const QString& myGrid) {
    QsoFields f;
    f.callsign = form.callsign.trimmed().toUpper();
    f.satellite = form.satellite.trimmed();
    f.qsoDate = form.date.trimmed();
    f.timeOn = normaliseTime(form.time);
    f.mode = form.mode.trimmed().toUpper();
    f.grid = MaidenheadGridFormatter::format(form.grid.trimmed());
    f.txBand = form.txBand.trimmed().toUpper();
    f.txFreq = form.txFreq.trimmed();
    f.rxBand = form.rxBand.trimmed().toUpper();
    f.rxFreq = form.rxFreq.trimmed();
    f.rstSent = form.rstSent.trimmed();
    f.rstRcvd = form.rstRcvd.trimmed();
    f.satMode = form.satMode.trimmed().toUpper();
    f.myCallsign = myCallsign.toUpper();
    f.myGrid = MaidenheadGridFormatter::format(myGrid);
    return f;
}

namespace {
// FNV-1a over the upper-cased, trimmed texts with a separator no callsign holds.
quint64 workedKey(const QString& callsign, const QString& satellite) {
    quint64 hash = 14695981039346656037ULL;
    const auto add = [&hash](QStringView text) {
        for (const QChar c : text) {
            const char16_t u = c.toUpper().unicode();
            for (const quint8 byte : {quint8(u & 0xFF), quint8(u >> 8)}) {
                hash = (hash ^ byte) * 1099511628211ULL;
            }
        }
    };
    add(QStringView(callsign).trimmed());
    add(u"\x01");
    add(QStringView(satellite).trimmed());
    return hash;
}
} // namespace

void WorkedIndex::reset(const QList<QsoRecord>& log) {
    m_last.clear();
    m_last.reserve(log.size());
    for (const QsoRecord& r : log) {
        const quint64 key = workedKey(r.callsign(), r.satellite());
        const auto it = m_last.find(key);
        if (it == m_last.end()) {
            m_last.insert(key, r.qsoDateTimeMs());
        } else {
            *it = std::max(*it, r.qsoDateTimeMs());
        }
    }
}

std::optional<qint64> WorkedIndex::lastWorked(const QString& callsign, const QString& satellite) const {
    if (callsign.trimmed().isEmpty() || satellite.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const auto it = m_last.constFind(workedKey(callsign, satellite));
    return it == m_last.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

bool isStatisticsExport(const QString& fileName) {
    // Statistics images carry either prefix.
    return fileName.endsWith(QLatin1String(".png")) &&
           (fileName.startsWith(QLatin1String("kestrova_statistics_")) ||
            fileName.contains(QLatin1String("QSO_Statistics_")));
}

} // namespace qsoentry
