// Every language table: complete, with the English placeholders, really translated.

#include "i18n/globallables.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {
// Texts that read the same in English and in another language: the program's
// name everywhere, and plain words spelled alike. Reviewed one by one; anything
// else must be translated.
bool mayEqualEnglish(const QString& code, const QString& key) {
    static const QHash<QString, QSet<QString>> reviewed = {
        {QStringLiteral("es"),
         {QStringLiteral("lblError"), QStringLiteral("settingMinutesValue"), QStringLiteral("typeDigital"),
          QStringLiteral("mapZoom"), QStringLiteral("aprsTypeDigi"), QStringLiteral("aprsTypeTractor"),
          QStringLiteral("aprsTypeHotel"), QStringLiteral("aprsTypeHospital"), QStringLiteral("aprsTypeJeep"),
          QStringLiteral("aprsTypeYagi")}},
        {QStringLiteral("fr"), {QStringLiteral("pageNotifications"), QStringLiteral("sectionSatellites"),
                                QStringLiteral("predDate"),          QStringLiteral("settingMinutesValue"),
                                QStringLiteral("amsatSource"),       QStringLiteral("passMode"),
                                QStringLiteral("qualityExcellent"),  QStringLiteral("trackSatellite"),
                                QStringLiteral("qsoFieldSatellite"), QStringLiteral("qsoFieldMode"),
                                QStringLiteral("aprsCardDistance"),  QStringLiteral("aprsCardBulletins"),
                                QStringLiteral("aprsTypePolice"),    QStringLiteral("aprsTypeDigi"),
                                QStringLiteral("aprsTypeTrain"),     QStringLiteral("aprsTypeSatellite"),
                                QStringLiteral("aprsTypeBus"),       QStringLiteral("aprsTypeYacht"),
                                QStringLiteral("aprsTypeAmbulance"), QStringLiteral("aprsTypeJeep"),
                                QStringLiteral("aprsTypeYagi"),      QStringLiteral("qsoColDate"),
                                QStringLiteral("qsoColSatellite"),   QStringLiteral("qsoColMode")}},
        {QStringLiteral("de"),
         {QStringLiteral("typeDigital"), QStringLiteral("aboutVersionLine"), QStringLiteral("aprsCardStatus"),
          QStringLiteral("aprsCardBulletins"), QStringLiteral("aprsTypeDigi"),
          QStringLiteral("aprsTypeServer"), QStringLiteral("aprsTypeHotel"), QStringLiteral("aprsTypeJogger"),
          QStringLiteral("aprsTypeBus"), QStringLiteral("aprsTypeYacht"), QStringLiteral("aprsTypeJeep"),
          QStringLiteral("aprsTypeLaptop"), QStringLiteral("aprsTypeYagi")}},
        {QStringLiteral("it"),
         {QStringLiteral("settingMinutesValue"), QStringLiteral("mapZoom"), QStringLiteral("trackSatellite"),
          QStringLiteral("qsoFieldSatellite"), QStringLiteral("aprsCardAntenna"),
          QStringLiteral("aprsTypeDigi"), QStringLiteral("aprsTypeServer"), QStringLiteral("aprsTypeHotel"),
          QStringLiteral("aprsTypeSatellite"), QStringLiteral("aprsTypeYacht"),
          QStringLiteral("aprsTypeJeep"), QStringLiteral("aprsTypeYagi"), QStringLiteral("qsoColSatellite")}},
        {QStringLiteral("pt"),
         {QStringLiteral("settingMinutesValue"), QStringLiteral("typeDigital"), QStringLiteral("mapZoom"),
          QStringLiteral("aprsTypeDigi"), QStringLiteral("aprsTypeHotel"), QStringLiteral("aprsTypeHospital"),
          QStringLiteral("aprsTypeVan"), QStringLiteral("aprsTypeYagi")}},
    };
    // Format masks and labels made of the trade's abbreviations only (compass points among them).
    static const QSet<QString> anywhere = {QStringLiteral("appTitle"),
                                           QStringLiteral("homeTimeHint"),
                                           QStringLiteral("homeDateHint"),
                                           QStringLiteral("sheetAosUtc"),
                                           QStringLiteral("sheetLosUtc"),
                                           QStringLiteral("predictionsN2yo"),
                                           QStringLiteral("dirN"),
                                           QStringLiteral("dirNE"),
                                           QStringLiteral("dirE"),
                                           QStringLiteral("dirSE"),
                                           QStringLiteral("dirS"),
                                           QStringLiteral("dirSW"),
                                           QStringLiteral("dirW"),
                                           QStringLiteral("dirNW"),
                                           QStringLiteral("mapMarkerQth"),
                                           QStringLiteral("trackAltitude"),
                                           QStringLiteral("trackSpeed"),
                                           QStringLiteral("qsoStatsFurthestValue"),
                                           QStringLiteral("qsoCardTx"),
                                           QStringLiteral("qsoCardRx"),
                                           QStringLiteral("qsoCountOne"),
                                           QStringLiteral("qsoCountMany"),
                                           QStringLiteral("qsoListDateHint"),
                                           QStringLiteral("aboutFooterNotice"),
                                           QStringLiteral("aprsTypeBBS"),
                                           QStringLiteral("aprsTypeTCPIP"),
                                           QStringLiteral("aprsTypeMacAPRS"),
                                           QStringLiteral("aprsTypeATV"),
                                           QStringLiteral("aprsTypeIGate"),
                                           QStringLiteral("aprsTypeEOC")};
    // The live view's and the radio settings' words that these languages write as English does,
    // and a range in figures alone.
    static const QHash<QString, QSet<QString>> live = {
        {QStringLiteral("es"), {QStringLiteral("liveDopplerShift")}},
        {QStringLiteral("fr"),
         {QStringLiteral("liveAltitude"), QStringLiteral("liveDopplerShift"),
          QStringLiteral("settingDaemonPort")}},
        {QStringLiteral("de"),
         {QStringLiteral("liveElevation"), QStringLiteral("liveDownlink"), QStringLiteral("liveUplink"),
          QStringLiteral("liveAosIn"), QStringLiteral("liveLosIn"), QStringLiteral("liveDopplerShift"),
          QStringLiteral("settingDaemonPort")}},
        {QStringLiteral("pt"), {QStringLiteral("liveAltitude"), QStringLiteral("liveDopplerShift")}},
        {QStringLiteral("it"),
         {QStringLiteral("liveDownlink"), QStringLiteral("liveUplink"), QStringLiteral("liveDopplerShift")}},
    };
    return anywhere.contains(key) || reviewed.value(code).contains(key) || live.value(code).contains(key) ||
           key == QLatin1String("settingRange360");
}

