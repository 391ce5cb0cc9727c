#pragma once

// The QSO screens in the whole shell, over fakes and a log in a temporary folder.

#include "core/global_data.h"
#include "core/preference_keys.h"
#include "core/settings_manager.h"
#include "fakes/fake_file_picker.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_share_sheet.h"
#include "fakes/run_task.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "qso/qso_storage_manager.h"
#include "qso/ui/home_page2.h"
#include "qso/ui/my_qso_list_page.h"
#include "shell/app_snackbar.h"
#include "shell/master_page.h"
#include "shell/my_app.h"
#include "shell/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

struct QsoScreenHarness {
    static constexpr int kNewQso = 3;
    FakePlatform fake;
    FakeShareSheet shareSheet;
    FakeFilePicker filePicker;
    SettingsManager settings{fake.preferences, fake.clock};
    QsoStorageManager store{fake.paths, fake.clock};
    HomePage2* page = nullptr;
    std::unique_ptr<MyApp> app;

    QsoScreenHarness() {
        fake.clock.set(QDateTime(QDate(2026, 3, 15), QTime(14, 30, 5), Qt::UTC));
        fake.platform.shareSheet = &shareSheet;
        fake.platform.filePicker = &filePicker;
        prefs().setString(prefkeys::defaultCallsign, QStringLiteral("qx1abc"));
        prefs().setString(prefkeys::defaultGridLocation, QStringLiteral("jo62qm"));
    }
    FakePreferencesStore& prefs() { return fake.preferences.store; }
    QsoScreenServices services() {
        QsoScreenServices s;
        s.settings = &settings;
        s.store = &store;
        s.platform = &fake.platform;
        return s;
    }
    HomePage2* open(QSize size = QSize(1000, 900)) {
        ShellHooks hooks;
        hooks.destinations[kNewQso] = [this](QWidget* parent) {
            return page = new HomePage2(services(), parent);
        };
        app = std::make_unique<MyApp>(hooks, &prefs());
        app->window()->resize(size);
        app->show();
        app->shell()->setCurrentIndex(kNewQso);
        return page;
    }
    AppWindow* window() const { return AppWindow::of(app->shell()); }
    QString snack(QWidget* on) const {
        AppSnackBar* bar = AppSnackBar::current(on);
        return bar != nullptr ? bar->text() : QString();
    }
    // Answers the next dialog of `objectName` by clicking its button `buttonName`.
    static void answerDialog(const QString& objectName, const QString& buttonName, QString* text = nullptr) {
        QTimer::singleShot(0, [objectName, buttonName, text] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                for (QWidget* dialog : top->findChildren<QWidget*>(objectName)) {
                    if (dialog->isVisible()) {
                        if (text != nullptr) {
                            *text = dialog->findChild<QLabel*>(QStringLiteral("confirmText"))->text();
                        }
                        dialog->findChild<QPushButton*>(buttonName)->click();
                        return;
                    }
                }
            }
        });
    }
};
