// Field rules of the settings form and the satellite legend's type logic.

#include "catalogue/satellite_defaults.h"
#include "settings/satellite_types.h"
#include "settings/settings_rules.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<SatelliteType>)

class TestSettingsRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void apiKeyAndEmail_data() {
        QTest::addColumn<bool>("isEmail");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString tooShort = QStringLiteral("API key seems too short");
        const QString dashes = QStringLiteral("API key format should contain dashes (-)");
        const QString badEmail = QStringLiteral("Please enter a valid email address");
        QTest::newRow("key empty") << false << ""
                                   << "";
        QTest::newRow("key blanks only") << false << "   "
                                         << "";
        QTest::newRow("key ten letters no dash") << false << "ABCDEFGHIJ" << dashes;
        QTest::newRow("key five with dash") << false << "AB-CD" << tooShort;
        QTest::newRow("key short after trim") << false << "  AB-CDEFG  " << tooShort;
        QTest::newRow("key well formed") << false << "ABCDEF-123456-GHIJKL-7890"
                                         << "";
        QTest::newRow("key ten with dash") << false << "ABCD-EFGHI"
                                           << "";
        QTest::newRow("email empty") << true << "  "
                                     << "";
        QTest::newRow("email upper case") << true << "QX9ZZZ@EXAMPLE.ORG"
                                          << "";
        QTest::newRow("email trimmed") << true << " op@example.de "
                                       << "";
        QTest::newRow("email one-letter tld") << true << "op@example.c" << badEmail;
        QTest::newRow("email two-letter tld") << true << "op@example.co"
                                              << "";
        QTest::newRow("email no at") << true << "op.example.org" << badEmail;
        QTest::newRow("email no domain dot") << true << "op@example" << badEmail;
        QTest::newRow("email space inside") << true << "o p@example.org" << badEmail;
    }
    void apiKeyAndEmail() {
        QFETCH(bool, isEmail);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const auto answer =
            isEmail ? SettingsRules::validateEmail(text) : SettingsRules::validateApiKey(text);
        QCOMPARE(answer.value_or(QString()), message);
    }

    // The home grid: a 4-, 6- or 8-character locator or coordinates in range; empty is no grid.
    void homeGrid_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "  " << true;
        QTest::newRow("four") << "JO31" << true;
        QTest::newRow("six") << "LL93eo" << true;
        QTest::newRow("eight") << "LL93eo33" << true;
        QTest::newRow("coordinates") << "40.7128,-74.0060" << true;
        QTest::newRow("field letters past R") << "ZZ99" << false;
        QTest::newRow("two") << "JO" << false;
        QTest::newRow("five") << "JO31a" << false;
        QTest::newRow("ten") << "JO31ab12cd" << false;
        QTest::newRow("latitude past the pole") << "95.0,7.0" << false;
        QTest::newRow("words") << "home" << false;
    }
    void homeGrid() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(!SettingsRules::validateGrid(text).has_value(), accepted);
    }

    // The station's height in metres above sea level: empty is sea level; from the Dead Sea shore
    // to above the highest summits is refused.
    void stationHeight_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("sea level") << "0" << true;
        QTest::newRow("a summit") << "4200" << true;
        QTest::newRow("decimals") << "152.5" << true;
        QTest::newRow("Dead Sea shore") << "-430" << true;
        QTest::newRow("below any shore") << "-600" << false;
        QTest::newRow("above Everest") << "9000" << false;
        QTest::newRow("feet") << "1200 ft" << false;
    }
    void stationHeight() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(!SettingsRules::validateStationHeight(text).has_value(), accepted);
    }

    void aprsCallsign_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower case") << "qx9zzz-13"
                                    << "QX9ZZZ-13";
        QTest::newRow("drops other characters") << "qx9 zzz/7_ä!"
                                                << "QX9ZZZ7";
        QTest::newRow("ten at most") << "ABCDEFGHIJKLMN"
                                     << "ABCDEFGHIJ";
        QTest::newRow("limit counts kept characters") << "a.b.c.d.e.f.g.h.i.j.k"
                                                      << "ABCDEFGHIJ";
    }
    void aprsCallsign() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        AprsCallsignFormatter formatter;
        QString input = typed;
        int position = static_cast<int>(typed.size());
        QCOMPARE(formatter.validate(input, position), QValidator::Acceptable);
        QCOMPARE(input, shown);
        QVERIFY(position <= input.size());
    }

    void cursorStaysAfterTheSameCharacter() {
        AprsCallsignFormatter formatter;
        QString input = QStringLiteral("q x9zzz");
        int position = 3; // after "q x"
        formatter.validate(input, position);
        QCOMPARE(input, QStringLiteral("QX9ZZZ"));
        QCOMPARE(position, 2); // still after the X
    }

    void primaryTypeColoursAndBadges_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QRgb>("lightLabel");
        QTest::addColumn<bool>("semiBold");
        // FM first: the ordinary text colour, the other services as extra marks.
        QTest::newRow("IO-86") << "IO-86"
                               << "FM" << QStringList{"SSTV", "SSDV", "Digital"} << QRgb(0xFF000000) << true;
        QTest::newRow("SSTV before SSDV") << "Lobachevsky (RS83S)"
                                          << "SSTV" << QStringList{"SSDV"} << QRgb(0xFF003296) << true;
        QTest::newRow("weather only") << "Meteor-M N2-3"
                                      << "WX" << QStringList{} << QRgb(0xFF7828AA) << true;
        QTest::newRow("music only") << "BALKAN-1"
                                    << "Music" << QStringList{} << QRgb(0xFF795548) << true;
        QTest::newRow("plain FM") << "Silent-Ghost"
                                  << "FM" << QStringList{} << QRgb(0xFF000000) << false;
    }
    void primaryTypeColoursAndBadges() {
        QFETCH(QString, name);
        QFETCH(QString, badge);
        QFETCH(QStringList, extras);
        QFETCH(QRgb, lightLabel);
        QFETCH(bool, semiBold);
        QCOMPARE(SatelliteTypes::modeBadge(name), badge);
        QStringList extraLegends;
        for (SatelliteType type : SatelliteTypes::extraTypes(name)) {
            extraLegends.append(QLatin1String(SatelliteTypes::info(type).legend));
        }
        QCOMPARE(extraLegends, extras);
        QCOMPARE(SatelliteTypes::getSatelliteLabelColor(name, false).rgba(), lightLabel);
        QCOMPARE(SatelliteTypes::hasSpecialService(name), semiBold);
        if (lightLabel == 0xFF000000) {
            QCOMPARE(SatelliteTypes::getSatelliteLabelColor(name, true).rgba(), QRgb(0xFFC8DCF0));
        }
    }

    // The FM chip shows FM satellites only, not the SSB transponders that also have radio defaults.
    void fmFilterListsFmSatellitesOnly() {
        for (const char* ssb : {"RS-44", "FO-29", "AO-7", "AO-73", "JO-97", "TO-108 (CAS-6)"}) {
            QVERIFY2(!SatelliteTypes::satellitePassesFilter(QLatin1String(ssb), SatelliteType::fm), ssb);
        }
        for (const char* fm : {"ISS", "SO-50", "AO-91", "IO-86"}) {
            QVERIFY2(SatelliteTypes::satellitePassesFilter(QLatin1String(fm), SatelliteType::fm), fm);
        }
        QVERIFY(SatelliteTypes::satellitePassesFilter(QStringLiteral("RS-44"), std::nullopt));
    }

    void gridColumns_data() {
        QTest::addColumn<std::optional<SatelliteType>>("filter");
        QTest::newRow("none") << std::optional<SatelliteType>();
        for (const SatelliteTypeInfo& type : SatelliteTypes::all()) {
            QTest::newRow(type.legend) << std::optional<SatelliteType>(type.type);
        }
    }
    void gridColumns() {
        QFETCH(std::optional<SatelliteType>, filter);
        const QStringList& all = SatelliteData::selectableSatellites();
        QCOMPARE(all.size(), 77);
        const auto [first, second] = SatelliteTypes::gridColumns(all, filter);
        const QStringList shown = first + second;
        QStringList expected;
        for (const QString& name : all) {
            if (SatelliteTypes::satellitePassesFilter(name, filter)) {
                expected.append(name);
            }
        }
        if (!filter) {
            // 77 is odd: "Silent-Ghost" gives way so the columns stay even.
            expected.removeOne(QStringLiteral("Silent-Ghost"));
            QCOMPARE(first.size(), 38);
            QCOMPARE(second.size(), 38);
        }
        QCOMPARE(shown, expected); // catalogue order, first column first
        QCOMPARE(first.size(), (shown.size() + 1) / 2);
        if (filter && SatelliteTypes::satellitePassesFilter(QStringLiteral("Silent-Ghost"), filter)) {
            QVERIFY(shown.contains(QStringLiteral("Silent-Ghost")));
        }
    }

    void oddFilteredCountPutsTheExtraInTheFirstColumn() {
        const QStringList names{"ISS", "IO-86", "Lobachevsky (RS83S)"};
        const auto [first, second] = SatelliteTypes::gridColumns(names, SatelliteType::sstv);
        QCOMPARE(first, (QStringList{"ISS", "IO-86"}));
        QCOMPARE(second, QStringList{"Lobachevsky (RS83S)"});
    }
};

QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settings_rules.moc"
