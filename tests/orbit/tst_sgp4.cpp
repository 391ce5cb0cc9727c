// The orbit model against the published verification run: every listed step of
// every case, and the error cases ending where the reference ends.

#include "orbit/element_set.h"
#include "orbit/sgp4.h"
#include "orbit_test_classes.h"

#include <QFile>
#include <QHash>
#include <QTest>

#include <cmath>

using namespace orbit;

Q_DECLARE_METATYPE(orbit::Sgp4Error)

namespace {
struct VerificationCase {
    ElementSet set;
    double start = 0, stop = 0, step = 0;
};
struct ReferenceLine {
    double minutes = 0;
    double r[3] = {};
    double v[3] = {};
};
struct Verification {
    QList<VerificationCase> cases;
    // Keyed by position in the file: one catalogue number appears twice.
    QList<QList<ReferenceLine>> reference;
};

// Reads an element file whose line 2 carries "start stop step" after column 69,
// and the reference output with one "NNNNN xx" header per case.
std::optional<Verification> readVerification(const QString& folder) {
    QFile tle(folder + QStringLiteral("/SGP4-VER.TLE"));
    QFile out(folder + QStringLiteral("/tcppver.out"));
    if (!tle.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Verification v;
    QString line1;
    for (const QByteArray& raw : tle.readAll().split('\n')) {
        const QString line =
            QString::fromLatin1(raw).trimmed().isEmpty() ? QString() : QString::fromLatin1(raw);
        if (line.startsWith(QLatin1String("1 "))) {
            line1 = line;
        } else if (line.startsWith(QLatin1String("2 "))) {
            // The error cases of the set were written without fixing their checksums.
            ElementParse parsed = parseElementSet(line1, line, QString(), Checksums::ignored, true);
            if (!parsed.set) {
                qWarning() << "unreadable verification set:" << parsed.detail;
                return std::nullopt;
            }
            const QStringList run = line.mid(69).simplified().split(QLatin1Char(' '));
            if (run.size() != 3) {
                return std::nullopt;
            }
            v.cases.append({*parsed.set, run[0].toDouble(), run[1].toDouble(), run[2].toDouble()});
        }
    }
    for (const QByteArray& raw : out.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).simplified();
        if (line.isEmpty()) {
            continue;
        }
        if (line.endsWith(QLatin1String(" xx"))) {
            v.reference.append(QList<ReferenceLine>());
            continue;
        }
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 7 || v.reference.isEmpty()) {
            return std::nullopt;
        }
        ReferenceLine ref;
        ref.minutes = f[0].toDouble();
        for (int i = 0; i < 3; ++i) {
            ref.r[i] = f[1 + i].toDouble();
            ref.v[i] = f[4 + i].toDouble();
        }
        v.reference.last().append(ref);
    }
    if (v.reference.size() != v.cases.size()) {
        return std::nullopt;
    }
    return v;
}

struct Maxima {
    double positionMm = 0;
    double velocityUmPerS = 0;
    int steps = 0;
};

// Checks one case; fails the running test at the first step out of tolerance.
void verifyCase(const VerificationCase& c, const QList<ReferenceLine>& reference,
                const ReferenceLine* previousCaseLast, Maxima& maxima) {
    const Sgp4 model(c.set.toSgp4());
    const QString id = QString::number(c.set.noradId);
    if (model.initError() != Sgp4Error::none) {
        // The reference program still printed one line at 0 for such a case,
        // repeating the last state of the case before it.
        QVERIFY2(reference.size() <= 1, qPrintable(id));
        if (reference.size() == 1) {
            QVERIFY2(previousCaseLast != nullptr && reference[0].r[0] == previousCaseLast->r[0],
                     qPrintable(id));
        }
        return;
    }
    QVERIFY2(!reference.isEmpty(), qPrintable(id));
    for (const ReferenceLine& ref : reference) {
        TemeState state;
        const Sgp4Error error = model.propagate(ref.minutes, state);
        QVERIFY2(error == Sgp4Error::none,
                 qPrintable(
                     QStringLiteral("%1 at %2 min: %3").arg(id).arg(ref.minutes).arg(sgp4ErrorText(error))));
        double dr = 0, dv = 0;
        for (int i = 0; i < 3; ++i) {
            dr = std::max(dr, std::fabs(state.position[i] - ref.r[i]) * 1e6);
            dv = std::max(dv, std::fabs(state.velocity[i] - ref.v[i]) * 1e9);
        }
        maxima.positionMm = std::max(maxima.positionMm, dr);
        maxima.velocityUmPerS = std::max(maxima.velocityUmPerS, dv);
        ++maxima.steps;
        QVERIFY2(dr <= 1.0 && dv <= 1.0, qPrintable(QStringLiteral("%1 at %2 min: %3 mm, %4 um/s")
                                                        .arg(id)
                                                        .arg(ref.minutes, 0, 'f', 8)
                                                        .arg(dr)
                                                        .arg(dv)));
    }
    // Where the reference stops before the end of its run, the model must fail at the next step.
    const double last = reference.last().minutes;
    if (std::fabs(last - c.stop) > 1e-6 && reference.size() > 1) {
        const double next = std::min(last + c.step, c.stop);
        TemeState state;
        const Sgp4Error error = model.propagate(next, state);
        QVERIFY2(error != Sgp4Error::none,
                 qPrintable(QStringLiteral("%1 should fail at %2 min like the reference").arg(id).arg(next)));
    }
}

