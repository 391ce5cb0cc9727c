// The tip dialog, the first-run dialog and their start-up hooks.

#include "core/global_data.h"
#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "fakes/screenshots.h"
#include "fakes/ui_texts.h"
#include "help/tips_service.h"
#include "help/ui/first_time_dialog.h"
#include "help/ui/help_hooks.h"
#include "help/ui/tips_dialog.h"
#include "i18n/globallables.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/my_app.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

namespace {
const QString kFiveTips = QStringLiteral(KESTROVA_TEST_FIXTURES "/tips/five_tips.json");

// The window with the dialog drawn where it stands over it.
bool saveShot(QWidget* window, QWidget* dialog, const QString& name) {
    return shots::saveDrawn(name, [window, dialog] {
        QPixmap shot = window->grab();
        QPainter painter(&shot);
        painter.fillRect(shot.rect(), QColor(0, 0, 0, 110));
        painter.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)),
                           dialog->grab());
        painter.end();
        return shot;
    });
}

template <typename T>
T* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<T*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

AppTip sampleTip() {
    return AppTip{
        3,
        {{QStringLiteral("en"), QStringLiteral("Listen before you transmit")},
         {QStringLiteral("ar"), QStringLiteral("استمع قبل أن ترسل")}},
        {{QStringLiteral("en"), QStringLiteral("Tune in to the downlink first and listen for a few seconds. "
                                               "If you cannot hear the satellite, nobody can hear you.")},
         {QStringLiteral("ar"), QStringLiteral("اضبط جهازك أولاً على الوصلة الهابطة واستمع بضع ثوانٍ. إن لم "
                                               "تسمع القمر الصناعي فلن يسمعك أحد.")}}};
}

