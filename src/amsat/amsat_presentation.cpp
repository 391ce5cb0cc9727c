/*
 * Turns AMSAT status data into what the screens and exported cards show: dot colours, badges,
 * wording, file names and row order. A dot is built in two steps: the service's answers are first
 * copied into a plain DotInputs, then mapped to colours and text without touching the service
 * again. The text helpers build on each other, and take dates in UTC; only the time in an export
 * file name is used as passed in. Results can change with the interface language, since day names
 * and labels are looked up on each call.
 */
#include "amsat/amsat_presentation.h"

#include "amsat/amsat_status_service.h"
#include "core/file_names.h"
#include "core/global_data.h"
#include "i18n/globallables.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {
// Written as 0xAARRGGBB. The two blacks are translucent (0xDD is 221 of 255, about 87 %), so
// colours go through QColor::fromRgba; the plain QColor(QRgb) constructor would drop the alpha.
constexpr QRgb grey100 = 0xFFF5F5F5;
constexpr QRgb grey400 = 0xFFBDBDBD;
constexpr QRgb grey500 = 0xFF9E9E9E;
constexpr QRgb grey600 = 0xFF757575;
constexpr QRgb grey700 = 0xFF616161;
constexpr QRgb deepPurple400 = 0xFF7E57C2;
constexpr QRgb black87 = 0xDD000000;
constexpr QRgb black54 = 0x8A000000;
constexpr QRgb white = 0xFFFFFFFF;

// The glyph is UTF-8 text and must be read with fromUtf8, as "✓" and "·" are not ASCII.
struct KindLook {
    QRgb fill;
    QRgb border;
    const char* glyph;
    QRgb glyphColour;
    LabelKey tooltip;
};

KindLook lookOf(AmsatStatusKind kind) {
    switch (kind) {
    case AmsatStatusKind::active:
        return {0xFF648FFF, 0xFF3B5FC9, "✓", white, LabelKey::amsatActive24h};
    case AmsatStatusKind::crewActive:
        return {0xFF785EF0, 0xFF4F3FC0, "✓", white, LabelKey::amsatCrewActive};
    case AmsatStatusKind::telemetry:
        return {0xFFFFB000, 0xFFB07700, "~", black87, LabelKey::amsatTelemetryOnly};
    case AmsatStatusKind::conflict:
        return {0xFFFE6100, 0xFFB04500, "~", white, LabelKey::amsatConflicting};
    case AmsatStatusKind::noSignal:
        return {0xFFDC267F, 0xFFA01A60, "·", white, LabelKey::amsatNoSignal};
    // Leaves the switch for the grey look below, which also serves a value outside the
    // enumeration. With no default case, compilers can warn when a new kind is not handled.
    case AmsatStatusKind::empty:
        break;
    }
    return {0xFFC0C0C0, grey600, "·", black54, LabelKey::amsatNoReports};
}

// The C locale keeps the digits and separators the same in every interface language.
QString utcFormat(const QDateTime& time, const QString& pattern) {
    return QLocale::c().toString(time.toUTC(), pattern);
}

// "Dec 15", or "Tue, Dec 15" with the weekday: names in the interface language,
// digits as everywhere else in the program.
QString namedDay(const QDateTime& time, bool withWeekday) {
    const QLocale locale(GlobalData::languageCode);
    const QDate date = time.toUTC().date();
    const QString day =
        locale.monthName(date.month(), QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(date.day());
    return withWeekday ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral(", ") + day
                       : day;
}
} // namespace

DotInputs DotInputs::from(const AmsatStatusService& service, const QString& satelliteName) {
    DotInputs inputs;
    inputs.kind = service.dotKindFor(satelliteName);
    inputs.conflict = service.hasConflictIn24h(satelliteName);
    inputs.hasRows = !service.rowsFor(satelliteName).isEmpty();
    inputs.hasSnapshot = service.snapshot() != nullptr;
    inputs.stale = !service.isFresh();
    return inputs;
}

// The cases run from least to most known: no snapshot yet, a snapshot without rows for this
// satellite, then rows. Testing the rows first would show a satellite as not tracked while data is
// still loading.
DotVisual dotVisualFor(const DotInputs& in, bool interactive) {
    DotVisual v;
    if (!in.hasSnapshot) {
        v = DotVisual{QColor::fromRgba(grey400),
                      QColor::fromRgba(grey500),
                      QColor::fromRgba(grey100),
                      QStringLiteral("·"),
                      QColor::fromRgba(grey700),
                      {},
                      {},
                      labels::tr(LabelKey::amsatDotLoading)};
    } else if (!in.hasRows) {
        v = DotVisual{QColor(Qt::transparent),
                      QColor::fromRgba(grey500),
                      QColor::fromRgba(grey100),
                      QString(),
                      QColor(),
                      {},
                      {},
                      labels::tr(LabelKey::amsatNotTracked)};
    } else {
        // Rows may exist without a kind to summarise them; the dot then looks like one without
        // reports.
        const AmsatStatusKind kind = in.kind.value_or(AmsatStatusKind::empty);
        const KindLook look = lookOf(kind);
        QColor halo = QColor::fromRgba(look.fill);
        // The halo is the fill at 15 % opacity. The empty kind takes a solid light grey instead.
        halo.setAlphaF(0.15f);
        v = DotVisual{QColor::fromRgba(look.fill),
                      QColor::fromRgba(look.border),
                      kind == AmsatStatusKind::empty ? QColor::fromRgba(grey100) : halo,
                      QString::fromUtf8(look.glyph),
                      QColor::fromRgba(look.glyphColour),
                      {},
                      {},
                      labels::tr(look.tooltip) +
                          (in.stale ? QLatin1Char(' ') + labels::tr(LabelKey::amsatStale) : QString())};
    }
    auto badge = [&v](const char* text, QRgb colour) {
        v.badge = QString::fromLatin1(text);
        v.badgeColour = QColor::fromRgba(colour);
    };
    // One badge at most, and a conflict outranks staleness; a stale conflict still says so in its
    // tooltip. The white "?" is for a dot already in the conflict colour, the purple one for a
    // conflict under another kind.
    if (interactive) {
        if (in.hasSnapshot && in.hasRows) {
            if (in.kind == AmsatStatusKind::conflict) {
                badge("?", white);
            } else if (in.conflict) {
                badge("?", deepPurple400);
            } else if (in.stale) {
                badge("!", grey700);
            }
        }
    } else {
        // An exported picture has no hover, so the tooltip goes. Here the conflict badge depends
        // on the conflict flag alone, whatever the kind.
        v.tooltip.clear();
        if (in.conflict) {
            badge("?", deepPurple400);
        } else if (in.stale && in.hasRows) {
            badge("!", grey700);
        }
    }
    return v;
}

