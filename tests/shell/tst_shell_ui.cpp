// The window, the navigation shell, the message bar and the start-up frames.

#include "core/diagnostics_service.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "fakes/ui_texts.h"
#include "i18n/globallables.h"
#include "platform/desktop_preferences.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/image_export_helper.h"
#include "shell/master_page.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/placeholder_page.h"
#include "shell/round_button.h"
#include "shell/service_freq_row.h"
#include "shell/share_export.h"
#include "shell/startup.h"
#include "shell/text_formatters.h"
#include "shell/theme_colors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// A map stand-in that reports the visibility flag the shell gives it.
class VisibilityProbe : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
public Q_SLOTS:
    void setVisibleDestination(bool visible) { Q_EMIT changed(visible); }
Q_SIGNALS:
    void changed(bool visible);
};

namespace {
// Destinations that hold a text field, so a test can see whether state survives.
ShellHooks fieldHooks() {
    ShellHooks hooks;
    for (int i = 0; i < MasterPage::kDestinationCount; ++i) {
        hooks.destinations[i] = [i](QWidget* parent) {
            auto* page = new QLineEdit(parent);
            page->setObjectName(QStringLiteral("page%1").arg(i));
            return page;
        };
    }
    return hooks;
}

} // namespace

class TestShellUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        GlobalData::resetToInitial();
        AppStyle::applyTheme();
    }

    // An export of several files is written whole or not at all: when a later file cannot be
    // written, the ones before it are removed too, so no half export is offered or left behind.
    void exportFilesAreWrittenWholeOrNotAtAll_data() {
        QTest::addColumn<bool>("blockSecond");
        QTest::newRow("both written") << false;
        QTest::newRow("second blocked") << true;
    }
    void exportFilesAreWrittenWholeOrNotAtAll() {
        QFETCH(bool, blockSecond);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/exports");
        if (blockSecond) {
            // A folder of the second file's name: it cannot be written as a file.
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/log.json")));
        }
        const std::optional<QStringList> paths =
            writeExportFiles(folder, {{QStringLiteral("log.csv"), QByteArrayLiteral("a,b\n")},
                                      {QStringLiteral("log.json"), QByteArrayLiteral("[]")}});
        QCOMPARE(paths.has_value(), !blockSecond);
        QCOMPARE(QFile::exists(folder + QStringLiteral("/log.csv")), !blockSecond);
        if (paths) {
            QCOMPARE(*paths, QStringList({folder + QStringLiteral("/log.csv"),
                                          folder + QStringLiteral("/log.json")}));
            QFile json(paths->at(1));
            QVERIFY(json.open(QIODevice::ReadOnly));
            QCOMPARE(json.readAll(), QByteArrayLiteral("[]"));
        }
    }

    void missingPreferencesFileOpensOnTheMapInLightEnglish() {
        QTemporaryDir dir;
        IniPreferencesProvider provider(dir.filePath(QStringLiteral("none/preferences.ini")));
        FakeClock clock;
        SettingsManager settings(provider, clock);
        runTask(startup::loadCriticalPrefs(settings));
        MyApp app(ShellHooks{}, settings.storeIfOpen());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        QCOMPARE(app.shell()->currentIndex(), 0);
        QCOMPARE(app.shell()->destination(0)->objectName(), QStringLiteral("GridLocatorPage"));
        QCOMPARE(app.shell()->destination(4)->objectName(), QStringLiteral("SettingsPage"));
        QCOMPARE(GlobalData::isDarkMode, false);
        QCOMPARE(GlobalData::fontScale, 1.0);
        QCOMPARE(GlobalData::languageCode, QStringLiteral("en"));
        QCOMPARE(GlobalData::aprsEnabled, false);
        QVERIFY(!GlobalData::initError.has_value());
        QCOMPARE(app.window()->findChild<QLabel*>(QStringLiteral("appTitleLabel"))->text(),
                 QStringLiteral("Kestrova"));
        auto* settingsItem = app.window()->findChild<QAbstractButton*>(QStringLiteral("nav_navSettings"));
        QVERIFY(settingsItem);
        QCOMPARE(settingsItem->text(), QStringLiteral("My Settings"));
    }

    // "Meine Einstellungen" in a 520-px window at text scale 1.4: a word wider than its item is
    // drawn smaller rather than cut at both ends, so no label ink touches an item's sides.
    void bottomBarLabelsAreNeverCut() {
        FakePlatform fake;
        shots::takeLook(fake.preferences.store, shots::kGermanLargeText);
        MyApp app(ShellHooks{}, &fake.preferences.store);
        app.window()->resize(520, 900);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        app.shell()->setCurrentIndex(4); // the selected label is the widest
        auto* item = app.window()->findChild<QAbstractButton*>(QStringLiteral("nav_navSettings"));
        QCOMPARE(item->text(), QStringLiteral("Meine Einstellungen"));
        const QImage shown = item->grab().toImage();
        const QColor ink = ThemeColors::navLabelSelectedColor();
        const auto inked = [&](int x) {
            int count = 0;
            for (int y = 38; y < shown.height(); ++y) {
                const QColor c =
                    shown.pixelColor(x * shown.width() / item->width(), y * shown.height() / item->height());
                count +=
                    qAbs(c.red() - ink.red()) + qAbs(c.green() - ink.green()) + qAbs(c.blue() - ink.blue()) <
                    90;
            }
            return count;
        };
        QVERIFY(shots::saveDrawn(QStringLiteral("bottom_bar_item_de_s14"), [&shown] { return shown; }));
        QCOMPARE(inked(2), 0);
        QCOMPARE(inked(item->width() - 3), 0);
        // The label is still drawn: its ink is in the middle.
        QVERIFY(inked(item->width() / 2) > 0);
    }

    void failingStoreStillOpensAndShowsTheMessageOnce() {
        FakePlatform fake;
        fake.preferences.failuresLeft = 2;
        SettingsManager settings(fake.preferences, fake.clock);
        runTask(startup::loadCriticalPrefs(settings, std::chrono::milliseconds(100),
                                           std::chrono::milliseconds(10)));
        QVERIFY(GlobalData::initError.has_value());
        MyApp app(ShellHooks{}, settings.storeIfOpen());
        app.show();
        QTRY_VERIFY(AppSnackBar::current(app.window()) != nullptr);
        QCOMPARE(AppSnackBar::current(app.window())->text(), MasterPage::initErrorMessage());
        QVERIFY(!GlobalData::initError.has_value()); // cleared once shown
        QCOMPARE(app.shell()->currentIndex(), 0);
        AppSnackBar::current(app.window())->dismiss();
        // Later frames do not show it again.
        app.window()->update();
        QTest::qWait(50);
        QVERIFY(AppSnackBar::current(app.window()) == nullptr);
    }

    // A start-up notice (a damaged settings file kept aside) is said once the window is up.
    void startupNoticeIsShownOnce() {
        const QString notice =
            labels::trArgs(LabelKey::prefsFileKeptAside, {{"file", QStringLiteral("p.ini.unreadable-1")}});
        GlobalData::startupNotice = notice;
        MyApp app(ShellHooks{}, nullptr);
        app.show();
        QTRY_VERIFY(AppSnackBar::current(app.window()) != nullptr);
        QCOMPARE(AppSnackBar::current(app.window())->text(), notice);
        QVERIFY(!GlobalData::startupNotice.has_value());
    }

    void switchingDestinationsKeepsEachPage() {
        MyApp app(fieldHooks(), nullptr);
        app.show();
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        MasterPage* shell = app.shell();
        auto* oneSat = shell->findChild<QLineEdit*>(QStringLiteral("page1"));
        auto* newQso = shell->findChild<QLineEdit*>(QStringLiteral("page3"));
        QTest::mouseClick(shell->findChild<QAbstractButton*>(QStringLiteral("nav_navOneSat")),
                          Qt::LeftButton);
        QCOMPARE(shell->currentIndex(), 1);
        QTest::keyClicks(oneSat, QStringLiteral("RS-44"));
        QTest::mouseClick(shell->findChild<QAbstractButton*>(QStringLiteral("nav_navNewQso")),
                          Qt::LeftButton);
        QCOMPARE(shell->currentIndex(), 3);
        QTest::keyClicks(newQso, QStringLiteral("QX9ZZZ"));
        // Keyboard: Ctrl+2 goes back to "One Sat".
        QTest::keyClick(app.window(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(shell->currentIndex(), 1);
        QCOMPARE(shell->destination(1), oneSat); // the same page, not a new one
        QCOMPARE(oneSat->text(), QStringLiteral("RS-44"));
        QCOMPARE(newQso->text(), QStringLiteral("QX9ZZZ"));
    }

    void notificationsButtonPushesAPageAndBackReturns() {
        MyApp app(fieldHooks(), nullptr);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        app.shell()->setCurrentIndex(2);
        QTest::mouseClick(app.window()->findChild<QToolButton*>(QStringLiteral("notificationsButton")),
                          Qt::LeftButton);
        QCOMPARE(app.window()->depth(), 2);
        QCOMPARE(app.window()->top()->objectName(), QStringLiteral("NotificationListPage"));
        QVERIFY(!app.shell()->isVisible());
        QVERIFY(shots::save(app.window(), QStringLiteral("shell_notifications_light")));
        // The back button returns; Escape does the same for a second visit.
        QTest::mouseClick(app.window()->top()->findChild<QToolButton*>(QStringLiteral("backButton")),
                          Qt::LeftButton);
        QCOMPARE(app.window()->depth(), 1);
        QCOMPARE(app.shell()->currentIndex(), 2);
        app.shell()->openNotifications();
        QTest::keyClick(app.window()->top(), Qt::Key_Escape);
        QCOMPARE(app.window()->depth(), 1);
        QVERIFY(app.shell()->isVisible());
        QCOMPARE(app.shell()->currentIndex(), 2);
    }

    // A bar's button shows its focus background when the keyboard brought the focus there, not
    // after a click: a clicked button looked as if it were still held.
    void barButtonsShowTheFocusOnlyForTheKeyboard() {
        AppStyle::applyTheme();
        auto* field = new QLineEdit;
        PushedPage page(QStringLiteral("FocusPage"), QStringLiteral("Focus"), field);
        auto* button = new QToolButton;
        button->setFocusPolicy(Qt::StrongFocus);
        button->setFixedSize(40, 40);
        page.addBarWidget(button);
        page.resize(400, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto shade = [button] {
            return button->grab().toImage().pixelColor(button->width() / 2, button->height() / 2);
        };
        const QColor plain = shade();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->hasFocus());
        QTest::mouseMove(field); // the pointer leaves: no hover
        QTRY_VERIFY(!button->underMouse());
        QCOMPARE(shade(), plain);
        field->setFocus(Qt::MouseFocusReason);
        for (int i = 0; i < 5 && !button->hasFocus(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(button->hasFocus());
        QVERIFY(shade() != plain);
        // A click elsewhere and back on it: plain again.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseMove(field);
        QTRY_VERIFY(!button->underMouse());
        QCOMPARE(shade(), plain);
    }

    void mapHearsWhetherItIsInView() {
        ShellHooks hooks;
        QList<bool> flags;
        hooks.destinations[0] = [&flags](QWidget* parent) {
            auto* probe = new VisibilityProbe(parent);
            QObject::connect(probe, &VisibilityProbe::changed, probe, [&flags](bool v) { flags.append(v); });
            return probe;
        };
        MyApp app(hooks, nullptr);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        QVERIFY(!flags.isEmpty());
        QCOMPARE(flags.last(), true);
        app.shell()->setCurrentIndex(4);
        QCOMPARE(flags.last(), false);
        app.shell()->setCurrentIndex(0);
        QCOMPARE(flags.last(), true);
        app.shell()->openNotifications(); // covered by a pushed page
        QCOMPARE(flags.last(), false);
        app.window()->pop();
        QCOMPARE(flags.last(), true);
    }

    void textScaleAndDarkModeApplyAtOnce() {
        MyApp app(fieldHooks(), nullptr);
        app.show();
        auto* title = app.window()->findChild<QLabel*>(QStringLiteral("appTitleLabel"));
        QCOMPARE(title->font().pixelSize(), 21);
        QCOMPARE(title->font().family(), QStringLiteral("RozFontStyleMaster"));
        QVERIFY(QFontInfo(title->font()).family() ==
                QStringLiteral("RozFontStyleMaster")); // the bundled font is used
        QVERIFY(shots::save(app.window(), QStringLiteral("shell_light")));
        GlobalData::fontScale = 1.5;
        GlobalData::isDarkMode = true;
        ThemeNotifier::instance().notify();
        QCOMPARE(title->font().pixelSize(), 32);
        QCOMPARE(QApplication::font().pixelSize(), 21);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF142332));
        GlobalData::fontScale = 1.0;
        ThemeNotifier::instance().notify();
        QCOMPARE(title->font().pixelSize(), 21);
        QVERIFY(shots::save(app.window(), QStringLiteral("shell_dark")));
    }

    void languageChangeRedrawsTheShell() {
        MyApp app(ShellHooks{}, nullptr);
        app.show();
        auto* map = app.window()->findChild<QAbstractButton*>(QStringLiteral("nav_navMap"));
        QCOMPARE(map->text(), QStringLiteral("Map"));
        GlobalData::languageCode = QStringLiteral("de");
        ThemeNotifier::instance().notify(); // what a settings save signals
        QCOMPARE(map->text(), QStringLiteral("Karte"));
        QCOMPARE(app.shell()->destination(4)->findChild<QLabel*>(QStringLiteral("placeholderTitle"))->text(),
                 labels::tr(LabelKey::navSettings, QStringLiteral("de")));
        QCOMPARE(app.window()->findChild<QToolButton*>(QStringLiteral("notificationsButton"))->toolTip(),
                 labels::tr(LabelKey::pageNotifications, QStringLiteral("de")));
    }

    void heavyServicesStartAfterTwoFramesAndFirstRunAfterHalfASecond() {
        ShellHooks hooks;
        int heavyRuns = 0;
        int firstRunShown = 0;
        hooks.heavyServices.append([&heavyRuns]() -> QCoro::Task<void> {
            ++heavyRuns;
            co_return;
        });
        hooks.isFirstTime = []() -> QCoro::Task<bool> { co_return true; };
        hooks.showFirstRun = [&firstRunShown](QWidget*) { ++firstRunShown; };
        MyApp app(hooks, nullptr);
        QCOMPARE(heavyRuns, 0);
        QElapsedTimer timer;
        timer.start();
        app.show();
        QCOMPARE(heavyRuns, 0); // never before the first frame
        QTRY_COMPARE(heavyRuns, 1);
        QTRY_COMPARE(firstRunShown, 1);
        QVERIFY(timer.elapsed() >= 500);
        QTest::qWait(100);
        QCOMPARE(heavyRuns, 1);
        QCOMPARE(firstRunShown, 1);
    }

    void diagnosticsMessageOffersEmail() {
        FakePlatform fake;
        DiagnosticsService diagnostics(fake.clock, fake.urlLauncher, fake.platform.endpoints);
        MyApp app(ShellHooks{}, nullptr, &diagnostics);
        app.show();
        diagnostics.recordError(QStringLiteral("boom"), QString(), QStringLiteral("platform"));
        QTRY_VERIFY(AppSnackBar::current(app.window()) != nullptr);
        AppSnackBar* bar = AppSnackBar::current(app.window());
        QCOMPARE(bar->text(),
                 QStringLiteral("Something went wrong. Click EMAIL to send the diagnostics report."));
        QCOMPARE(bar->tone(), AppSnackTone::warn);
        QVERIFY(bar->hasAction());
        QTest::qWait(50);
        QVERIFY(bar->isVisible()); // with an action it stays up
        auto* email = bar->findChild<QPushButton*>(QStringLiteral("appSnackBarAction"));
        QCOMPARE(email->text(), QStringLiteral("EMAIL"));
        QTest::mouseClick(email, Qt::LeftButton);
        QCOMPARE(fake.urlLauncher.opened.size(), 1);
        QCOMPARE(fake.urlLauncher.opened.first().scheme(), QStringLiteral("mailto"));
        QVERIFY(!bar->isVisible());
    }

    void messageBarReplacesAndFollowsDirection() {
        AppWindow window;
        window.resize(480, 700);
        window.setRoot(new QWidget);
        window.show();
        AppSnackBar::info(&window, QStringLiteral("first"), 50);
        AppSnackBar::success(&window, QStringLiteral("second"));
        AppSnackBar* bar = AppSnackBar::current(&window);
        QCOMPARE(bar->text(), QStringLiteral("second"));
        QCOMPARE(window.findChildren<AppSnackBar*>().size(), 1);
        QCOMPARE(bar->layoutDirection(), Qt::LeftToRight);
        GlobalData::languageCode = QStringLiteral("ar");
        AppSnackBar::autoTone(&window, QStringLiteral("Could not save"), 50);
        QCOMPARE(bar->tone(), AppSnackTone::warn);
        QCOMPARE(bar->layoutDirection(), Qt::RightToLeft);
        QTRY_VERIFY(AppSnackBar::current(&window) == nullptr); // gone after its duration
        // A widget outside any message area: nothing happens.
        QWidget loose;
        AppSnackBar::info(&loose, QStringLiteral("nowhere"));
        QVERIFY(AppSnackBar::current(&loose) == nullptr);
    }

    void toneFromWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        const int warn = int(AppSnackTone::warn);
        const int success = int(AppSnackTone::success);
        const int info = int(AppSnackTone::info);
        for (const char* word : {"fail", "error", "unable", "could not", "couldn't", "invalid",
                                 "please enable", "please enter", "please select", "not found", "too soon"}) {
            QTest::addRow("warn: %s", word)
                << QStringLiteral("Export %1 here").arg(QLatin1String(word)) << warn;
        }
        for (const char* word : {"success", "saved", "added", "scheduled", "sent", "decoded successfully",
                                 "opened", "downloaded", "shared successfully", "deleted successfully"}) {
            QTest::addRow("success: %s", word)
                << QStringLiteral("Log %1.").arg(QLatin1String(word)) << success;
        }
        QTest::newRow("Could not save") << "Could not save" << warn;
        QTest::newRow("fail beats saved") << "Saved, but upload failed" << warn;
        QTest::newRow("cancelled is info") << "Notification cancelled" << info;
        QTest::newRow("empty") << "" << info;
        QTest::newRow("upper case") << "EXPORT DOWNLOADED" << success;
    }

    void toneFromWords() {
        QFETCH(QString, text);
        QFETCH(int, tone);
        QCOMPARE(int(AppSnackBar::toneFor(text)), tone);
    }

    void captureRendersOffScreenWidgets() {
        // Laid out but never shown: a 600 x 100 card, its right half a red panel.
        QWidget card;
        card.resize(600, 100);
        card.setAutoFillBackground(true);
        QPalette palette = card.palette();
        palette.setColor(QPalette::Window, Qt::white);
        card.setPalette(palette);
        auto* layout = new QHBoxLayout(&card);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new QWidget(&card));
        auto* red = new QWidget(&card);
        red->setAutoFillBackground(true);
        QPalette redPalette = red->palette();
        redPalette.setColor(QPalette::Window, Qt::red);
        red->setPalette(redPalette);
        layout->addWidget(red);

        const auto png = captureBoundaryToPng(QPointer<QWidget>(&card), 3);
        QVERIFY(png.has_value());
        QImage image;
        QVERIFY(image.loadFromData(*png, "PNG"));
        QCOMPARE(image.size(), QSize(1800, 300));
        QCOMPARE(image.pixelColor(1700, 150), QColor(Qt::red));
        QCOMPARE(image.pixelColor(100, 150), QColor(Qt::white));
        QVERIFY(!card.isVisible());

        QPointer<QWidget> gone(new QWidget);
        delete gone.data();
        QVERIFY(!captureBoundaryToPng(gone, 3).has_value());
        QVERIFY(!captureBoundaryToPng(QPointer<QWidget>(), 1).has_value());
    }

    // A tall widget is drawn and encoded in strips; the file must hold exactly the picture one
    // drawing of the whole widget gives, seams included, with and without an alpha channel.
    void stripCaptureMatchesOneDrawing_data() {
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<double>("ratio");
        QTest::newRow("opaque, ratio 3") << true << 3.0;
        QTest::newRow("transparent, ratio 2") << false << 2.0;
        QTest::newRow("opaque, ratio 1.5") << true << 1.5;
    }
    void stripCaptureMatchesOneDrawing() {
        QFETCH(bool, opaque);
        QFETCH(double, ratio);
        QWidget sheet;
        sheet.resize(300, 1301);
        sheet.setAutoFillBackground(opaque);
        auto* layout = new QVBoxLayout(&sheet);
        for (int i = 0; i < 40; ++i) {
            auto* label =
                new QLabel(QStringLiteral("Pass %1 — AOS 12:%2 · 45° NE ▲").arg(i).arg(i % 60), &sheet);
            label->setStyleSheet(i % 3 == 0 ? QStringLiteral("background: rgba(200, 40, 40, 120);")
                                            : QString());
            layout->addWidget(label);
        }
        const auto png = captureBoundaryToPng(QPointer<QWidget>(&sheet), ratio);
        QVERIFY(png.has_value());
        QImage written;
        QVERIFY(written.loadFromData(*png, "PNG"));

        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.show();
        QImage whole(sheet.size() * ratio,
                     opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(ratio);
        whole.fill(opaque ? sheet.palette().color(sheet.backgroundRole()) : QColor(Qt::transparent));
        {
            QPainter painter(&whole);
            sheet.render(&painter, QPoint(), QRegion(),
                         QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32;
        QCOMPARE(written.size(), whole.size());
        QVERIFY(written.convertToFormat(format) == whole.convertToFormat(format));
    }

    void serviceFrequencyRow() {
        ServiceFreqRow row(QStringLiteral("IO-86"), Qt::blue, Qt::red, 12);
        QCOMPARE(row.entries().size(), 3);
        QCOMPARE(row.entries().first(), qMakePair(QStringLiteral("SSTV:"), QStringLiteral("435.880")));
        row.resize(600, row.sizeHint().height());
        QVERIFY(row.sizeHint().height() > 0);
        QImage image(row.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        row.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // no window background
        // Each third of the row holds its entry: some label blue and some value red in every cell.
        for (int cell = 0; cell < 3; ++cell) {
            bool sawLabel = false;
            bool sawValue = false;
            for (int x = cell * 200; x < (cell + 1) * 200; ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    sawLabel = sawLabel || (c.blue() > 200 && c.red() < 60);
                    sawValue = sawValue || (c.red() > 200 && c.blue() < 60);
                }
            }
            QVERIFY2(sawLabel && sawValue, qPrintable(QStringLiteral("cell %1").arg(cell)));
        }
        // A satellite without services takes no room and paints nothing.
        row.setSatellite(QStringLiteral("RS-44"));
        QVERIFY(row.entries().isEmpty());
        QCOMPARE(row.sizeHint(), QSize(0, 0));
        image.fill(Qt::white);
        row.render(&image, QPoint(), QRegion(), QWidget::RenderFlags()); // no window background
        QCOMPARE(image.pixelColor(300, image.height() / 2), QColor(Qt::white));
    }

    void upperCaseFieldKeepsTheCursor() {
        QLineEdit field;
        field.setValidator(new UpperCaseTextFormatter(&field));
        field.show();
        QTest::keyClicks(&field, QStringLiteral("qx9zz"));
        QCOMPARE(field.text(), QStringLiteral("QX9ZZ"));
        QCOMPARE(field.cursorPosition(), 5);
        field.setCursorPosition(2);
        QTest::keyClicks(&field, QStringLiteral("a"));
        QCOMPARE(field.text(), QStringLiteral("QXA9ZZ"));
        QCOMPARE(field.cursorPosition(), 3);
        QCOMPARE(UpperCaseTextFormatter::format(QStringLiteral("straße ll93eo")),
                 QStringLiteral("STRAßE LL93EO"));
    }

    // The shell's own texts (bars, placeholders, the pushed page) follow the language.
    void everyTextFollowsTheLanguage_data() { uitexts::addLanguageRows(); }
    void everyTextFollowsTheLanguage() {
        QFETCH(QString, language);
        GlobalData::languageCode = language;
        MyApp app(ShellHooks{}, nullptr);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        QStringList found = uitexts::unexplainedTexts(app.window(), language);
        app.shell()->openNotifications();
        found += uitexts::unexplainedTexts(app.window()->top(), language);
        QVERIFY(shots::save(app.window(), QStringLiteral("shell_notifications_") + language));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Every text colour of the theme reads on its surface: WCAG 4.5:1, 3:1 for large bold text.
    void themeTextsAreReadable() {
        QCOMPARE(qRound(ThemeColors::contrastRatio(Qt::white, Qt::black) * 100), 2100);
        QCOMPARE(qRound(ThemeColors::contrastRatio(QColor::fromRgba(ThemeColors::blue), Qt::white) * 100),
                 312);
        QStringList faint;
        for (const bool dark : {false, true}) {
            GlobalData::isDarkMode = dark;
            for (const ThemeColors::TextPair& pair : ThemeColors::textPairs()) {
                for (const QColor& below : pair.below) {
                    const QColor surface = ThemeColors::over(pair.surface, below);
                    const double ratio =
                        ThemeColors::contrastRatio(ThemeColors::over(pair.text, surface), surface);
                    if (ratio < (pair.largeBold ? 3.0 : 4.5)) {
                        faint.append(QStringLiteral("%1 (%2): %3")
                                         .arg(QLatin1String(pair.name), dark ? "dark" : "light")
                                         .arg(ratio, 0, 'f', 2));
                    }
                }
            }
        }
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
    }

    void screenshotsInThreeLanguagesAndBothThemes() {
        if (shots::folder().isEmpty()) {
            QSKIP("Set KESTROVA_SHOTS=<folder> to write the screenshots.");
        }
        for (const char* code : {"en", "ar", "ja"}) {
            for (const bool dark : {false, true}) {
                GlobalData::languageCode = QString::fromLatin1(code);
                GlobalData::isDarkMode = dark;
                AppStyle::applyTheme();
                MyApp app(ShellHooks{}, nullptr);
                app.window()->resize(480, 800);
                app.show();
                QVERIFY(QTest::qWaitForWindowExposed(app.window()));
                app.shell()->setCurrentIndex(4);
                AppSnackBar::show(app.window(), labels::tr(LabelKey::settingsAppliedTapSaveAll), 60000,
                                  AppSnackTone::success);
                QVERIFY(shots::save(
                    app.window(),
                    QStringLiteral("shell_%1_%2")
                        .arg(QLatin1String(code), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
    }

    // A round button over the map repaints with everything under it: its disc is drawn once and
    // copied, drawn again only for another state or look, and shows the state's colours.
    void roundButtonDrawsItsDiscOnlyForANewState() {
        QWidget window;
        window.resize(120, 120);
        auto* button = new RoundButton(&window);
        button->setGeometry(20, 20, 40, 40);
        const RoundButton::Look look{QColor(10, 20, 30), QColor(200, 10, 10), QColor(0, 0, 0),
                                     QColor(0, 0, 255)};
        button->setLook(look);
        auto* before = new RoundButton(&window); // holds the focus first
        before->setGeometry(70, 20, 40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());
        const auto pixelAt = [button](QPoint at) { return button->grab().toImage().pixelColor(at); };
        QCOMPARE(pixelAt({8, 20}), look.background);
        const int first = button->discRenders();
        for (int i = 0; i < 5; ++i) {
            button->repaint();
        }
        (void)pixelAt({8, 20});
        QCOMPARE(button->discRenders(), first);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QCOMPARE(pixelAt({1, 20}), look.focus);
        QCOMPARE(pixelAt({8, 20}), look.background);
        QCOMPARE(button->discRenders(), first + 1);
        RoundButton::Look other = look;
        other.background = QColor(40, 50, 60);
        button->setLook(other);
        QCOMPARE(pixelAt({8, 20}), other.background);
        QCOMPARE(button->discRenders(), first + 2);
    }

    void windowGeometryIsRemembered() {
        FakePreferencesStore store;
        {
            MyApp app(ShellHooks{}, &store);
            app.show();
            app.window()->resize(611, 733);
            app.window()->close();
        }
        QVERIFY(store.contains(QStringLiteral("window_geometry")));
        MyApp again(ShellHooks{}, &store);
        QCOMPARE(again.window()->size(), QSize(611, 733));
    }
};

QTEST_MAIN(TestShellUi)
#include "tst_shell_ui.moc"
