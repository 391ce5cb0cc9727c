// The command line: options, --help and --version, refusals, and the documentation that lists them.

#include "core/command_line.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
QSet<QString> names(const QList<CommandLine::Entry>& entries) {
    QSet<QString> out;
    for (const auto& entry : entries) {
        out.insert(entry.name);
    }
    return out;
}

// Every option name in the option entries ("-v, --version" holds two).
QStringList optionNames() {
    QStringList out;
    for (const auto& entry : CommandLine::options()) {
        out += entry.name.split(QStringLiteral(", "));
    }
    return out;
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data();
    void parses();
    void versionNamesProgramAndQt();
    void helpListsEverythingInItsWidth();
    void everyVariableReadIsDocumented();
    void manPageListsEverything();
    void programAnswers_data();
    void programAnswers();
};

void TestCommandLine::parses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the program starts
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QString>("printed"); // part of the output, or of the error when refused

    QTest::newRow("nothing") << QStringList{} << -1 << false << QString();
    QTest::newRow("tray") << QStringList{"--tray"} << -1 << true << QString();
    QTest::newRow("help") << QStringList{"--help"} << 0 << false << "Usage: kestrova [options]";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << false << "Usage: kestrova [options]";
    QTest::newRow("version") << QStringList{"--version"} << 0 << false << "Kestrova 4.3.0+43\n";
    QTest::newRow("-v with tray") << QStringList{"--tray", "-v"} << 0 << false << "Kestrova 4.3.0+43\n";
    QTest::newRow("unknown long") << QStringList{"--trey"} << 2 << false << "Unknown option 'trey'";
    QTest::newRow("unknown short") << QStringList{"-x"} << 2 << false << "Unknown option 'x'";
    QTest::newRow("unknown beside help") << QStringList{"--help", "--bogus"} << 2 << false << "'bogus'";
    QTest::newRow("value for a flag") << QStringList{"--tray=yes"} << 2 << false << "'--tray'";
    QTest::newRow("argument") << QStringList{"qso_log.json"} << 2 << false << "'qso_log.json'";
}

void TestCommandLine::parses() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, tray);
    QFETCH(QString, printed);

    const CommandLine line = CommandLine::parse(QStringList{QStringLiteral("kestrova")} + arguments);
    QCOMPARE(line.exitCode().value_or(-1), exitCode);
    QCOMPARE(line.onlyAnswers(), exitCode == 0);
    QCOMPARE(line.refused(), exitCode == 2);
    QCOMPARE(line.startInTray(), tray);
    if (exitCode == 2) {
        QVERIFY(line.output().isEmpty());
        QVERIFY2(line.error().contains(printed), qPrintable(line.error()));
        QVERIFY(line.error().contains(QStringLiteral("kestrova --help")));
    } else {
        QVERIFY(line.error().isEmpty());
        QVERIFY2(line.output().contains(printed), qPrintable(line.output()));
    }
}

void TestCommandLine::versionNamesProgramAndQt() {
    const QStringList lines = CommandLine::versionText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Kestrova 4.3.0+43"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("Qt %1 ").arg(QString::fromLatin1(qVersion()))),
             qPrintable(lines[1]));
}

void TestCommandLine::helpListsEverythingInItsWidth() {
    const QString help = CommandLine::helpText();
    for (const auto& entry : CommandLine::options() + CommandLine::environment()) {
        QVERIFY2(help.contains(QStringLiteral("  ") + entry.name + QStringLiteral("  ")),
                 qPrintable(entry.name));
        // Wrapped, but every word is there in order.
        const QString words = entry.description.simplified();
        QVERIFY2(QString(help)
                     .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "))
                     .contains(words),
                 qPrintable(words));
    }
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        QVERIFY2(line.size() <= 79, qPrintable(line));
    }
}

void TestCommandLine::everyVariableReadIsDocumented() {
    // The variables the product code reads are the quoted KESTROVA_* names in src/.
    static const QRegularExpression quoted(QStringLiteral("\"(KESTROVA_[A-Z0-9_]+)\""));
    QSet<QString> read;
    QDirIterator it(QStringLiteral(KESTROVA_SOURCE_DIR "/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = quoted.globalMatch(text); match.hasNext();) {
            read.insert(match.next().captured(1));
        }
    }
    QVERIFY2(read.size() >= 10, "the scan of src/ found too few variables to be looking in the right place");
    QCOMPARE(names(CommandLine::environment()), read);
}

void TestCommandLine::manPageListsEverything() {
    QFile page(QStringLiteral(KESTROVA_SOURCE_DIR "/packaging/linux/kestrova.1"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // roff writes a hyphen as "\-"; font changes such as \fB are dropped.
    QString text = QString::fromUtf8(page.readAll());
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    QVERIFY(text.contains(QStringLiteral(".TH KESTROVA 1")));
    for (const QString& name : optionNames() + names(CommandLine::environment()).values()) {
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral("(^|[\\s,])%1\\b").arg(QRegularExpression::escape(name)))),
                 qPrintable(name + QStringLiteral(" is not in the man page")));
    }
}

void TestCommandLine::programAnswers_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display"); // false: no display and no platform chosen
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed"); // on standard output, or on standard error for status 2

    QTest::newRow("version without a display")
        << QStringList{"--version"} << false << 0 << "Kestrova 4.3.0+43\nQt ";
    QTest::newRow("help without a display") << QStringList{"--help"} << false << 0 << "KESTROVA_DATA_DIR";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << true << 2 << "Unknown option 'bogus'";
    // Qt's own options are Qt's: only the program's unknown one is refused.
    QTest::newRow("Qt's option kept")
        << QStringList{"-platform", "offscreen", "--bogus"} << true << 2 << "Unknown option 'bogus'";
    QTest::newRow("argument") << QStringList{"extra"} << true << 2 << "'extra'";
}

void TestCommandLine::programAnswers() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);

    QTemporaryDir data;
    QVERIFY(data.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTROVA_DATA_DIR"), data.path());
    if (display) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromLatin1(name));
        }
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KESTROVA_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2((exitCode == 2 ? err : out).contains(printed), qPrintable(out + err));
    // Refused before any service started: nothing was written to the data folder.
    QVERIFY(QDir(data.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
