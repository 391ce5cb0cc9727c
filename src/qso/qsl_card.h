#pragma once

#include "qso/qso_record.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class SettingsManager;

// What one QSL card shows: a logged contact, confirmed by the operator's own station.
struct QslSpec {
    QString workedCallsign; // the other station, upper case
    QString ownCallsign;    // the default callsign, upper case
    QString ownGrid;        // the default grid, as stored
    QString date;           // UTC, "YYYY-MM-DD" when the log holds YYYYMMDD, else as logged
    QString time;           // UTC, "HH:MM" when the log holds at least hours and minutes, else as logged
    std::optional<QString> satellite;
    std::optional<QString> mode;
    std::optional<QString> band;      // uplink band
    std::optional<QString> frequency; // uplink frequency with its unit, "145.850 MHz"
    std::optional<QString> downlinkBand;
    std::optional<QString> downlinkFrequency; // with its unit
    std::optional<QString> satMode;           // the satellite's mode, "V/U"
    std::optional<QString> rst;               // the report given to the worked station

    // "kestrova_qsl_<callsign>_<date digits>.png" with only ASCII letters, digits and "_" before
    // the extension, so a callsign like "QX9ZZZ/P" can never name a folder.
    QString filename() const;

    bool operator==(const QslSpec&) const = default;
};

// The card of `record` from the operator's own callsign and grid.
QslSpec qslSpecFromKestrova(const QsoRecord& record, const QString& ownCallsign, const QString& ownGrid);
// The same with the defaults from the settings; throws StoreError when they cannot be read.
QCoro::Task<QslSpec> qslSpecFromKestrova(QsoRecord record, SettingsManager& settings);

// A QSL card is 140 × 90 mm; the image is drawn at 10 pixels a millimetre (254 dpi), enough to print.
inline constexpr qreal kQslCardWidthMm = 140;
inline constexpr qreal kQslCardHeightMm = 90;
inline constexpr int kQslCardWidth = 1400; // pixels
inline constexpr int kQslCardHeight = 900;

// The card as an opaque kQslCardWidth × kQslCardHeight image at pixel ratio 1, in the dark or
// light theme. Its texts are English whatever the UI language: a QSL card is an international
// document. A text too long for its place is drawn smaller, never past it.
QImage renderQslCard(const QslSpec& content, bool dark);

// The card's typeface at `pixelSize`: the application font in its heaviest weight. Characters it
// lacks come from other installed fonts.
QFont qslCardFont(int pixelSize);
