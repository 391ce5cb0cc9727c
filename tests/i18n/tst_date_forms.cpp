// Dates as each language shows them: its own order and separator, always with a four-digit year
// and Latin digits, read back as typed, and the date field's hint in the same form.

#include "i18n/date_forms.h"
#include "i18n/globallables.h"

#include <QTest>

namespace {
// `pattern` ("dd.MM.yyyy") written with the letters of `hint` at the places of day, month and year.
QString hintOf(const QString& pattern, QChar day, QChar month, QChar year) {
    QString hint = pattern;
    hint.replace(QLatin1Char('d'), day).replace(QLatin1Char('M'), month).replace(QLatin1Char('y'), year);
    return hint;
}
} // namespace

class TestDateForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachLanguageItsOwnForm_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown"); // 4 January 2027
        QTest::newRow("en") << "en"
                            << "01/04/2027";
        QTest::newRow("de") << "de"
                            << "04.01.2027";
        QTest::newRow("fr") << "fr"
                            << "04/01/2027";
        QTest::newRow("es") << "es"
                            << "04/01/2027";
        QTest::newRow("it") << "it"
                            << "04/01/2027";
        QTest::newRow("pt") << "pt"
                            << "04/01/2027";
        QTest::newRow("ru") << "ru"
                            << "04.01.2027";
        QTest::newRow("ja") << "ja"
                            << "2027/01/04";
        QTest::newRow("zh") << "zh"
                            << "2027/01/04";
        QTest::newRow("ar") << "ar"
                            << "04/01/2027";
    }
    void eachLanguageItsOwnForm() {
        QFETCH(QString, language);
        QFETCH(QString, shown);
        const QDate date(2027, 1, 4);
        QCOMPARE(dates::shown(date, language), shown);
        QCOMPARE(dates::read(shown, language), std::optional<QDate>(date));
        // The day and month alone keep the order.
        QCOMPARE(QLocale::c().toString(date, dates::dayMonthPattern(language)).size(), 5);
        // The date field's hint in the table is written in the same form.
        // (Without the right-to-left mark an Arabic text starts with.)
        const QString hint = labels::tr(LabelKey::homeDateHint, language).remove(QChar(0x200F));
        QCOMPARE(hint.size(), 10);
        QCOMPARE(hintOf(dates::shortPattern(language), hint.at(shown.indexOf(QStringLiteral("04"))),
                        hint.at(shown.indexOf(QStringLiteral("01"))),
                        hint.at(shown.indexOf(QStringLiteral("2027")))),
                 hint);
    }

    void textsThatAreNoDate_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("no such day") << "02/30/2027";
        QTest::newRow("another separator") << "01.04.2027";
        QTest::newRow("letters") << "01/ab/2027";
        QTest::newRow("two parts") << "01/04";
    }
    void textsThatAreNoDate() {
        QFETCH(QString, text);
        QVERIFY(!dates::read(text, QStringLiteral("en")).has_value());
    }
};

QTEST_MAIN(TestDateForms)
#include "tst_date_forms.moc"
