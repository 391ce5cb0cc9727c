/*
 * Opens a file picker without a parent, finds its dialog among the visible top-level widgets and
 * ends it by accepting or rejecting. The answer arrives in a continuation, so the test keeps the
 * event loop turning until the dialog is gone and the answer is there. One test body serves both
 * ways out.
 */
#include "platform/ui/desktop_file_picker.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}
} // namespace

class TestFilePicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The system's open dialog deletes itself on closing; the file chosen in it still reaches the
    // caller, and leaving it without a choice answers "none" instead of never.
    void theChoiceOutlivesTheDialog_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("file chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void theChoiceOutlivesTheDialog() {
        QFETCH(bool, choose);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log.adi"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<EOH>\n");
        file.close();
        DesktopFilePicker picker;
        // The outer optional tells whether an answer came at all, the inner one whether a file was
        // chosen; a cancelled dialog gives a set outer value holding nullopt.
        std::optional<std::optional<QString>> answer;
        auto task = picker.pickFile(nullptr, QStringLiteral("Import ADIF"), {QStringLiteral("adi")})
                        .then([&answer](std::optional<QString> chosen) { answer = chosen; });
        QTRY_VERIFY(openDialog() != nullptr);
        // QPointer turns null when the dialog is destroyed, which a plain pointer could not show.
        QPointer<QFileDialog> dialog = openDialog();
        if (choose) {
            dialog->setDirectory(dir.path());
            dialog->selectFile(log);
            QMetaObject::invokeMethod(dialog.data(), "accept"); // the Open button's slot
        } else {
            dialog->reject();
        }
        QTRY_VERIFY(dialog.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 2000);
        QCOMPARE(*answer, choose ? std::optional<QString>(log) : std::nullopt);
    }
};

QTEST_MAIN(TestFilePicker)
#include "tst_file_picker.moc"
