#pragma once

// What the pass screens' tests share: N2YO answers and the screen in the whole shell.

#include "core/global_data.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_notification_scheduler.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/local_elements.h"
#include "fakes/n2yo_answers.h"
#include "fakes/run_task.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "n2yo/api_hit_counter.h"
#include "notifications/notification_service.h"
#include "notifications/notification_settings_manager.h"
#include "orbit/element_store.h"
#include "passes/pass_reader.h"
#include "passes/ui/pass_list_screen.h"
#include "shell/app_snackbar.h"
#include "shell/app_style.h"
#include "shell/master_page.h"
#include "shell/my_app.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>

using shots::addLookRows;
using shots::resetLook;

// A pass screen in the whole shell as the shell's destination `Destination`, over fakes and a
// local N2YO.
template <typename Page, int Destination>
struct PassScreenHarness {
    FakePlatform fake;
    FakeShareSheet shareSheet;
    FakeNotificationScheduler scheduler;
    SettingsManager settings{fake.preferences, fake.clock};
    ApiHitCounter counter{settings, fake.clock};
    NotificationSettingsManager notificationSettings{fake.preferences};
    NotificationService notifications{fake.preferences, scheduler, notificationSettings, fake.clock};
    FakeHttpServer n2yo;
    LocalElements sets;
    std::unique_ptr<orbit::ElementStore> elements; // predictions on this computer, when set
    QString n2yoBase;                              // another N2YO address, when set
    Page* page = nullptr;
    std::unique_ptr<MyApp> app;

    PassScreenHarness() {
        // A whole minute, as the form's fields hold it.
        fake.clock.set(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
        fake.platform.shareSheet = &shareSheet;
        store().setString(prefkeys::n2yoApiKey, QStringLiteral("TESTKEY-123"));
        store().setString(prefkeys::defaultGridLocation, QStringLiteral("JO31"));
        store().setBool(prefkeys::notifEnabled, true);
    }
    FakePreferencesStore& store() { return fake.preferences.store; }
    // Current element sets from a fixture of tests/fixtures/orbit (the clock moves to their day).
    bool useSets(const QString& file) {
        if (!sets.load(fake, settings, counter, n2yo.baseUrl(), file)) {
            return false;
        }
        elements = std::move(sets.elements);
        return true;
    }
    // The look of the current row of addLookRows(), for the process and the stored settings.
    void takeLookOfRow() { shots::takeLookOfRow(store()); }
    // The window at 520 px wide, drawn from the top a page at a time (at most `pages`) as
    // <prefix>_<row>_<n>; fails where the screen would need a sideways scroll.
    void shootNarrow(const QString& prefix, int pages) {
        app->window()->resize(520, 900);
        QTest::qWait(100);
        auto* scroll = find<QScrollArea>(QStringLiteral("homeScroll"));
        QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        QScrollBar* bar = scroll->verticalScrollBar();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        for (int value = 0, shot = 1;; value += bar->pageStep(), ++shot) {
            bar->setValue(qMin(value, bar->maximum()));
            QTest::qWait(30);
            QVERIFY(shots::save(app->window(), QStringLiteral("%1_%2_%3").arg(prefix, tag).arg(shot)));
            if (value >= bar->maximum() || shot >= pages) {
                break;
            }
        }
    }

    // Waits until the enabled satellites are read, unless told that there are none.
    Page* open(QSize size = QSize(1000, 900), bool anyEnabled = true) {
        ShellHooks hooks;
        hooks.destinations[Destination] = [this](QWidget* parent) {
            PassScreenServices s;
            s.settings = &settings;
            s.notifications = &notifications;
            s.notificationSettings = &notificationSettings;
            s.apiHitCounter = &counter;
            s.platform = &fake.platform;
            s.endpoints = Endpoints::defaults();
            s.endpoints.n2yoApiBase = n2yoBase.isEmpty() ? n2yo.baseUrl() : n2yoBase;
            s.elements = elements.get();
            return page = new Page(s, parent);
        };
        app = std::make_unique<MyApp>(hooks, &store());
        app->window()->resize(size);
        app->show();
        app->shell()->setCurrentIndex(Destination);
        if (page == nullptr ||
            (anyEnabled && !QTest::qWaitFor([this] { return !page->state().enabledSatellites.isEmpty(); }))) {
            return nullptr;
        }
        return page;
    }
    QDateTime now() const { return fake.clock.nowLocal(); }
    void setStart(const QDateTime& local) {
        page->setStart(passes::inputDate(local), passes::inputTime(local));
    }
    void request() { runTask(page->submitRequest()); }
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return page->template findChild<T*>(name);
    }
    QString error() const { return find<QLabel>(QStringLiteral("homeError"))->text(); }
    QString snack() const {
        AppSnackBar* bar = AppSnackBar::current(page);
        return bar != nullptr ? bar->text() : QString();
    }
    // The lines of the CSV export, left in place for reading.
    QStringList exportedCsvLines() {
        shareSheet.result = ShareResult::unavailable;
        runTask(page->exportCsv());
        if (shareSheet.requests.isEmpty()) {
            return {};
        }
        QFile file(shareSheet.requests.last().files.value(0));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }
    // Exports the image and gives the texts of the sheet it is drawn from, read while the sheet
    // waits to be captured (it is gone when the export ends).
    QStringList exportedImageTexts() {
        QStringList texts;
        QTimer::singleShot(100, page, [&texts] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QLatin1String("passSummarySheet")) {
                    for (const QLabel* label : top->findChildren<QLabel*>()) {
                        texts << label->text();
                    }
                }
            }
        });
        shareSheet.result = ShareResult::shared;
        runTask(page->exportImage());
        return texts;
    }
    // The path segments of the one request: .../{lat}/{lon}/0/{days}/{minEl}/&apiKey=...
    QStringList requestSegments() const {
        return n2yo.requests().isEmpty()
                   ? QStringList()
                   : QString::fromLatin1(n2yo.requests().first().path()).split(QLatin1Char('/'));
    }
};
