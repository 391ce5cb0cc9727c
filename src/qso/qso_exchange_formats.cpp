#include "qso/qso_exchange_formats.h"

#include "catalogue/lotw_names.h"
#include "core/csv_writer.h"
#include "core/diagnostics_service.h"
#include "qso/adif_bands.h"
#include "qso/qso_import_file.h"
#include "qso/qso_log_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace qsoexchange {
namespace {

void appendDigits(QByteArray& out, int value, int width) {
    char buffer[12];
    int n = 0;
    do {
        buffer[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 11);
    for (int i = n; i < width; ++i) {
        out.append('0');
    }
    while (n > 0) {
        out.append(buffer[--n]);
    }
}

// Contact date "yyyyMMdd" (or "dd/MM/yyyy" with separators) and time
// "HHmmss" (or "HH:mm:ss").
void appendContactDate(QByteArray& out, const qsotime::UtcParts& t, bool withSlashes) {
    if (withSlashes) {
        appendDigits(out, t.day, 2);
        out.append('/');
        appendDigits(out, t.month, 2);
        out.append('/');
        appendDigits(out, t.year, 4);
    } else {
        appendDigits(out, t.year, 4);
        appendDigits(out, t.month, 2);
        appendDigits(out, t.day, 2);
    }
}
void appendContactTime(QByteArray& out, const qsotime::UtcParts& t, bool withColons,
                       bool withSeconds = true) {
    appendDigits(out, t.hour, 2);
    if (withColons) {
        out.append(':');
    }
    appendDigits(out, t.minute, 2);
    if (!withSeconds) {
        return;
    }
    if (withColons) {
        out.append(':');
    }
    appendDigits(out, t.second, 2);
}

bool isRemovedControl(char16_t c) {
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// "<NAME:length>value " with the value's UTF-8 bytes as they are.
void appendAdifBytes(QByteArray& out, QLatin1String name, QByteArrayView value) {
    out.append('<').append(name.data(), name.size()).append(':');
    appendDigits(out, static_cast<int>(value.size()), 1);
    out.append('>').append(value).append(' ');
}

void appendAdifField(QByteArray& out, QLatin1String name, const QString& value) {
    if (value.isEmpty()) {
        return;
    }
    const QString cleaned = withoutAdifControls(value);
    qsizetype end = cleaned.size();
    while (end > 0 && cleaned.at(end - 1).isSpace()) {
        --end;
    }
    if (end == 0) {
        return;
    }
    appendAdifBytes(out, name, QStringView(cleaned).left(end).toUtf8());
}

// The contact's UTC date (YYYYMMDD) and time (HHMMSS) as the exports write them; a stored date
// or time that cannot be read is written as it is stored, never replaced by another moment.
struct ExportTimes {
    QString date;
    QString time;
};

ExportTimes exportTimes(const QsoRecord& r) {
    const std::optional<qint64> contact = r.contactDateTimeMs();
    if (!contact) {
        return {r.qsoDate(), r.timeOn()};
    }
    const qsotime::UtcParts t = qsotime::utcParts(*contact);
    QByteArray date;
    QByteArray time;
    appendContactDate(date, t, false);
    appendContactTime(time, t, false);
    return {QString::fromLatin1(date), QString::fromLatin1(time)};
}

// Every text field of a contact was typed by the operator or imported from another program's file.
void appendCsvValue(QByteArray& out, const QString& value) {
    out.append(csv::cell(value, csv::Source::outside).toUtf8());
}

} // namespace

QByteArray generateCsvContent(const QList<QsoRecord>& records) {
    QByteArray out("Callsign,Date,Time On,Band,Mode,Freq,Gridsquare,My Gridsquare,My Callsign,Satellite,Prop "
                   "Mode,RX Band,RX Freq,RST Sent,RST Rcvd,Sat Mode\n");
    out.reserve(out.size() + records.size() * 120);
    for (const QsoRecord& r : records) {
        appendCsvValue(out, r.callsign());
        out.append(',');
        if (const std::optional<qint64> contact = r.contactDateTimeMs()) {
            const qsotime::UtcParts t = qsotime::utcParts(*contact);
            appendContactDate(out, t, true);
            out.append(',');
            appendContactTime(out, t, true);
        } else {
            appendCsvValue(out, r.qsoDate());
            out.append(',');
            appendCsvValue(out, r.timeOn());
        }
        for (const QString* value :
             {&r.txBand(), &r.mode(), &r.txFreq(), &r.grid(), &r.myGrid(), &r.myCallsign(), &r.satellite()}) {
            out.append(',');
            appendCsvValue(out, *value);
        }
        out.append(",SAT,");
        appendCsvValue(out, r.rxBand());
        for (const QString* value : {&r.rxFreq(), &r.rstSent(), &r.rstRcvd(), &r.satMode()}) {
            out.append(',');
            appendCsvValue(out, *value);
        }
        out.append('\n');
    }
    return out;
}

bool isAdifWritable(const QsoRecord& record) {
    return record.contactDateTimeMs().has_value();
}

QString exportUtcDate(const QsoRecord& record) {
    return exportTimes(record).date;
}

QString exportUtcTimeAdif(const QsoRecord& record) {
    return exportTimes(record).time;
}

OrderedJsonObject qsoToExportJson(const QsoRecord& record) {
    OrderedJsonObject json = record.toJson();
    const ExportTimes times = exportTimes(record);
    json.insert(QStringLiteral("qso_date"), times.date);
    json.insert(QStringLiteral("time_on"), times.time);
    return json;
}

QByteArray generateJsonContent(const QList<QsoRecord>& records) {
    return qsojson::encodeArray(records, [](QByteArray& out, const QsoRecord& r) {
        const ExportTimes times = exportTimes(r);
        r.appendJson(out, times.date, times.time);
    });
}

QString withoutAdifControls(QString value) {
    value.removeIf([](QChar c) { return isRemovedControl(c.unicode()); });
    return value;
}

QString adifField(const QString& name, const QString& value) {
    QByteArray out;
    appendAdifField(out, QLatin1String(name.toLatin1()), value);
    return QString::fromUtf8(out);
}

QByteArray generateAdifContent(const QList<QsoRecord>& records, const QDateTime& created,
                               AdifFlavour flavour) {
    QByteArray out("ADIF Export from Kestrova\n<ADIF_VER:5>3.1.4 ");
    const QString version = DiagnosticsService::appVersionNumber();
    appendAdifField(out, QLatin1String("PROGRAMID"), QStringLiteral("Kestrova"));
    appendAdifField(out, QLatin1String("PROGRAMVERSION"), version);
    appendAdifField(out, QLatin1String("CREATED_TIMESTAMP"),
                    created.toUTC().toString(QStringLiteral("yyyyMMdd HHmmss")));
    out.append("<EOH>\n\n");
    out.reserve(out.size() + records.size() * 260);
    QByteArray date;
    QByteArray time;
    for (const QsoRecord& r : records) {
        const std::optional<qint64> contact = r.contactDateTimeMs();
        if (!contact) {
            continue; // see isAdifWritable
        }
        const qsotime::UtcParts t = qsotime::utcParts(*contact);
        date.clear();
        time.clear();
        appendContactDate(date, t, false);
        // A time logged to the minute is written to the minute (ADIF allows HHMM): the file then
        // says what the log says, and reads back as the same contact.
        appendContactTime(time, t, false, r.timeOn().count(QLatin1Char(':')) >= 2);
        appendAdifField(out, QLatin1String("CALL"), r.callsign());
        appendAdifBytes(out, QLatin1String("QSO_DATE"), date);
        appendAdifBytes(out, QLatin1String("TIME_ON"), time);
        appendAdifField(out, QLatin1String("BAND"), adifbands::exportBand(r.txBand(), r.txFreq()));
        appendAdifField(out, QLatin1String("FREQ"), r.txFreq());
        appendAdifField(out, QLatin1String("MODE"), r.mode());
        appendAdifField(out, QLatin1String("GRIDSQUARE"), r.grid());
        appendAdifField(out, QLatin1String("MY_GRIDSQUARE"), r.myGrid());
        appendAdifField(out, QLatin1String("MY_CALLSIGN"), r.myCallsign());
        // MY_CALLSIGN is what this program always wrote; other loggers read the operator's call
        // from STATION_CALLSIGN, the field ADIF defines for it.
        appendAdifField(out, QLatin1String("STATION_CALLSIGN"), r.myCallsign());
        if (flavour == AdifFlavour::lotw) {
            appendAdifField(out, QLatin1String("SAT_NAME"),
                            LotwNames::lotwSatelliteName(r.satellite()).value_or(r.satellite()));
        } else {
            appendAdifField(out, QLatin1String("SAT_NAME"), r.satellite());
        }
        out.append("<PROP_MODE:3>SAT ");
        appendAdifField(out, QLatin1String("BAND_RX"), adifbands::exportBand(r.rxBand(), r.rxFreq()));
        appendAdifField(out, QLatin1String("FREQ_RX"), r.rxFreq());
        appendAdifField(out, QLatin1String("RST_SENT"), r.rstSent());
        appendAdifField(out, QLatin1String("RST_RCVD"), r.rstRcvd());
        appendAdifField(out, QLatin1String("SAT_MODE"), r.satMode());
        out.append("<EOR>\n");
    }
    return out;
}

// --- import -----------------------------------------------------------------

namespace {

// Digits at the given positions and the separator everywhere else, e.g. "dd/dd/dddd".
bool matches(QStringView text, QStringView shape) {
    if (text.size() != shape.size()) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool wantDigit = shape[i] == u'd';
        const bool isDigit = text[i] >= u'0' && text[i] <= u'9';
        if (wantDigit != isDigit || (!wantDigit && text[i] != shape[i])) {
            return false;
        }
    }
    return true;
}

// Any JSON value as text; null and absent are empty.
QString asText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

QJsonValue firstPresent(const QJsonObject& o, QLatin1String key, QLatin1String older) {
    QJsonValue value = o.value(key);
    if ((value.isUndefined() || value.isNull()) && older.size() > 0) {
        value = o.value(older);
    }
    return value;
}

std::optional<QString> normaliseDate(QString date) {
    const qsizetype t = date.indexOf(QLatin1Char('T'));
    if (t >= 0) {
        date.truncate(t);
    }
    if (matches(date, u"dddddddd")) {
        return date;
    }
    if (matches(date, u"dddd-dd-dd")) {
        return date.remove(QLatin1Char('-'));
    }
    if (matches(date, u"dd/dd/dddd")) {
        return date.mid(6, 4) + date.mid(3, 2) + date.left(2);
    }
    if (matches(date, u"dd/dd/dd")) {
        return QStringLiteral("20") + date.mid(6, 2) + date.mid(3, 2) + date.left(2);
    }
    return std::nullopt;
}

std::optional<QString> normaliseTime(QString time) {
    if (time.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)) {
        time.chop(1);
    }
    if (time.endsWith(QLatin1String("+00:00")) || time.endsWith(QLatin1String("-00:00"))) {
        time.chop(6);
    }
    time = time.trimmed();
    if (matches(time, u"dd:dd:dd") || matches(time, u"dd:dd")) {
        return time;
    }
    if (matches(time, u"dd.dd")) {
        return time.replace(QLatin1Char('.'), QLatin1Char(':'));
    }
    if (matches(time, u"dddddd")) {
        return time.left(2) + QLatin1Char(':') + time.mid(2, 2) + QLatin1Char(':') + time.mid(4, 2);
    }
    if (matches(time, u"dddd")) {
        return time.left(2) + QLatin1Char(':') + time.mid(2, 2);
    }
    return std::nullopt;
}

} // namespace

