/*
 * Drives an AprsIsSource through its public calls and signals, mostly against a fake server that
 * the test scripts byte by byte, once against a recorded file and once against ports that never
 * serve it. The tests follow one path: build the options, attach signal spies, open the source
 * through openError(), wait until the server has seen the login, then send data or break the
 * connection and compare what the spies collected. Spies have to exist before open(), since they
 * record only what is emitted after they are attached. Each test builds its own source and
 * options, so no test depends on what another one left behind.
 */
#include "aprs/aprs_is_source.h"

#include "aprs/aprs_parser.h"

#include "fakes/fake_aprs_is_server.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "fakes/shared_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

// The idle limit defaults to 60 s, far longer than any test here runs, so a quiet server causes a
// reconnect only in the tests that pass a short limit.
AprsIsSource::Options optionsFor(const FakeAprsIsServer& server, std::chrono::milliseconds idle = 60s) {
    AprsIsSource::Options options;
    options.host = server.host();
    options.port = server.port();
    options.connectLimit = 3s;
    options.idleLimit = idle;
    return options;
}

// The error text of a failed open(), or empty when it succeeded.
QString openError(AprsIsSource& source, const QString& callsign) {
    // Only AprsIsError becomes text; any other exception passes on and fails the test. Callers
    // compare with an empty QString to assert success.
    try {
        runTask(source.open(callsign));
    } catch (const AprsIsError& error) {
        return error.text();
    }
    return {};
}

#ifdef Q_OS_UNIX
// A listening socket whose accept queue is full: further connection attempts
// get no answer at all, so only the connection time limit ends them.
class BlackHole {
public:
    BlackHole() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays zero from the initialisation, so bind() picks a free one and
        // getsockname() writes it back into the same structure.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_fd, 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Nothing ever calls accept(), so these connections stay in the queue and use it up. A
        // backlog of 0 may still admit a connection or so, hence several fillers. Some are
        // expected to get no answer, which is why the result of the wait is ignored; with 200 ms
        // each, construction can take about 600 ms.
        for (auto& filler : m_fillers) {
            filler.connectToHost(QHostAddress::LocalHost, m_port);
            filler.waitForConnected(200);
        }
    }
    ~BlackHole() { ::close(m_fd); }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    // Members rather than locals, because the queue stays full only while these sockets are open.
    QTcpSocket m_fillers[3];
};
#endif

// Carries no line end: a test adds the one it wants to try, or leaves it out to send an unfinished
// last line.
const QByteArray kPosition = "N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!4903.50N/07201.75W-Test 001234";

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data is not a test itself but fills
// the rows for the slot of the same name.
class TstAprsIsSource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalize_data();
    void normalize();
    void logsInWithTheBuddyFilter();
    void publishesStationsAndReportsFromEveryLineEnding();
    void silentServerIsReconnectedQuietly();
    void keepAlivesHoldTheConnection();
    void streamEnds_data();
    void streamEnds();
    void reconnectWaitsGrow();
    void unreadableLineIsSkipped_data();
    void unreadableLineIsSkipped();
    void unreachableServer_data();
    void unreachableServer();
    void emptyCallsignNeverConnects();
    void disposedSourceStaysQuiet();
    void recordedStreamIsReplayed();
};

void TstAprsIsSource::normalize_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("login");
    // Blanks are trimmed, letters are raised and everything from the slash on is dropped, while
    // the -9 is part of the callsign and stays.
    QTest::newRow("portable suffix and blanks") << "  n0call-9/p "
                                                << "N0CALL-9";
    QTest::newRow("plain") << "ab1cd"
                           << "AB1CD";
    // Nothing is left once the suffix is gone; open() refuses such a callsign, as
    // emptyCallsignNeverConnects() shows.
    QTest::newRow("only a suffix") << " /P"
                                   << "";
    QTest::newRow("blank") << "   "
                           << "";
}

void TstAprsIsSource::normalize() {
    QFETCH(QString, typed);
    QTEST(AprsIsSource::normalize(typed), "login");
}

