#include "qso/qso_record.h"

#include "i18n/date_forms.h"
#include "qso/qso_log_json.h"

#include <QJsonValue>

const QsoFieldKey kQsoFieldKeys[kQsoTextFieldCount] = {
    {QLatin1String("callsign"), QLatin1String(), &QsoFields::callsign},
    {QLatin1String("sat_name"), QLatin1String("satellite"), &QsoFields::satellite},
    {QLatin1String("qso_date"), QLatin1String("qsoDate"), &QsoFields::qsoDate},
    {QLatin1String("time_on"), QLatin1String("timeOn"), &QsoFields::timeOn},
    {QLatin1String("mode"), QLatin1String(), &QsoFields::mode},
    {QLatin1String("gridsquare"), QLatin1String("grid"), &QsoFields::grid},
    {QLatin1String("band"), QLatin1String("txBand"), &QsoFields::txBand},
    {QLatin1String("freq"), QLatin1String("txFreq"), &QsoFields::txFreq},
    {QLatin1String("rx_band"), QLatin1String("rxBand"), &QsoFields::rxBand},
    {QLatin1String("rx_freq"), QLatin1String("rxFreq"), &QsoFields::rxFreq},
    {QLatin1String("my_callsign"), QLatin1String("myCallsign"), &QsoFields::myCallsign},
    {QLatin1String("my_gridsquare"), QLatin1String("myGrid"), &QsoFields::myGrid},
    {QLatin1String("rst_sent"), QLatin1String(), &QsoFields::rstSent, true},
    {QLatin1String("rst_rcvd"), QLatin1String(), &QsoFields::rstRcvd, true},
    {QLatin1String("sat_mode"), QLatin1String(), &QsoFields::satMode, true},
};

