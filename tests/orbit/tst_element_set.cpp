// Element sets: what is read from a good set, and the reason each bad one is refused for.

#include "orbit/element_set.h"
#include "orbit_test_classes.h"

#include <QTest>

using namespace orbit;

Q_DECLARE_METATYPE(orbit::ElementError)

namespace {
// ISS (ZARYA) as published, checksums intact.
const QString kIss1 = QStringLiteral("1 25544U 98067A   24060.53562014  .00018640  00000+0  33203-3 0  9990");
const QString kIss2 = QStringLiteral("2 25544  51.6405 141.3232 0005766 311.8451 184.4476 15.49876716441564");

// Replaces the text at 1-based `column` and fixes the checksum, so only the intended fault remains.
QString edited(QString line, int column, const QString& text, bool fixChecksum = true) {
    line.replace(column - 1, text.size(), text);
    if (fixChecksum) {
        line[68] = QLatin1Char(char('0' + elementChecksum(line)));
    }
    return line;
}
} // namespace

class TestElementSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // How old a set may be for passes computed here: low orbits change fast under drag, high ones
    // slowly.
    void ageLimitByOrbit_data() {
        QTest::addColumn<double>("revsPerDay");
        QTest::addColumn<double>("limit");
        QTest::newRow("ISS") << 15.5 << 14.0;
        QTest::newRow("AO-7") << 12.5 << 14.0;
        QTest::newRow("AO-10, a Molniya-like orbit") << 2.06 << 30.0;
        QTest::newRow("geostationary") << 1.0027 << 30.0;
    }
    void ageLimitByOrbit() {
        QFETCH(double, revsPerDay);
        QFETCH(double, limit);
        ElementSet set;
        set.meanMotion = revsPerDay;
        QCOMPARE(maxElementAgeDays(set), limit);
    }

    void readsEveryField() {
        const ElementParse parsed = parseElementSet(kIss1, kIss2, QStringLiteral("0 ISS (ZARYA)"));
        QVERIFY2(parsed.set.has_value(), qPrintable(parsed.detail));
        const ElementSet& s = *parsed.set;
        QCOMPARE(s.noradId, 25544);
        QCOMPARE(s.name, QStringLiteral("ISS (ZARYA)"));
        QCOMPARE(s.internationalDesignator, QStringLiteral("98067A"));
        QCOMPARE(s.epochYear, 2024);
        QCOMPARE(s.epochDay, 60.53562014);
        QCOMPARE(s.meanMotionDot, 0.00018640);
        QCOMPARE(s.bstar, 0.33203e-3);
        QCOMPARE(s.elementNumber, 999);
        QCOMPARE(s.inclinationDeg, 51.6405);
        QCOMPARE(s.eccentricity, 0.0005766);
        QCOMPARE(s.meanMotion, 15.49876716);
        QCOMPARE(s.revolutionNumber, 44156);
        // Day 60 of 2024 is 29 February; .53562014 of a day is 12:51:17.58.
        QCOMPARE(s.epochUtc(), QDateTime(QDate(2024, 2, 29), QTime(12, 51, 17, 580), Qt::UTC));
    }

    void refusedWithAReason_data() {
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<ElementError>("error");
        QTest::newRow("checksum line 1")
            << edited(kIss1, 69, QStringLiteral("3"), false) << kIss2 << ElementError::checksum;
        QTest::newRow("checksum line 2, one digit changed")
            << kIss1 << edited(kIss2, 20, QStringLiteral("4"), false) << ElementError::checksum;
        QTest::newRow("truncated") << kIss1 << kIss2.left(60) << ElementError::truncated;
        QTest::newRow("text after column 69")
            << kIss1 + QStringLiteral("1") << kIss2 << ElementError::tooLong;
        QTest::newRow("lines swapped") << kIss2 << kIss1 << ElementError::lineNumber;
        QTest::newRow("other satellite on line 2")
            << kIss1 << edited(kIss2, 3, QStringLiteral("25545")) << ElementError::catalogueMismatch;
        QTest::newRow("letter in inclination")
            << kIss1 << edited(kIss2, 12, QStringLiteral("O")) << ElementError::nonDigit;
        QTest::newRow("letter in drag term")
            << edited(kIss1, 56, QStringLiteral("x")) << kIss2 << ElementError::nonDigit;
        QTest::newRow("blank in eccentricity")
            << kIss1 << edited(kIss2, 30, QStringLiteral(" ")) << ElementError::nonDigit;
        QTest::newRow("field shifted by one column")
            << kIss1 << edited(kIss2, 17, QStringLiteral("1")) << ElementError::layout;
        QTest::newRow("inclination beyond 180")
            << kIss1 << edited(kIss2, 9, QStringLiteral(" 191.640")) << ElementError::outOfRange;
        QTest::newRow("day 400") << edited(kIss1, 21, QStringLiteral("400")) << kIss2
                                 << ElementError::outOfRange;
    }
    void refusedWithAReason() {
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(ElementError, error);
        const ElementParse parsed = parseElementSet(line1, line2);
        QVERIFY(!parsed.set.has_value());
        QCOMPARE(parsed.error, error);
        QVERIFY(!parsed.detail.isEmpty());
    }

    // Alpha-5 numbers stand for catalogue numbers above 99999.
    void alphaFiveCatalogueNumber() {
        const ElementParse parsed = parseElementSet(edited(kIss1, 3, QStringLiteral("A0001")),
                                                    edited(kIss2, 3, QStringLiteral("A0001")));
        QVERIFY2(parsed.set.has_value(), qPrintable(parsed.detail));
        QCOMPARE(parsed.set->noradId, 100001);
    }

    // A file mixes good sets with a broken one; only the broken one is dropped, with its line.
    void fileKeepsTheGoodSets() {
        const QString text = QStringLiteral("ISS (ZARYA)\r\n") + kIss1 + QStringLiteral("\r\n") + kIss2 +
                             QStringLiteral("\r\nBROKEN\r\n") + kIss1 + QStringLiteral("\r\n") +
                             kIss2.left(50) + QStringLiteral("\r\n") + kIss1 + QStringLiteral("\n") + kIss2 +
                             QStringLiteral("\n\n") + QStringLiteral("DANGLING\n") + kIss1 +
                             QStringLiteral("\n");
        const ElementFile file = parseElementText(text);
        QCOMPARE(file.sets.size(), 2);
        QCOMPARE(file.sets[0].name, QStringLiteral("ISS (ZARYA)"));
        QCOMPARE(file.sets[1].name, QString());
        QCOMPARE(file.rejected.size(), 2);
        QCOMPARE(file.rejected[0].line, 4);
        QCOMPARE(file.rejected[0].error, ElementError::truncated);
        QCOMPARE(file.rejected[1].line, 10);
        QCOMPARE(file.rejected[1].error, ElementError::missingLine);
    }
};

std::unique_ptr<QObject> makeElementSetTest() {
    return std::make_unique<TestElementSet>();
}

#include "tst_element_set.moc"
