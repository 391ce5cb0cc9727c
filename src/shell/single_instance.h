#pragma once

// One copy of the program per data folder. The first copy holds "kestrova.instance.lock" in the
// folder for as long as it runs and answers on a local socket named after the folder; a later start
// on the same folder hands its command line to it (the first window comes forward, or stays in the
// tray for "--tray") and ends, so two copies never edit the same files. Message on the socket: one
// JSON array of the later start's arguments (files made absolute), UTF-8, then the sender closes.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first on the folder (or the folder cannot hold the lock, as
    // when it is read-only: then nothing can be written to it by anyone).
    bool isPrimary() const { return m_primary; }
    // For a later start: hands `arguments` (without the program's name) to the first copy, waiting
    // at most `timeoutMs` for it to answer; false when it could not be reached.
    bool passOn(const QStringList& arguments, int timeoutMs = 5000);

    // The name of the local socket for a data folder.
    static QString serverNameFor(const QString& dataFolder);

Q_SIGNALS:
    // The program was started again on this folder with these arguments.
    void startedAgain(const QStringList& arguments);

private:
    bool takeLock();
    void listen();

    QString m_name;
    QLockFile m_lock;
    QLocalServer m_server;
    bool m_primary = false;
};
