#include "passes/pass_reader.h"

#include "passes/pass_fields.h"

#include "core/csv_writer.h"
#include "core/file_names.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace passes {

using namespace detail;

namespace {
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

} // namespace passes