void TstAprsIsSource::logsInWithTheBuddyFilter() {
    FakeAprsIsServer server;
    AprsIsSource source(optionsFor(server));
    QCOMPARE(openError(source, QStringLiteral("  n0call-9/p ")), QString());
    QVERIFY(source.isConnected());
    QCOMPARE(source.callsign(), QStringLiteral("N0CALL-9"));
    QVERIFY(server.waitForLogins(1));
    // The normalized callsign, not the typed text, has to appear both as the user and in the
    // filter.
    QCOMPARE(server.loginLines().first(),
             QByteArray("user N0CALL-9 pass -1 vers Kestrova 4.3.0 filter b/N0CALL-9*\r\n"));
    // A second open while connected does nothing.
    QCOMPARE(openError(source, QStringLiteral("OTHER")), QString());
    // Gives a mistaken second connection time to reach the server before the count is read.
    QTest::qWait(50);
    QCOMPARE(server.connectionCount(), 1);
}

void TstAprsIsSource::publishesStationsAndReportsFromEveryLineEnding() {
    FakeAprsIsServer server;
    server.setBanner("# aprsc 2.1.14");
    FakeClock clock;
    auto options = optionsFor(server);
    // The source gets a pointer, so the clock is declared before it and outlives it.
    options.clock = &clock;
    AprsIsSource source(options);
    QSignalSpy stations(&source, &AprsIsSource::stationReceived);
    QSignalSpy reports(&source, &AprsIsSource::auxiliaryReceived);
    QSignalSpy errors(&source, &AprsIsSource::errorOccurred);
    QCOMPARE(openError(source, QStringLiteral("N0CALL")), QString());
    QVERIFY(server.waitForLogins(1));

    // Lines starting with # are server comments: neither this one nor the banner may show up as a
    // station, a report or an error.
    server.sendRaw("# logresp N0CALL unverified, server FAKE\r\n");
    server.sendRaw(kPosition + "\r\n");                              // CRLF
    server.sendRaw("N0CALL-5>APRS:>On the air\n");                   // LF
    server.sendRaw("N0CALL-5>APRS::BLN1     :Net tonight{12\r");     // CR
    server.sendRaw("\nN0CALL-5>APRS::N0CALL-9 :Just for you{3\r\n"); // LF of a split CRLF; a message
    server.sendRaw("N0CALL-7>APRS:;LEADER   *092345z4903.");         // a line in two pieces
    server.sendRaw("50N/07201.75W>088/036\r\nnot an aprs line\r\n\r\n");
    QTRY_COMPARE(stations.size(), 2);
    QTRY_COMPARE(reports.size(), 2);
    // QTRY_COMPARE returns as soon as the count is 2, so a surplus signal could still be on its
    // way. The counts are checked again after a pause: the position and the object make two
    // stations, the status and the bulletin two reports, and the message to N0CALL-9, the
    // unparsable line and the blank line add nothing.
    QTest::qWait(50);
    QCOMPARE(stations.size(), 2);
    QCOMPARE(reports.size(), 2);
    QVERIFY(errors.isEmpty());

    const auto first = stations.at(0).at(0).value<AprsStation>();
    QCOMPARE(first.callsign, QStringLiteral("N0CALL-9"));
    QCOMPARE(first.lastHeard, clock.nowUtc());
    // An object is listed under its own name, not under N0CALL-7, the station that sent it.
    QCOMPARE(stations.at(1).at(0).value<AprsStation>().callsign, QStringLiteral("LEADER"));
    const auto status = reports.at(0).at(0).value<AprsAuxiliary>();
    QCOMPARE(status.kind, AprsAuxiliaryKind::status);
    QCOMPARE(status.text, QStringLiteral("On the air"));
    const auto bulletin = reports.at(1).at(0).value<AprsAuxiliary>();
    QCOMPARE(bulletin.kind, AprsAuxiliaryKind::bulletin);
    // On the wire the addressee is padded with blanks to nine characters; the report holds it
    // without them. A missing addressee becomes an empty string and fails the comparison.
    QCOMPARE(bulletin.addressee.value_or(QString()), QStringLiteral("BLN1"));
    QVERIFY(source.isConnected());
}

