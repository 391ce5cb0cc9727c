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

class Clock;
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
// status reports/bulletins arrive as signals; a connection that goes silent
// is re-made quietly, every other failure ends up on errorOccurred.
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
    QString callsign() const { return m_callsign; }

Q_SIGNALS:
    void stationReceived(const AprsStation& station);
    void errorOccurred(const QString& text);
    void auxiliaryReceived(const AprsAuxiliary& auxiliary);

private:
    QCoro::Task<bool> connectSocket(QTcpSocket* socket);
    void onReadyRead();
    void onSocketEnded(bool closedByServer);
    void consume(QByteArrayView bytes);
    bool deliverPendingLine();
    void onLine(const QString& line);
    void onIdle();
    void closeWithError(const QString& text);
    void dropSocket();
    void report(const QString& text);

    Options m_options;
    QPointer<QTcpSocket> m_socket;
    QTimer m_watchdog;
    QByteArray m_pending;
    bool m_skipLf = false; // the last chunk ended in CR; a leading LF belongs to it
    bool m_connected = false;
    bool m_refreshing = false;
    bool m_disposed = false;
    quint64 m_generation = 0; // bumped whenever a socket is dropped
    QString m_callsign;
};
