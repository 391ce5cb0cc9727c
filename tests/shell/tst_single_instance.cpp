// One copy of the program per data folder: later starts, run as real processes, reach the first
// copy with their arguments and end; other folders and left-over locks do not stand in the way.

#include "shell/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A later start, as its own process: this binary with "--later <folder> <arguments...>".
// Exit code 0: passed on; 3: it found itself first.
QProcess* startLater(const QString& folder, const QStringList& arguments, const QString& workingDir,
                     QObject* parent) {
    auto* child = new QProcess(parent);
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    child->setWorkingDirectory(workingDir);
    child->start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--later"), folder} + arguments);
    return child;
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void laterStartHandsItsArgumentsToTheFirst_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("received");
        QTest::newRow("plain") << QStringList() << QStringList();
        QTest::newRow("tray") << QStringList{"--tray"} << QStringList{"--tray"};
        QTest::newRow("file named from its own folder")
            << QStringList{"log.adi"} << QStringList{"<work>/log.adi"};
        QTest::newRow("file in full and tray")
            << QStringList{"--tray", "/srv/ham log/a.adi"} << QStringList{"--tray", "/srv/ham log/a.adi"};
    }

    void laterStartHandsItsArgumentsToTheFirst() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, received);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString work = QDir(dir.path()).canonicalPath();
        received.replaceInStrings(QStringLiteral("<work>"), work);
        SingleInstance first(folder);
        QVERIFY(first.isPrimary());
        QSignalSpy started(&first, &SingleInstance::startedAgain);
        QProcess* later = startLater(folder, arguments, work, this);
        QVERIFY(started.wait(10000));
        QCOMPARE(started.first().first().toStringList(), received);
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->exitCode(), 0);
    }

    void otherFoldersAndLeftOverLocksDoNotStandInTheWay() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString other = dir.filePath(QStringLiteral("other"));
        {
            SingleInstance first(folder);
            QVERIFY(first.isPrimary());
            // Another data folder is another program's.
            QProcess* elsewhere = startLater(other, {}, dir.path(), this);
            QVERIFY(elsewhere->waitForFinished(10000));
            QCOMPARE(elsewhere->exitCode(), 3);
        }
        // The first copy ended: the next start is the first again.
        QProcess* next = startLater(folder, {}, dir.path(), this);
        QVERIFY(next->waitForFinished(10000));
        QCOMPARE(next->exitCode(), 3);

        // An empty lock, left by a copy killed while it made the lock, does not keep every start out.
        const QString lock = folder + QStringLiteral("/kestrova.instance.lock");
        QFile empty(lock);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(empty.open(QIODevice::ReadWrite));
        QVERIFY(
            empty.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        empty.close();
        SingleInstance afterKill(folder);
        QVERIFY(afterKill.isPrimary());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--later") == 0) {
        SingleInstance later(QString::fromLocal8Bit(argv[2]));
        if (later.isPrimary()) {
            return 3;
        }
        return later.passOn(QCoreApplication::arguments().mid(3)) ? 0 : 1;
    }
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
