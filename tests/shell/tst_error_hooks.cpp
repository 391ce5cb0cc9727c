// The three error hooks of the program: Qt's own reports, exceptions escaping
// event handlers, and failures of tasks that nobody awaits.

#include "core/async.h"
#include "core/diagnostics_service.h"
#include "fakes/fake_platform.h"
#include "shell/error_hooks.h"

#include <QTest>

#include <qcoro/qcorotimer.h>

namespace {
class Throwing : public QObject {
protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::runtime_error("handler broke");
        }
        return QObject::event(event);
    }
};
} // namespace

class TestErrorHooks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The test runner installs its own message handler when it starts; ours goes on top, as in the program.
    void initTestCase() { installToolkitErrorHook(); }

    void everyHookRecordsWithItsTag() {
        FakePlatform fake;
        DiagnosticsService diagnostics(fake.clock, fake.urlLauncher, fake.platform.endpoints);

        qCritical("toolkit said no");
        QCOMPARE(diagnostics.events().size(), 1);
        QCOMPARE(diagnostics.events().last().source, QStringLiteral("qt"));
        QCOMPARE(diagnostics.events().last().message, QStringLiteral("toolkit said no"));
        qWarning("routine chatter is not an error");
        QCOMPARE(diagnostics.events().size(), 1);

        Throwing target;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QTRY_COMPARE(diagnostics.events().size(), 2); // and the program is still running
        QCOMPARE(diagnostics.events().last().source, QStringLiteral("platform"));
        QCOMPARE(diagnostics.events().last().message, QStringLiteral("handler broke"));

        spawn([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("nobody awaited me");
        }());
        QTRY_COMPARE(diagnostics.events().size(), 3);
        QCOMPARE(diagnostics.events().last().source, QStringLiteral("zone"));
        QCOMPARE(diagnostics.events().last().message, QStringLiteral("nobody awaited me"));
    }
};

int main(int argc, char** argv) {
    installToolkitErrorHook();
    KestrovaApplication app(argc, argv);
    TestErrorHooks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_error_hooks.moc"