// A plain main window to put dialogs over.
struct Host {
    Host() {
        window.resize(480, 800);
        window.setObjectName(QStringLiteral("host"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
};

// A tip dialog open over a host window, and whether showTipDialog has completed.
struct TipRig {
    TipRig()
        : tips(fake.preferences, fake.clock, kFiveTips)
        , running(run(*this)) {}
    static QCoro::Task<void> run(TipRig& rig) {
        const AppTip tip = sampleTip();
        co_await showTipDialog(&rig.host.window, tip, rig.tips);
        rig.closed = true;
    }
    TipDialog* dialog() const { return openDialog<TipDialog>(); }

    FakePlatform fake;
    TipsService tips;
    Host host;
    bool closed = false;
    QCoro::Task<void> running;
};
} // namespace

class TestHelpUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        GlobalData::resetToInitial();
        AppStyle::registerFonts();
        AppStyle::applyTheme();
        TipsService::enabledNotifier().setValue(true);
    }
    void cleanup() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(widget) != nullptr) {
                delete widget;
            }
        }
    }

    void tipDialogInEachLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("en") << "en" << false << "Listen before you transmit" << Qt::LeftToRight;
        QTest::newRow("ar") << "ar" << false << "استمع قبل أن ترسل" << Qt::RightToLeft;
        QTest::newRow("en dark") << "en" << true << "Listen before you transmit" << Qt::LeftToRight;
    }
    void tipDialogInEachLanguage() {
        QFETCH(QString, lang);
        QFETCH(bool, dark);
        QFETCH(QString, title);
        QFETCH(Qt::LayoutDirection, direction);
        GlobalData::languageCode = lang;
        GlobalData::isDarkMode = dark;
        AppStyle::applyTheme();
        TipRig rig;
        auto* dialog = rig.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->layoutDirection(), direction);
        // A right-to-left text starts with a right-to-left mark, so its first word cannot turn it.
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("tipTitle"))->text(),
                 labels::directed(title, lang));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("tipBody"))->textFormat() == Qt::PlainText);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(saveShot(&rig.host.window, dialog,
                         QStringLiteral("tip_dialog_%1%2").arg(lang, dark ? "_dark" : "")));
        // Keyboard: "Got it" has the focus and Enter closes.
        auto* gotIt = dialog->findChild<QPushButton*>(QStringLiteral("tipGotIt"));
        QCOMPARE(QApplication::focusWidget(), gotIt);
        QTest::keyClick(gotIt, Qt::Key_Return);
        QTRY_VERIFY(rig.closed);
        QCOMPARE(rig.fake.preferences.store.getBool(prefkeys::tipsEnabled), std::nullopt);
    }

    // No tip loses its last line, in any language or at the largest text scale.
    void everyTipFitsItsDialog() {
        for (const double scale : {1.0, 1.4}) {
            for (const char* code : {"en", "ar", "ja", "de"}) {
                GlobalData::fontScale = scale;
                GlobalData::languageCode = QString::fromLatin1(code);
                AppStyle::applyTheme();
                FakePlatform fake;
                TipsService tips(fake.preferences, fake.clock);
                QVERIFY(tips.tips().size() >= 20);
                Host host;
                for (const AppTip& tip : tips.tips()) {
                    TipDialog dialog(tip, tips, &host.window);
                    dialog.show();
                    auto* body = dialog.findChild<QLabel*>(QStringLiteral("tipBody"));
                    QVERIFY2(
                        body->height() >= body->heightForWidth(body->width()),
                        qPrintable(QStringLiteral("tip %1 in %2 at %3").arg(tip.id).arg(code).arg(scale)));
                }
            }
        }
    }

    // The same over the program's own window, whose style sheets and fonts reach the card only
    // once it is shown: the text keeps its last line and the buttons stay inside the card.
    void everyTipFitsOverTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::newRow("520x900, 1.4") << QSize(520, 900) << 1.4;
        QTest::newRow("520x900, 1.0") << QSize(520, 900) << 1.0;
        QTest::newRow("wide, 1.4") << QSize(1600, 1000) << 1.4;
    }
    void everyTipFitsOverTheWindow() {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        const auto restore = qScopeGuard([] {
            GlobalData::fontScale = 1.0;
            GlobalData::languageCode = QStringLiteral("en");
            AppStyle::applyTheme();
        });
        for (const char* code : {"en", "de", "ja", "ar"}) {
            GlobalData::fontScale = scale;
            GlobalData::languageCode = QString::fromLatin1(code);
            AppStyle::applyTheme();
            FakePlatform fake;
            TipsService tips(fake.preferences, fake.clock);
            ShellHooks hooks;
            MyApp app(hooks, &fake.preferences.store);
            app.window()->resize(window);
            app.show();
            QVERIFY(QTest::qWaitForWindowExposed(app.window()));
            for (const AppTip& tip : tips.tips()) {
                auto* dialog = new TipDialog(tip, tips, app.window());
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->show();
                QVERIFY(QTest::qWaitForWindowExposed(dialog));
                const auto* body = dialog->findChild<QLabel*>(QStringLiteral("tipBody"));
                const auto* gotIt = dialog->findChild<QPushButton*>(QStringLiteral("tipGotIt"));
                const QString where = QStringLiteral("tip %1 in %2").arg(tip.id).arg(QLatin1String(code));
                QVERIFY2(body->height() >= body->heightForWidth(body->width()), qPrintable(where));
                QVERIFY2(gotIt->geometry().bottom() < dialog->height(), qPrintable(where));
                dialog->close();
            }
        }
    }

    // The tip stays centred on its window as the window is resized.
    void tipStaysCentredOnItsWindow() {
        TipRig rig;
        auto* dialog = rig.dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const auto centred = [&] {
            const QPoint offset = dialog->geometry().center() - rig.host.window.geometry().center();
            return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
        };
        QVERIFY(centred());
        rig.host.window.resize(900, 640);
        QTRY_VERIFY(centred());
    }

    void tipDialogCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click outside") << "outside";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close mark") << "mark";
        QTest::newRow("never show again") << "never";
    }
    void tipDialogCloses() {
        QFETCH(QString, how);
        TipRig rig;
        auto* dialog = rig.dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (how == QLatin1String("outside")) {
            const QPoint corner = rig.host.window.mapToGlobal(QPoint(5, 5));
            QVERIFY(!dialog->geometry().contains(corner));
            QTest::mouseClick(rig.host.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (how == QLatin1String("mark")) {
            QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("tipCloseButton")), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("tipNeverShowAgain")),
                              Qt::LeftButton);
        }
        QTRY_VERIFY(rig.closed);
        const bool never = how == QLatin1String("never");
        QCOMPARE(rig.fake.preferences.store.getBool(prefkeys::tipsEnabled),
                 never ? std::optional(false) : std::nullopt);
        QCOMPARE(TipsService::enabledNotifier().value(), !never);
    }

    // The guide and the tip dialog speak the chosen language throughout.
    void everyTextFollowsTheLanguage() {
        for (const char* code : {"de", "ja", "ar"}) {
            const QString language = QString::fromLatin1(code);
            GlobalData::languageCode = language;
            FakePlatform fake;
            Host host;
            QPointer<FirstTimeDialog> guide = FirstTimeDialog::present(
                &host.window, fake.preferences, fake.urlLauncher, Endpoints::defaults());
            QVERIFY(guide);
            QStringList found = uitexts::unexplainedTexts(guide, language);
            guide->close();
            TipRig rig;
            QVERIFY(rig.dialog());
            found += uitexts::unexplainedTexts(rig.dialog(), language,
                                               {QStringLiteral("tipTitle"), QStringLiteral("tipBody")});
            rig.dialog()->close(); // the rig's coroutine ends before the rig does
            QTRY_VERIFY(rig.closed);
            QVERIFY2(found.isEmpty(),
                     qPrintable(language + QLatin1Char('\n') + found.join(QLatin1Char('\n'))));
        }
    }

    void firstRunDialogOnlyClosesByItsButton_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("en") << "en" << Qt::LeftToRight;
        QTest::newRow("ar") << "ar" << Qt::RightToLeft;
    }
    void firstRunDialogOnlyClosesByItsButton() {
        QFETCH(QString, lang);
        QFETCH(Qt::LayoutDirection, direction);
        GlobalData::languageCode = lang;
        FakePlatform fake;
        Endpoints endpoints = Endpoints::defaults();
        endpoints.n2yoWebSite = QStringLiteral("https://n2yo.example.test/");
        Host host;
        QPointer<FirstTimeDialog> dialog =
            FirstTimeDialog::present(&host.window, fake.preferences, fake.urlLauncher, endpoints);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->layoutDirection(), direction);
        QVERIFY(dialog->height() <= host.window.height());
        QVERIFY(saveShot(&host.window, dialog, QStringLiteral("first_run_dialog_%1").arg(lang)));

        QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        QTest::qWait(50);
        QVERIFY(dialog && dialog->isVisible());

        auto* link = dialog->findChild<QPushButton*>(QStringLiteral("n2yoLink"));
        QVERIFY(link->text().contains(endpoints.n2yoWebSite));
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(fake.urlLauncher.opened, QList<QUrl>{QUrl(endpoints.n2yoWebSite)});
        fake.urlLauncher.openable = false; // a launcher that cannot open it is not asked to
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(fake.urlLauncher.opened.size(), 1);

        QVERIFY(runTask(FirstTimeDialog::isFirstTime(fake.preferences)));
        auto* gotIt = dialog->findChild<QPushButton*>(QStringLiteral("firstTimeGotIt"));
        QCOMPARE(QApplication::focusWidget(), gotIt);
        QTest::keyClick(gotIt, Qt::Key_Space);
        QTRY_VERIFY(!dialog);
        QVERIFY(!runTask(FirstTimeDialog::isFirstTime(fake.preferences)));
    }

    // A choice that could not be stored is said, not swallowed; the guide closes all the same.
    void failedAcknowledgementIsReported() {
        FakePlatform fake;
        fake.preferences.store.failWritesOf(prefkeys::firstTimeLaunch);
        Host host;
        AppSnackBar::enableFor(&host.window);
        QPointer<FirstTimeDialog> dialog =
            FirstTimeDialog::present(&host.window, fake.preferences, fake.urlLauncher, Endpoints::defaults());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("firstTimeGotIt")), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(AppSnackBar::current(&host.window));
        QVERIFY(AppSnackBar::current(&host.window)
                    ->text()
                    .startsWith(labels::tr(LabelKey::snackErrorSavingSettings)));
        QVERIFY(runTask(FirstTimeDialog::isFirstTime(fake.preferences)));
    }

    void aTallGuideScrollsInsideASmallWindow() {
        FakePlatform fake;
        QWidget small;
        small.resize(360, 320);
        small.show();
        QVERIFY(QTest::qWaitForWindowExposed(&small));
        auto* dialog =
            FirstTimeDialog::present(&small, fake.preferences, fake.urlLauncher, Endpoints::defaults());
        QVERIFY(dialog->height() <= small.height());
        auto* scroll = dialog->findChild<QAbstractScrollArea*>(QStringLiteral("firstTimeScroll"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    void startUpShowsTheGuideUntilAcknowledgedThenTips() {
        FakePlatform fake;
        TipsService tips(fake.preferences, fake.clock, kFiveTips);
        ShellHooks hooks;
        addHelpHooks(hooks, fake.preferences, fake.urlLauncher, Endpoints::defaults(), tips);
        const auto start = [&](bool guide, bool tip) {
            MyApp app(hooks, nullptr);
            app.show();
            QVERIFY(QTest::qWaitForWindowExposed(app.window()));
            if (guide) {
                QTRY_VERIFY(openDialog<FirstTimeDialog>() != nullptr);
            } else if (tip) {
                QTRY_VERIFY(openDialog<TipDialog>() != nullptr);
            } else {
                QTest::qWait(800); // past the guide's 500 ms delay: nothing may come
            }
            QCOMPARE(openDialog<FirstTimeDialog>() != nullptr, guide);
            QCOMPARE(openDialog<TipDialog>() != nullptr, tip);
            if (guide) {
                QTest::mouseClick(
                    openDialog<FirstTimeDialog>()->findChild<QPushButton*>(QStringLiteral("firstTimeGotIt")),
                    Qt::LeftButton);
                QTRY_VERIFY(openDialog<FirstTimeDialog>() == nullptr);
            }
            cleanup();
        };
        start(true, false); // first start: the guide alone
        QVERIFY(!fake.preferences.store.contains(prefkeys::tipsLastShownMs));
        start(false, true); // the guide never returns; the first tip of the week
        QCOMPARE(fake.preferences.store.getInt(prefkeys::tipsLastShownMs), fake.clock.nowMs());
        QCOMPARE(fake.preferences.store.getInt(prefkeys::tipsShownThisWeekCount), 1);
        fake.clock.advanceMs(86'400'000);
        start(false, false); // a day later: too soon for another tip
    }
};

QTEST_MAIN(TestHelpUi)
#include "tst_help_ui.moc"
