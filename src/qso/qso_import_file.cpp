#include "qso/qso_import_file.h"

#include "geo/grid_converter.h"
#include "geo/maidenhead_grid_formatter.h"
#include "qso/adif_import.h"
#include "qso/qso_entry.h"
#include "qso/qso_exchange_formats.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace qsoexchange {

bool acceptImported(QsoFields& f) {
    for (const QsoFieldKey& field : kQsoFieldKeys) {
        QString* text = &(f.*field.member);
        if (text->size() > kMaxImportFieldChars) {
            return false;
        }
        *text = withoutAdifControls(std::move(*text));
    }
    // The worked grid in the form the New QSO form stores it (JO62qm), so an exported contact comes
    // back as it was.
    f.grid = MaidenheadGridFormatter::format(f.grid.trimmed());
    // What the exports could not write truthfully stays out: a grid that is no locator (none at
    // all is fine), a day that does not exist, a time that is no time of day.
    const QString grid = f.grid.trimmed();
    if ((!grid.isEmpty() && !GridConverter::isLocator(grid)) ||
        !qsoentry::dateOf(f.qsoDate.trimmed()).isValid() || !qsoentry::isTimeOfDay(f.timeOn.trimmed())) {
        return false;
    }
    return !f.callsign.trimmed().isEmpty() && !f.satellite.trimmed().isEmpty();
}

ImportFileRead readImportFile(const QString& path, bool json, const QDateTime& nowUtc) {
    ImportFileRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = ImportFileRead::Outcome::cannotOpen;
        result.error = file.errorString();
        return result;
    }
    if (file.size() > kMaxImportFileBytes) {
        result.outcome = ImportFileRead::Outcome::tooLarge;
        return result;
    }
    // Read at most one byte past the cap: a file that grows after the size was asked is refused too.
    const QByteArray bytes = file.read(kMaxImportFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.outcome = ImportFileRead::Outcome::cannotOpen;
        result.error = file.errorString();
        return result;
    }
    if (bytes.size() > kMaxImportFileBytes) {
        result.outcome = ImportFileRead::Outcome::tooLarge;
        return result;
    }
    file.close();
    if (json) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) {
            result.outcome = ImportFileRead::Outcome::notAList;
            return result;
        }
        const QJsonArray array = document.array();
        for (const QJsonValue& element : array) {
            if (std::optional<QsoRecord> record = readImportElement(element, nowUtc)) {
                result.records.append(std::move(*record));
            } else {
                ++result.invalid;
            }
        }
        if (array.isEmpty()) {
            result.outcome = ImportFileRead::Outcome::empty;
        }
        return result;
    }
    AdifReadResult read = readAdifContent(bytes, nowUtc);
    result.records = std::move(read.records);
    result.invalid = read.skipped;
    if (result.records.isEmpty() && result.invalid == 0) {
        result.outcome = ImportFileRead::Outcome::empty;
    }
    return result;
}

} // namespace qsoexchange
