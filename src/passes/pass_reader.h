#pragma once

// Reading PassRecords, and the texts every pass screen, export and alert shows of them.

#include "orbit/fixed_view.h"
#include "passes/pass_record.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace passes {

// A satellite of a pass list that has no passes because it never sets.
struct SatelliteInView {
    QString satellite;
    orbit::FixedView view;
};

// ---- readers: each takes the first key of its list present with a non-null value ----

// AOS: "start", "start_time", "aos_time", "aos", "time"; parsed as ISO 8601 (a text without a
// zone is local time). None when absent or unparseable.
std::optional<QDateTime> aos(const PassRecord& pass);
// LOS: "end", "end_time", "los_time", "los".
std::optional<QDateTime> los(const PassRecord& pass);
// The raw text of the AOS / LOS key (for the "raw text when unparseable" fallback); empty when absent.
QString aosText(const PassRecord& pass);
QString losText(const PassRecord& pass);
// Maximum elevation: the largest second element of "pass"."az_el_time" pairs (pairs with fewer
// than two elements or a non-number skipped); when that is a list, the answer only when above 0;
// only when it is not a list: "max_elevation", "elevation", "max_el", "peak_elevation".
std::optional<double> maxElevation(const PassRecord& pass);
// First element of the first / last pair of "pass"."az_el_time"; none when absent or not a number.
std::optional<double> aosAzimuth(const PassRecord& pass);
std::optional<double> losAzimuth(const PassRecord& pass);
// "pass"."az_el_time" as it is (empty when absent or not a list).
QVariantList azElTime(const PassRecord& pass);
// "satellite" map's "name", else "satellite" text, else "satellite_name" text, else "".
QString satelliteName(const PassRecord& pass);
// The name, or `fallback` trimmed in upper case when the pass has none.
QString satelliteNameOr(const PassRecord& pass, const QString& fallback);
// Start for the compass: "startUTC", "start_utc", "aos", "start", as local time.
std::optional<QDateTime> compassStart(const PassRecord& pass);

// Notification key: satellite name + "_" + AOS in ms since 1970.
QString notificationKey(const QString& satellite, const QDateTime& aos);

// ---- the pass in the Sun's light ----

// Set in passes computed here, and in N2YO's where this computer has the satellite's elements.
enum class Light { sunlit, penumbra, umbra };
struct ShadowStay {
    QDateTime enter; // UTC; the AOS when already in the shadow then
    QDateTime leave; // UTC; the LOS when still in the shadow then
    bool enteredBefore = false;
    bool leftAfter = false;
};
struct PassLight {
    Light atAos = Light::sunlit;
    Light atMax = Light::sunlit;
    Light atLos = Light::sunlit;
    QList<ShadowStay> shadow;
    bool visible = false;   // can be seen with the eye
    QDateTime visibleStart; // UTC, valid when visible
    QDateTime visibleEnd;
};
// "light_aos", "light_max", "light_los", "shadow", "visible", "visible_start", "visible_end"; none
// when the record has no light (a stay that cannot be read is left out).
std::optional<PassLight> passLight(const PassRecord& pass);
// The shadow's edges as the exports write them: HH:MM:SS UTC of each real entry (or "AOS" when
// already in the shadow then) and exit (or "LOS"), several stays joined by "; "; "None" without a
// stay; "N/A" without the light.
QString shadowEntryText(const std::optional<PassLight>& light);
QString shadowExitText(const std::optional<PassLight>& light);

// Where the satellite is in the sky along the pass, from the record's "track" ([[azimuth,
// elevation, ISO time], ...], degrees), each point marked as in the Earth's shadow or not; a point
// is put in at each edge of the shadow that falls between two of the track's. Empty without a track.
struct SkyPoint {
    double azimuthDeg = 0;
    double elevationDeg = 0;
    bool shadowed = false;
};
QList<SkyPoint> skyPath(const PassRecord& pass, const std::optional<PassLight>& light);

// ---- quality and direction ----

enum class Quality { excellent, good, fair, poor, unknown };
Quality passQuality(std::optional<double> maxElevation);
// "Excellent", "Good", "Fair", "Poor", "Unknown".
QString qualityName(Quality quality);
QColor qualityBackground(Quality quality);
QColor qualityText(Quality quality);
// Eight points N, NE, E, SE, S, SW, W, NW: index floor(((azimuth + 22.5) mod 360) / 45); none
// for a missing or infinite azimuth.
std::optional<int> directionIndex(std::optional<double> azimuth);
// The point's English abbreviation; "N/A" for none.
QString azimuthToDirection(std::optional<double> azimuth);

// ---- text forms ----

