#include "passes/pass_reader.h"

#include "catalogue/satellite_defaults.h"
#include "core/csv_writer.h"
#include "core/file_names.h"
#include "i18n/date_forms.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace passes {

namespace {
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// The value of the first key present with a non-null value (a JSON null arrives as a null variant).
QVariant firstPresent(const PassRecord& pass, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = pass.constFind(QLatin1String(key));
        if (it != pass.constEnd() && !it->isNull()) {
            return *it;
        }
    }
    return {};
}

const std::initializer_list<const char*> kAosKeys{"start", "start_time", "aos_time", "aos", "time"};
const std::initializer_list<const char*> kLosKeys{"end", "end_time", "los_time", "los"};

// Only real numbers count: a numeric text such as "45" is not an elevation. Infinities and NaN
// would poison every comparison and text after them, so they do not count either.
std::optional<double> numberOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const double number = value.toDouble();
        if (std::isfinite(number)) {
            return number;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool isList(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList;
}

// The "pass"."az_el_time" value, invalid when "pass" is not a map or lacks it.
QVariant azElValue(const PassRecord& pass) {
    const QVariant inner = pass.value(QStringLiteral("pass"));
    if (inner.typeId() != QMetaType::QVariantMap) {
        return {};
    }
    return inner.toMap().value(QStringLiteral("az_el_time"));
}

std::optional<QDateTime> parseIso(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // A text without a zone reads as local time, "Z" as UTC and "+hh:mm" as that offset.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

std::optional<QDateTime> timeOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QString) {
        return parseIso(value.toString());
    }
    return std::nullopt;
}

QString rawText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    if (value.typeId() == QMetaType::QDateTime) {
        return value.toDateTime().toString(Qt::ISODateWithMs);
    }
    return value.toString();
}

QString format(const QDateTime& time, bool utc, const char* pattern) {
    return QLocale::c().toString(utc ? time.toUTC() : time.toLocalTime(), QLatin1String(pattern));
}

QString oneDecimal(std::optional<double> value) {
    return value ? QString::number(*value, 'f', 1) : QStringLiteral("N/A");
}

QString threeDecimals(std::optional<double> value) {
    return value ? QString::number(*value, 'f', 3) : QString();
}

// The satellite part of an export file name: safeName, with every character no desktop system
// allows in a file name replaced, and bounded in length.
QString exportPart(const QString& satellite) {
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1F\\x7F]"));
    QString part = safeName(satellite);
    part.replace(unsafe, QStringLiteral("_"));
    constexpr qsizetype kLongest = 100;
    if (part.size() > kLongest) {
        part.truncate(part.at(kLongest - 1).isHighSurrogate() ? kLongest - 1 : kLongest);
    }
    return part;
}

// An iCalendar TEXT value: backslash, ";" and "," escaped, line breaks as "\n"; other control
// characters (not allowed in a content line) dropped.
QString icalText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            out += QLatin1String("\\\\");
        } else if (c == QLatin1Char(';')) {
            out += QLatin1String("\\;");
        } else if (c == QLatin1Char(',')) {
            out += QLatin1String("\\,");
        } else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\t') || (c.unicode() >= 0x20 && c.unicode() != 0x7F)) {
            out += c;
        }
    }
    return out;
}

QString icalTime(const QDateTime& time) {
    return format(time, true, "yyyyMMdd'T'HHmmss'Z'");
}

bool isReservedDeviceName(const QString& name) {
    // Windows reserves these with any extension, and ignores trailing spaces before the dot.
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                          QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
        for (int i = 0; i <= 9; ++i) {
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        }
        return names;
    }();
    return reserved.contains(base);
}
} // namespace

// ---- readers ----

std::optional<QDateTime> aos(const PassRecord& pass) {
    return timeOf(firstPresent(pass, kAosKeys));
}

std::optional<QDateTime> los(const PassRecord& pass) {
    return timeOf(firstPresent(pass, kLosKeys));
}

QString aosText(const PassRecord& pass) {
    return rawText(firstPresent(pass, kAosKeys));
}

QString losText(const PassRecord& pass) {
    return rawText(firstPresent(pass, kLosKeys));
}

