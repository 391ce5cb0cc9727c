#pragma once

#include "aprs/aprs_station.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

#include <functional>

class Clock;
class QIODevice;
class QTcpSocket;
struct Endpoints;

// Why open() failed; what() is the text for the user.
class AprsIsError : public std::runtime_error {
public:
    explicit AprsIsError(const QString& text)
        : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The live APRS-IS feed for one callsign family: a receive-only TCP login
// with a buddy filter, the stream split into lines and parsed. Stations and
// status reports/bulletins arrive as signals. A line that cannot be read
// (invalid UTF-8) is skipped. A connection that goes silent is re-made
// quietly; one that ends (closed, reset, an endless line) is re-made after a
// wait, as APRS-IS clients do: 5 seconds, doubled after every failed attempt
// up to 5 minutes, and back to 5 seconds once a connection carried a line.
// Only a failed open() ends up on errorOccurred.
//
// Wire exchange (one line each way, then the server's stream):
//   > user N0CALL-9 pass -1 vers Kestrova 4.3.0 filter b/N0CALL-9*\r\n
//   < # aprsc 2.1.14 ...\r\n            (keep-alive comments)
//   < N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!4903.50N/07201.75W-...\r\n
class AprsIsSource : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString host;
        quint16 port = 14580;
        std::chrono::milliseconds connectLimit{8000};
        std::chrono::milliseconds idleLimit{180000}; // no line at all for this long: reconnect
        qsizetype maxLineBytes = 64 * 1024;          // APRS-IS lines are under 512 bytes
        const Clock* clock = nullptr;                // lastHeard of parsed stations; system clock when null
        std::chrono::milliseconds firstRetry{5000};  // wait before reconnecting, doubled per failure
        std::chrono::milliseconds longestRetry{300000};
        // Where the stream comes from when it is not the server at host:port: a recorded stream
        // replayed in a test, say. Gives an open device (parented to the given object) or null when
        // it cannot; the login line is written to it only when it is writable. Its end counts as
        // the server closing the connection.
        std::function<QIODevice*(QObject* parent)> openStream;
    };

    // Texts of the failures (also thrown from open()).
    static QString textNeedsCallsign();
    static QString textUnreachable();
    static QString textLoginFailed();
    static QString textConnectionLost();
    static QString textClosedByServer();

    explicit AprsIsSource(const Endpoints& endpoints, QObject* parent = nullptr);
    explicit AprsIsSource(Options options, QObject* parent = nullptr);
    ~AprsIsSource() override;

    // Trimmed, upper case, without a "/suffix": " n0call-9/p " → "N0CALL-9".
    static QString normalize(const QString& callsign);
    // The login line for an already normalised callsign, CRLF included.
    static QByteArray loginLine(const QString& callsign);

    // Connects and logs in; does nothing while connected. Throws AprsIsError.
    QCoro::Task<void> open(QString callsign);
    // Ends the connection; no error is reported.
    void close();
    // close(), and no signal is emitted any more.
    void dispose();

    bool isConnected() const { return m_connected; }
    bool isRefreshing() const { return m_refreshing; }
    // Waiting to connect again after the connection ended.
    bool isReconnecting() const { return m_retry.isActive() || m_retrying; }
    // Lines skipped because they could not be read.
    int skippedLines() const { return m_skipped; }
    QString callsign() const { return m_callsign; }

Q_SIGNALS:
    void stationReceived(const AprsStation& station);
    void errorOccurred(const QString& text);
    void auxiliaryReceived(const AprsAuxiliary& auxiliary);
    // The connection ended (`text` says how) and is tried again in `waitMs`.
    void reconnecting(const QString& text, qint64 waitMs);
    // A connection was made again after it ended.
    void reconnected();

private:
    QCoro::Task<bool> connectSocket(QTcpSocket* socket);
    // The stream of the next connection, open, or null when it could not be reached.
    QCoro::Task<QIODevice*> openDevice();
    void onReadyRead();
    void onSocketEnded(bool closedByServer);
    void consume(QByteArrayView bytes);
    bool deliverPendingLine();
    void onLine(const QString& line);
    void onIdle();
    void reconnectLater(const QString& text);
    void retryNow();
    void closeWithError(const QString& text);
    void dropSocket();
    void report(const QString& text);

    Options m_options;
    QPointer<QIODevice> m_device;
    QTimer m_watchdog;
    QTimer m_retry;
    std::chrono::milliseconds m_nextRetry{0};
    bool m_retrying = false; // a reconnection attempt is under way
    quint64 m_session = 0;   // bumped by close(): an attempt under way then ends quietly
    bool m_lineSeen = false; // the current connection carried a line
    int m_skipped = 0;
    QByteArray m_pending;
    bool m_skipLf = false; // the last chunk ended in CR; a leading LF belongs to it
    bool m_connected = false;
    bool m_refreshing = false;
    bool m_disposed = false;
    quint64 m_generation = 0; // bumped whenever a socket is dropped
    QString m_callsign;
};
