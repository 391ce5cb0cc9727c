#include "core/async.h"

#include "core/diagnostics_service.h"

void spawn(QCoro::Task<void>&& task) {
    task.then([]() {},
              [](const std::exception& error) {
                  DiagnosticsService::recordUncaught(QString::fromUtf8(error.what()), QString(),
                                                     QStringLiteral("zone"));
              });
}
