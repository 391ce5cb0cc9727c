// Built-in satellite catalogue: name lookups, radio defaults, service frequencies, orbital elements.

#include "catalogue/lotw_names.h"
#include "catalogue/orbital_params.h"
#include "catalogue/satellite_defaults.h"

#include <QSet>
#include <QTest>

#include <optional>

using Entries = QList<QPair<QString, QString>>;
using OptionalDouble = std::optional<double>;

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(OptionalDouble)
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(std::optional<SatelliteDefaults>)

namespace {
int countSelectable(bool (*has)(const QString&)) {
    int count = 0;
    for (const QString& name : SatelliteData::selectableSatellites()) {
        count += has(name) ? 1 : 0;
    }
    return count;
}
} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void selectableListIsOrderedAndConsistent() {
        const QStringList& names = SatelliteData::selectableSatellites();
        QCOMPARE(names.size(), 77);
        QCOMPARE(names.first(), QStringLiteral("ISS"));
        QCOMPARE(names.at(15), QStringLiteral("TO-108 (CAS-6)"));
        QCOMPARE(names.last(), QStringLiteral("Silent-Ghost"));
        QSet<QString> keys;
        QSet<int> ids;
        for (const QString& name : names) {
            keys.insert(SatelliteData::normaliseName(name));
            const auto id = SatelliteData::getNoradId(name);
            QVERIFY2(id.has_value(), qPrintable(name));
            ids.insert(*id);
        }
        QCOMPARE(keys.size(), 77);
        QCOMPARE(ids.size(), 77);
    }

    // Every row of the LoTW table names a catalogue satellite, and a LoTW name leads back to it unless
    // that name is a catalogue satellite of its own.
    void lotwNamesLeadBackToTheCatalogue() {
        QStringList catalogue = SatelliteData::selectableSatellites();
        for (const auto& entry : SatelliteDefaultsData::defaults()) {
            catalogue.append(entry.first);
        }
        QSet<QString> renamed;
        for (const QString& name : std::as_const(catalogue)) {
            const std::optional<QString> lotw = LotwNames::lotwSatelliteName(name);
            if (!lotw) {
                continue;
            }
            renamed.insert(name);
            const bool alsoInCatalogue = catalogue.contains(*lotw, Qt::CaseInsensitive);
            QCOMPARE(LotwNames::catalogueSatelliteName(*lotw),
                     alsoInCatalogue ? std::nullopt : std::optional(name));
        }
        QCOMPARE(renamed.size(), 5);
        QCOMPARE(LotwNames::lotwSatelliteName(QStringLiteral(" iss ")), QStringLiteral("ARISS"));
        QCOMPARE(LotwNames::catalogueSatelliteName(QStringLiteral("ariss")), QStringLiteral("ISS"));
        QCOMPARE(LotwNames::lotwSatelliteName(QStringLiteral("SO-50")), std::nullopt);
        // "TO-108" is LoTW's name for "TO-108 (CAS-6)" and a catalogue entry as well.
        QCOMPARE(LotwNames::lotwSatelliteName(QStringLiteral("TO-108 (CAS-6)")), QStringLiteral("TO-108"));
        QCOMPARE(LotwNames::catalogueSatelliteName(QStringLiteral("TO-108")), std::nullopt);
    }

    void noradIdLookup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("lower case") << "iss" << std::optional(25544);
        QTest::newRow("blanks around") << "  ISS \t" << std::optional(25544);
        QTest::newRow("mixed-case table name") << "grbbeta" << std::optional(60237);
        QTest::newRow("name with call sign") << "Ten-Koh 2 (JS1YKI)" << std::optional(68261);
        QTest::newRow("last entry") << "silent-ghost" << std::optional(62690);
        QTest::newRow("another spelling") << "ISS (ZARYA)" << std::optional<int>();
        QTest::newRow("listed only for its digital service") << "SNUGLITE-3 DURI" << std::optional<int>();
        QTest::newRow("defaults only, not selectable") << "QO-100" << std::optional<int>();
        QTest::newRow("empty") << "" << std::optional<int>();
    }
    void noradIdLookup() {
        QFETCH(QString, name);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(SatelliteData::getNoradId(name), expected);
    }

    void everyDefaultsEntryIsFoundUnderItsOwnName() {
        const auto& entries = SatelliteDefaultsData::defaults();
        QCOMPARE(entries.size(), 112);
        for (const auto& [name, value] : entries) {
            // A second entry with the same normalised name would shadow this one.
            QCOMPARE(SatelliteDefaultsData::getDefaults(name.toLower()), std::optional(value));
        }
    }

    void selectableSatellitesWithDefaults() {
        QSet<QString> withDefaults;
        for (const QString& name : SatelliteData::selectableSatellites()) {
            if (SatelliteDefaultsData::hasDefaults(name)) {
                withDefaults.insert(name);
            }
        }
        const QSet<QString> expected{
            "ISS",
            "AO-7",
            "AO-27",
            "FO-29",
            "RS-44",
            "NO-44",
            "SO-50",
            "AO-73",
            "IO-86",
            "AO-91",
            "JO-97",
            "PO-101",
            "AO-123",
            "SONATE-2",
            "QMR-KWT-2",
            "TO-108 (CAS-6)",
            "GRBBeta",
            "TEVEL2-1",
            "TEVEL2-2",
            "TEVEL2-3",
            "TEVEL2-4",
            "TEVEL2-5",
            "TEVEL2-6",
            "TEVEL2-7",
            "TEVEL2-8",
            "TEVEL2-9",
            "LILACSAT-2 (CAS-3H)",
            "UmKA-1 (RS40S)",
            "PARUS-T2",
            "Tiangong (CSS)",
            "HO-113 (XW-3)",
            "HYPERVIEW-1G (RS66S)",
            "Silent-Ghost",
        };
        QCOMPARE(withDefaults, expected);
    }

    void defaultsLookup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<SatelliteDefaults>>("expected");
        const auto row = [](const char* m, const char* t, const char* tb, const char* tf, const char* rb,
                            const char* rf) {
            return std::optional(SatelliteDefaults{m, t, tb, tf, rb, rf});
        };
        QTest::newRow("ISS") << " iss " << row("FM", "67.0", "2M", "145.990", "70CM", "437.800");
        QTest::newRow("lower-case band kept")
            << "PO-101" << row("FM", "141.3", "70cm", "437.500", "2M", "145.900");
        QTest::newRow("four decimals kept")
            << "noaa-18" << row("APT", "N/A", "N/A", "N/A", "137MHZ", "137.9125");
        QTest::newRow("shared FM group")
            << "SONATE-2" << row("FM", "67.0", "2M", "145.900", "70CM", "435.950");
        QTest::newRow("shared FM group, last")
            << "HYDRA-W" << row("FM", "67.0", "2M", "145.900", "70CM", "437.355");
        QTest::newRow("microwave") << "QO-100" << row("SSB", "N/A", "13CM", "2400.050", "3CM", "10489.550");
        QTest::newRow("both TO-108 spellings are separate")
            << "TO-108" << row("FM", "67.0", "2M", "145.900", "70CM", "437.200");
        QTest::newRow("selectable without defaults") << "Foresail-1p" << std::optional<SatelliteDefaults>();
        QTest::newRow("unknown") << "NOPE-1" << std::optional<SatelliteDefaults>();
    }
    void defaultsLookup() {
        QFETCH(QString, name);
        QFETCH(std::optional<SatelliteDefaults>, expected);
        QCOMPARE(SatelliteDefaultsData::getDefaults(name), expected);
        QCOMPARE(SatelliteDefaultsData::hasDefaults(name), expected.has_value());
    }

    void serviceTablesMatchSelectableNames() {
        // A name misspelt in one table would silently lose its service row.
        QCOMPARE(countSelectable(SstvSatelliteData::hasSstv), 16);
        QCOMPARE(countSelectable(SstvSatelliteData::hasSsdv), 19);
        QCOMPARE(countSelectable(DigitalSatelliteData::hasDigital), 22);
        QCOMPARE(countSelectable(WeatherSatelliteData::hasWeather), 2);
        QCOMPARE(countSelectable(MusicSatelliteData::hasMusic), 4);
    }

    void digitalSides_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<OptionalDouble>("tx");
        QTest::addColumn<OptionalDouble>("rx");
        QTest::newRow("both sides") << "GRBBeta" << true << OptionalDouble(145.935)
                                    << OptionalDouble(436.785);
        QTest::newRow("downlink only") << "spirone" << true << OptionalDouble() << OptionalDouble(436.65);
        QTest::newRow("not selectable")
            << "SNUGLITE-3 DURI" << true << OptionalDouble() << OptionalDouble(436.788);
        QTest::newRow("not listed") << "RS-44" << false << OptionalDouble() << OptionalDouble();
    }
    void digitalSides() {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        QFETCH(OptionalDouble, tx);
        QFETCH(OptionalDouble, rx);
        QCOMPARE(DigitalSatelliteData::hasDigital(name), listed);
        QCOMPARE(DigitalSatelliteData::getDigitalTxFreq(name), tx);
        QCOMPARE(DigitalSatelliteData::getDigitalRxFreq(name), rx);
    }

    void serviceEntries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withUnit");
        QTest::addColumn<Entries>("expected");
        QTest::newRow("all three in order, with unit")
            << "IO-86" << true
            << Entries{{"SSTV:", "435.880 MHz"}, {"SSDV:", "145.880 MHz"}, {"Digital:", "145.825 MHz"}};
        QTest::newRow("one decimal padded to three")
            << "iss" << false << Entries{{"SSTV:", "145.800"}, {"Digital:", "145.825"}};
        QTest::newRow("digital downlink only") << "SPIRONE" << false << Entries{{"Digital:", "436.650"}};
        QTest::newRow("digital downlink preferred")
            << "HADES-SA (SpinnyONE)" << false << Entries{{"SSDV:", "436.875"}, {"Digital:", "436.875"}};
        QTest::newRow("weather") << "Meteor-M N2-4" << true << Entries{{"Weather:", "137.900 MHz"}};
        QTest::newRow("music") << "T.MicroSat-1" << false << Entries{{"Music:", "401.025"}};
        QTest::newRow("SSTV and SSDV on one frequency")
            << " lobachevsky (rs83s) " << false << Entries{{"SSTV:", "436.320"}, {"SSDV:", "436.320"}};
        QTest::newRow("no services") << "RS-44" << true << Entries{};
        QTest::newRow("unknown") << "" << false << Entries{};
    }
    void serviceEntries() {
        QFETCH(QString, name);
        QFETCH(bool, withUnit);
        QFETCH(Entries, expected);
        QCOMPARE(SatelliteServiceFreqs::getEntries(name, withUnit), expected);
        QCOMPARE(SatelliteServiceFreqs::hasAnyService(name), !expected.isEmpty());
    }

    void orbitalParams_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("inclination");
        QTest::addColumn<double>("period");
        QTest::newRow("ISS") << "ISS" << 51.6 << 92.68;
        QTest::newRow("lower case, blanks") << " ao-7 " << 101.7 << 115.0;
        QTest::newRow("equatorial") << "IO-86" << 6.0 << 101.7;
        QTest::newRow("space station") << "Tiangong (CSS)" << 41.5 << 91.3;
        QTest::newRow("TEVEL group") << "TEVEL2-9" << 97.4 << 94.5;
        QTest::newRow("RS-44") << "RS-44" << 82.5 << 104.9;
        QTest::newRow("unknown gets ISS values") << "NOT A SATELLITE" << 51.6 << 92.68;
    }
    void orbitalParams() {
        QFETCH(QString, name);
        QFETCH(double, inclination);
        QFETCH(double, period);
        const OrbitalParams params = SatelliteData::getOrbitalParams(name);
        QCOMPARE(params.inclinationDeg, inclination);
        QCOMPARE(params.periodMinutes, period);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
