#pragma once

// The orbital elements of the 77 amateur satellites of 29 February 2024 (a fixture), served by a
// local stand-in of CelesTrak into an element store, with the clock set a day later so that they
// count as current.

#include "core/settings_manager.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "n2yo/api_hit_counter.h"
#include "n2yo/n2yo_service.h"
#include "orbit/element_store.h"

#include <QFile>

#include <memory>

struct LocalElements {
    FakeHttpServer celestrak;
    std::unique_ptr<N2YOService> n2yo;
    std::unique_ptr<orbit::ElementStore> elements;

    // False when the fixture cannot be read or the store refuses it. `n2yoBase` is where the store
    // would ask N2YO (nothing is asked of it here). `file` is another fixture of sets of that day.
    bool load(FakePlatform& fake, SettingsManager& settings, ApiHitCounter& counter, const QString& n2yoBase,
              const QString& file = QStringLiteral("amateur_77.tle")) {
        fake.clock.set(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
        QFile sets(QStringLiteral(KESTROVA_TEST_FIXTURES "/orbit/") + file);
        if (!sets.open(QIODevice::ReadOnly)) {
            return false;
        }
        FakeHttpResponse answer;
        answer.headers = {{"Content-Type", "text/plain"}};
        answer.body = sets.readAll();
        celestrak.setDefaultResponse(answer);
        Endpoints endpoints = Endpoints::defaults();
        endpoints.celestrakBase = celestrak.baseUrl();
        endpoints.n2yoApiBase = n2yoBase;
        n2yo = std::make_unique<N2YOService>(settings, &counter, endpoints);
        elements = std::make_unique<orbit::ElementStore>(fake.paths, fake.clock, endpoints, n2yo.get());
        return runTask(elements->refreshFromCelestrak()).outcome == orbit::ElementFetch::fetched;
    }
};
