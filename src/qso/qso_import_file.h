#pragma once

#include "qso/qso_record.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Reading a file the operator picked to import contacts from (a JSON array as this program and its
// older versions export, or ADIF). Nothing in such a file is trusted: its size and the length of
// every kept field are bounded before anything is stored.
namespace qsoexchange {

// A larger file is refused before it is read (real logs of a lifetime are a few MB).
constexpr qint64 kMaxImportFileBytes = 64LL * 1024 * 1024;
// The longest text a field of an imported contact may hold (callsign, grid, satellite, mode, bands
// and frequencies are all far shorter); a contact with a longer one is refused like a damaged one.
constexpr qsizetype kMaxImportFieldChars = 64;

// Makes an imported contact what the exports will write of it, or refuses it: the control characters
// the ADIF export leaves out are dropped from every field (so a callsign made of them is no
// callsign), the worked grid takes the form's case (JO62qm), and a contact without a callsign or satellite,
// or with a field over the limit, is refused.
bool acceptImported(QsoFields& fields);

struct ImportFileRead {
    enum class Outcome {
        read,       // records and invalid hold what was found
        tooLarge,   // over kMaxImportFileBytes, not read
        cannotOpen, // error holds the system's reason
        notAList,   // a JSON file that is not one JSON array
        empty,      // no contact and nothing damaged in it
    };
    Outcome outcome = Outcome::read;
    QList<QsoRecord> records; // usable contacts, in file order
    int invalid = 0;          // damaged or unusable entries
    QString error;
};

// Reads and parses one import file. A pure function of the file and `nowUtc` (the timestamp of the
// contacts read), so it may run off the window's thread.
ImportFileRead readImportFile(const QString& path, bool json, const QDateTime& nowUtc);

} // namespace qsoexchange
