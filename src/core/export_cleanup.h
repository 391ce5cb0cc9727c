#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Exported images and tables stay in the temporary folder after sharing, so a share target that
// opens them later still finds them. Each screen that exports sweeps its own leftovers when it
// starts: every file in `folder` whose name `isOwnExport` accepts and that was last modified at
// least an hour before `now` is deleted. Failures are ignored; the count of deleted files is answered.
int removeOldExports(const QString& folder, const std::function<bool(const QString& fileName)>& isOwnExport,
                     const QDateTime& now);
