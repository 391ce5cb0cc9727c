// The settings screen, driven through its widgets as a user would.

#include "aprs/aprs_location_lookup.h"
#include "catalogue/satellite_defaults.h"
#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "fakes/ui_texts.h"
#include "help/tips_service.h"
#include "i18n/globallables.h"
#include "notifications/notification_settings_manager.h"
#include "platform/autostart.h"
#include "settings/ui/settings_dialogs.h"
#include "settings/ui/settings_page.h"
#include "settings/ui/settings_widgets.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/master_page.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/responsive_columns.h"
#include "shell/wrapping_check_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(FakeHttpResponse)

namespace {
const QString kReference = QStringLiteral("DB0LJ-10");

QByteArray beaconwebFound() {
    return R"({"command":"get","result":"ok","found":1,"what":"loc","entries":[{"name":"DB0LJ-10","lat":"50.10","lng":"8.60","lasttime":"1765800000"}]})";
}

// Everything the screen works with, over fakes.
struct Harness {
    FakePlatform fake;
    SettingsManager settings{fake.preferences, fake.clock};
    NotificationSettingsManager notifications{fake.preferences};
    TipsService tips{fake.preferences, fake.clock,
                     QStringLiteral(KESTROVA_TEST_FIXTURES "/tips/five_tips.json")};
    FakeHttpServer beaconweb;
    QNetworkAccessManager network;
    AprsLocationLookup lookup{network, fake.clock, AprsLocationLookup::Options{beaconweb.baseUrl()}};
    QTemporaryDir config;
    Autostart autostart{QStringLiteral("/usr/bin/kestrova"), config.path()};
    std::unique_ptr<AppWindow> window;
    SettingsPage* page = nullptr;
    std::unique_ptr<MyApp> app; // last: it goes before the services the screen uses

    FakePreferencesStore& store() { return fake.preferences.store; }

    SettingsPageServices services() {
        SettingsPageServices s;
        s.settings = &settings;
        s.notificationSettings = &notifications;
        s.tips = &tips;
        s.aprsLookup = &lookup;
        s.urlLauncher = &fake.urlLauncher;
        s.endpoints = Endpoints::defaults();
        s.autostart = &autostart;
        return s;
    }

    // The screen as the "My Settings" destination of the whole shell, shown at `size` and loaded.
    MyApp* openInShell(QSize size) {
        ShellHooks hooks;
        hooks.destinations[4] = [this](QWidget* parent) {
            return page = new SettingsPage(services(), parent);
        };
        app = std::make_unique<MyApp>(hooks, &store());
        app->window()->resize(size);
        app->show();
        app->shell()->setCurrentIndex(4);
        if (!QTest::qWaitFor([this] { return !page->state().isLoading; })) {
            return nullptr;
        }
        return app.get();
    }

    // The screen alone in a window, loaded.
    SettingsPage* open() {
        window = std::make_unique<AppWindow>();
        page = new SettingsPage(services());
        window->setRoot(page);
        window->resize(520, 900);
        window->show();
        if (!QTest::qWaitFor([this] { return !page->state().isLoading; })) {
            return nullptr;
        }
        return page;
    }

    template <typename T = QWidget>
    T* find(const QString& name) const {
        return page->findChild<T*>(name);
    }
    QCheckBox* box(const QString& name) const { return find<QCheckBox>(name); }
    QLineEdit* field(const QString& name) const { return find<QLineEdit>(name); }
    SaveAllButton* saveAll() const { return find<SaveAllButton>(QStringLiteral("btnSaveAll")); }
    QStringList shownSatellites(int column) const {
        QStringList names;
        for (QCheckBox* b :
             find(QStringLiteral("satelliteColumn%1").arg(column))->findChildren<QCheckBox*>()) {
            names.append(b->text());
        }
        return names;
    }
    QString snack() const {
        AppSnackBar* bar = AppSnackBar::current(page);
        return bar != nullptr ? bar->text() : QString();
    }
    void save() {
        QTest::mouseClick(saveAll(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !page->state().isLoading; }));
    }
    // Answers the next dialog of `objectName` by clicking its button `buttonName`.
    void answerDialog(const QString& objectName, const QString& buttonName) {
        QTimer::singleShot(0, page, [objectName, buttonName] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == objectName && top->isVisible()) {
                    top->findChild<QPushButton*>(buttonName)->click();
                    return;
                }
            }
        });
    }
    int requestsFor(const QString& callsign) const {
        int count = 0;
        for (const FakeHttpRequest& request : beaconweb.requests()) {
            count += request.query().queryItemValue(QStringLiteral("name")) == callsign ? 1 : 0;
        }
        return count;
    }
};