void TstAprsIsSource::silentServerIsReconnectedQuietly() {
    FakeAprsIsServer server;
    AprsIsSource source(optionsFor(server, 300ms));
    QSignalSpy stations(&source, &AprsIsSource::stationReceived);
    QSignalSpy errors(&source, &AprsIsSource::errorOccurred);
    QCOMPARE(openError(source, QStringLiteral("n0call-9")), QString());
    QVERIFY(server.waitForLogins(1));

    // The server sends nothing after the first login, so the 300 ms idle limit runs out and the
    // source logs in again by itself.
    QVERIFY(server.waitForLogins(2, 3000));
    QCOMPARE(server.loginLines().at(1), server.loginLines().at(0));
    // The server can see the login before the source has finished its own change of state, so the
    // flags are polled.
    QTRY_VERIFY(source.isConnected() && !source.isRefreshing());
    server.sendLine(kPosition);
    QTRY_COMPARE(stations.size(), 1);
    QCOMPARE(server.connectionCount(), 2);
    QVERIFY(errors.isEmpty());
}

void TstAprsIsSource::keepAlivesHoldTheConnection() {
    FakeAprsIsServer server;
    AprsIsSource source(optionsFor(server, 400ms));
    QCOMPARE(openError(source, QStringLiteral("N0CALL")), QString());
    QVERIFY(server.waitForLogins(1));
    // Eight gaps of 100 ms add up to 800 ms, twice the idle limit, yet no single gap comes near
    // 400 ms. The connection survives only if each keep-alive restarts the idle time.
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(100);
        server.sendKeepAlive();
    }
    QCOMPARE(server.connectionCount(), 1);
    QVERIFY(source.isConnected());
}

void TstAprsIsSource::streamEnds_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("stationsBefore");
    QTest::addColumn<QString>("status");
    // Two stations, because the final position sent without a line end is still published when the
    // server closes.
    QTest::newRow("server closes") << "close" << 2 << AprsIsSource::textClosedByServer();
    // Qt reads a reset like an orderly end of the stream.
    QTest::newRow("connection reset") << "reset" << 1 << AprsIsSource::textClosedByServer();
    QTest::newRow("endless line") << "endless" << 1 << AprsIsSource::textConnectionLost();
}

// A connection that ends is made again after a wait, with no error: the layer keeps its stations.
void TstAprsIsSource::streamEnds() {
    QFETCH(QString, ending);
    FakeAprsIsServer server;
    auto options = optionsFor(server);
    options.maxLineBytes = 1000;
    // Also leaves time to observe the reconnecting state below before the next attempt starts.
    options.firstRetry = 200ms;
    AprsIsSource source(options);
    QSignalSpy stations(&source, &AprsIsSource::stationReceived);
    QSignalSpy errors(&source, &AprsIsSource::errorOccurred);
    QSignalSpy reconnecting(&source, &AprsIsSource::reconnecting);
    QSignalSpy reconnected(&source, &AprsIsSource::reconnected);
    QCOMPARE(openError(source, QStringLiteral("N0CALL")), QString());
    QVERIFY(server.waitForLogins(1));
    server.sendLine(kPosition);
    QTRY_COMPARE(stations.size(), 1);

    if (ending == QStringLiteral("close")) {
        server.sendRaw(kPosition); // the last line, without its line end
        server.closeConnection();
    } else if (ending == QStringLiteral("reset")) {
        server.resetConnection();
    } else {
        // One byte over maxLineBytes and no line end: the source gives the connection up instead
        // of buffering further.
        server.sendRaw(QByteArray(1001, 'x'));
    }
    QTRY_COMPARE(reconnecting.size(), 1);
    QTEST(reconnecting.first().at(0).toString(), "status");
    QCOMPARE(reconnecting.first().at(1).toLongLong(), 200);
    QVERIFY(!source.isConnected());
    QVERIFY(source.isReconnecting());
    // The cast matches the int column, since QTEST needs the same type on both sides.
    QTEST(int(stations.size()), "stationsBefore");

    QVERIFY(server.waitForLogins(2, 3000));
    QTRY_VERIFY(source.isConnected() && !source.isReconnecting());
    QCOMPARE(reconnected.size(), 1);
    // The new connection carries stations again.
    const qsizetype before = stations.size();
    server.sendLine(kPosition);
    QTRY_COMPARE(stations.size(), before + 1);
    QVERIFY(errors.isEmpty());
}

