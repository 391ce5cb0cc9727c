#include "qso/qso_storage_manager.h"

#include "core/diagnostics_service.h"
#include "core/notifiers.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "qso/qso_log_json.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {
// Temporary files: ".tmp" as older versions wrote it, or ".tmp-" and a store's token.
const QString kTmp = QStringLiteral(".tmp");
const QString kLock = QStringLiteral(".lock");
const QString kBak1 = QStringLiteral(".bak1");
const QString kBak2 = QStringLiteral(".bak2");
const QString kBak3 = QStringLiteral(".bak3");

// Newest contact first; contacts at the same instant keep their order, so the
// positions handed to the screens are the same at every load.
void sortNewestFirst(QList<QsoRecord>& records) {
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        keys.emplace_back(records[i].qsoDateTimeMs(), i);
    }
    const auto newerFirst = [](const auto& a, const auto& b) { return a.first > b.first; };
    if (std::is_sorted(keys.begin(), keys.end(), newerFirst)) {
        return; // the usual case: the file was written sorted
    }
    std::stable_sort(keys.begin(), keys.end(), newerFirst);
    // Put each record in its place by following the cycles of the permutation,
    // without a second copy of a large log.
    std::vector<bool> placed(records.size(), false);
    for (qsizetype start = 0; start < records.size(); ++start) {
        if (placed[start]) {
            continue;
        }
        QsoRecord held = std::move(records[start]);
        qsizetype at = start;
        for (;;) {
            placed[at] = true;
            const qsizetype from = keys[at].second;
            if (from == start) {
                records[at] = std::move(held);
                break;
            }
            records[at] = std::move(records[from]);
            at = from;
        }
    }
}

QString duplicateKey(const QsoRecord& r) {
    static const QChar separator(0x0001);
    return r.callsign() + separator + r.qsoDate() + separator + r.timeOn().left(5) + separator +
           r.satellite();
}

// A write takes well under a second even for a large log; a lock older than this whose owner cannot
// be checked (an empty file left by a kill) is taken over.
constexpr int kStaleLockMs = 10000;
constexpr auto kWritePatience = std::chrono::milliseconds(15000);
constexpr auto kReadPatience = std::chrono::milliseconds(5000);
} // namespace

QsoStorageManager::QsoStorageManager(Paths& paths, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_paths(paths)
    , m_clock(clock)
    , m_temporarySuffix(
          kTmp + QLatin1Char('-') +
          QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0')) {
    // The one place where a change of the log reaches the screens that only need to know that it
    // changed.
    GridHuntersNotifier* notifier = &GridHuntersNotifier::instance();
    const auto relay = [notifier] { notifier->notifyLogChanged(); };
    connect(this, &QsoStorageManager::qsoAdded, notifier, relay);
    connect(this, &QsoStorageManager::qsoUpdated, notifier, relay);
    connect(this, &QsoStorageManager::qsoDeleted, notifier, relay);
    connect(this, &QsoStorageManager::cleared, notifier, relay);
    connect(this, &QsoStorageManager::imported, notifier, relay);
}

void QsoStorageManager::announce(const std::function<void()>& emitSignal) {
    try {
        emitSignal();
    } catch (const std::exception& error) {
        DiagnosticsService::recordUncaught(QString::fromUtf8(error.what()), QString(),
                                           QStringLiteral("qso_changed"));
    } catch (...) {
        DiagnosticsService::recordUncaught(QStringLiteral("unknown error"), QString(),
                                           QStringLiteral("qso_changed"));
    }
}

QString QsoStorageManager::temporaryFilePath() const {
    return copyPath(m_temporarySuffix);
}

// Temporary files of any store (this program's or another's) that are still lying in the folder,
// newest first.
QStringList QsoStorageManager::leftoverTemporaryFiles() const {
    static const QRegularExpression pattern(QStringLiteral("^qso_log\\.json\\.tmp(-[0-9a-f]+)?$"));
    const QDir folder(m_paths.documents());
    QStringList found;
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("qso_log.json.tmp*")},
                                                      QDir::Files | QDir::Hidden, QDir::Time)) {
        if (pattern.match(info.fileName()).hasMatch()) {
            found.append(info.filePath());
        }
    }
    return found;
}

