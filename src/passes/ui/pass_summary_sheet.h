#pragma once

#include "passes/pass_reader.h"
#include "passes/pass_record.h"

#include <QDateTime>
#include <QFrame>
#include <QList>

#include <optional>

class AmsatStatusService;

// The image of a pass list: a title with the count, the search window in UTC, the export date,
// one card per satellite always in view, one card per pass and the program's signature. 600 logical pixels
// wide, left to right in every language, on the theme's card background; rendered off screen and captured as
// PNG.
class PassSummarySheet : public QFrame {
    Q_OBJECT
public:
    struct Data {
        QString satellite; // one satellite; empty for many (each pass names its own)
        QList<PassRecord> passes;
        QList<passes::SatelliteInView> alwaysInView; // a card each, above the passes
        std::optional<QDateTime> windowStart;        // none when the date fields could not be read
        int durationHours = 0;
        QDateTime localNow;
        const AmsatStatusService* amsat = nullptr; // no activity dots when null
    };
    explicit PassSummarySheet(const Data& data, QWidget* parent = nullptr);

    static constexpr int kWidth = 600;
    // "MMM dd, yyyy HH:mm" with the month named in the chosen language.
    static QString sheetTime(const QDateTime& time);
};