void verifyFolder(const QString& folder) {
    const auto verification = readVerification(folder);
    QVERIFY2(verification.has_value(), qPrintable(folder));
    Maxima maxima;
    for (int i = 0; i < verification->cases.size(); ++i) {
        const ReferenceLine* previous = i > 0 && !verification->reference[i - 1].isEmpty()
                                            ? &verification->reference[i - 1].last()
                                            : nullptr;
        verifyCase(verification->cases[i], verification->reference[i], previous, maxima);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    qInfo("%s: %d cases, %d steps; largest difference %.4f mm in position, %.4f um/s in velocity",
          qPrintable(folder), int(verification->cases.size()), maxima.steps, maxima.positionMm,
          maxima.velocityUmPerS);
}
} // namespace

class TestSgp4 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The whole published run (33 sets), read where the shared samples are.
    void publishedVerificationRun() {
        const QString folder = QStringLiteral(KESTROVA_SHARED_FIXTURES "/sgp4");
        if (!QFile::exists(folder + QStringLiteral("/tcppver.out"))) {
            QSKIP("the shared verification samples are absent");
        }
        verifyFolder(folder);
    }

    // A near-Earth, a deep-space, two resonant and an error case from that run, kept with the project.
    void ownVerificationCases() { verifyFolder(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit")); }

    // Sets of the published run that end in an error, with the code its notes give; the
    // state of a failed step is never used, and no step yields a value that is not a number.
    void errorsAreCodesNotNumbers_data() {
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<double>("lastGoodMinute"); // -1: refused at the epoch
        QTest::addColumn<Sgp4Error>("error");
        QTest::newRow("sub-orbital rocket body decays")
            << "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534"
            << "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708" << 50.0
            << Sgp4Error::decayed;
        QTest::newRow("semi-latus rectum")
            << "1 33333U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534"
            << "2 33333  96.4736 157.9986 9950000 244.0492 110.6523  4.00004038 10708" << 20.0
            << Sgp4Error::semiLatusRectum;
        // The notes of the run disagree on its code (2 meant, 1 said); the reference itself stops
        // at the epoch, and so must the model, with a code rather than a state.
        QTest::newRow("refused at the epoch")
            << "1 33334U 78066F   06174.85818871  .00000620  00000-0  10000-3 0  6809"
            << "2 33334  68.4714 236.1303 5602877 123.7484 302.5767  0.00001000 67521" << -1.0
            << Sgp4Error::none;
    }
    void errorsAreCodesNotNumbers() {
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(double, lastGoodMinute);
        QFETCH(Sgp4Error, error);
        const ElementParse parsed = parseElementSet(line1, line2, QString(), Checksums::ignored);
        QVERIFY2(parsed.set.has_value(), qPrintable(parsed.detail));
        const Sgp4 model(parsed.set->toSgp4());
        if (lastGoodMinute < 0) {
            QVERIFY(model.initError() != Sgp4Error::none);
            TemeState state;
            for (const double t : {0.0, 1.0, 1440.0}) {
                QCOMPARE(model.propagate(t, state), model.initError());
            }
            return;
        }
        TemeState state;
        double t = 0;
        Sgp4Error found = Sgp4Error::none;
        for (; t <= 2000 && found == Sgp4Error::none; t += 1.0) {
            found = model.propagate(t, state);
            QVERIFY(std::isfinite(state.position[0]) && std::isfinite(state.velocity[2]));
        }
        QCOMPARE(found, error);
        QVERIFY2(t - 1.0 > lastGoodMinute, qPrintable(QString::number(t)));
    }
};

std::unique_ptr<QObject> makeSgp4Test() {
    return std::make_unique<TestSgp4>();
}

#include "tst_sgp4.moc"