QCoro::Task<std::unique_ptr<QLockFile>> QsoStorageManager::lockLog(std::chrono::milliseconds patience) {
    auto lock = std::make_unique<QLockFile>(copyPath(kLock));
    lock->setStaleLockTime(kStaleLockMs);
    QElapsedTimer waited;
    waited.start();
    while (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError || waited.elapsed() >= patience.count()) {
            co_return std::unique_ptr<QLockFile>();
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    co_return lock;
}

QString QsoStorageManager::logFilePath() const {
    return m_paths.documents() + QStringLiteral("/qso_log.json");
}

QString QsoStorageManager::copyPath(const QString& suffix) const {
    return logFilePath() + suffix;
}

QsoStorageManager::Loaded QsoStorageManager::load(bool repair) {
    const QString main = logFilePath();
    const QStringList temporaries = leftoverTemporaryFiles();
    QStringList candidates{main};
    candidates << temporaries << main + kBak1 << main + kBak2 << main + kBak3;
    Loaded loaded;
    const qint64 nowMs = m_clock.nowMs();
    for (const QString& path : candidates) {
        QFile file(path);
        if (!file.exists()) {
            continue;
        }
        std::optional<QList<QsoRecord>> records;
        if (file.open(QIODevice::ReadOnly)) {
            // Read in place where the file can be mapped: a large log is not copied first.
            const qint64 size = file.size();
            if (uchar* mapped = size > 0 ? file.map(0, size) : nullptr) {
                records = qsojson::decodeLog(QByteArrayView(mapped, size), nowMs);
                file.unmap(mapped);
            } else {
                const QByteArray bytes = file.readAll();
                if (file.error() == QFileDevice::NoError) {
                    records = qsojson::decodeLog(bytes, nowMs);
                }
            }
            file.close();
        }
        if (!records) {
            loaded.unreadable.append(path);
            continue;
        }
        sortNewestFirst(*records);
        loaded.records = std::move(records);
        loaded.source = path;
        loaded.fromTemporary = temporaries.contains(path);
        if (repair && loaded.fromTemporary && QFile::rename(path, main)) {
            // A write was cut off after its temporary file was complete: finish it.
            // (The rename never replaces an existing main file.)
            loaded.source = main;
            loaded.fromTemporary = false;
            durable::syncFolder(m_paths.documents());
        }
        return loaded;
    }
    if (loaded.unreadable.isEmpty()) {
        loaded.records = QList<QsoRecord>();
    }
    return loaded;
}

QCoro::Task<std::optional<QList<QsoRecord>>> QsoStorageManager::tryLoadQsos() {
    // Without the lock (a read-only folder, or another program holding it too long) the log is
    // still read, only left as it is.
    ++m_loadsForCallers;
    const std::unique_ptr<QLockFile> lock = co_await lockLog(kReadPatience);
    co_return load(lock != nullptr).records;
}

QCoro::Task<QList<QsoRecord>> QsoStorageManager::loadQsos() {
    co_return (co_await tryLoadQsos()).value_or(QList<QsoRecord>());
}

// A write moves every copy one step down the backup chain, so an unreadable
// copy would fall off its end after a few saves. Each one met on the way is
// kept aside first, under its own name plus ".unreadable-<UTC time>", for the
// operator to repair; the write does not go ahead if that fails.
bool QsoStorageManager::keepUnreadableCopies(const Loaded& loaded) {
    const QString stamp = m_clock.nowUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz")) + QLatin1Char('Z');
    for (const QString& path : loaded.unreadable) {
        QString target = path + QStringLiteral(".unreadable-") + stamp;
        for (int n = 2; QFile::exists(target); ++n) {
            target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
        }
        if (!QFile::copy(path, target)) {
            return false;
        }
    }
    const QString main = logFilePath();
    if (loaded.fromTemporary) {
        // The records came from a temporary file because the main file is unreadable (and is
        // kept aside now): let that file become the main file before it is overwritten.
        QFile::remove(main);
        if (!QFile::rename(loaded.source, main)) {
            return false;
        }
    }
    return true;
}

bool QsoStorageManager::doAtomicSave(const QByteArray& text) {
    const QString main = logFilePath();
    const QString temporary = temporaryFilePath();
    if (!durable::writeFile(temporary, text)) {
        QFile::remove(temporary);
        return false;
    }
    durable::rotate(main + kBak2, main + kBak3);
    durable::rotate(main + kBak1, main + kBak2);
    durable::rotate(main, main + kBak1);
    if (!QFile::rename(temporary, main)) {
        return false;
    }
    // Under the lock nobody else is writing: temporary files still here were left by writes cut
    // off before their rename, whose contacts were never confirmed and are in the log if they were
    // read above.
    for (const QString& leftover : leftoverTemporaryFiles()) {
        QFile::remove(leftover);
    }
    durable::syncFolder(m_paths.documents());
    return true;
}

QCoro::Task<bool> QsoStorageManager::locked(std::function<bool()> work) {
    return m_queue.run([this, work = std::move(work)]() -> QCoro::Task<bool> {
        const std::unique_ptr<QLockFile> lock = co_await lockLog(kWritePatience);
        co_return lock != nullptr&& work();
    });
}

QCoro::Task<bool> QsoStorageManager::rewrite(Change change) {
    return locked([this, change = std::move(change)] {
        Loaded loaded = load(true);
        if (!keepUnreadableCopies(loaded)) {
            return false;
        }
        QList<QsoRecord> records = std::move(loaded.records).value_or(QList<QsoRecord>());
        const std::optional<QByteArray> text = change(records);
        return text.has_value() && doAtomicSave(*text);
    });
}

QCoro::Task<bool> QsoStorageManager::saveQso(QsoRecord record) {
    // Written in front of the loaded list without inserting it there (which would move every record).
    const bool saved = co_await rewrite([&record](QList<QsoRecord>& records) -> std::optional<QByteArray> {
        return qsojson::encodeLog(records, &record);
    });
    if (saved) {
        announce([&] { Q_EMIT qsoAdded(record); });
    }
    co_return saved;
}

QCoro::Task<bool> QsoStorageManager::updateQso(int index, QsoRecord record) {
    QList<QsoRecord> after;
    const bool saved =
        co_await rewrite([index, &record, &after](QList<QsoRecord>& records) -> std::optional<QByteArray> {
            if (index < 0 || index >= records.size()) {
                return std::nullopt;
            }
            records[index] = record;
            after = records;
            return qsojson::encodeLog(records);
        });
    if (saved) {
        announce([&] { Q_EMIT qsoUpdated(index, record, after); });
    }
    co_return saved;
}

QCoro::Task<bool> QsoStorageManager::deleteQso(int index) {
    QList<QsoRecord> after;
    const bool deleted =
        co_await rewrite([index, &after](QList<QsoRecord>& records) -> std::optional<QByteArray> {
            if (index < 0 || index >= records.size()) {
                return std::nullopt;
            }
            records.removeAt(index);
            after = records;
            return qsojson::encodeLog(records);
        });
    if (deleted) {
        announce([&] { Q_EMIT qsoDeleted(index, after); });
    }
    co_return deleted;
}

QCoro::Task<bool> QsoStorageManager::clearAll() {
    const bool done = co_await locked([this] { return doAtomicSave(QByteArrayLiteral("[]")); });
    if (done) {
        announce([&] { Q_EMIT cleared(); });
    }
    co_return done;
}

QCoro::Task<std::optional<int>> QsoStorageManager::importQsos(QList<QsoRecord> incoming) {
    int added = 0;
    bool nothingNew = false;
    QList<QsoRecord> after;
    const bool written = co_await rewrite(
        [&incoming, &added, &nothingNew, &after](QList<QsoRecord>& records) -> std::optional<QByteArray> {
            QSet<QString> keys;
            keys.reserve(records.size() + incoming.size());
            for (const QsoRecord& record : std::as_const(records)) {
                keys.insert(duplicateKey(record));
            }
            for (const QsoRecord& record : std::as_const(incoming)) {
                QString key = duplicateKey(record);
                if (!keys.contains(key)) {
                    keys.insert(std::move(key));
                    records.append(record);
                    ++added;
                }
            }
            if (added == 0) {
                nothingNew = true;
                return std::nullopt; // nothing new: nothing to write
            }
            sortNewestFirst(records);
            after = records;
            return qsojson::encodeLog(records);
        });
    if (written) {
        announce([&] { Q_EMIT imported(added, after); });
        co_return added;
    }
    // A write that failed is no import of duplicates: the caller must say the log was not written.
    co_return nothingNew ? std::optional(0) : std::nullopt;
}
