#include "fakes/fake_platform.h"
#include "platform/ui/desktop_share_sheet.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QDialog* openSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("desktopShareSheet") && widget->isVisible()) {
            return qobject_cast<QDialog*>(widget);
        }
    }
    return nullptr;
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

    // However the sheet is left, the caller hears back: the sheet deletes itself on closing, and
    // the answer must not be lost with it (the caller then cleans up its temporary files).
    void everyWayOutAnswers_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<ShareResult>("expected");
        QTest::newRow("Close") << QStringLiteral("shareClose") << ShareResult::dismissed;
        QTest::newRow("Escape") << QStringLiteral("escape") << ShareResult::dismissed;
        QTest::newRow("window closed") << QStringLiteral("close") << ShareResult::dismissed;
        QTest::newRow("Copy") << QStringLiteral("shareCopy") << ShareResult::shared;
    }
    void everyWayOutAnswers() {
        QFETCH(QString, way);
        QFETCH(ShareResult, expected);
        QTemporaryDir dir;
        const QString exported = dir.filePath(QStringLiteral("pass.png"));
        QVERIFY(writeFile(exported, "png"));
        FakeUrlLauncher launcher;
        DesktopShareSheet sheet(launcher);
        std::optional<ShareResult> answer;
        auto task = sheet.share(ShareRequest{{exported}, QStringLiteral("Pass"), QString(), nullptr})
                        .then([&answer](ShareResult result) { answer = result; });
        QTRY_VERIFY(openSheet() != nullptr);
        QPointer<QDialog> dialog = openSheet();
        if (way == QStringLiteral("escape")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (way == QStringLiteral("close")) {
            dialog->close();
        } else {
            auto* button = dialog->findChild<QPushButton*>(way);
            QVERIFY(button != nullptr);
            button->click();
        }
        QTRY_VERIFY(dialog.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 2000);
        QCOMPARE(*answer, expected);
    }
};

QTEST_MAIN(TestShareSheet)
#include "tst_share_sheet.moc"