std::optional<double> maxElevation(const PassRecord& pass) {
    const QVariant track = azElValue(pass);
    if (isList(track)) {
        std::optional<double> largest;
        for (const QVariant& pair : track.toList()) {
            if (!isList(pair)) {
                continue;
            }
            const QVariantList values = pair.toList();
            if (values.size() < 2) {
                continue;
            }
            const auto elevation = numberOf(values.at(1));
            if (elevation && (!largest || *elevation > *largest)) {
                largest = elevation;
            }
        }
        if (largest && *largest > 0) {
            return largest;
        }
        return std::nullopt;
    }
    return numberOf(firstPresent(pass, {"max_elevation", "elevation", "max_el", "peak_elevation"}));
}

namespace {
std::optional<double> azimuthOfPair(const QVariant& pair) {
    if (!isList(pair)) {
        return std::nullopt;
    }
    const QVariantList values = pair.toList();
    return values.isEmpty() ? std::nullopt : numberOf(values.first());
}
} // namespace

std::optional<double> aosAzimuth(const PassRecord& pass) {
    const QVariantList track = azElTime(pass);
    return track.isEmpty() ? std::nullopt : azimuthOfPair(track.first());
}

std::optional<double> losAzimuth(const PassRecord& pass) {
    const QVariantList track = azElTime(pass);
    return track.isEmpty() ? std::nullopt : azimuthOfPair(track.last());
}

QVariantList azElTime(const PassRecord& pass) {
    const QVariant track = azElValue(pass);
    return isList(track) ? track.toList() : QVariantList();
}

QString satelliteName(const PassRecord& pass) {
    const QVariant satellite = pass.value(QStringLiteral("satellite"));
    if (satellite.typeId() == QMetaType::QVariantMap) {
        const QVariant name = satellite.toMap().value(QStringLiteral("name"));
        return name.isNull() ? QString() : name.toString();
    }
    if (satellite.typeId() == QMetaType::QString) {
        return satellite.toString();
    }
    const QVariant name = pass.value(QStringLiteral("satellite_name"));
    if (name.typeId() == QMetaType::QString) {
        return name.toString();
    }
    return {};
}

QString satelliteNameOr(const PassRecord& pass, const QString& fallback) {
    const QString name = satelliteName(pass);
    return name.isEmpty() ? fallback.trimmed().toUpper() : name;
}

std::optional<QDateTime> compassStart(const PassRecord& pass) {
    const QVariant value = firstPresent(pass, {"startUTC", "start_utc", "aos", "start"});
    // N2YO's own "startUTC" is seconds since 1970; the record's keys carry ISO texts.
    if (const auto seconds = numberOf(value)) {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*seconds), Qt::UTC);
        return time.isValid() ? std::optional<QDateTime>(time.toLocalTime()) : std::nullopt;
    }
    const auto time = timeOf(value);
    return time ? std::optional<QDateTime>(time->toLocalTime()) : std::nullopt;
}

QString notificationKey(const QString& satellite, const QDateTime& aos) {
    return satellite + QLatin1Char('_') + QString::number(aos.toMSecsSinceEpoch());
}

// ---- quality and direction ----

Quality passQuality(std::optional<double> maxElevation) {
    if (!maxElevation) {
        return Quality::unknown;
    }
    if (*maxElevation >= 50) {
        return Quality::excellent;
    }
    if (*maxElevation >= 30) {
        return Quality::good;
    }
    if (*maxElevation >= 15) {
        return Quality::fair;
    }
    return Quality::poor;
}

