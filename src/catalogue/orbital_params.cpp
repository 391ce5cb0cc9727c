#include "catalogue/orbital_params.h"

#include "catalogue/name_table.h"

namespace {

// Approximate values from published orbital elements. Most small satellites here ride in sun-
// synchronous orbits of 500-600 km (about 97.5 degrees, 94-96 minutes); satellites deployed from
// the ISS share its orbit.
const NameTable<OrbitalParams>& orbitalTable() {
    static const NameTable<OrbitalParams> table{
        {"ISS", {51.6, 92.68}},
        {"AO-7", {101.7, 115.0}},
        {"AO-27", {98.4, 100.5}},
        {"FO-29", {98.5, 106.4}},
        {"RS-44", {82.5, 104.9}},
        {"NO-44", {67.0, 101.4}},
        {"SO-50", {64.6, 100.4}},
        {"AO-73", {97.7, 96.4}},
        {"IO-86", {6.0, 101.7}},
        {"AO-91", {97.7, 98.4}},
        {"JO-97", {97.7, 95.6}},
        {"PO-101", {97.9, 97.0}},
        {"AO-123", {97.5, 95.0}},
        {"SONATE-2", {97.4, 94.5}},
        {"QMR-KWT-2", {97.6, 94.8}},
        {"TO-108 (CAS-6)", {97.9, 97.3}},
        {"GRBBeta", {62.0, 95.6}},
        {"Foresail-1p", {97.4, 94.9}},
        {"BALKAN-1", {97.4, 94.6}},
        {"Flamingo-1", {97.4, 94.6}},
        {"OTP-2", {97.4, 94.6}},
        {"T.MicroSat-1", {97.4, 94.6}},
        {"TEVEL2-1", {97.4, 94.5}},
        {"TEVEL2-2", {97.4, 94.5}},
        {"TEVEL2-3", {97.4, 94.5}},
        {"TEVEL2-4", {97.4, 94.5}},
        {"TEVEL2-5", {97.4, 94.5}},
        {"TEVEL2-6", {97.4, 94.5}},
        {"TEVEL2-7", {97.4, 94.5}},
        {"TEVEL2-8", {97.4, 94.5}},
        {"TEVEL2-9", {97.4, 94.5}},
        {"LILACSAT-2 (CAS-3H)", {97.5, 94.9}},
        {"UmKA-1 (RS40S)", {97.6, 94.8}},
        {"PARUS-T2", {97.5, 94.8}},
        {"ARCTICSAT-1 (RS74S)", {97.6, 94.8}},
        {"VIZARD-METEO (RS38S)", {97.6, 94.8}},
        {"GALAPAGOS-UTE-SWSU (HC1PX)", {97.6, 94.8}},
        {"MONITOR-3 (RS58S)", {97.6, 94.8}},
        {"MONITOR-4 (RS57S)", {97.6, 94.8}},
        {"UTMN-2 (RS27S)", {97.6, 94.8}},
        {"Sakhacube (RS18S)", {97.6, 94.8}},
        {"Lobachevsky (RS83S)", {97.6, 94.8}},
        {"Tiangong (CSS)", {41.5, 91.3}},
        {"Horizon (RS59S)", {97.6, 94.8}},
        {"239Alferov (RS61S)", {97.6, 94.8}},
        {"Luca (RS90S)", {97.6, 94.8}},
        {"CroCube", {97.4, 94.6}},
        {"LASARsat", {97.4, 94.6}},
        {"GEOSCAN-1 (RS92S1)", {97.6, 94.8}},
        {"GEOSCAN-2 (RS92S2)", {97.6, 94.8}},
        {"GEOSCAN-3 (RS92S3)", {97.6, 94.8}},
        {"GEOSCAN-4 (RS92S4)", {97.6, 94.8}},
        {"GEOSCAN-5 (RS92S5)", {97.6, 94.8}},
        {"GEOSCAN-6 (RS92S6)", {97.6, 94.8}},
        {"Vizard Ion (RS68S)", {97.6, 94.8}},
        {"TUSUR GO (RS78S)", {97.6, 94.8}},
        {"INNOSAT16 (RS92S7)", {97.6, 94.8}},
        {"INNOSAT3 (RS92S0)", {97.6, 94.8}},
        {"KNACKSAT-2 (HS0K)", {97.4, 94.6}},
        {"SPIRONE", {97.4, 94.6}},
        {"HO-113 (XW-3)", {98.5, 100.0}},
        {"SNUGLITE-3 HANA", {97.4, 94.6}},
        {"D-STAR ONE iSat", {97.5, 94.8}},
        {"D-STAR ONE Sparrow", {97.5, 94.8}},
        {"STARS (JR5YBO)", {98.0, 98.0}},
        {"Ten-Koh 2 (JS1YKI)", {51.6, 92.6}},
        {"HADES-SA (SpinnyONE)", {97.4, 94.6}},
        {"PARUS-T3 (BN0TIT)", {97.4, 94.6}},
        {"HYPERVIEW-1G (RS66S)", {97.6, 94.8}},
        {"MAGNARO-II Piscis (JJ2YXG)", {51.6, 92.6}},
        {"ARICA-2 (JS1YSD)", {51.6, 92.6}},
        {"FSI-SAT2 (JS1YQU)", {51.6, 92.6}},
        {"WASEDA-SAT-ZERO-II (JK1UDE)", {51.6, 92.6}},
        {"OrigamiSat-2", {51.6, 92.6}},
        {"Meteor-M N2-3", {98.7, 101.3}},
        {"Meteor-M N2-4", {98.7, 101.3}},
        {"Silent-Ghost", {97.4, 94.6}},
    };
    return table;
}

} // namespace

OrbitalParams SatelliteData::getOrbitalParams(const QString& name) {
    return orbitalTable().value(name).value_or(OrbitalParams{});
}
