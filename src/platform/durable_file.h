#pragma once

#include <QByteArray>
#include <QString>

// Writes that must survive a crash or a power cut right after they return.
// QSaveFile is not used here: callers that rotate backups need the temporary
// copy under a fixed, known name that their reader falls back to.
namespace durable {

// Replaces the content of `path` with `data` and forces it to the disk before
// returning. False when any byte could not be written or synced.
bool writeFile(const QString& path, const QByteArray& data);

// Moves `from` onto `to`, replacing it: one step of rotating backup copies. A failure only skips
// this step.
void rotate(const QString& from, const QString& to);

// Makes the renames done inside `folder` durable (a no-op where the file
// system journals them by itself).
void syncFolder(const QString& folder);

} // namespace durable