std::optional<QsoRecord> readImportElement(const QJsonValue& element, const QDateTime& nowUtc) {
    if (!element.isObject()) {
        return std::nullopt;
    }
    QJsonObject o = element.toObject();
    const QString callsign = asText(o.value(QLatin1String("callsign")));
    const QString satellite =
        asText(firstPresent(o, QLatin1String("sat_name"), QLatin1String("satellite"))).trimmed();
    const QString date =
        asText(firstPresent(o, QLatin1String("qso_date"), QLatin1String("qsoDate"))).trimmed();
    const QString time = asText(firstPresent(o, QLatin1String("time_on"), QLatin1String("timeOn"))).trimmed();
    if (callsign.trimmed().isEmpty() || satellite.isEmpty() || date.isEmpty() || time.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QString> storedDate = normaliseDate(date);
    const std::optional<QString> storedTime = normaliseTime(time);
    if (!storedDate || !storedTime) {
        return std::nullopt;
    }
    o.insert(QLatin1String("qso_date"), *storedDate);
    o.insert(QLatin1String("qsoDate"), *storedDate);
    o.insert(QLatin1String("time_on"), *storedTime);
    o.insert(QLatin1String("timeOn"), *storedTime);
    o.insert(QLatin1String("callsign"), callsign.toUpper());
    for (const char* key :
         {"gridsquare", "grid", "mode", "band", "txBand", "rx_band", "rxBand", "sat_mode"}) {
        const QLatin1String name(key);
        const QJsonValue value = o.value(name);
        if (!value.isUndefined() && !value.isNull()) {
            o.insert(name, asText(value).toUpper());
        }
    }
    std::optional<QsoRecord> record = QsoRecord::fromJson(o, nowUtc);
    // A contact whose date the exports cannot write (past the year 9999 in UTC) is refused.
    const auto writable = [](qint64 ms) {
        const int year = qsotime::utcParts(ms).year;
        return year >= 1 && year <= 9999;
    };
    if (!record || !writable(record->qsoDateTimeMs()) || !writable(record->timestamp().toMSecsSinceEpoch())) {
        return std::nullopt;
    }
    QsoFields fields = record->fields();
    if (!acceptImported(fields)) {
        return std::nullopt;
    }
    return QsoRecord(std::move(fields), record->timestampMs());
}

} // namespace qsoexchange