QWidget* visibleTopLevel(const QString& objectName) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == objectName && top->isVisible()) {
            return top;
        }
    }
    return nullptr;
}
} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        GlobalData::resetToInitial();
        AppStyle::registerFonts();
        AppStyle::applyTheme();
        TipsService::enabledNotifier().setValue(true);
    }
    void cleanup() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(top) != nullptr) {
                top->close();
            }
        }
    }

    void defaultGridShows76InTwoColumnsWithoutSilentGhost() {
        Harness h;
        QVERIFY(h.open());
        QCOMPARE(h.shownSatellites(0).size(), 38);
        QCOMPARE(h.shownSatellites(1).size(), 38);
        QVERIFY(!h.box(QStringLiteral("sat_Silent-Ghost")));
        const QStringList& catalogue = SatelliteData::selectableSatellites();
        QCOMPARE(h.shownSatellites(0).first(), catalogue.first());
        QCOMPARE(catalogue.last(), QStringLiteral("Silent-Ghost"));
        QCOMPARE(h.shownSatellites(1).last(), catalogue.at(catalogue.size() - 2));
        QVERIFY(!h.saveAll()->isEnabled());
        QVERIFY(!h.saveAll()->isChangedLook());
    }

    void oddTypeFilterLengthensTheFirstColumnAndIsNoEdit() {
        Harness h;
        QVERIFY(h.open());
        // Whichever type has an odd number of satellites in the catalogue.
        std::optional<SatelliteTypeInfo> odd;
        for (const SatelliteTypeInfo& type : SatelliteTypes::all()) {
            const auto count = std::count_if(
                SatelliteData::selectableSatellites().begin(), SatelliteData::selectableSatellites().end(),
                [&type](const QString& n) { return SatelliteTypes::has(n, type.type); });
            if (count % 2 == 1 && count > 1) {
                odd = type;
                break;
            }
        }
        QVERIFY2(odd.has_value(), "the catalogue has a type with an odd count");
        auto* chip = h.find<LegendChip>(QStringLiteral("legend_") + QLatin1String(odd->legend));
        QTest::mouseClick(chip, Qt::LeftButton);
        const QStringList first = h.shownSatellites(0);
        const QStringList second = h.shownSatellites(1);
        QCOMPARE(first.size(), second.size() + 1);
        for (const QString& name : first + second) {
            QVERIFY2(SatelliteTypes::has(name, odd->type), qPrintable(name));
        }
        QVERIFY(chip->isSelectedFilter());
        QVERIFY(h.find<LegendChip>(QStringLiteral("legend_FM"))->isDimmed() ||
                odd->type == SatelliteType::fm);
        QVERIFY(!h.page->state().hasChanges);
        QTest::mouseClick(chip, Qt::LeftButton); // the same chip again clears the filter
        QCOMPARE(h.shownSatellites(0).size() + h.shownSatellites(1).size(), 76);
        QVERIFY(!chip->isSelectedFilter());
    }

    void allOffUnderAFilterSwitchesOffAll77() {
        Harness h;
        QVERIFY(h.open());
        QTest::mouseClick(h.find<LegendChip>(QStringLiteral("legend_SSTV")), Qt::LeftButton);
        QTest::mouseClick(h.find<QPushButton>(QStringLiteral("satellitesAllOff")), Qt::LeftButton);
        QVERIFY(h.page->state().hasChanges);
        h.save();
        for (const QString& name : SatelliteData::selectableSatellites()) {
            QCOMPARE(h.store().raw(prefkeys::satellite(name)), QVariant(false));
        }
        QVERIFY(!h.box(QStringLiteral("sat_ISS"))->isChecked());
    }

    void invalidFieldBlocksTheSave_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("key without dash") << "n2yoApiKeyField"
                                          << "ABCDEFGHIJ"
                                          << "API key format should contain dashes (-)";
        QTest::newRow("short key") << "n2yoApiKeyField"
                                   << "AB-CD"
                                   << "API key seems too short";
        QTest::newRow("one-letter domain") << "emailField"
                                           << "op@example.c"
                                           << "Please enter a valid email address";
        const QString grid =
            QStringLiteral("Enter a 4-, 6- or 8-character grid locator (e.g. JO31 or LL93eo) "
                           "or coordinates (e.g. 40.7128,-74.0060)");
        QTest::newRow("grid outside the field letters") << "gridField"
                                                        << "ZZ99" << grid;
        QTest::newRow("grid of two characters") << "gridField"
                                                << "JO" << grid;
        QTest::newRow("latitude past the pole") << "gridField"
                                                << "95.0,7.0" << grid;
        QTest::newRow("station above Everest")
            << "stationHeightField"
            << "9000"
            << "Enter the station’s height in metres above sea level, from -500 to 8900";
    }
    void invalidFieldBlocksTheSave() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Harness h;
        QVERIFY(h.open());
        QTest::keyClicks(h.field(fieldName), typed);
        h.save();
        auto* error = h.find<QLabel>(fieldName + QStringLiteral("Error"));
        QVERIFY(error->isVisibleTo(h.page));
        QCOMPARE(error->text(), message);
        QVERIFY(h.store().writeLog().isEmpty()); // nothing written, not even the in-flight flag
        QVERIFY(h.page->state().hasChanges);
        // Put right, the message goes and the save goes through.
        h.field(fieldName)->clear();
        QTest::keyClick(h.field(fieldName), Qt::Key_Space);
        QVERIFY(!error->isVisibleTo(h.page));
        h.save();
        QCOMPARE(h.snack(), QStringLiteral("Settings saved successfully!"));
    }

    void emailKeptAsTypedCallsignUpperCasedAndSavedInOrder() {
        Harness h;
        QVERIFY(h.open());
        QSignalSpy satellites(&SatelliteSettingsNotifier::instance(), &ChangeNotifier::changed);
        QSignalSpy theme(&ThemeNotifier::instance(), &ChangeNotifier::changed);
        QTest::keyClicks(h.field(QStringLiteral("emailField")), QStringLiteral("Op@example.org"));
        QCOMPARE(h.field(QStringLiteral("emailField"))->text(), QStringLiteral("Op@example.org"));
        QTest::keyClicks(h.field(QStringLiteral("callsignField")), QStringLiteral(" qx9zzz "));
        QTest::keyClicks(h.field(QStringLiteral("gridField")), QStringLiteral("ll93EO"));
        QCOMPARE(h.field(QStringLiteral("gridField"))->text(), QStringLiteral("LL93eo"));
        QTest::keyClicks(h.field(QStringLiteral("stationHeightField")), QStringLiteral("4200"));
        QVERIFY(h.saveAll()->isEnabled());
        h.save();
        QCOMPARE(h.store().raw(prefkeys::stationHeight).toDouble(), 4200.0);
        QCOMPARE(h.store().raw(prefkeys::defaultEmail).toString(), QStringLiteral("Op@example.org"));
        QCOMPARE(h.store().raw(prefkeys::defaultCallsign).toString(), QStringLiteral("QX9ZZZ"));
        QCOMPARE(h.store().raw(prefkeys::defaultGridLocation).toString(), QStringLiteral("LL93eo"));
        const QStringList& log = h.store().writeLog();
        QCOMPARE(log.first(), QString(prefkeys::settingsSaveInFlight));
        QCOMPARE(log.at(1), QString(prefkeys::settingsAtomicSnapshot));
        QCOMPARE(log.at(2), QString(prefkeys::defaultEmail));
        QCOMPARE(log.last(), QString(prefkeys::settingsSaveInFlight));
        QVERIFY(log.indexOf(prefkeys::notifMinutesBefore) < log.indexOf(prefkeys::gridHuntingEnabled));
        QVERIFY(log.indexOf(prefkeys::aprsCallsign) < log.indexOf(prefkeys::tipsEnabled));
        QVERIFY(log.indexOf(prefkeys::fontScale) < log.indexOf(prefkeys::languageCode));
        QCOMPARE(h.store().raw(prefkeys::settingsSaveInFlight), QVariant(false));
        QCOMPARE(satellites.size(), 1);
        QCOMPARE(theme.size(), 1);
        QCOMPARE(h.snack(), QStringLiteral("Settings saved successfully!"));
        QVERIFY(!h.saveAll()->isEnabled());
        QTRY_VERIFY(h.saveAll()->lookProgress() == 0.0); // back to blue
    }

    void aprsCallFieldKeepsOnlyCallsignCharacters() {
        Harness h;
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        QVERIFY(h.open());
        QLineEdit* call = h.field(QStringLiteral("aprsCallsignField"));
        QVERIFY(call->isVisibleTo(h.page));
        QTest::keyClicks(call, QStringLiteral("qx9/zz z-13abcdef"));
        QCOMPARE(call->text(), QStringLiteral("QX9ZZZ-13A"));
        QVERIFY(h.page->state().hasChanges);
    }

    void fontScaleIsStoredAtOnceAndRescalesTheWindow() {
        Harness h;
        h.store().putRaw(prefkeys::defaultCallsign, QStringLiteral("QX9ZZZ"));
        ShellHooks hooks;
        hooks.destinations[4] = [&h](QWidget* parent) {
            return h.page = new SettingsPage(h.services(), parent);
        };
        MyApp app(hooks, &h.store());
        app.show();
        QTRY_VERIFY(!h.page->state().isLoading);
        QSignalSpy theme(&ThemeNotifier::instance(), &ChangeNotifier::changed);
        auto* caption = h.find<QLabel>(QStringLiteral("fontScaleValue"));
        const int before = caption->font().pixelSize();
        auto* slider = h.find<QSlider>(QStringLiteral("settingFontScale"));
        slider->setFocus();
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(slider, Qt::Key_Right);
        }
        QCOMPARE(caption->text(), QStringLiteral("1.20"));
        QTRY_COMPARE(h.store().raw(prefkeys::fontScale).toDouble(), 1.2);
        QCOMPARE(GlobalData::fontScale, 1.2);
        QCOMPARE(theme.size(), 4);
        QVERIFY(caption->font().pixelSize() > before);
        QVERIFY(app.window()->findChild<QLabel*>(QStringLiteral("appTitleLabel"))->font().pixelSize() > 21);
        QVERIFY(h.saveAll()->isEnabled());
        QVERIFY(h.saveAll()->isChangedLook());
        QTRY_COMPARE(h.saveAll()->lookProgress(), 1.0);
        h.save();
        QCOMPARE(h.store().raw(prefkeys::defaultCallsign).toString(), QStringLiteral("QX9ZZZ"));
        QCOMPARE(h.store().raw(prefkeys::fontScale).toDouble(), 1.2);
    }

    void gridHuntingOffClearsItsSwitchesAndTheMapsAprsAtOnce() {
        Harness h;
        for (const QLatin1String key :
             {prefkeys::gridHuntingEnabled, prefkeys::placeWorkedGrids, prefkeys::placeCoverageCircles,
              prefkeys::placeGridLines, prefkeys::aprsEnabled}) {
            h.store().putRaw(key, true);
        }
        QVERIFY(h.open());
        QVERIFY(GlobalData::aprsEnabled);
        const QStringList subs{"gridShowWorkedGrids", "settingPlaceCoverageCircles", "gridShowGridLines",
                               "settingShowAprsBeacons"};
        for (const QString& name : subs) {
            QVERIFY(h.box(name)->isChecked());
        }
        h.box(QStringLiteral("settingEnableGridHunting"))->click();
        QVERIFY(!GlobalData::aprsEnabled);
        QVERIFY(!h.find(QStringLiteral("gridHuntingBlock"))->isVisibleTo(h.page));
        for (const QString& name : subs) {
            QVERIFY2(!h.box(name)->isChecked(), qPrintable(name));
        }
        QCOMPARE(h.store().raw(prefkeys::aprsEnabled), QVariant(true)); // stored only on save
        h.save();
        QCOMPARE(h.store().raw(prefkeys::aprsEnabled), QVariant(false));
        QCOMPARE(h.store().raw(prefkeys::placeGridLines), QVariant(false));
    }

    // The start with the desktop session is written at once (it is the desktop's, not a setting
    // of the form), and a failure says so and leaves the switch as the desktop has it.
    void startWithTheSessionIsAppliedAtOnce() {
        Harness h;
        h.store().setBool(prefkeys::notifEnabled, true);
        QVERIFY(h.open());
        QCheckBox* start = h.box(QStringLiteral("settingStartWithSession"));
        QVERIFY(start && start->isVisibleTo(h.page) && !start->isChecked());
        QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(8, start->height() / 2));
        QVERIFY(QFile::exists(h.autostart.entryPath()));
        QVERIFY(start->isChecked());
        QVERIFY(!h.page->state().hasChanges);
        QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(8, start->height() / 2));
        QVERIFY(!QFile::exists(h.autostart.entryPath()));
        // A file where the autostart folder belongs.
        QVERIFY(QDir(h.config.filePath(QStringLiteral("autostart"))).removeRecursively());
        QFile blocker(h.config.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(8, start->height() / 2));
        QVERIFY(!start->isChecked());
        QCOMPARE(h.snack(), labels::tr(LabelKey::autostartFailed));
    }

    void whatCountsAsAnEdit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("changes");
        QTest::newRow("collapsible list") << "settingCollapsibleQsoList" << false;
        QTest::newRow("legend filter") << "legend_Weather" << false;
        QTest::newRow("dark mode") << "settingDarkMode" << true;
        QTest::newRow("tips switch") << "settingShowTips" << true;
        QTest::newRow("angle plus") << "minPassAnglePlus" << true;
        QTest::newRow("angle minus at 0") << "minPassAngleMinus" << false;
        QTest::newRow("lead time plus") << "minutesBeforePlus" << true;
        QTest::newRow("all on") << "satellitesAllOn" << true;
        QTest::newRow("one satellite") << "sat_ISS" << true;
        QTest::newRow("notifications") << "settingEnablePassNotifications" << true;
        QTest::newRow("grid hunting") << "settingEnableGridHunting" << true;
    }
    void whatCountsAsAnEdit() {
        QFETCH(QString, name);
        QFETCH(bool, changes);
        Harness h;
        QVERIFY(h.open());
        auto* button = h.find<QAbstractButton>(name);
        QVERIFY(button);
        button->click();
        QCOMPARE(h.page->state().hasChanges, changes);
        QCOMPARE(h.saveAll()->isEnabled(), changes);
        if (name == QLatin1String("settingCollapsibleQsoList")) {
            QTRY_COMPARE(h.store().raw(prefkeys::collapsibleQsoList), QVariant(false)); // stored at once
            QVERIFY(!GlobalData::collapsibleQsoList);
        }
        if (name == QLatin1String("settingDarkMode")) {
            QVERIFY(GlobalData::isDarkMode);                         // shown at once
            QVERIFY(!h.store().contains(prefkeys::darkModeEnabled)); // stored on save
        }
    }

    // Dark mode and the text size restyle the screen where the reader is, and every control
    // takes the new theme at once.
    void themeAndScaleKeepThePlaceAndRestyleEverything() {
        Harness h;
        QVERIFY(h.openInShell({520, 900}));
        QScrollBar* bar = h.find<QScrollArea>(QStringLiteral("settingsScroll"))->verticalScrollBar();
        auto* dark = h.box(QStringLiteral("settingDarkMode"));
        h.find<QScrollArea>(QStringLiteral("settingsScroll"))->ensureWidgetVisible(dark);
        const int kept = bar->value();
        QVERIFY(kept > 0);
        dark->click();
        QTRY_COMPARE(bar->value(), kept);
        const QColor base = QApplication::palette().color(QPalette::Base);
        QVERIFY(base.lightness() < 128);
        for (QCheckBox* box : h.page->findChildren<QCheckBox*>()) {
            QCOMPARE(box->palette().color(QPalette::Base), base);
        }
        auto* slider = h.find<QSlider>(QStringLiteral("settingFontScale"));
        slider->setValue(slider->value() + 2);
        QTRY_COMPARE(bar->value(), kept);
    }

    // Values stored out of range (by hand, by another version) are shown and used in range.
    void storedValuesOutOfRangeAreReadInRange_data() {
        QTest::addColumn<QVariant>("angle");
        QTest::addColumn<QVariant>("minutes");
        QTest::addColumn<double>("shownAngle");
        QTest::addColumn<double>("shownMinutes");
        QTest::newRow("below") << QVariant(-50.0) << QVariant(0) << 0.0 << 1.0;
        QTest::newRow("above") << QVariant(1000.0) << QVariant(99999) << 85.0 << 240.0;
        QTest::newRow("not a number") << QVariant(qQNaN()) << QVariant(-7) << 0.0 << 1.0;
        QTest::newRow("in range") << QVariant(25.0) << QVariant(30) << 25.0 << 30.0;
    }
    void storedValuesOutOfRangeAreReadInRange() {
        QFETCH(QVariant, angle);
        QFETCH(QVariant, minutes);
        QFETCH(double, shownAngle);
        QFETCH(double, shownMinutes);
        Harness h;
        h.store().putRaw(prefkeys::minPassAngle, angle);
        h.store().putRaw(prefkeys::notifMinutesBefore, minutes);
        QVERIFY(h.open());
        QCOMPARE(h.page->state().minPassAngle, shownAngle);
        QCOMPARE(h.page->state().minutesBefore, shownMinutes);
        QCOMPARE(runTask(h.notifications.getMinutesBefore()), qRound(shownMinutes));
        QVERIFY(!h.page->state().hasChanges);
    }

    void languageTakesEffectOnlyOnSave() {
        Harness h;
        QVERIFY(h.open());
        auto* title = h.find<SettingsPanel>(QStringLiteral("sectionAdvanced"))
                          ->findChild<QLabel*>(QStringLiteral("panelTitle"));
        const QString english = title->text();
        auto* picker = h.find<QToolButton>(QStringLiteral("languagePicker"));
        QCOMPARE(picker->text(), QStringLiteral("English"));
        Q_EMIT picker->menu()->aboutToShow();
        picker->menu()->findChild<QAction*>(QStringLiteral("lang_ar"))->trigger();
        QCOMPARE(picker->text(), QStringLiteral("العربية"));
        QVERIFY(h.page->state().hasChanges);
        QCOMPARE(title->text(), english);
        QCOMPARE(GlobalData::languageCode, QStringLiteral("en"));
        QCOMPARE(h.page->layoutDirection(), Qt::LeftToRight);
        h.save();
        QCOMPARE(h.store().raw(prefkeys::languageCode).toString(), QStringLiteral("ar"));
        QCOMPARE(GlobalData::languageCode, QStringLiteral("ar"));
        QCOMPARE(title->text(), labels::tr(LabelKey::sectionAdvanced, QStringLiteral("ar")));
        QVERIFY(title->text() != english);
        QCOMPARE(h.page->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(h.find<QPushButton>(QStringLiteral("btnResetSettings"))->text(),
                 labels::tr(LabelKey::btnResetSettings, QStringLiteral("ar")));
    }

    // At the largest text scale the language menu still holds every language, the last one too,
    // and the keyboard's highlight stays on a row in view.
    void languageMenuHoldsEveryLanguage() {
        GlobalData::fontScale = 1.4;
        AppStyle::applyTheme();
        const auto restore = qScopeGuard([] {
            GlobalData::fontScale = 1.0;
            AppStyle::applyTheme();
        });
        Harness h;
        h.store().putRaw(prefkeys::fontScale, 1.4);
        QVERIFY(h.open());
        auto* picker = h.find<QToolButton>(QStringLiteral("languagePicker"));
        QMenu* menu = picker->menu();
        menu->popup(picker->mapToGlobal(QPoint(0, picker->height())));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction* last = menu->findChild<QAction*>(QStringLiteral("lang_it"));
        QVERIFY(last != nullptr);
        QVERIFY2(
            menu->rect().contains(menu->actionGeometry(last)),
            qPrintable(
                QStringLiteral("%1 of %2").arg(menu->actionGeometry(last).bottom()).arg(menu->height())));
        // Down through the ten languages: the highlight ends on the last, in view.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        QCOMPARE(menu->activeAction(), last);
        QVERIFY(menu->rect().contains(menu->actionGeometry(menu->activeAction())));
        menu->close();
    }

    void resetRestoresDefaultsButKeepsTheLanguage() {
        Harness h;
        h.store().putRaw(prefkeys::languageCode, QStringLiteral("de"));
        h.store().putRaw(prefkeys::defaultCallsign, QStringLiteral("QX9ZZZ"));
        h.store().putRaw(prefkeys::minPassAngle, 30.0);
        h.store().putRaw(prefkeys::collapsibleQsoList, false);
        h.store().putRaw(prefkeys::satellite(QStringLiteral("ISS")), false);
        h.store().putRaw(prefkeys::aprsCallsign, QStringLiteral("QX9ZZZ-9"));
        h.store().putRaw(prefkeys::rigPort, 4600);
        QVERIFY(h.open());
        QCOMPARE(h.field(QStringLiteral("rigPortField"))->text(), QStringLiteral("4600"));
        QTest::keyClicks(h.field(QStringLiteral("emailField")), QStringLiteral("x"));
        QSignalSpy aprs(&AprsCallsignChangedNotifier::instance(), &ChangeNotifier::changed);

        h.answerDialog(QStringLiteral("resetConfirmDialog"), QStringLiteral("btnCancel"));
        runTask(h.page->resetToDefaults());
        QCOMPARE(h.store().raw(prefkeys::defaultCallsign).toString(),
                 QStringLiteral("QX9ZZZ")); // "no" changes nothing

        h.answerDialog(QStringLiteral("resetConfirmDialog"), QStringLiteral("btnReset"));
        runTask(h.page->resetToDefaults());
        QCOMPARE(h.snack(), QStringLiteral("Settings reset to defaults and saved successfully!"));
        QVERIFY(!h.saveAll()->isEnabled());
        QVERIFY(h.field(QStringLiteral("callsignField"))->text().isEmpty());
        QVERIFY(h.field(QStringLiteral("emailField"))->text().isEmpty());
        QVERIFY(h.box(QStringLiteral("sat_ISS"))->isChecked());
        QCOMPARE(h.page->state().minPassAngle, 0.0);
        QCOMPARE(h.store().raw(prefkeys::minPassAngle).toDouble(), 0.0);
        QCOMPARE(h.store().raw(prefkeys::satellite(QStringLiteral("ISS"))), QVariant(true));
        QCOMPARE(h.store().raw(prefkeys::aprsCallsign).toString(), QString());
        QCOMPARE(h.store().raw(prefkeys::languageCode).toString(), QStringLiteral("de"));
        QCOMPARE(h.find<QToolButton>(QStringLiteral("languagePicker"))->text(), QStringLiteral("Deutsch"));
        QCOMPARE(h.store().raw(prefkeys::collapsibleQsoList), QVariant(false));
        QCOMPARE(h.field(QStringLiteral("rigPortField"))->text(), QStringLiteral("4532"));
        QCOMPARE(h.store().raw(prefkeys::rigPort).toInt(), 4532);
        QVERIFY(!h.store().contains(prefkeys::settingsAtomicSnapshot));
        QCOMPARE(aprs.size(), 1);
    }

    void aprsCallAndKeyChangesOnSave() {
        Harness h;
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        h.store().putRaw(prefkeys::aprsCallsign, QStringLiteral("QX9ZZZ-9"));
        h.store().putRaw(prefkeys::aprsFiApiKey, QStringLiteral("KEY-ONE"));
        h.beaconweb.setDefaultResponse(FakeHttpResponse::json(beaconwebFound()));
        QVERIFY(h.open());
        QSignalSpy aprs(&AprsCallsignChangedNotifier::instance(), &ChangeNotifier::changed);
        auto* test = h.find<KeyTestButton>(QStringLiteral("aprsKeyTestButton"));

        // Every key test asks the service, whatever the lookup remembers.
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(test->state(), KeyTestButton::valid);
        QCOMPARE(h.requestsFor(kReference), 1);
        QVERIFY(!h.page->state().hasChanges); // testing is no edit

        // A save with the same call and key: no restart.
        QTest::keyClicks(h.field(QStringLiteral("callsignField")), QStringLiteral("Q"));
        h.save();
        QCOMPARE(aprs.size(), 0);
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(test->state(), KeyTestButton::valid);
        QCOMPARE(h.requestsFor(kReference), 2);

        // A new key returns the button to idle.
        QTest::keyClicks(h.field(QStringLiteral("aprsFiApiKeyField")), QStringLiteral("2"));
        QCOMPARE(test->state(), KeyTestButton::idle);
        h.save();
        QCOMPARE(GlobalData::aprsFiApiKey, QStringLiteral("KEY-ONE2"));
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(test->state(), KeyTestButton::valid);
        QCOMPARE(h.requestsFor(kReference), 3);

        // A changed call restarts the feed.
        QTest::keyClicks(h.field(QStringLiteral("aprsCallsignField")), QStringLiteral("0"));
        h.save();
        QCOMPARE(aprs.size(), 1);
        QCOMPARE(GlobalData::aprsCallsign, QStringLiteral("QX9ZZZ-90"));
    }

    // The radio panel shows what is stored and saves what was edited with the rest.
    void radioSettingsShownAndSaved() {
        Harness h;
        h.store().putRaw(prefkeys::rigHost, QStringLiteral("192.0.2.7"));
        h.store().putRaw(prefkeys::rotatorAzimuthRange, QStringLiteral("450"));
        h.store().putRaw(prefkeys::rotatorParkAzimuth, 400.0);
        QVERIFY(h.open());
        QCOMPARE(h.field(QStringLiteral("rigHostField"))->text(), QStringLiteral("192.0.2.7"));
        QCOMPARE(h.field(QStringLiteral("rotPortField"))->text(), QStringLiteral("4533"));
        QCOMPARE(h.field(QStringLiteral("parkAzimuthField"))->text(), QStringLiteral("400"));
        QVERIFY(!h.saveAll()->isEnabled());
        h.box(QStringLiteral("settingRotatorEnabled"))->click();
        QLineEdit* step = h.field(QStringLiteral("stepFmField"));
        step->selectAll();
        QTest::keyClicks(step, QStringLiteral("250"));
        QVERIFY(h.saveAll()->isEnabled());
        h.save();
        QCOMPARE(h.snack(), QStringLiteral("Settings saved successfully!"));
        QCOMPARE(h.store().raw(prefkeys::rotatorEnabled), QVariant(true));
        QCOMPARE(h.store().raw(prefkeys::rigStepFmHz).toDouble(), 250.0);
        QCOMPARE(h.store().raw(prefkeys::rigHost).toString(), QStringLiteral("192.0.2.7"));
        QCOMPARE(h.store().raw(prefkeys::rotatorParkAzimuth).toDouble(), 400.0);
    }

    // A wrong radio field stops the save, says why under the field and takes the focus.
    void radioFieldCheckedOnSave_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString host = QStringLiteral("Enter the computer the daemon runs on, such as 127.0.0.1");
        QTest::newRow("empty host") << "rigHostField"
                                    << "" << host;
        QTest::newRow("host with a space") << "rotHostField"
                                           << "my pc" << host;
        QTest::newRow("port 0") << "rotPortField"
                                << "0"
                                << "Enter a number from 1 to 65535";
        QTest::newRow("step 0") << "stepSsbField"
                                << "0"
                                << "Enter a number from 1 to 10000";
        QTest::newRow("step in words") << "stepFmField"
                                       << "ten"
                                       << "Enter a number from 1 to 10000";
        QTest::newRow("park past 360 on a 0-360 rotator") << "parkAzimuthField"
                                                          << "400"
                                                          << "Enter a number from 0 to 360";
        QTest::newRow("park over the top without flip") << "parkElevationField"
                                                        << "120"
                                                        << "Enter a number from 0 to 90";
    }
    void radioFieldCheckedOnSave() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Harness h;
        QVERIFY(h.open());
        QLineEdit* edit = h.field(fieldName);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        h.save();
        auto* error = h.find<QLabel>(fieldName + QStringLiteral("Error"));
        QVERIFY(error->isVisibleTo(h.page));
        QCOMPARE(error->text(), message);
        QVERIFY(h.store().writeLog().isEmpty());
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_1);
        QVERIFY(!error->isVisibleTo(h.page));
    }

    // Test asks the daemon at the address typed, not the one stored, and says what answered.
    void daemonTestSaysWhatAnswered() {
        Harness h;
        QVERIFY(h.open());
        QLineEdit* port = h.field(QStringLiteral("rigPortField"));
        port->selectAll();
        QTest::keyClicks(port, QStringLiteral("9"));
        auto* answer = h.find<QLabel>(QStringLiteral("rigTestAnswer"));
        h.find<QPushButton>(QStringLiteral("rigTest"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            answer->isVisible() && answer->text().contains(QStringLiteral("127.0.0.1:9")), 10000);
        QVERIFY2(answer->text().contains(QStringLiteral("rigctld")), qPrintable(answer->text()));
        QTRY_VERIFY(h.find<QPushButton>(QStringLiteral("rigTest"))->isEnabled());
        QVERIFY(!h.store().contains(prefkeys::rigPort)); // a test stores nothing
    }

    void keyTestStates() {
        Harness h;
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        QVERIFY(h.open());
        auto* test = h.find<KeyTestButton>(QStringLiteral("aprsKeyTestButton"));
        QTest::mouseClick(test, Qt::LeftButton);
        QCOMPARE(h.snack(), labels::tr(LabelKey::snackEnterApiKeyFirst));
        QCOMPARE(AppSnackBar::current(h.page)->tone(), AppSnackTone::warn);
        QCOMPARE(test->state(), KeyTestButton::idle);

        FakeHttpResponse slow = FakeHttpResponse::json(R"({"result":"fail","description":"auth"})");
        slow.delay = std::chrono::milliseconds(200);
        h.beaconweb.enqueue(slow);
        QTest::keyClicks(h.field(QStringLiteral("aprsFiApiKeyField")), QStringLiteral("BAD"));
        QTest::mouseClick(test, Qt::LeftButton);
        QCOMPARE(test->state(), KeyTestButton::testing);
        QVERIFY(!test->isEnabled());
        QTRY_COMPARE(test->state(), KeyTestButton::invalid);
        QCOMPARE(test->toolTip(), labels::tr(LabelKey::keyTestRefused));
    }

    // A wrong key, a station the service has no position of, and no answer at all are told apart.
    void keyTestTellsTheAnswersApart_data() {
        QTest::addColumn<FakeHttpResponse>("answer");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("said");
        QTest::newRow("found") << FakeHttpResponse::json(beaconwebFound()) << int(KeyTestButton::valid)
                               << QString();
        QTest::newRow("found 0: the key works")
            << FakeHttpResponse::json(
                   R"({"command":"get","result":"ok","found":0,"what":"loc","entries":[]})")
            << int(KeyTestButton::valid) << QString();
        QTest::newRow("wrong key")
            << FakeHttpResponse::json(
                   R"({"command":"get","result":"fail","description":"authentication failed"})")
            << int(KeyTestButton::invalid) << labels::tr(LabelKey::snackKeyRefused);
        QTest::newRow("server error") << FakeHttpResponse::json("oops", 503) << int(KeyTestButton::idle)
                                      << labels::tr(LabelKey::snackKeyTestOffline);
        FakeHttpResponse cut = FakeHttpResponse::json(beaconwebFound());
        cut.dropMidBody = true;
        QTest::newRow("connection lost")
            << cut << int(KeyTestButton::idle) << labels::tr(LabelKey::snackKeyTestOffline);
        QTest::newRow("not JSON") << FakeHttpResponse::json("<html>portal</html>") << int(KeyTestButton::idle)
                                  << labels::tr(LabelKey::snackKeyTestOffline);
    }

    void keyTestTellsTheAnswersApart() {
        QFETCH(FakeHttpResponse, answer);
        QFETCH(int, state);
        QFETCH(QString, said);
        Harness h;
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        QVERIFY(h.open());
        auto* test = h.find<KeyTestButton>(QStringLiteral("aprsKeyTestButton"));
        h.beaconweb.enqueue(answer);
        QTest::keyClicks(h.field(QStringLiteral("aprsFiApiKeyField")), QStringLiteral("KEY"));
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_VERIFY(test->state() != KeyTestButton::testing);
        QCOMPARE(int(test->state()), state);
        QCOMPARE(said.isEmpty() ? QString() : h.snack(), said);
        QCOMPARE(h.requestsFor(kReference), 1);
    }

    // A key fixed after a failed test tests as valid: the test asks the service each time.
    void keyTestAsksAgainAfterAWrongKey() {
        Harness h;
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        QVERIFY(h.open());
        auto* test = h.find<KeyTestButton>(QStringLiteral("aprsKeyTestButton"));
        h.beaconweb.enqueue(
            FakeHttpResponse::json(R"({"command":"get","result":"fail","description":"auth"})"));
        QTest::keyClicks(h.field(QStringLiteral("aprsFiApiKeyField")), QStringLiteral("WRONG"));
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(test->state(), KeyTestButton::invalid);
        h.beaconweb.enqueue(FakeHttpResponse::json(beaconwebFound()));
        h.field(QStringLiteral("aprsFiApiKeyField"))->clear();
        QTest::keyClicks(h.field(QStringLiteral("aprsFiApiKeyField")), QStringLiteral("RIGHT"));
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(test->state(), KeyTestButton::valid);
        QCOMPARE(h.requestsFor(kReference), 2);
    }

    void saveFailingHalfWayKeepsTheEditsAndClearsTheFlag() {
        Harness h;
        QVERIFY(h.open());
        h.store().failWritesOf(prefkeys::satellite(QStringLiteral("ISS")));
        QTest::keyClicks(h.field(QStringLiteral("callsignField")), QStringLiteral("QX9ZZZ"));
        QSignalSpy satellites(&SatelliteSettingsNotifier::instance(), &ChangeNotifier::changed);
        h.save();
        QCOMPARE(h.store().raw(prefkeys::settingsSaveInFlight), QVariant(false));
        QVERIFY(h.store().contains(prefkeys::settingsAtomicSnapshot));
        QVERIFY(h.page->state().hasChanges);
        QVERIFY(!h.page->state().isLoading);
        QVERIFY(h.saveAll()->isEnabled());
        QVERIFY(h.snack().startsWith(QStringLiteral("Error saving settings: ")));
        QCOMPARE(AppSnackBar::current(h.page)->tone(), AppSnackTone::warn);
        QVERIFY(!h.store().contains(prefkeys::languageCode)); // the writes after the failure did not happen
        QCOMPARE(satellites.size(), 0);
    }

    void loadFailureIsReportedAndTheFormStaysUsable() {
        Harness h;
        h.fake.preferences.failuresLeft = 1;
        QVERIFY(h.open());
        QVERIFY(h.snack().startsWith(QStringLiteral("Error loading settings: ")));
        QVERIFY(h.find(QStringLiteral("settingsScroll"))->isVisible());
        QVERIFY(h.find<QPushButton>(QStringLiteral("btnResetSettings"))->isEnabled());
    }

    void easyViewWorksOnACopy() {
        Harness h;
        QVERIFY(h.open());
        QTest::mouseClick(h.find<QToolButton>(QStringLiteral("tooltipEasyView")), Qt::LeftButton);
        auto* dialog = qobject_cast<EasyViewDialog*>(visibleTopLevel(QStringLiteral("easyViewDialog")));
        QVERIFY(dialog);
        QVERIFY(dialog->height() <= h.window->height() * 0.85 + 1);
        dialog->findChild<QCheckBox*>(QStringLiteral("easy_ISS"))->click();
        // Its chips share the screen's filter.
        dialog->findChild<LegendChip*>(QStringLiteral("legend_Music"))->click();
        QCOMPARE(h.page->state().typeFilter, std::optional<SatelliteType>(SatelliteType::music));
        QVERIFY(!dialog->findChild<QCheckBox*>(QStringLiteral("easy_ISS")));
        QVERIFY(h.box(QStringLiteral("sat_BALKAN-1")));
        dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        QVERIFY(h.box(QStringLiteral("sat_BALKAN-1"))->isChecked());
        QVERIFY(!h.page->state().hasChanges);

        h.page->showSatelliteAccessibilityDialog();
        dialog = qobject_cast<EasyViewDialog*>(visibleTopLevel(QStringLiteral("easyViewDialog")));
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("satellitesAllOff"))->click(); // all 77, filter or not
        dialog->findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
        for (const auto& [name, on] : h.page->state().satelliteSelections) {
            QVERIFY2(!on, qPrintable(name));
        }
        QVERIFY(h.page->state().hasChanges);
        QCOMPARE(h.snack(), labels::tr(LabelKey::settingsAppliedTapSaveAll));
    }

    void tipsFollowTheTipDialogAndTheChipShowsATip() {
        Harness h;
        QVERIFY(h.open());
        QVERIFY(h.box(QStringLiteral("settingShowTips"))->isChecked());
        h.find<QPushButton>(QStringLiteral("settingShowRandomTip"))->click();
        QWidget* tip = nullptr;
        QTRY_VERIFY((tip = visibleTopLevel(QStringLiteral("TipDialog"))) != nullptr);
        QVERIFY(h.store().contains(prefkeys::tipsShownIds)); // marked before it was shown
        tip->findChild<QAbstractButton*>(QStringLiteral("tipNeverShowAgain"))->click();
        QTRY_VERIFY(!h.box(QStringLiteral("settingShowTips"))->isChecked());
        QVERIFY(!h.page->state().tipsEnabled);
    }

    void tabOrderFollowsTheForm() {
        Harness h;
        QVERIFY(h.open());
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.field(QStringLiteral("callsignField"))->setFocus();
        QStringList order{h.window->focusWidget()->objectName()};
        for (int i = 0; i < 18; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.append(QApplication::focusWidget()->objectName());
        }
        const QStringList expected{"callsignField",
                                   "gridField",
                                   "tooltipGridLocationFormat",
                                   "stationHeightField",
                                   "emailField",
                                   "n2yoApiKeyField",
                                   "tooltipApiKeyInfo",
                                   "languagePicker",
                                   "settingPredictions",
                                   "tooltipEasyView",
                                   "legend_FM",
                                   "legend_SSTV",
                                   "legend_SSDV",
                                   "legend_Digital",
                                   "legend_Weather",
                                   "legend_Music",
                                   "satellitesAllOn",
                                   "satellitesAllOff",
                                   prefkeys::satellite(SatelliteData::selectableSatellites().first())};
        QCOMPARE(order, expected);
        // After a filter the shown boxes still follow "All Off".
        h.page->toggleTypeFilter(SatelliteType::weather);
        QCoreApplication::processEvents(); // new boxes are shown on the next turn of the loop
        h.find(QStringLiteral("satellitesAllOff"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sat_Meteor-M N2-3"));
    }

    // No text of the screen or of its dialogs is left in English.
    void everyTextFollowsTheLanguage_data() { uitexts::addLanguageRows(); }
    void everyTextFollowsTheLanguage() {
        QFETCH(QString, language);
        GlobalData::languageCode = language;
        Harness h;
        h.store().putRaw(prefkeys::languageCode, language);
        h.store().putRaw(prefkeys::notifEnabled, true);
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        QVERIFY(h.open());
        QStringList found = uitexts::unexplainedTexts(h.window.get(), language);
        for (const char* button : {"tooltipGridLocationFormat", "tooltipApiKeyInfo", "tooltipPassAngleInfo",
                                   "tooltipAlertTimingInfo", "tooltipTipsHintsInfo", "tooltipAprsInfo"}) {
            h.find<QToolButton>(QLatin1String(button))->click();
        }
        h.page->showSatelliteAccessibilityDialog();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(top) != nullptr && top->isVisible()) {
                found += uitexts::unexplainedTexts(top, language);
            }
        }
        // The reset confirmation waits for its answer: read it while it is up, then cancel.
        QTimer::singleShot(0, h.page, [&found, &language] {
            QWidget* reset = visibleTopLevel(QStringLiteral("resetConfirmDialog"));
            QVERIFY(reset);
            found += uitexts::unexplainedTexts(reset, language);
            reset->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        runTask(h.page->resetToDefaults());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // At 520 pixels and the largest text scale the form still fits the window: long captions
    // wrap, chips flow onto a second row, nothing needs a sideways scroll.
    void narrowWindowAtLargeTextNeedsNoSidewaysScroll_data() { uitexts::addLanguageRows(); }
    void narrowWindowAtLargeTextNeedsNoSidewaysScroll() {
        QFETCH(QString, language);
        GlobalData::languageCode = language;
        GlobalData::fontScale = 1.4;
        Harness h;
        h.store().putRaw(prefkeys::languageCode, language);
        h.store().putRaw(prefkeys::fontScale, 1.4);
        h.store().putRaw(prefkeys::notifEnabled, true);
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        QVERIFY(h.openInShell({520, 900}));
        auto* scroll = h.find<QScrollArea>(QStringLiteral("settingsScroll"));
        QTest::qWait(50);
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("form %1 wide in a view of %2")
                                .arg(scroll->widget()->minimumSizeHint().width())
                                .arg(scroll->viewport()->width())));
        auto* reset = h.find<QPushButton>(QStringLiteral("btnResetSettings"));
        QVERIFY(reset->height() >= reset->heightForWidth(reset->width()));
    }

    // The screen scrolled through, for the eye. Without a shots folder only the four basic
    // looks run (they still check direction and scrolling); with one, every window size and
    // text scale in three languages and both themes.
    void screenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        const bool all = !shots::folder().isEmpty();
        const QList<QSize> sizes =
            all ? QList<QSize>{{520, 900}, {1600, 1000}, {1920, 1080}} : QList<QSize>{{520, 900}};
        const QList<double> scales = all ? QList<double>{1.0, 1.4} : QList<double>{1.0};
        const QStringList languages = all ? QStringList{"en", "ar", "ja"} : QStringList{"en", "ar"};
        for (const QSize& size : sizes) {
            for (const double scale : scales) {
                for (const QString& language : languages) {
                    for (const bool dark : {false, true}) {
                        const QString tag =
                            QStringLiteral("%1_%2_%3x%4_%5")
                                .arg(dark ? "dark" : "light", language)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(scale == 1.0 ? QStringLiteral("s10") : QStringLiteral("s14"));
                        QTest::newRow(qPrintable(tag)) << dark << language << size << scale;
                    }
                }
            }
        }
    }
    void screenshots() {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(double, scale);
        Harness h;
        h.store().putRaw(prefkeys::darkModeEnabled, dark);
        h.store().putRaw(prefkeys::languageCode, language);
        h.store().putRaw(prefkeys::notifEnabled, true);
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        h.store().putRaw(prefkeys::defaultCallsign, QStringLiteral("QX9ZZZ"));
        h.store().putRaw(prefkeys::defaultGridLocation, QStringLiteral("LL93eo33"));
        h.store().putRaw(prefkeys::fontScale, scale);
        GlobalData::isDarkMode = dark;
        GlobalData::languageCode = language;
        GlobalData::fontScale = scale;
        MyApp* app = h.openInShell(size);
        QVERIFY(app);
        QCOMPARE(h.page->layoutDirection(),
                 language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        // Side by side exactly when the window has room for two columns.
        auto* columns = h.find<ResponsiveColumns>(QStringLiteral("responsiveColumns"));
        QVERIFY(columns);
        QCOMPARE(columns->isSideBySide(), size.width() >= 1100);
        QTest::keyClicks(h.field(QStringLiteral("n2yoApiKeyField")), QStringLiteral("ABCDEFGHIJ"));
        h.save(); // shows the field message and the green button
        const QString tag = QStringLiteral("settings_") + QString::fromLatin1(QTest::currentDataTag());
        QScrollBar* bar = h.find<QScrollArea>(QStringLiteral("settingsScroll"))->verticalScrollBar();
        int shot = 0;
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(qMin(value, bar->maximum()));
            QTest::qWait(SaveAllButton::kAnimationMs + 50);
            QVERIFY(shots::save(app->window(), tag + QStringLiteral("_%1").arg(++shot)));
            if (value >= bar->maximum()) {
                break;
            }
        }
        QVERIFY(shot >= (size.height() < 1000 ? 3 : 1));
    }

    // Long captions at a large scale wrap, and every line of them is shown: each switch gets the
    // height its wrapped caption needs in a narrow window.
    void wrappedSwitchCaptionsKeepEveryLine() {
        Harness h;
        shots::takeLook(h.store(), shots::kGermanLargeText);
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        MyApp* app = h.openInShell(QSize(520, 900));
        QVERIFY(app);
        QStringList cut;
        int wrapped = 0;
        for (WrappingCheckBox* box : app->window()->findChildren<WrappingCheckBox*>()) {
            if (!box->isVisible()) {
                continue;
            }
            const int needed = box->heightForWidth(box->width());
            wrapped += needed > box->sizeHint().height() ? 1 : 0;
            if (box->height() < needed) {
                cut.append(
                    QStringLiteral("%1 (%2 of %3 px)").arg(box->objectName()).arg(box->height()).arg(needed));
            }
        }
        QVERIFY(wrapped > 0); // the look makes some captions wrap, or this shows nothing
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        shots::resetLook();
    }

    // Scrolled to the end, the floating Save All covers no control: the last satellites and the
    // reset button can be reached in a narrow window with long German texts at scale 1.4.
    void saveAllLeavesTheEndOfTheFormFree() {
        Harness h;
        shots::takeLook(h.store(), shots::kGermanLargeText);
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        h.store().putRaw(prefkeys::aprsEnabled, true);
        MyApp* app = h.openInShell(QSize(520, 900));
        QVERIFY(app);
        QTest::keyClicks(h.field(QStringLiteral("callsignField")), QStringLiteral("Q")); // Save All shows
        QScrollArea* scroll = h.find<QScrollArea>(QStringLiteral("settingsScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(SaveAllButton::kAnimationMs + 50);
        QWidget* save = h.saveAll();
        QVERIFY(save->isVisible());
        const QRect saveRect(save->mapToGlobal(QPoint(0, 0)), save->size());
        const QRect viewRect(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        QStringList covered;
        for (QWidget* control : scroll->widget()->findChildren<QWidget*>()) {
            const bool interactive = qobject_cast<QAbstractButton*>(control) != nullptr ||
                                     qobject_cast<QLineEdit*>(control) != nullptr ||
                                     qobject_cast<QSlider*>(control) != nullptr;
            const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
            if (interactive && control->isVisible() && viewRect.intersects(rect) &&
                saveRect.intersects(rect)) {
                covered.append(control->objectName().isEmpty()
                                   ? QString::fromLatin1(control->metaObject()->className())
                                   : control->objectName());
            }
        }
        QVERIFY(shots::save(app->window(), QStringLiteral("settings_end_de_520x900_s14")));
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(u',')));
        shots::resetLook();
    }

    // Save All sits in a bar of its own below the form: wherever the form is scrolled, nothing of it
    // passes under the button (a floating button covered satellite names and the reset button
    // while scrolling in a narrow window with long German texts at scale 1.4).
    void saveAllNeverCoversTheForm() {
        Harness h;
        shots::takeLook(h.store(), shots::kGermanLargeText);
        MyApp* app = h.openInShell(QSize(520, 900));
        QVERIFY(app);
        QTest::keyClicks(h.field(QStringLiteral("callsignField")), QStringLiteral("Q"));
        QScrollArea* scroll = h.find<QScrollArea>(QStringLiteral("settingsScroll"));
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QWidget* save = h.saveAll();
        for (const int value : {bar->minimum(), bar->maximum() / 2, bar->maximum()}) {
            bar->setValue(value);
            QVERIFY(save->isVisible());
            const QRect saveRect(save->mapToGlobal(QPoint(0, 0)), save->size());
            const QRect viewRect(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
            QVERIFY2(!saveRect.intersects(viewRect), qPrintable(QStringLiteral("scrolled to %1").arg(value)));
        }
        shots::resetLook();
    }

    void dialogShots_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::newRow("light en") << false << "en";
        QTest::newRow("dark ar") << true << "ar";
    }
    void dialogShots() {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        GlobalData::isDarkMode = dark;
        GlobalData::languageCode = language;
        AppStyle::applyTheme();
        Harness h;
        h.store().putRaw(prefkeys::darkModeEnabled, dark);
        h.store().putRaw(prefkeys::languageCode, language);
        h.store().putRaw(prefkeys::notifEnabled, true);
        h.store().putRaw(prefkeys::gridHuntingEnabled, true);
        QVERIFY(h.open());
        const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light", language);
        const QList<QPair<QString, QString>> infos{
            {"tooltipGridLocationFormat", "gridFormatDialog"},
            {"tooltipApiKeyInfo", "apiKeyDialog"},
            {"tooltipPassAngleInfo", "minAngleDialog"},
            {"tooltipAlertTimingInfo", "alertTimingDialog"},
            {"tooltipTipsHintsInfo", "tipsInfoDialog"},
            {"tooltipAprsInfo", "aprsDialog"},
        };
        for (const auto& [button, dialogName] : infos) {
            h.find<QToolButton>(button)->click();
            QWidget* dialog = visibleTopLevel(dialogName);
            QVERIFY2(dialog, qPrintable(dialogName));
            QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("btnGotIt")));
            QCOMPARE(dialog->layoutDirection(),
                     language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
            QVERIFY(shots::save(dialog, dialogName + suffix));
            if (dialogName == QLatin1String("aprsDialog")) {
                auto* link = dialog->findChild<QWidget*>(QStringLiteral("dialogAprsGetFreeKeyLink"));
                QTest::mouseClick(link, Qt::LeftButton);
                QCOMPARE(h.fake.urlLauncher.opened.size(), 1);
                QCOMPARE(h.fake.urlLauncher.opened.first().toString(),
                         Endpoints::defaults().beaconwebAccountPage);
            }
            dialog->findChild<QPushButton*>(QStringLiteral("btnGotIt"))->click();
            QTRY_VERIFY(!visibleTopLevel(dialogName));
        }
        h.page->showSatelliteAccessibilityDialog();
        QVERIFY(shots::save(visibleTopLevel(QStringLiteral("easyViewDialog")),
                            QStringLiteral("easyViewDialog") + suffix));
        visibleTopLevel(QStringLiteral("easyViewDialog"))->close();
        QTimer::singleShot(0, h.page, [&suffix] {
            QWidget* reset = visibleTopLevel(QStringLiteral("resetConfirmDialog"));
            QVERIFY(shots::save(reset, QStringLiteral("resetConfirmDialog") + suffix));
            reset->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        runTask(h.page->resetToDefaults());
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
