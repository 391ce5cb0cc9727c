#include "catalogue/lotw_names.h"

#include "catalogue/name_table.h"
#include "catalogue/satellite_defaults.h"

#include <QSet>

namespace {

struct LotwRow {
    const char* catalogueName;
    const char* lotwName;
};

constexpr LotwRow kLotwNames[] = {
    {"ISS", "ARISS"},
    {"LILACSAT-2 (CAS-3H)", "CAS-3H"},
    {"TO-108 (CAS-6)", "TO-108"},
    {"HO-113 (XW-3)", "HO-113"},
    {"Taurus 1", "TAURUS"},
};

const NameTable<QString>& toLotw() {
    static const NameTable<QString> table = [] {
        NameTable<QString> t;
        for (const LotwRow& row : kLotwNames) {
            t.insert(QString::fromUtf8(row.catalogueName), QString::fromUtf8(row.lotwName));
        }
        return t;
    }();
    return table;
}

// A LoTW name that is also a catalogue name of its own ("TO-108" is both the shared FM entry and
// LoTW's name for "TO-108 (CAS-6)") is left as it is: either reading could be the one the operator
// logged, and turning it into the other would hide a contact from duplicate detection.
const NameTable<QString>& fromLotw() {
    static const NameTable<QString> table = [] {
        QSet<QString> catalogue;
        for (const QString& name : SatelliteData::selectableSatellites()) {
            catalogue.insert(SatelliteData::normaliseName(name));
        }
        for (const auto& entry : SatelliteDefaultsData::defaults()) {
            catalogue.insert(SatelliteData::normaliseName(entry.first));
        }
        NameTable<QString> t;
        for (const LotwRow& row : kLotwNames) {
            const QString lotwName = QString::fromUtf8(row.lotwName);
            if (!catalogue.contains(SatelliteData::normaliseName(lotwName))) {
                t.insert(lotwName, QString::fromUtf8(row.catalogueName));
            }
        }
        return t;
    }();
    return table;
}

} // namespace

std::optional<QString> LotwNames::lotwSatelliteName(const QString& catalogueName) {
    return toLotw().value(catalogueName);
}

std::optional<QString> LotwNames::catalogueSatelliteName(const QString& lotwName) {
    return fromLotw().value(lotwName);
}
