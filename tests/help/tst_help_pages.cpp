// About, support and release-notes pages: the support mail, the release cards and the pages' texts.

#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "help/release_notes.h"
#include "help/support_request.h"
#include "help/ui/about_page.h"
#include "help/ui/support_page.h"
#include "help/ui/user_manual_page.h"
#include "help/ui/version_history_page.h"
#include "i18n/globallables.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/master_page.h"
#include "shell/my_app.h"
#include "shell/navigator.h"

#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {
// The help pages' services over the fakes.
HelpServices helpServices(FakePlatform& fake) {
    // Apart from the endpoints, the fields set here point into the caller's fake, so the fake must
    // outlive the services and the pages built on them. The manual paths stay unset; a test that
    // opens the manual fills them in.
    HelpServices help;
    help.preferences = &fake.preferences;
    help.launcher = &fake.urlLauncher;
    help.clock = &fake.clock;
    help.paths = &fake.paths;
    help.endpoints = Endpoints::defaults();
    return help;
}
} // namespace

// Drives the real pages over a fake platform, so that mail links and opened files are recorded
// instead of reaching the desktop. Theme and language are process-wide, which makes the order of
// setup matter: take the look first, then build the page.
class TestHelpPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. It is needed because the
    // manual test leaves the dark theme switched on, and a failed check returns before any
    // clean-up at the end of a slot.
    void init() { shots::resetLook(); }

    void mailtoDecodesBackToTheBody() {
        const QDateTime utc(QDate(2026, 12, 15), QTime(9, 5, 7), Qt::UTC);
        // The text holds what breaks a careless link: & and ? and # are URL delimiters, % starts
        // an escape, and there are line breaks, non-ASCII letters and blanks at both ends.
        const QString request = QStringLiteral("  Line one & more?\nZweite Zeile: Größe 100%\n日本語 #1  ");
        const QString body =
            supportrequest::body(QStringLiteral("op@example.org"), std::nullopt, utc, request);
        QVERIFY(body.contains(QStringLiteral("Callsign: Not provided\n")));
        QVERIFY(body.contains(QStringLiteral("Date and Time: 2026-12-15 09:05:07 UTC\n")));
        // What a helper needs first: which program and which system.
        QVERIFY(body.contains(QStringLiteral("\nProgram: Kestrova 4.3.0+43\n")));
        QVERIFY(body.contains(QStringLiteral("\nSystem: ") + QSysInfo::prettyProductName()));
        // The request comes last and loses only its outer blanks; the line break inside it stays.
        QVERIFY(body.endsWith(QStringLiteral("Support Request Details:\n") + request.trimmed()));
        const QUrl url = supportrequest::mailto(QStringLiteral("help@example.net"), body);
        const QByteArray encoded = url.toEncoded();
        QVERIFY(encoded.startsWith(
            "mailto:help@example.net?subject=Support%20Request%20from%20Kestrova%20App&body="));
        QVERIFY(encoded.contains("%0A"));
        QVERIFY(!encoded.contains(' ') && !encoded.contains('\n'));
        // The 6 is the length of "&body=". Decoding once must restore the text exactly: a %
        // escaped twice would come back as "100%25", and an unescaped # would have ended the body
        // early.
        const QByteArray bodyPart = encoded.mid(encoded.indexOf("&body=") + 6);
        QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(bodyPart)), body);
    }

    void releaseCards() {
        QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/help/releases.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The parser returns either the list of releases or a text saying what went wrong, so the
        // kind is checked before std::get, which throws on the wrong one.
        const auto parsed = releasenotes::parse(file.readAll());
        QVERIFY(std::holds_alternative<QList<Release>>(parsed));
        const QList<Release> releases = std::get<QList<Release>>(parsed);
        QCOMPARE(releases.size(), 3); // the string element is skipped
        QCOMPARE(releases[0].title(), QStringLiteral("v2.1.0  (build 43)"));
        QCOMPARE(releases[0].shownDate(), QStringLiteral("Mar 7, 2025"));
        const QString headline = releases[0].headline();
        // 80 characters of the first line and a single ellipsis character make 81.
        QCOMPARE(headline.size(), 81);
        QCOMPARE(headline,
                 QStringLiteral(
                     "This first line of the notes is exactly eighty-one characters long; the last is …"));
        QCOMPARE(releases[1].title(), QStringLiteral("v2")); // a number, as text
        // A date that cannot be read as a calendar day is shown exactly as written.
        QCOMPARE(releases[1].shownDate(), QStringLiteral("spring 2024"));
        // No notes give an empty headline, not a missing card.
        QCOMPARE(releases[1].headline(), QString());
        QCOMPARE(releases[2].title(), QStringLiteral("v1.0"));           // an empty build adds nothing
        QCOMPARE(releases[2].shownDate(), QStringLiteral("2024-02-30")); // no such day
        // Valid JSON without a single release counts as an error too, so the page has a message to
        // show instead of an empty list.
        QVERIFY(std::holds_alternative<QString>(releasenotes::parse(R"({"versions":[]})")));
        QVERIFY(std::holds_alternative<QString>(releasenotes::parse("not json")));
    }

    void versionHistoryPage() {
        VersionHistoryPage page(QStringLiteral(KESTROVA_TEST_FIXTURES "/help/releases.json"));
        // findChildren() returns siblings in the order they were added, so the index matches the
        // release in the file.
        const QList<QLabel*> notes = page.findChildren<QLabel*>(QStringLiteral("releaseNotes"));
        QCOMPARE(notes.size(), 3);
        // isHidden() is used because the page is never shown: isVisible() would be false for all
        // of the labels, open or not.
        QVERIFY(!notes[0]->isHidden());
        QVERIFY(notes[1]->isHidden()); // only the first starts open
        QCOMPARE(notes[1]->text(), labels::tr(LabelKey::versionHistoryNoNotes));
        VersionHistoryPage missing(QStringLiteral("/nonexistent/releases.json"));
        QVERIFY(missing.findChild<QLabel*>(QStringLiteral("versionHistoryMessage"))
                    ->text()
                    .startsWith(QStringLiteral("Failed to load release history.")));
        // A cut headline is not taken out of the notes: they still hold the whole first line.
        QVERIFY(notes[0]->text().startsWith(QStringLiteral("This first line")));
        // The shipped notes read, and the first line stands once: as the headline, not again below it.
        VersionHistoryPage shipped;
        QVERIFY(!shipped.findChildren<QLabel*>(QStringLiteral("releaseTitle")).isEmpty());
        const QString headline =
            shipped.findChildren<QLabel*>(QStringLiteral("releaseHeadline")).value(0)->text();
        // Every string contains the empty string, so without this check an empty headline would
        // fail the next one for a misleading reason.
        QVERIFY(!headline.isEmpty());
        QVERIFY(!shipped.findChildren<QLabel*>(QStringLiteral("releaseNotes"))
                     .value(0)
                     ->text()
                     .contains(headline));
    }

    void supportSendsThroughTheMailProgram() {
        FakePlatform fake;
        // Only the e-mail address is stored, and before the page loads, so the details must show
        // the "not provided" text for what is missing.
        fake.preferences.store.setString(prefkeys::defaultEmail, QStringLiteral("op@example.org"));
        Endpoints endpoints = Endpoints::defaults();
        endpoints.supportEmail = QStringLiteral("help@example.net");
        ShellHooks hooks;
        MyApp app(hooks, &fake.preferences.store);
        app.show();
        auto* page = new SupportPage(fake.preferences, fake.urlLauncher, &fake.clock, endpoints);
        // The window's navigator takes the page over from here; the test does not delete it.
        AppWindow::of(app.shell())->push(page);
        // The page fetches its details asynchronously, so its labels are read only once loading
        // has ended.
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("supportDetails"))
                    ->text()
                    .contains(labels::tr(LabelKey::supportNotProvided)));
        // Looks the bar up afresh on each call, since a new message may come in a new bar, and
        // gives an empty text when none is showing. It uses the raw page pointer, so it must not
        // be called once the page has closed.
        const auto snack = [page] {
            AppSnackBar* bar = AppSnackBar::current(page);
            return bar != nullptr ? bar->text() : QString();
        };
        auto* field = page->findChild<QPlainTextEdit*>(QStringLiteral("supportRequest"));
        // Blanks only: asked to write something, nothing opened.
        field->setPlainText(QStringLiteral("   \n "));
        runTask(page->send());
        QCOMPARE(snack(), labels::tr(LabelKey::supportSnackPleaseEnter));
        QVERIFY(fake.urlLauncher.opened.isEmpty());
        // No mail program: the address to write to instead.
        fake.urlLauncher.openable = false;
        field->setPlainText(QStringLiteral("The map is empty"));
        runTask(page->send());
        // The user's text would otherwise have nowhere to go, so the message itself has to name
        // the address.
        QVERIFY(snack().contains(QStringLiteral("help@example.net")));
        // With one: opened, and the page closes itself.
        fake.urlLauncher.openable = true;
        runTask(page->send());
        QCOMPARE(fake.urlLauncher.opened.size(), 1); // asked first, so the refusal opened nothing
        const QUrl sent = fake.urlLauncher.opened.last();
        QCOMPARE(sent.scheme(), QStringLiteral("mailto"));
        // Reads the link back as a mail program would, with the body fully decoded; the request is
        // the end of it.
        QVERIFY(QUrlQuery(sent)
                    .queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .endsWith(QStringLiteral("The map is empty")));
        QCOMPARE(snack(), labels::tr(LabelKey::supportSnackOpeningEmail));
        // A QPointer turns null when its object is deleted. The page goes some time after send()
        // returns, so the test waits up to 3 seconds.
        const QPointer<SupportPage> gone(page);
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 3000);
    }

    void manualPageCopiesTheManualOfTheTheme() {
        FakePlatform fake;
        const QString light = fake.paths.documents() + QStringLiteral("/light.pdf");
        const QString dark = fake.paths.documents() + QStringLiteral("/dark.pdf");
        // Different contents show later which file was copied. Each QFile closes at the end of its
        // turn, which flushes the text before the page reads it.
        for (const auto& [path, text] : {std::pair{light, "%PDF light"}, std::pair{dark, "%PDF dark"}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // The constructor already makes the temporary copy, so its path can be checked at once.
        // The page has no parent and is deleted by hand further down.
        auto* page = new UserManualPage(fake.paths, fake.urlLauncher, light, dark);
        const QString lightCopy = fake.paths.temporary() + QStringLiteral("/user_manual.pdf");
        QCOMPARE(page->preparedPath(), lightCopy);
        QFile copy(lightCopy);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("%PDF light"));
        page->openInViewer();
        QCOMPARE(fake.urlLauncher.opened.value(0), QUrl::fromLocalFile(lightCopy));
        // The theme switches: the dark manual replaces the light copy.
        GlobalData::isDarkMode = true;
        // Setting the flag tells nobody; the page reacts to this notification, so the flag has to
        // be set first.
        ThemeNotifier::instance().notify();
        const QString darkCopy = fake.paths.temporary() + QStringLiteral("/user_manual_dark.pdf");
        QCOMPARE(page->preparedPath(), darkCopy);
        QVERIFY(!QFile::exists(lightCopy));
        // Saves into the downloads folder under the name of the copy now prepared, so the dark
        // manual keeps its own file name.
        page->download();
        QFile saved(fake.paths.downloads() + QStringLiteral("/user_manual_dark.pdf"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF dark"));
        delete page;
        QVERIFY(!QFile::exists(darkCopy)); // the copy goes with the page
        // Without a manual the page waits and says it cannot open one.
        UserManualPage missing(fake.paths, fake.urlLauncher, QStringLiteral("/nonexistent.pdf"),
                               QStringLiteral("/nonexistent.pdf"));
        QVERIFY(missing.preparedPath().isEmpty());
        missing.openInViewer();
        // The count is still 1, from the light manual opened earlier: with no prepared file
        // nothing goes to the launcher.
        QCOMPARE(fake.urlLauncher.opened.size(), 1);
    }

    // In a narrow window with long German words at the largest text scale, every link shows its
    // whole text (they were squeezed into one row and cut at both ends).
    void aboutLinksAreNeverCut() {
        FakePlatform fake;
        // Taken before any widget exists, so the page is built with the German texts and the large
        // font from the start.
        shots::takeLook(fake.preferences.store, shots::kGermanLargeText);
        HelpServices help = helpServices(fake);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* about = new AboutPage(help, &window);
        column->addWidget(about);
        window.setFixedSize(520, 900);
        window.show();
        // Widths and positions mean something only after the layout has run, which is certain once
        // the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const char* name : {"aboutManual", "aboutSupport", "aboutVersionHistory"}) {
            auto* link = about->findChild<QPushButton*>(QString::fromLatin1(name));
            // A button narrower than its size hint cuts its text.
            QVERIFY2(link->width() >= link->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(name)
                                    .arg(link->width())
                                    .arg(link->sizeHint().width())));
            // The position is converted to the page's coordinates, because the link may sit in a
            // nested widget. A link can be wide enough and still stick out past the edge.
            QVERIFY(about->rect().contains(QRect(link->mapTo(about, QPoint(0, 0)), link->size())));
            // "Hilfe & Support": the "&" is shown, not taken for a keyboard mnemonic.
            QVERIFY2(QKeySequence::mnemonic(link->text()).isEmpty(), qPrintable(link->text()));
        }
        QVERIFY(shots::saveDrawn(QStringLiteral("about_narrow_de_s14"),
                                 [&window] { return window.grab().toImage(); }));
        shots::resetLook();
    }

    void aboutPageInEveryLook_data() { shots::addLookRows(); }
    void aboutPageInEveryLook() {
        FakePlatform fake;
        // Reads the look from the current data row, so it works only in a slot whose table came
        // from addLookRows().
        shots::takeLookOfRow(fake.preferences.store);
        ShellHooks hooks;
        HelpServices help = helpServices(fake);
        // The manual page offers a real PDF (the screen only needs it to exist).
        help.manualPdf = fake.paths.documents() + QStringLiteral("/manual.pdf");
        help.manualDarkPdf = help.manualPdf;
        QFile manual(help.manualPdf);
        QVERIFY(manual.open(QIODevice::WriteOnly) && manual.write("%PDF-1.4\n") > 0);
        // Closing writes the buffered bytes to disk before the manual page looks at the file.
        manual.close();
        // The factory captures help by reference and runs later, when the destination is opened.
        // help is therefore declared before the app, and the hook is set before the app receives
        // the hooks.
        hooks.destinations[5] = [&help](QWidget* parent) { return new AboutPage(help, parent); };
        MyApp app(hooks, &fake.preferences.store);
        app.window()->resize(900, 860);
        app.show();
        app.shell()->setCurrentIndex(5);
        auto* about = app.shell()->findChild<AboutPage*>();
        QVERIFY(about != nullptr);
        // The number of features depends on the language, so it is compared with that language's
        // own list.
        QCOMPARE(about->findChildren<QLabel*>(QStringLiteral("aboutFeature")).size(),
                 labels::aboutFeaturesFor(GlobalData::languageCode).size());
        QCOMPARE(about->layoutDirection(),
                 labels::isRtlLang(GlobalData::languageCode) ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(about->findChild<QLabel*>(QStringLiteral("aboutFooter"))
                    ->text()
                    .contains(QStringLiteral("2026")));
        // The row's name goes into the file names, so one look does not overwrite the pictures of
        // another.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(shots::save(app.window(), QStringLiteral("about_%1").arg(tag)));
        about->openVersionHistory();
        // A short turn of the event loop lets the new page lay itself out and paint before it is
        // captured.
        QTest::qWait(30);
        QVERIFY(shots::save(app.window(), QStringLiteral("version_history_%1").arg(tag)));
        // Back to the about page, so that each page is opened from there and not stacked on the
        // last one.
        AppWindow::of(app.shell())->pop();
        about->openSupport();
        QTest::qWait(30);
        QVERIFY(shots::save(app.window(), QStringLiteral("support_%1").arg(tag)));
        AppWindow::of(app.shell())->pop();
        about->openManual();
        QTest::qWait(30);
        QVERIFY(shots::save(app.window(), QStringLiteral("manual_%1").arg(tag)));
    }
};

// Widgets need a full QApplication, which this macro creates; the guiless variant would abort at
// the first widget.
QTEST_MAIN(TestHelpPages)
#include "tst_help_pages.moc"
