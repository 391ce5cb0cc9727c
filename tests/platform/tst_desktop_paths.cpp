#include "platform/desktop_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The folder where exports wait is ours alone: one of that name that another account made, or
// that is open to others, is not used.
class TestDesktopPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(m_root.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_root.filePath(QStringLiteral("tmp"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("cache"))));
        qputenv("USER", "tester");
        QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("tmp"))));
        QDir(candidate()).removeRecursively();
    }

    void newFolderIsMadePrivate() {
        DesktopPaths paths;
        QCOMPARE(paths.temporary(), candidate());
        const QFile::Permissions permissions = QFileInfo(candidate()).permissions();
        const QFile::Permissions owner =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(permissions & owner, owner);
        QCOMPARE(permissions & others, QFile::Permissions());
    }

    void folderOpenToOthersIsRefused() {
        QVERIFY(QDir().mkpath(candidate()));
        QVERIFY(QFile::setPermissions(candidate(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::WriteOther |
                                                       QFileDevice::ReadOther | QFileDevice::ExeOther));
        DesktopPaths paths;
        const QString used = paths.temporary();
        QVERIFY(used != candidate());
        QVERIFY(used.startsWith(m_root.filePath(QStringLiteral("cache"))));
        QCOMPARE(QFileInfo(used).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFile::Permissions());
    }

    void folderOfAnotherAccountIsRefused() {
        QVERIFY(QDir().mkpath(candidate()));
        QVERIFY(QFile::setPermissions(candidate(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner));
        if (::chown(QFile::encodeName(candidate()).constData(), 65534, 65534) != 0) {
            QSKIP("Giving a folder to another account needs the rights of the superuser.");
        }
        DesktopPaths paths;
        QVERIFY(paths.temporary() != candidate());
    }

private:
    QString candidate() const { return m_root.filePath(QStringLiteral("tmp/kestrova-tester")); }
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(TestDesktopPaths)
#include "tst_desktop_paths.moc"
