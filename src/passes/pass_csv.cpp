#include "passes/pass_reader.h"

#include "passes/pass_fields.h"

#include "catalogue/satellite_defaults.h"
#include "core/csv_writer.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace passes {

using namespace detail;

namespace {
QString threeDecimals(std::optional<double> value) {
    return value ? QString::number(*value, 'f', 3) : QString();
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
} // namespace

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
