#include "fakes/fake_platform.h"
#include "platform/ui/desktop_share_sheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

class TestShareSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Save as…" over a file the user already has: replaced only by a complete copy; when the
    // copy cannot be made the old file stays as it was and the failure is told.
    void saveAsReplacesOnlyWithACompleteCopy() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exported = dir.filePath(QStringLiteral("kestrova_export.csv"));
        const QString target = dir.filePath(QStringLiteral("my_log.csv"));
        QVERIFY(writeFile(exported, "new contents\n"));
        QVERIFY(writeFile(target, "the user's own file\n"));
        FakeUrlLauncher launcher;
        DesktopShareSheet sheet(launcher);
        sheet.setTargetChooser([&target](QWidget*, const QString&, const QString&) { return target; });

        QString failure;
        QVERIFY(sheet.saveAs({exported}, QStringLiteral("Save as…"), nullptr, &failure));
        QVERIFY(failure.isEmpty());
        QCOMPARE(readFile(target), QByteArray("new contents\n"));

        QVERIFY(writeFile(target, "the user's own file\n"));
        QVERIFY(QFile::remove(exported)); // the export is gone: nothing can be copied
        QVERIFY(!sheet.saveAs({exported}, QStringLiteral("Save as…"), nullptr, &failure));
        QVERIFY(!failure.isEmpty());
        QCOMPARE(readFile(target), QByteArray("the user's own file\n"));

        // A cancelled choice saves nothing and is no failure.
        sheet.setTargetChooser([](QWidget*, const QString&, const QString&) { return QString(); });
        failure.clear();
        QVERIFY(!sheet.saveAs({exported}, QStringLiteral("Save as…"), nullptr, &failure));
        QVERIFY(failure.isEmpty());
    }
};

QTEST_MAIN(TestShareSheet)
#include "tst_share_sheet.moc"
