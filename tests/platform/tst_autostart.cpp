#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Starting with the desktop session: the freedesktop autostart entry, read back as a file.
class TestAutostart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entryIsWrittenAndRemoved() {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        Autostart autostart(QStringLiteral("/opt/kestrova/bin/kestrova"), config.path());
        QVERIFY(!autostart.isEnabled());
        QString error;
        QVERIFY2(autostart.setEnabled(true, &error), qPrintable(error));
        QVERIFY(autostart.isEnabled());
        QCOMPARE(autostart.entryPath(), config.filePath(QStringLiteral("autostart/kestrova.desktop")));
        QFile entry(autostart.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Exec=\"/opt/kestrova/bin/kestrova\" --tray")));
        QVERIFY(lines.contains(QStringLiteral("Name=Kestrova")));
        entry.close();
        QVERIFY(autostart.setEnabled(true)); // again: still one entry, same text
        QVERIFY(autostart.setEnabled(false, &error));
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QFile::exists(autostart.entryPath()));
        QVERIFY(autostart.setEnabled(false)); // nothing to remove is fine
    }

    void programPathIsOneArgumentWhateverItHolds_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("spaces") << "/home/a b/kestrova"
                                << R"("/home/a b/kestrova")";
        QTest::newRow("shell characters") << R"(/x/"q"/$HOME/`id`)"
                                          << R"("/x/\\"q\\"/\\$HOME/\\`id\\`")";
        QTest::newRow("backslash") << R"(/x\y)"
                                   << R"("/x\\\\y")";
        QTest::newRow("field code") << "/x/100%f"
                                    << R"("/x/100%%f")";
    }

    void programPathIsOneArgumentWhateverItHolds() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(Autostart::execArgument(program), exec);
    }

    void unwritableFolderIsReported() {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // A file where the autostart folder should be.
        QFile blocker(config.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Autostart autostart(QStringLiteral("/usr/bin/kestrova"), config.path());
        QString error;
        QVERIFY(!autostart.setEnabled(true, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!autostart.isEnabled());
        Autostart broken(QStringLiteral("/usr/bin/kes\ntrova"), config.path() + QStringLiteral("/other"));
        QVERIFY(!broken.setEnabled(true, &error));
        QVERIFY(!QFile::exists(broken.entryPath()));
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