QString qualityName(Quality quality) {
    switch (quality) {
    case Quality::excellent:
        return QStringLiteral("Excellent");
    case Quality::good:
        return QStringLiteral("Good");
    case Quality::fair:
        return QStringLiteral("Fair");
    case Quality::poor:
        return QStringLiteral("Poor");
    case Quality::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QColor qualityBackground(Quality quality) {
    switch (quality) {
    case Quality::excellent:
        return QColor::fromRgba(0xFFC8E6C9);
    case Quality::good:
        return QColor::fromRgba(0xFFBBDEFB);
    case Quality::fair:
        return QColor::fromRgba(0xFFFFE0B2);
    case Quality::poor:
        return QColor::fromRgba(0xFFFFCDD2);
    case Quality::unknown:
        break;
    }
    return QColor::fromRgba(0xFFF5F5F5);
}

QColor qualityText(Quality quality) {
    switch (quality) {
    case Quality::excellent:
        return QColor::fromRgba(0xFF388E3C);
    case Quality::good:
        return QColor::fromRgba(0xFF1976D2);
    case Quality::fair:
        return QColor::fromRgba(0xFFF57C00);
    case Quality::poor:
        return QColor::fromRgba(0xFFD32F2F);
    case Quality::unknown:
        break;
    }
    return QColor::fromRgba(0xFF616161);
}

std::optional<int> directionIndex(std::optional<double> azimuth) {
    if (!azimuth || !std::isfinite(*azimuth)) {
        return std::nullopt;
    }
    double turned = std::fmod(*azimuth + 22.5, 360.0);
    if (turned < 0) {
        turned += 360.0;
    }
    return std::clamp(static_cast<int>(std::floor(turned / 45.0)), 0, 7);
}

QString azimuthToDirection(std::optional<double> azimuth) {
    static const std::array<const char*, 8> points{"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    const std::optional<int> index = directionIndex(azimuth);
    return index ? QLatin1String(points[static_cast<size_t>(*index)]) : QStringLiteral("N/A");
}

// ---- text forms ----

QString inputDate(const QDateTime& local) {
    return dates::shown(local.toLocalTime().date());
}

QString inputTime(const QDateTime& local) {
    return format(local, false, "HH:mm");
}

QString cardTime(const PassRecord& pass, bool los, bool utc) {
    const QVariant value = firstPresent(pass, los ? kLosKeys : kAosKeys);
    if (!value.isValid()) {
        return QStringLiteral("N/A");
    }
    const auto time = timeOf(value);
    return time ? format(*time, utc, "HH:mm:ss") : rawText(value);
}

QString cardDate(const PassRecord& pass, bool utc) {
    const QVariant value = firstPresent(pass, kAosKeys);
    if (!value.isValid()) {
        return QStringLiteral("N/A");
    }
    const auto time = timeOf(value);
    return time ? format(*time, utc, "dd-MM-yyyy") : rawText(value);
}

QString shownDate(const PassRecord& pass, bool utc) {
    const QVariant value = firstPresent(pass, kAosKeys);
    if (!value.isValid()) {
        return QStringLiteral("N/A");
    }
    const auto time = timeOf(value);
    return time ? dates::shown((utc ? time->toUTC() : time->toLocalTime()).date()) : rawText(value);
}

QString utcOffsetText(const QDateTime& time) {
    const int seconds = time.offsetFromUtc();
    if (seconds == 0) {
        return QStringLiteral("UTC");
    }
    const int minutes = std::abs(seconds) / 60;
    // A true minus sign, as in "UTC−5".
    QString text = QStringLiteral("UTC") + (seconds < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) +
                   QString::number(minutes / 60);
    if (minutes % 60 != 0) {
        text += QStringLiteral(":%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString elevationText(std::optional<double> elevation) {
    return elevation ? QString::number(*elevation, 'f', 1) + QStringLiteral("°") : QStringLiteral("N/A");
}

QString azimuthText(std::optional<double> azimuth) {
    return oneDecimal(azimuth) + QStringLiteral("° ") + azimuthToDirection(azimuth);
}

Span durationSpan(const PassRecord& pass) {
    const auto start = aos(pass);
    const auto end = los(pass);
    if (!start || !end) {
        return {};
    }
    const qint64 seconds = start->secsTo(*end);
    if (seconds <= 0) {
        return {};
    }
    return {Span::Form::minutesSeconds, seconds / 60, seconds % 60};
}

Span timeUntilSpan(const std::optional<QDateTime>& start, const QDateTime& now) {
    if (!start) {
        return {};
    }
    if (*start <= now) {
        return {Span::Form::started};
    }
    const qint64 seconds = now.secsTo(*start);
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (days >= 1) {
        return {Span::Form::daysHours, days, hours % 24};
    }
    if (hours >= 1) {
        return {Span::Form::hoursMinutes, hours, minutes % 60};
    }
    if (minutes >= 1) {
        return {Span::Form::minutes, minutes};
    }
    return {Span::Form::underMinute};
}

QString spanText(const Span& span) {
    const QString first = QString::number(span.first);
    const QString second = QString::number(span.second);
    switch (span.form) {
    case Span::Form::none:
        break;
    case Span::Form::started:
        return QStringLiteral("Started");
    case Span::Form::daysHours:
        return first + QStringLiteral("d ") + second + QLatin1Char('h');
    case Span::Form::hoursMinutes:
        return first + QStringLiteral("h ") + second + QLatin1Char('m');
    case Span::Form::minutes:
        return first + QLatin1Char('m');
    case Span::Form::underMinute:
        return QStringLiteral("<1m");
    case Span::Form::minutesSeconds:
        return first + QStringLiteral("m ") + second + QLatin1Char('s');
    }
    return QStringLiteral("N/A");
}

QString durationText(const PassRecord& pass) {
    return spanText(durationSpan(pass));
}

QString timeUntilText(const PassRecord& pass, const QDateTime& now) {
    return timeUntilText(aos(pass), now);
}

QString timeUntilText(const std::optional<QDateTime>& start, const QDateTime& now) {
    return spanText(timeUntilSpan(start, now));
}

// ---- the request window ----

std::optional<QDateTime> parseStart(const QString& dateText, const QString& timeText) {
    const auto integers = [](const QString& text, QChar separator,
                             int count) -> std::optional<QList<qint64>> {
        const QStringList parts = text.trimmed().split(separator);
        if (parts.size() != count) {
            return std::nullopt;
        }
        QList<qint64> values;
        for (const QString& part : parts) {
            bool ok = false;
            const qint64 value = part.trimmed().toLongLong(&ok);
            // Far beyond any calendar: refused rather than overflowing the arithmetic below.
            if (!ok || value < -1'000'000 || value > 1'000'000) {
                return std::nullopt;
            }
            values.append(value);
        }
        return values;
    };
    // The language's own short form, or day-month-year with dashes whatever the language.
    QString dayMonthYear = dateText;
    if (!dateText.contains(QLatin1Char('-'))) {
        if (const std::optional<QDate> shown = dates::read(dateText)) {
            dayMonthYear =
                QStringLiteral("%1-%2-%3").arg(shown->day()).arg(shown->month()).arg(shown->year());
        }
    }
    const auto date = integers(dayMonthYear, QLatin1Char('-'), 3);
    const auto time = integers(timeText, QLatin1Char(':'), 2);
    if (!date || !time) {
        return std::nullopt;
    }
    const qint64 day = date->at(0);
    const qint64 month = date->at(1);
    const qint64 year = date->at(2);
    QDate first(static_cast<int>(year), 1, 1);
    if (!first.isValid()) {
        return std::nullopt;
    }
    // Wall-clock arithmetic: hours and minutes move the local time of day, so a start typed on the
    // day clocks change still reads as typed.
    const qint64 minutes = time->at(0) * 60 + time->at(1);
    const qint64 extraDays = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const qint64 minuteOfDay = minutes - extraDays * 1440;
    const QDate result = first.addMonths(static_cast<int>(month - 1)).addDays(day - 1 + extraDays);
    QDateTime start(result, QTime(static_cast<int>(minuteOfDay / 60), static_cast<int>(minuteOfDay % 60)),
                    Qt::LocalTime);
    if (!start.isValid()) {
        // A time the clocks skip on that day: counted on from midnight instead.
        start = QDateTime(result, QTime(0, 0), Qt::LocalTime).addSecs(minuteOfDay * 60);
    }
    if (!start.isValid()) {
        return std::nullopt;
    }
    return start;
}

RequestWindow requestWindow(const QDateTime& start, int hours, const QDateTime& now) {
    RequestWindow window;
    window.start = start.toLocalTime();
    window.end = window.start.addSecs(static_cast<qint64>(hours) * 3600);
    window.daysAhead = static_cast<int>(std::max<qint64>(0, now.msecsTo(window.start) / kDayMs));
    window.days = static_cast<int>(std::max<qint64>(1, now.msecsTo(window.end) / kDayMs + 1));
    window.tooFar = window.days > kMaxDays;
    window.maxDaysFromStart = kMaxDays - window.daysAhead;
    window.requestDays = std::min(window.days, kServiceDays);
    window.beyondService = now.msecsTo(window.end) > kServiceDays * kDayMs;
    return window;
}

QList<PassRecord> passesInside(const QList<PassRecord>& passes, const QDateTime& start,
                               const QDateTime& end) {
    QList<PassRecord> inside;
    for (const PassRecord& pass : passes) {
        const auto time = aos(pass);
        if (time && *time > start && *time < end) {
            inside.append(pass);
        }
    }
    return inside;
}

// ---- exports ----

QString safeName(const QString& satellite) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString name = satellite.toUpper().trimmed();
    name.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    name.replace(space, QStringLiteral("_"));
    while (name.endsWith(QLatin1Char('_'))) {
        name.chop(1);
    }
    return name;
}

QString cardName(const QString& satellite) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString name = satellite;
    return name.replace(unsafe, QStringLiteral("_"));
}

QString safeFileName(const QString& name) {
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1F\\x7F]"));
    QString safe = name;
    safe.replace(unsafe, QStringLiteral("_"));
    safe = safe.trimmed();
    const auto stripEnds = [](QString& text) {
        while (text.startsWith(QLatin1Char('.'))) {
            text.remove(0, 1);
        }
        while (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
    };
    stripEnds(safe);
    constexpr qsizetype kLongest = 120; // leaves room for the suffix within every system's limit
    if (safe.size() > kLongest) {
        safe.truncate(safe.at(kLongest - 1).isHighSurrogate() ? kLongest - 1 : kLongest);
        stripEnds(safe);
    }
    if (safe.isEmpty()) {
        return QStringLiteral("satellite");
    }
    if (isReservedDeviceName(safe)) {
        safe.prepend(QLatin1Char('_'));
    }
    return safe;
}

QString csvFileName(const QString& satellite) {
    return fileNameWithin(QStringLiteral("kestrova_passes_"), exportPart(satellite), QStringLiteral(".csv"));
}

QString imageFileName(const QString& satellite, const QDateTime& localNow) {
    return fileNameWithin(QStringLiteral("kestrova_passes_"), exportPart(satellite),
                          QLatin1Char('_') + format(localNow, false, "yyyyMMdd_HHmmss") +
                              QStringLiteral(".png"));
}

QString multiCsvFileName() {
    return QStringLiteral("kestrova_passes_multi.csv");
}

QString multiImageFileName(const QDateTime& localNow) {
    return QStringLiteral("kestrova_passes_multi_") + format(localNow, false, "yyyyMMdd_HHmmss") +
           QStringLiteral(".png");
}

QString infoCardFileName(const QString& satellite, const QDateTime& localNow) {
    QString name = cardName(satellite);
    if (name.size() > 100) {
        name.truncate(100);
    }
    return fileNameWithin(QStringLiteral("kestrova_pass_info_"), name,
                          QLatin1Char('_') + format(localNow, false, "yyyy-MM-dd_HH-mm-ss") +
                              QStringLiteral(".png"));
}

QString calendarFileName(const QString& satellite, const QDateTime& aos) {
    return fileNameWithin(QString(), safeFileName(satellite),
                          QStringLiteral("_pass_") + format(aos, false, "yyyyMMdd_HHmm") +
                              QStringLiteral(".ics"));
}

bool isPassExportFileName(const QString& fileName) {
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
        return false;
    }
    const bool png = fileName.endsWith(QLatin1String(".png"));
    const bool csv = fileName.endsWith(QLatin1String(".csv"));
    return (fileName.startsWith(QLatin1String("kestrova_passes_")) && (png || csv)) ||
           (fileName.startsWith(QLatin1String("kestrova_pass_info_")) && png) ||
           (fileName.startsWith(QLatin1String("kestrova_compass_")) && png);
}

std::optional<PassLight> passLight(const PassRecord& pass) {
    const auto lightOf = [&pass](const char* key) -> std::optional<Light> {
        const QString text = pass.value(QLatin1String(key)).toString();
        if (text == QLatin1String("sunlit")) {
            return Light::sunlit;
        }
        if (text == QLatin1String("penumbra")) {
            return Light::penumbra;
        }
        if (text == QLatin1String("umbra")) {
            return Light::umbra;
        }
        return std::nullopt;
    };
    const auto atAos = lightOf("light_aos");
    const auto atMax = lightOf("light_max");
    const auto atLos = lightOf("light_los");
    if (!atAos || !atMax || !atLos) {
        return std::nullopt;
    }
    const auto utc = [](const QVariant& value) {
        const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return time.isValid() ? time.toUTC() : QDateTime();
    };
    PassLight light{*atAos, *atMax, *atLos, {}, false, {}, {}};
    for (const QVariant& entry : pass.value(QStringLiteral("shadow")).toList()) {
        const QVariantMap stay = entry.toMap();
        ShadowStay read{utc(stay.value(QStringLiteral("enter"))), utc(stay.value(QStringLiteral("leave"))),
                        stay.value(QStringLiteral("entered_before")).toBool(),
                        stay.value(QStringLiteral("left_after")).toBool()};
        if (read.enter.isValid() && read.leave.isValid()) {
            light.shadow.append(read);
        }
    }
    light.visibleStart = utc(pass.value(QStringLiteral("visible_start")));
    light.visibleEnd = utc(pass.value(QStringLiteral("visible_end")));
    light.visible = pass.value(QStringLiteral("visible")).toBool() && light.visibleStart.isValid() &&
                    light.visibleEnd.isValid();
    return light;
}

QList<SkyPoint> skyPath(const PassRecord& pass, const std::optional<PassLight>& light) {
    struct Timed {
        qint64 ms;
        SkyPoint point;
    };
    QList<Timed> track;
    for (const QVariant& entry : pass.value(QStringLiteral("track")).toList()) {
        const QVariantList sample = entry.toList();
        if (sample.size() < 3) {
            continue;
        }
        bool azOk = false;
        bool elOk = false;
        const double az = sample.at(0).toDouble(&azOk);
        const double el = sample.at(1).toDouble(&elOk);
        const QDateTime at = QDateTime::fromString(sample.at(2).toString(), Qt::ISODateWithMs);
        if (azOk && elOk && std::isfinite(az) && std::isfinite(el) && at.isValid()) {
            track.append(Timed{at.toMSecsSinceEpoch(), SkyPoint{az, el, false}});
        }
    }
    const auto shadowedAt = [&light](qint64 ms) {
        if (!light) {
            return false;
        }
        return std::any_of(light->shadow.cbegin(), light->shadow.cend(), [ms](const ShadowStay& stay) {
            return ms >= stay.enter.toMSecsSinceEpoch() && ms < stay.leave.toMSecsSinceEpoch();
        });
    };
    QList<qint64> edges;
    if (light) {
        for (const ShadowStay& stay : light->shadow) {
            edges << stay.enter.toMSecsSinceEpoch() << stay.leave.toMSecsSinceEpoch();
        }
    }
    QList<SkyPoint> path;
    for (qsizetype i = 0; i < track.size(); ++i) {
        if (i > 0) {
            const Timed& a = track.at(i - 1);
            const Timed& b = track.at(i);
            for (const qint64 edge : edges) {
                if (edge > a.ms && edge < b.ms) {
                    const double f = double(edge - a.ms) / double(b.ms - a.ms);
                    // The azimuth the short way round, across north too.
                    const double turn = std::remainder(b.point.azimuthDeg - a.point.azimuthDeg, 360.0);
                    const double az = std::fmod(a.point.azimuthDeg + f * turn + 360.0, 360.0);
                    const double el =
                        a.point.elevationDeg + f * (b.point.elevationDeg - a.point.elevationDeg);
                    // The edge belongs to both pieces: once as the end of one, once as the start of the next.
                    path.append(SkyPoint{az, el, shadowedAt(edge - 1)});
                    path.append(SkyPoint{az, el, shadowedAt(edge)});
                }
            }
        }
        SkyPoint point = track.at(i).point;
        point.shadowed = shadowedAt(track.at(i).ms);
        path.append(point);
    }
    return path;
}

namespace {
QString shadowEdgesText(const std::optional<PassLight>& light, bool exit) {
    if (!light) {
        return QStringLiteral("N/A");
    }
    if (light->shadow.isEmpty()) {
        return QStringLiteral("None");
    }
    QStringList edges;
    for (const ShadowStay& stay : light->shadow) {
        if (exit) {
            edges << (stay.leftAfter ? QStringLiteral("LOS")
                                     : stay.leave.toString(QStringLiteral("HH:mm:ss")));
        } else {
            edges << (stay.enteredBefore ? QStringLiteral("AOS")
                                         : stay.enter.toString(QStringLiteral("HH:mm:ss")));
        }
    }
    return edges.join(QStringLiteral("; "));
}
} // namespace

QString shadowEntryText(const std::optional<PassLight>& light) {
    return shadowEdgesText(light, false);
}

QString shadowExitText(const std::optional<PassLight>& light) {
    return shadowEdgesText(light, true);
}

namespace {
// Mode, Tone, TX, RX, SSTV, SSDV, Digital, Weather of a satellite.
QStringList radioFields(const QString& satellite) {
    const auto radio = SatelliteDefaultsData::getDefaults(satellite);
    const QString none = QStringLiteral("N/A");
    // The downlink is what a listener tunes to; the uplink only when that is unknown.
    auto digital = DigitalSatelliteData::getDigitalRxFreq(satellite);
    if (!digital) {
        digital = DigitalSatelliteData::getDigitalTxFreq(satellite);
    }
    return {
        radio ? radio->mode : none,
        radio ? radio->tone : none,
        radio ? radio->txFreq : none,
        radio ? radio->rxFreq : none,
        threeDecimals(SstvSatelliteData::getSstvFrequency(satellite)),
        threeDecimals(SstvSatelliteData::getSsdvFrequency(satellite)),
        threeDecimals(digital),
        threeDecimals(WeatherSatelliteData::getWeatherFrequency(satellite)),
    };
}
} // namespace

QString csvText(const QList<PassRecord>& passes, const QString& satelliteField, const QDateTime& now,
                const QList<SatelliteInView>& alwaysInView) {
    QString text = QStringLiteral("Pass_No,Sat,Date_local,AOS_local,LOS_local,Date_utc,AOS_utc,LOS_utc,Dur,"
                                  "Time_Until,Max_El,Qual,AOS_Az,AOS_Dir,LOS_Az,LOS_Dir,Mode,Tone,TX,RX,SSTV,"
                                  "SSDV,Digital,Weather,Shadow_In_utc,Shadow_Out_utc,Visible,"
                                  "Always_In_View_Az,Always_In_View_El\n");
    const QString field = satelliteField.trimmed().toUpper();
    const QString none = QStringLiteral("N/A");
    // The satellite's name comes from the pass service or the operator; the rest is ours.
    const auto addRow = [&text](const QStringList& fields) {
        text += csv::row(fields, {1}) + QLatin1Char('\n');
    };
    // Shown above the passes on the screens, so first here too; not numbered, as no pass card is.
    for (const SatelliteInView& inView : alwaysInView) {
        const QString satellite = field.isEmpty() ? inView.satellite.trimmed().toUpper() : field;
        const QString always = QStringLiteral("Always in view");
        QStringList fields{none,
                           satellite,
                           none,
                           none,
                           none,
                           none,
                           none,
                           none,
                           always,
                           always,
                           oneDecimal(inView.view.elevationDeg),
                           qualityName(passQuality(inView.view.elevationDeg)),
                           none,
                           none,
                           none,
                           none};
        fields << radioFields(satellite) << none << none << none << oneDecimal(inView.view.azimuthDeg)
               << oneDecimal(inView.view.elevationDeg);
        addRow(fields);
    }
    int number = 0;
    for (const PassRecord& pass : passes) {
        const QString satellite = field.isEmpty() ? satelliteName(pass) : field;
        const auto elevation = maxElevation(pass);
        const auto aosAz = aosAzimuth(pass);
        const auto losAz = losAzimuth(pass);
        const std::optional<PassLight> light = passLight(pass);
        QStringList fields{
            QString::number(++number),
            satellite,
            cardDate(pass),
            cardTime(pass, false),
            cardTime(pass, true),
            cardDate(pass, true),
            cardTime(pass, false, true),
            cardTime(pass, true, true),
            durationText(pass),
            timeUntilText(pass, now),
            oneDecimal(elevation),
            qualityName(passQuality(elevation)),
            oneDecimal(aosAz),
            azimuthToDirection(aosAz),
            oneDecimal(losAz),
            azimuthToDirection(losAz),
        };
        fields << radioFields(satellite) << shadowEntryText(light) << shadowExitText(light)
               << (!light           ? none
                   : light->visible ? QStringLiteral("Yes")
                                    : QStringLiteral("No"))
               << none << none;
        addRow(fields);
    }
    return text;
}

QString qualityBreakdown(const QList<PassRecord>& passes) {
    QString text = QStringLiteral("Quality Breakdown:\n");
    for (const Quality quality :
         {Quality::excellent, Quality::good, Quality::fair, Quality::poor, Quality::unknown}) {
        const auto count = std::count_if(passes.begin(), passes.end(), [quality](const PassRecord& pass) {
            return passQuality(maxElevation(pass)) == quality;
        });
        if (count > 0) {
            text += QStringLiteral("- ") + qualityName(quality) + QStringLiteral(": ") +
                    QString::number(count) + QStringLiteral(" passes\n");
        }
    }
    return text;
}

QString csvShareMessage(const QString& satellite, const QString& location, int count,
                        const QDateTime& localNow, const QString& summary, const QStringList& alwaysInView) {
    QStringList details{
        satellite + QStringLiteral(" Pass Predictions Export"),
        QString(),
        QStringLiteral("Export Details:"),
        QStringLiteral("- Satellite: ") + satellite,
        QStringLiteral("- Location: ") + location,
        QStringLiteral("- Total Passes: ") + QString::number(count),
    };
    if (!alwaysInView.isEmpty()) {
        details << QStringLiteral("- Always in view: ") + alwaysInView.join(QStringLiteral(", "));
    }
    return (details +
            QStringList{
                QStringLiteral("- Export Date: ") + format(localNow, false, "yyyy-MM-dd HH:mm:ss"),
                QStringLiteral("- File Format: CSV"),
                QString(),
                QStringLiteral("Summary:"),
                summary,
                QString(),
                QStringLiteral("Use this data to plan your satellite tracking sessions!"),
            })
        .join(QLatin1Char('\n'));
}

std::optional<QString> calendarText(const PassRecord& pass, const QString& satellite, const QString& location,
                                    const QDateTime& nowUtc, std::optional<int> reminderMinutes) {
    const auto start = aos(pass);
    if (!start) {
        return std::nullopt;
    }
    const QString name = satellite.trimmed().isEmpty() ? satelliteName(pass) : satellite;
    // A pass without a usable LOS still gets an event a typical pass long, never one that ends
    // before it starts (calendar programs refuse those).
    const auto end = los(pass);
    const QDateTime finish = end && *end > *start ? *end : start->addSecs(600);

    const auto elevation = maxElevation(pass);
    QStringList pieces{
        QStringLiteral("Satellite Pass Details:"),
        QString(),
        QStringLiteral("Max Elevation: ") + elevationText(elevation),
        QStringLiteral("Quality: ") + qualityName(passQuality(elevation)),
        QStringLiteral("AOS Azimuth: ") + azimuthText(aosAzimuth(pass)),
        QStringLiteral("LOS Azimuth: ") + azimuthText(losAzimuth(pass)),
    };
    if (const auto radio = SatelliteDefaultsData::getDefaults(name)) {
        pieces << QString() << QStringLiteral("Frequencies:") << QStringLiteral("Mode: ") + radio->mode
               << QStringLiteral("TX: ") + radio->txFreq + QStringLiteral(" MHz (") + radio->txBand +
                      QLatin1Char(')')
               << QStringLiteral("RX: ") + radio->rxFreq + QStringLiteral(" MHz (") + radio->rxBand +
                      QLatin1Char(')');
    }
    for (const auto& [label, frequency] : SatelliteServiceFreqs::getEntries(name, true)) {
        pieces << label + QLatin1Char(' ') + frequency;
    }
    if (const std::optional<PassLight> light = passLight(pass)) {
        pieces << QString()
               << QStringLiteral("Earth's shadow: in ") + shadowEntryText(light) + QStringLiteral(", out ") +
                      shadowExitText(light) + QStringLiteral(" (UTC)");
        if (light->visible) {
            pieces << QStringLiteral("Visible to the eye: ") +
                          light->visibleStart.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") +
                          light->visibleEnd.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" UTC");
        }
    }
    QString description;
    for (const QString& piece : pieces) {
        description += icalText(piece) + QLatin1String("\\n");
    }

    const QString summary = icalText(QStringLiteral("Satellite Pass - ") + name);
    QStringList lines{
        QStringLiteral("BEGIN:VCALENDAR"),
        QStringLiteral("VERSION:2.0"),
        QStringLiteral("PRODID:-//Kestrova//Satellite Pass//EN"),
        QStringLiteral("BEGIN:VEVENT"),
        QStringLiteral("UID:") + icalText(name) + QLatin1Char('-') +
            QString::number(start->toMSecsSinceEpoch()) + QStringLiteral("@kestrova.app"),
        QStringLiteral("DTSTAMP:") + icalTime(nowUtc),
        QStringLiteral("DTSTART:") + icalTime(*start),
        QStringLiteral("DTEND:") + icalTime(finish),
        QStringLiteral("SUMMARY:") + summary,
        QStringLiteral("DESCRIPTION:") + description,
        QStringLiteral("LOCATION:") + icalText(location.trimmed()),
    };
    if (reminderMinutes && *reminderMinutes > 0) {
        // The calendar reminds as the program's own alert would: the same time before AOS.
        lines << QStringLiteral("BEGIN:VALARM") << QStringLiteral("ACTION:DISPLAY")
              << QStringLiteral("DESCRIPTION:") + summary
              << QStringLiteral("TRIGGER:-PT") + QString::number(*reminderMinutes) + QLatin1Char('M')
              << QStringLiteral("END:VALARM");
    }
    lines << QStringLiteral("END:VEVENT") << QStringLiteral("END:VCALENDAR");
    return lines.join(QLatin1Char('\n'));
}

} // namespace passes