QString inputDate(const QDateTime& local); // the current language's short date (i18n/date_forms.h)
QString inputTime(const QDateTime& local); // HH:MM
// HH:MM:SS / the short date of the instant in local time, or in UTC when `utc`; "N/A" when the
// pass has no such value; the raw text when it cannot be parsed.
QString cardTime(const PassRecord& pass, bool los, bool utc = false);
QString cardDate(const PassRecord& pass, bool utc = false); // DD-MM-YYYY, the files' form
// The AOS date as the screens and images show it: the current language's short date.
QString shownDate(const PassRecord& pass, bool utc = false);
// The offset of `time`'s zone at that instant: "UTC", "UTC+1", "UTC−5", "UTC+5:30".
QString utcOffsetText(const QDateTime& time);
QString elevationText(std::optional<double> elevation); // "45.3°" or "N/A"
QString azimuthText(std::optional<double> azimuth);     // "123.4° SE"; missing pieces "N/A"
// A length of time in the units a pass list shows it.
struct Span {
    enum class Form {
        none,           // not known
        started,        // already begun
        daysHours,      // first d, second h
        hoursMinutes,   // first h, second m
        minutes,        // first m
        underMinute,    // less than a minute
        minutesSeconds, // first m, second s
    };
    Form form = Form::none;
    qint64 first = 0;
    qint64 second = 0;
};
// Whole minutes and seconds from AOS to LOS; none when either is missing or the length is not
// above 0 s.
Span durationSpan(const PassRecord& pass);
// From `now` to AOS: days and hours from a day on, hours and minutes from an hour, minutes, or
// under a minute; started at or after AOS; none without AOS.
Span timeUntilSpan(const std::optional<QDateTime>& aos, const QDateTime& now);
// The English form written to files: "10m 0s", "2d 3h", "4h 5m", "6m", "<1m", "Started", "N/A".
QString spanText(const Span& span);
// spanText(durationSpan(pass)).
QString durationText(const PassRecord& pass);
// "Started", "2d 3h", "4h 5m", "6m", "<1m", "N/A".
QString timeUntilText(const PassRecord& pass, const QDateTime& now);
// The same of an AOS already read (the countdown reads each pass once, not every second).
QString timeUntilText(const std::optional<QDateTime>& aos, const QDateTime& now);

// ---- the request window ----

struct RequestWindow {
    QDateTime start;            // local
    QDateTime end;              // start + hours
    int daysAhead = 0;          // whole days from now to start, truncated toward zero, 0 when negative
    int days = 1;               // whole days from now to end, plus 1, at least 1
    bool tooFar = false;        // days > 30: refused with the far-future message
    int maxDaysFromStart = 0;   // 30 - daysAhead, for that message
    int requestDays = 1;        // days asked of N2YO: at most kServiceDays
    bool beyondService = false; // the window ends more than kServiceDays from now
};
inline constexpr int kMaxDays = 30;
// N2YO predicts radio passes at most this many days ahead of now.
inline constexpr int kServiceDays = 10;

// Parses the date in the current language's short form, or "DD-MM-YYYY" in any language, and
// "HH:MM" (in the dashed form exactly three and two integers, values out of range rolling over as
// calendar arithmetic does); none when they cannot be read.
std::optional<QDateTime> parseStart(const QString& dateText, const QString& timeText);
RequestWindow requestWindow(const QDateTime& start, int hours, const QDateTime& now);
// The passes whose AOS is strictly inside (start, end), in order.
QList<PassRecord> passesInside(const QList<PassRecord>& passes, const QDateTime& start, const QDateTime& end);

// ---- exports ----

// "TO-108 (CAS-6)" -> "TO-108_CAS-6": upper case, trimmed, no parentheses, runs of white space
// as "_", no trailing "_".
QString safeName(const QString& satellite);
// Every character other than A-Z a-z 0-9 _ - replaced by "_".
QString cardName(const QString& satellite);
// A name usable as a file name on every desktop system (for the calendar file).
QString safeFileName(const QString& name);

QString csvFileName(const QString& satellite); // kestrova_passes_<safe>.csv
QString imageFileName(const QString& satellite,
                      const QDateTime& localNow); // kestrova_passes_<safe>_<yyyyMMdd_HHmmss>.png
QString multiCsvFileName();                       // kestrova_passes_multi.csv
QString multiImageFileName(const QDateTime& localNow);
QString infoCardFileName(const QString& satellite, const QDateTime& localNow);
// <safe file name>_pass_<AOS, local, yyyyMMdd_HHmm>.ics: one file per pass.
QString calendarFileName(const QString& satellite, const QDateTime& aos);
// Files the pass screens write into the temporary folder (swept when a pass screen starts).
bool isPassExportFileName(const QString& fileName);

// The CSV text: header, one line per satellite always in view, then one line per pass.
// `satelliteField` names the satellite of every line for one satellite; empty for many satellites
// (each pass's own name then). A satellite always in view has no AOS or LOS: its times say N/A,
// its duration and countdown "Always in view", its Max_El is its one elevation, and the last two
// columns (N/A on passes) say where it stands.
QString csvText(const QList<PassRecord>& passes, const QString& satelliteField, const QDateTime& now,
                const QList<SatelliteInView>& alwaysInView = {});
// The share message and summary lines of the CSV export.
QString qualityBreakdown(const QList<PassRecord>& passes);
// `alwaysInView` names the satellites that never set, listed when there are any.
QString csvShareMessage(const QString& satellite, const QString& location, int count,
                        const QDateTime& localNow, const QString& summary,
                        const QStringList& alwaysInView = {});

// The calendar file's text (RFC 5545 TEXT values escaped), with a reminder `reminderMinutes`
// before AOS when given; none when the pass has no AOS.
std::optional<QString> calendarText(const PassRecord& pass, const QString& satellite, const QString& location,
                                    const QDateTime& nowUtc,
                                    std::optional<int> reminderMinutes = std::nullopt);

} // namespace passes