namespace amsattext {
QString windowHeading(const QDateTime& dayUtc, int slotIndex) {
    return namedDay(dayUtc, true) + QStringLiteral("  •  ") + windowHours(slotIndex);
}

QString windowHours(int slotIndex) {
    // Slots run from 0 to 11, so slot 11 gives 22:00–23:59.
    const int hour = 2 * slotIndex;
    return QString::number(hour) + QStringLiteral(":00–") + QString::number(hour + 1) +
           QStringLiteral(":59 UTC");
}

QString reportLine(const AmsatReport& report, bool withUtc) {
    QString line = QStringLiteral("• ") + report.status + QStringLiteral(" — ") + report.call;
    if (!report.grid.isEmpty()) {
        line += QStringLiteral(" (") + report.grid + QLatin1Char(')');
    }
    line += QStringLiteral("  @ ") + utcFormat(report.utcAt, QStringLiteral("HH:mm"));
    if (withUtc) {
        line += QStringLiteral(" UTC");
    }
    return line;
}

QString modeLabel(const QString& modeTag) {
    QString label = modeTag;
    return label.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString dayLabel(const QDateTime& dayUtc, const QDateTime& nowUtc) {
    QString label = namedDay(dayUtc, false);
    const QDate day = dayUtc.toUTC().date();
    if (day == nowUtc.toUTC().date()) {
        label += QLatin1Char(' ') + labels::tr(LabelKey::amsatToday);
    } else if (day == nowUtc.toUTC().addSecs(-86400).date()) {
        // Both days are compared in UTC, where each day has 86400 seconds, so stepping back that
        // far lands on the previous date: 00:10 on 1 March 2026 gives 28 February.
        label += QLatin1Char(' ') + labels::tr(LabelKey::amsatYesterday);
    }
    return label;
}

QString asOf(const std::optional<QDateTime>& fetchedAtUtc) {
    return labels::trArgs(
        LabelKey::amsatAsOf,
        {{"time", fetchedAtUtc ? utcFormat(*fetchedAtUtc, QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))
                               : QStringLiteral("—")}});
}

// Shared by the naming and the recognising function below, so that a changed prefix cannot leave
// them disagreeing.
constexpr QLatin1String kExportPrefix("kestrova_amsat_");

QString exportFileName(const QString& satelliteName, const QDateTime& local) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString safe = satelliteName;
    // Each unsafe character becomes its own underscore: "AO-7 (B)" gives "AO-7__B_". Different
    // names can therefore end up the same.
    safe.replace(unsafe, QStringLiteral("_"));
    return fileNameWithin(kExportPrefix, safe,
                          QLatin1Char('_') +
                              QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                              QStringLiteral(".png"));
}

bool isExportFileName(const QString& fileName) {
    return fileName.startsWith(kExportPrefix) && fileName.endsWith(QLatin1String(".png"));
}
} // namespace amsattext

namespace amsatgrid {
QList<AmsatRow> orderedRows(QList<AmsatRow> rows, const std::optional<QString>& satelliteMode) {
    const QString mode = satelliteMode.value_or(QString()).trimmed().toUpper();
    auto matches = [&mode](const AmsatRow& row) {
        if (mode.isEmpty()) {
            // Every string contains the empty string, so without this test a satellite with no
            // mode would match all rows.
            return false;
        }
        const QString tag = amsattext::modeLabel(row.modeTag.toUpper()).trimmed();
        // Either text may be the longer one: mode "FM" matches the tag "FM_VOICE", and mode "FM
        // VOICE" matches the tag "FM".
        return tag == mode || tag.contains(mode) || mode.contains(tag);
    };
    // Being stable, the sort keeps rows with equal tags in the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [&](const AmsatRow& a, const AmsatRow& b) {
        const bool ma = matches(a);
        const bool mb = matches(b);
        if (ma != mb) {
            return ma;
        }
        return a.modeTag < b.modeTag;
    });
    return rows;
}

QList<QDateTime> visibleDays(const QList<AmsatRow>& rows) {
    QList<QDateTime> days;
    for (const auto& row : rows) {
        for (const auto& cell : row.cells) {
            if (!days.contains(cell.dayUtc)) {
                days.append(cell.dayUtc);
            }
        }
    }
    // Sorting comes before the cut because the days were gathered in row order, and a later row
    // may hold a newer day. With fewer than two days, mid returns what there is.
    std::sort(days.begin(), days.end(), std::greater<>());
    return days.mid(0, 2);
}
} // namespace amsatgrid
