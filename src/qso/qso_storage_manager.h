#pragma once

#include "core/process_wide.h"
#include "core/serial_queue.h"
#include "qso/qso_record.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class QLockFile;
class Paths;

// The only reader and writer of the QSO log "qso_log.json" in the documents
// folder. Every change rewrites the whole file: it is written to a temporary
// file of this store's own (".tmp-<token>") and synced to disk, the older
// copies move down ".bak1" → ".bak2" → ".bak3", and the temporary file is
// renamed over the main file. Loading falls back from the main file to a
// temporary file left by a cut-off write and then to the backups. Changes run
// one at a time through one queue, each loading the log inside its turn, so
// overlapping changes never lose a contact. Every operation holds
// "qso_log.json.lock" (a QLockFile) while it touches the files, so a second
// program on the same folder waits for it instead of writing over it.
// Nothing is kept in memory between operations.
//
// Each change, once on disk, is announced by its own signal (carrying what a listener needs to
// follow it without reading the file again) and relayed to GridHuntersNotifier's logChanged.
class QsoStorageManager : public QObject, public ProcessWide<QsoStorageManager> {
    Q_OBJECT
public:
    QsoStorageManager(Paths& paths, const Clock& clock, QObject* parent = nullptr);

    QString logFilePath() const;
    // Where this store writes a new log before renaming it over the main file; no other store
    // object uses the same name.
    QString temporaryFilePath() const;

    // Newest contact first. None when copies exist but none could be read.
    QCoro::Task<std::optional<QList<QsoRecord>>> tryLoadQsos();
    // As tryLoadQsos, with none as an empty list.
    QCoro::Task<QList<QsoRecord>> loadQsos();
    // Adds the record in front.
    QCoro::Task<bool> saveQso(QsoRecord record);
    // `index` is a position in the list loadQsos returns; out of range → false, nothing written.
    QCoro::Task<bool> updateQso(int index, QsoRecord record);
    QCoro::Task<bool> deleteQso(int index);
    QCoro::Task<bool> clearAll();
    // Adds the records whose callsign, date, time to the minute and satellite
    // are not in the log yet; the number added (0: all were there already), or
    // none when the log could not be read or written (then nothing was added).
    QCoro::Task<std::optional<int>> importQsos(QList<QsoRecord> records);

    // How many times the log was read for a caller (tryLoadQsos, loadQsos); the reads inside a
    // change are not counted.
    int loadsForCallers() const { return m_loadsForCallers; }

Q_SIGNALS:
    // `log` is the whole log after the change, newest first.
    void qsoAdded(const QsoRecord& record);
    void qsoUpdated(int index, const QsoRecord& record, const QList<QsoRecord>& log);
    void qsoDeleted(int index, const QList<QsoRecord>& log);
    void cleared();
    // `added` records were new (at least one).
    void imported(int added, const QList<QsoRecord>& log);

private:
    // Emits one of the signals above; a listener that throws is recorded, and the change stays
    // done (it is on disk: reporting a failure would invite a duplicate entry).
    void announce(const std::function<void()>& emitSignal);

    struct Loaded {
        std::optional<QList<QsoRecord>> records;
        QString source; // the copy the records came from
        bool fromTemporary =
            false;              // a temporary file left by a cut-off write, beside an unreadable main file
        QStringList unreadable; // copies seen on the way that could not be read
    };
    // Makes the new file text from the loaded list (which it may change);
    // none leaves the file alone and fails the operation.
    using Change = std::function<std::optional<QByteArray>(QList<QsoRecord>&)>;

    // `repair` lets the load finish a cut-off write by renaming its temporary file; only while
    // the lock is held.
    Loaded load(bool repair);
    // The log's inter-process lock, waited for without blocking the thread; null when it could not
    // be had in time (or at all, as in a read-only folder).
    QCoro::Task<std::unique_ptr<QLockFile>> lockLog(std::chrono::milliseconds patience);
    QStringList leftoverTemporaryFiles() const;
    QCoro::Task<bool> locked(std::function<bool()> work);
    QCoro::Task<bool> rewrite(Change change);
    bool keepUnreadableCopies(const Loaded& loaded);
    bool doAtomicSave(const QByteArray& text);
    QString copyPath(const QString& suffix) const;

    Paths& m_paths;
    const Clock& m_clock;
    QString m_temporarySuffix;
    SerialQueue m_queue;
    int m_loadsForCallers = 0;
};