// The waits double after every attempt that carried no line, up to the longest, and start again
// once a connection carried one; close() ends the attempts.
void TstAprsIsSource::reconnectWaitsGrow() {
    FakeAprsIsServer server;
    auto options = optionsFor(server);
    options.firstRetry = 50ms;
    options.longestRetry = 200ms;
    AprsIsSource source(options);
    QSignalSpy reconnecting(&source, &AprsIsSource::reconnecting);
    QCOMPARE(openError(source, QStringLiteral("N0CALL")), QString());
    QList<qint64> waits;
    for (int login = 1; login <= 5; ++login) {
        QVERIFY(server.waitForLogins(login, 3000));
        QTRY_VERIFY(source.isConnected());
        // The first four connections close without a line, giving 50, 100, 200 and then 200 again,
        // as 400 would exceed the longest wait. On the fifth a keep-alive counts as a line, so the
        // wait falls back to 50. The short pause lets it arrive before the close.
        if (login == 5) {
            server.sendKeepAlive();
            QTest::qWait(20);
        }
        server.closeConnection();
        QTRY_COMPARE(int(reconnecting.size()), login);
        waits.append(reconnecting.last().at(1).toLongLong());
    }
    QCOMPARE(waits, (QList<qint64>{50, 100, 200, 200, 50}));
    // Called while the last 50 ms wait is pending; 150 ms later a surviving attempt would show as
    // a sixth connection.
    source.close();
    QTest::qWait(150);
    QCOMPARE(server.connectionCount(), 5);
}

// A line that is not UTF-8 is skipped; the connection and the lines after it go on.
void TstAprsIsSource::unreadableLineIsSkipped_data() {
    QTest::addColumn<QByteArray>("line");
    // C3 opens a two-byte sequence, but 28 is a plain bracket and cannot continue it.
    QTest::newRow("invalid UTF-8") << QByteArray("N0CALL>APRS:>caf\xC3\x28");
    // Here the sequence is cut off by the line end, which must still end the line, so that the
    // position after it is read whole.
    QTest::newRow("truncated UTF-8 before the line end") << QByteArray("N0CALL>APRS:>caf\xC3");
}

void TstAprsIsSource::unreadableLineIsSkipped() {
    QFETCH(QByteArray, line);
    FakeAprsIsServer server;
    AprsIsSource source(optionsFor(server));
    QSignalSpy stations(&source, &AprsIsSource::stationReceived);
    QSignalSpy errors(&source, &AprsIsSource::errorOccurred);
    QSignalSpy reconnecting(&source, &AprsIsSource::reconnecting);
    QCOMPARE(openError(source, QStringLiteral("N0CALL")), QString());
    QVERIFY(server.waitForLogins(1));
    server.sendRaw(line + "\r\n" + kPosition + "\r\n");
    QTRY_COMPARE(stations.size(), 1);
    QCOMPARE(source.skippedLines(), 1);
    QVERIFY(source.isConnected());
    QVERIFY(errors.isEmpty());
    QVERIFY(reconnecting.isEmpty());
    QCOMPARE(server.connectionCount(), 1);
}

void TstAprsIsSource::unreachableServer_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("nothing listens") << "closed";
    QTest::newRow("no answer within the limit") << "blackhole";
}

void TstAprsIsSource::unreachableServer() {
    QFETCH(QString, server);
    AprsIsSource::Options options;
    options.host = QStringLiteral("127.0.0.1");
    const bool silent = server == QStringLiteral("blackhole");
    if (!silent) {
        // The probe only finds a free port; it stops listening at the end of this block, so a
        // connection there is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        options.port = probe.serverPort();
    }
#ifdef Q_OS_UNIX
    // Built before the timer starts, so the time spent filling its queue does not count towards
    // the measured wait.
    BlackHole blackHole;
    if (silent) {
        options.port = blackHole.port();
    }
#else
    if (silent) {
        QSKIP("needs a POSIX listening socket");
    }
#endif
    options.connectLimit = 500ms;
    AprsIsSource source(options);
    QSignalSpy errors(&source, &AprsIsSource::errorOccurred);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(openError(source, QStringLiteral("N0CALL")), AprsIsSource::textUnreachable());
    // A silent server is given the whole connect limit before it counts as unreachable.
    QVERIFY(!silent || elapsed.elapsed() >= 450);
    // A failed first connection is reported twice, by the exception from open() and by one signal.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(), AprsIsSource::textUnreachable());
    QVERIFY(!source.isConnected());
}