QStringList placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(\{\w+\})"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        found.append(it.next().captured());
    }
    found.sort();
    return found;
}
} // namespace

class TestLabels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fallbacks() {
        QCOMPARE(labels::tr(LabelKey::navSettings, QStringLiteral("xx")), QStringLiteral("My Settings"));
        QCOMPARE(labels::tr(LabelKey::navSettings, QStringLiteral("he")), QStringLiteral("My Settings"));
        QCOMPARE(labels::tr(LabelKey::navSettings, QStringLiteral("en")), QStringLiteral("My Settings"));
        QVERIFY(labels::isRtlLang(QStringLiteral("ar")));
        QVERIFY(!labels::isRtlLang(QStringLiteral("he")));
        QVERIFY(!labels::isRtlLang(QStringLiteral("en")));
        QCOMPARE(labels::keyName(LabelKey::homeNoPassData), QStringLiteral("homeNoPassData"));
        QCOMPARE(labels::aboutFeaturesFor(QStringLiteral("xx")),
                 labels::aboutFeaturesFor(QStringLiteral("en")));
        QCOMPARE(labels::aboutFeaturesFor(QStringLiteral("en")).first(),
                 QStringLiteral("Get detailed pass predictions (AOS, LOS, duration, azimuth, & more)."));
        QCOMPARE(labels::languageCodes().size(), 10);
        QCOMPARE(labels::languageMenuName(QStringLiteral("ar")), QStringLiteral("العربية"));
    }

    void everyTableIsComplete_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : labels::languageCodes()) {
            QTest::newRow(qPrintable(code)) << code;
        }
    }

    void everyTableIsComplete() {
        QFETCH(QString, code);
        const QString en = QStringLiteral("en");
        QStringList missing;
        QStringList wrongPlaceholders;
        QStringList wrongBreaks;
        QStringList untranslated;
        for (int i = 0; i < kLabelKeyCount; ++i) {
            const auto key = static_cast<LabelKey>(i);
            const QString name = labels::keyName(key);
            if (!labels::hasOwnText(code, key)) {
                missing.append(name);
                continue;
            }
            const QString english = labels::tr(key, en);
            const QString text = labels::tr(key, code);
            if (text.trimmed().isEmpty()) {
                missing.append(name);
            }
            if (placeholders(text) != placeholders(english)) {
                wrongPlaceholders.append(name);
            }
            if (text.count(QLatin1Char('\n')) != english.count(QLatin1Char('\n'))) {
                wrongBreaks.append(name);
            }
            if (code != en && text == english && !mayEqualEnglish(code, name)) {
                untranslated.append(name);
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join(QLatin1Char(' '))));
        QVERIFY2(wrongPlaceholders.isEmpty(), qPrintable(QStringLiteral("placeholders differ: ") +
                                                         wrongPlaceholders.join(QLatin1Char(' '))));
        QVERIFY2(wrongBreaks.isEmpty(),
                 qPrintable(QStringLiteral("line breaks differ: ") + wrongBreaks.join(QLatin1Char(' '))));
        QVERIFY2(untranslated.isEmpty(),
                 qPrintable(QStringLiteral("same as English: ") + untranslated.join(QLatin1Char(' '))));

        const QStringList features = labels::aboutFeaturesFor(code);
        QVERIFY(!features.isEmpty());
        QCOMPARE(features.size(), labels::aboutFeaturesFor(en).size());
        if (code != en) {
            QVERIFY(features != labels::aboutFeaturesFor(en));
        }
    }
};

QTEST_GUILESS_MAIN(TestLabels)
#include "tst_labels.moc"