namespace {
constexpr qint64 kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

struct Civil {
    qint64 year;
    unsigned month;
    unsigned day;
};
Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<qint64>(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeap(qint64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
unsigned daysInMonth(qint64 y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// The value of `count` ASCII digits at `from`, or -1.
int digitsAt(QStringView text, qsizetype from, qsizetype count) {
    if (from + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A whole part of one or more ASCII digits (at most 9), or -1.
int wholeNumber(QStringView part) {
    if (part.isEmpty() || part.size() > 9) {
        return -1;
    }
    return digitsAt(part, 0, part.size());
}

std::optional<qint64> toMs(qint64 y, int mo, int d, int h, int mi, int s, int ms) {
    if (mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > daysInMonth(y, mo) || h > 23 || mi > 59 ||
        s > 59) {
        return std::nullopt;
    }
    return daysFromCivil(y, mo, d) * kMsPerDay + ((h * 60 + mi) * 60 + s) * 1000LL + ms;
}

// Fast path for the form this program writes ("…T…Z" or with an offset);
// anything else goes through Qt's reader.
std::optional<qint64> parseIsoFast(QStringView t) {
    if (t.size() < 20 || t[4] != u'-' || t[7] != u'-' || (t[10] != u'T' && t[10] != u't') || t[13] != u':' ||
        t[16] != u':') {
        return std::nullopt;
    }
    const int y = digitsAt(t, 0, 4), mo = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    const int h = digitsAt(t, 11, 2), mi = digitsAt(t, 14, 2), s = digitsAt(t, 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) {
        return std::nullopt;
    }
    qsizetype i = 19;
    int ms = 0;
    if (t[i] == u'.' || t[i] == u',') {
        ++i;
        int scale = 100;
        const qsizetype start = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            ms += (t[i].unicode() - u'0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) {
            return std::nullopt;
        }
    }
    qint64 offsetMs = 0;
    if (i + 1 == t.size() && (t[i] == u'Z' || t[i] == u'z')) {
        offsetMs = 0;
    } else if (i + 6 == t.size() && (t[i] == u'+' || t[i] == u'-') && t[i + 3] == u':') {
        const int oh = digitsAt(t, i + 1, 2), om = digitsAt(t, i + 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offsetMs = (oh * 60 + om) * 60'000LL * (t[i] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const auto local = toMs(y, mo, d, h, mi, s, ms);
    if (!local) {
        return std::nullopt;
    }
    return *local - offsetMs;
}

void appendTwo(QByteArray& out, int v) {
    out.append(static_cast<char>('0' + v / 10));
    out.append(static_cast<char>('0' + v % 10));
}
} // namespace

namespace qsotime {

UtcParts utcParts(qint64 ms) {
    qint64 days = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    const Civil c = civilFromDays(days);
    const int secs = static_cast<int>(rest / 1000);
    return {static_cast<int>(c.year),
            static_cast<int>(c.month),
            static_cast<int>(c.day),
            secs / 3600,
            secs / 60 % 60,
            secs % 60,
            static_cast<int>(rest % 1000)};
}

void appendIsoUtc(QByteArray& out, qint64 ms) {
    const UtcParts t = utcParts(ms);
    if (t.year < 0 || t.year > 9999) {
        out.append(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1());
        return;
    }
    appendTwo(out, t.year / 100);
    appendTwo(out, t.year % 100);
    out.append('-');
    appendTwo(out, t.month);
    out.append('-');
    appendTwo(out, t.day);
    out.append('T');
    appendTwo(out, t.hour);
    out.append(':');
    appendTwo(out, t.minute);
    out.append(':');
    appendTwo(out, t.second);
    out.append('.');
    out.append(static_cast<char>('0' + t.millisecond / 100));
    appendTwo(out, t.millisecond % 100);
    out.append('Z');
}

QString isoUtc(qint64 ms) {
    QByteArray text;
    appendIsoUtc(text, ms);
    return QString::fromLatin1(text);
}

std::optional<qint64> parseIso(QStringView text) {
    if (const auto fast = parseIsoFast(text)) {
        return fast;
    }
    const QString copy = text.toString();
    QDateTime parsed = QDateTime::fromString(copy, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        parsed = QDateTime::fromString(copy, Qt::ISODate);
    }
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toMSecsSinceEpoch();
}

} // namespace qsotime

QsoRecord::QsoRecord(QsoFields fields, const QDateTime& timestamp)
    : m_fields(std::move(fields))
    , m_timestampMs(timestamp.toMSecsSinceEpoch()) {}

QDateTime QsoRecord::timestamp() const {
    return QDateTime::fromMSecsSinceEpoch(m_timestampMs, Qt::UTC);
}

std::optional<QsoRecord> QsoRecord::fromJson(const QJsonObject& json, const QDateTime& nowUtc) {
    QsoRecord record;
    for (const QsoFieldKey& field : kQsoFieldKeys) {
        QJsonValue value = json.value(field.key);
        if ((value.isUndefined() || value.isNull()) && field.olderKey.size() > 0) {
            value = json.value(field.olderKey);
        }
        if (value.isString()) {
            record.m_fields.*field.member = value.toString();
        } else if (!value.isUndefined() && !value.isNull()) {
            return std::nullopt;
        }
    }
    record.m_timestampMs = nowUtc.toMSecsSinceEpoch();
    const QJsonValue stamp = json.value(QLatin1String("timestamp"));
    if (stamp.isString() && !stamp.toString().isEmpty()) {
        if (const auto parsed = qsotime::parseIso(stamp.toString())) {
            record.m_timestampMs = *parsed;
        }
    }
    return record;
}

OrderedJsonObject QsoRecord::toJson() const {
    OrderedJsonObject json;
    for (const QsoFieldKey& field : kQsoFieldKeys) {
        if (!field.optional || !(m_fields.*field.member).isEmpty()) {
            json.insert(field.key, m_fields.*field.member);
        }
    }
    json.insert(QStringLiteral("propagation_mode"), QStringLiteral("SAT"));
    json.insert(QStringLiteral("timestamp"), qsotime::isoUtc(m_timestampMs));
    return json;
}

void QsoRecord::appendJson(QByteArray& out) const {
    appendJson(out, m_fields.qsoDate, m_fields.timeOn);
}

void QsoRecord::appendJson(QByteArray& out, const QString& qsoDateText, const QString& timeOnText) const {
    qsojson::appendRecord(out, *this, qsoDateText, timeOnText);
}

QsoRecord QsoRecord::copyWith(const QsoChanges& c) const {
    QsoRecord copy = *this;
    QsoFields& f = copy.m_fields;
    const auto apply = [](QString& target, const std::optional<QString>& value) {
        if (value) {
            target = *value;
        }
    };
    apply(f.callsign, c.callsign);
    apply(f.satellite, c.satellite);
    apply(f.qsoDate, c.qsoDate);
    apply(f.timeOn, c.timeOn);
    apply(f.mode, c.mode);
    apply(f.grid, c.grid);
    apply(f.txBand, c.txBand);
    apply(f.txFreq, c.txFreq);
    apply(f.rxBand, c.rxBand);
    apply(f.rxFreq, c.rxFreq);
    apply(f.myCallsign, c.myCallsign);
    apply(f.myGrid, c.myGrid);
    apply(f.rstSent, c.rstSent);
    apply(f.rstRcvd, c.rstRcvd);
    apply(f.satMode, c.satMode);
    return copy;
}

qint64 QsoRecord::qsoDateTimeMs() const {
    return contactDateTimeMs().value_or(m_timestampMs);
}

std::optional<qint64> QsoRecord::contactDateTimeMs() const {
    const QStringView date = m_fields.qsoDate;
    const int y = digitsAt(date, 0, 4), mo = digitsAt(date, 4, 2), d = digitsAt(date, 6, 2);
    if (y < 0 || mo < 0 || d < 0) {
        return std::nullopt;
    }
    // Hour, minute and optional second, split at ":"; parts past the third are ignored.
    int parts[3] = {0, 0, 0};
    int count = 0;
    const QStringView time = m_fields.timeOn;
    qsizetype start = 0;
    while (count < 3) {
        qsizetype end = time.indexOf(u':', start);
        const bool last = end < 0;
        if (last) {
            end = time.size();
        }
        parts[count] = wholeNumber(time.mid(start, end - start));
        if (parts[count] < 0) {
            return std::nullopt;
        }
        ++count;
        if (last) {
            break;
        }
        start = end + 1;
    }
    if (count < 2) {
        return std::nullopt;
    }
    return toMs(y, mo, d, parts[0], parts[1], parts[2], 0);
}

QDateTime QsoRecord::getQsoDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(qsoDateTimeMs(), Qt::UTC);
}

QString QsoRecord::getFormattedDate() const {
    // In the chosen language's short form, as the rest of the window shows dates; as stored when
    // it is no date.
    const QString& d = m_fields.qsoDate;
    const QDate date = QDate::fromString(d, QStringLiteral("yyyyMMdd"));
    return d.size() == 8 && date.isValid() ? dates::shown(date) : d;
}

QString QsoRecord::getFormattedTime() const {
    const QString& t = m_fields.timeOn;
    if (t.size() != 6 || t.contains(QLatin1Char(':'))) {
        return t;
    }
    return t.left(2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(':') + t.mid(4, 2);
}