void TstAprsIsSource::emptyCallsignNeverConnects() {
    FakeAprsIsServer server;
    AprsIsSource source(optionsFor(server));
    QSignalSpy errors(&source, &AprsIsSource::errorOccurred);
    QCOMPARE(openError(source, QStringLiteral("  /P ")), AprsIsSource::textNeedsCallsign());
    QTest::qWait(50);
    QCOMPARE(server.connectionCount(), 0);
    // Unlike an unreachable server, a missing callsign is reported by the exception alone.
    QVERIFY(errors.isEmpty());
}

void TstAprsIsSource::disposedSourceStaysQuiet() {
    FakeAprsIsServer server;
    AprsIsSource source(optionsFor(server));
    QSignalSpy stations(&source, &AprsIsSource::stationReceived);
    QSignalSpy errors(&source, &AprsIsSource::errorOccurred);
    QCOMPARE(openError(source, QStringLiteral("N0CALL")), QString());
    QVERIFY(server.waitForLogins(1));
    // The server still sends a line and closes afterwards; neither may surface as a station or an
    // error.
    source.dispose();
    server.sendLine(kPosition);
    server.closeConnection();
    QTest::qWait(100);
    QVERIFY(stations.isEmpty());
    QVERIFY(errors.isEmpty());
    QVERIFY(!source.isConnected());
}

// A stream recorded from the network, read from a file in place of the server: every line the parser
// reads becomes a station, in order; its end counts as the server closing, and the next connection
// replays it again.
void TstAprsIsSource::recordedStreamIsReplayed() {
    const QString recording = sharedFixture(QStringLiteral("aprs/packets.txt"));
    QFile check(recording);
    QVERIFY2(check.open(QIODevice::ReadOnly), qPrintable(recording));
    FakeClock clock;
    QStringList expected;
    // The expected list comes from the parser itself, with the same clock; trimming also removes a
    // carriage return left by the split.
    for (const QByteArray& line : check.readAll().split('\n')) {
        if (const auto station = AprsParser::parseLine(QString::fromUtf8(line).trimmed(), clock.nowUtc())) {
            expected.append(station->callsign);
        }
    }
    // Guards against a recording that yields next to nothing, with which the comparisons below
    // would prove little.
    QVERIFY(expected.size() > 10);

    AprsIsSource::Options options;
    options.clock = &clock;
    options.firstRetry = 10ms;
    int opened = 0;
    // Called for each connection in place of a socket, so no host or port is set. The file belongs
    // to the given parent, and a null result says that it could not be opened. The counter is
    // captured by reference and therefore declared before the source.
    options.openStream = [recording, &opened](QObject* parent) -> QIODevice* {
        auto* file = new QFile(recording, parent);
        ++opened;
        return file->open(QIODevice::ReadOnly) ? file : nullptr;
    };
    AprsIsSource source(options);
    QSignalSpy stations(&source, &AprsIsSource::stationReceived);
    QSignalSpy reconnecting(&source, &AprsIsSource::reconnecting);
    QSignalSpy reconnected(&source, &AprsIsSource::reconnected);
    QCOMPARE(openError(source, QStringLiteral("N0CALL")), QString());
    // The end of the file triggers this signal, so by then exactly one pass must have been
    // published.
    QTRY_COMPARE(reconnecting.size(), 1);
    QCOMPARE(stations.size(), expected.size());
    QStringList heard;
    for (const QList<QVariant>& arguments : std::as_const(stations)) {
        heard.append(arguments.first().value<AprsStation>().callsign);
    }
    QCOMPARE(heard, expected);
    QCOMPARE(reconnecting.first().first().toString(), AprsIsSource::textClosedByServer());

    QTRY_VERIFY(reconnected.size() >= 1);
    // Lower bounds, because the source keeps replaying the file after each short wait until
    // close(), and further passes may already have run.
    QVERIFY(opened >= 2);
    QVERIFY(stations.size() >= 2 * expected.size());
    source.close();
}

// Sockets and timers need an event loop but no display, so a main without a GUI is enough. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstAprsIsSource)
#include "tst_aprs_is_source.moc"
