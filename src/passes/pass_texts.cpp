#include "passes/pass_reader.h"

#include "passes/pass_fields.h"

#include "i18n/date_forms.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace passes {

using namespace detail;

namespace {
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
} // namespace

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

} // namespace passes
