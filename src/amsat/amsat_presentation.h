#pragma once

#include "amsat/amsat_models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AmsatStatusService;

// What a status dot shows, worked out from the service's answers.
struct DotVisual {
    QColor fill;
    QColor border;
    QColor halo; // the rounded square behind the dot
    QString glyph;
    QColor glyphColour;
    std::optional<QString> badge;
    std::optional<QColor> badgeColour;
    QString tooltip;
};

struct DotInputs {
    std::optional<AmsatStatusKind> kind;
    bool conflict = false;
    bool hasRows = false;
    bool hasSnapshot = false;
    bool stale = true;

    static DotInputs from(const AmsatStatusService& service, const QString& satelliteName);
};

// `interactive`: the dot beside a pass (tooltip, stale badge only with rows);
// otherwise the copy drawn into exported cards.
DotVisual dotVisualFor(const DotInputs& inputs, bool interactive);

namespace amsattext {
// "4:00–5:59 UTC" for slot 2.
QString windowHours(int slotIndex);
// "Tue, Dec 15  •  4:00–5:59 UTC", with the names in the interface language.
QString windowHeading(const QDateTime& dayUtc, int slotIndex);
// "• Heard — W1AW (FN31)  @ 14:16 UTC"; without " UTC" on the share card.
QString reportLine(const AmsatReport& report, bool withUtc);
// A mode tag as shown: underscores become blanks.
QString modeLabel(const QString& modeTag);
// "Dec 15 (today)", "Dec 14 (yesterday)", "Dec 13".
QString dayLabel(const QDateTime& dayUtc, const QDateTime& nowUtc);
// "As of 2026-12-15 12:00 UTC", or "As of —" without a time.
QString asOf(const std::optional<QDateTime>& fetchedAtUtc);
// The PNG file name of the share card: the satellite name reduced to safe characters.
QString exportFileName(const QString& satelliteName, const QDateTime& local);
// Whether a file in the temporary folder is one of the share images named above.
bool isExportFileName(const QString& fileName);
} // namespace amsattext

namespace amsatgrid {
// Rows whose mode tag matches the satellite's own mode first, then by mode tag.
QList<AmsatRow> orderedRows(QList<AmsatRow> rows, const std::optional<QString>& satelliteMode);
// The two newest distinct days among the rows' windows, newest first.
QList<QDateTime> visibleDays(const QList<AmsatRow>& rows);
} // namespace amsatgrid
