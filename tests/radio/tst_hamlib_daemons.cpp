// What a radio and a rotator would be told, checked through Hamlib's own dummies: rigctld -m 1
// and rotctld -m 1 on free loopback ports, driven by the tracker at chosen instants of recorded
// passes (the sample element sets of 2024-02-29, from 60.2° N 24.9° E). The dummy rotator turns
// at 6° a second, so the rotator checks wait for it in real time.

#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "orbit/element_set.h"
#include "radio/doppler.h"
#include "radio/pass_tracker.h"
#include "radio_samples.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <cmath>
#include <memory>

using namespace radio;
using namespace radio_samples;

namespace {

// One of Hamlib's daemons with its dummy device, on a free loopback port.
class Dummy {
public:
    Dummy(const QString& program, QStringList extra = {})
        : m_program(program)
        , m_extra(std::move(extra)) {}
    ~Dummy() { kill(); }

    static bool available(const QString& program) {
        return !QStandardPaths::findExecutable(program).isEmpty();
    }

    // Started on a free port, or on the same port again after kill(). A port found free can be
    // taken by another program (another test's daemon) before ours binds it; ours then exits at
    // once, and another port is tried.
    bool start() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (m_port == 0 || (attempt > 0 && !m_keepPort)) {
                QTcpServer probe;
                probe.listen(QHostAddress::LocalHost, 0);
                m_port = probe.serverPort();
            }
            if (launch()) {
                m_keepPort = true;
                return true;
            }
        }
        return false;
    }
    void kill() {
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(3000);
            m_process.reset();
        }
    }
    quint16 port() const { return m_port; }

private:
    bool launch() {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(m_program, QStringList{QStringLiteral("-m"), QStringLiteral("1"),
                                                QStringLiteral("-T"), QStringLiteral("127.0.0.1"),
                                                QStringLiteral("-t"), QString::number(m_port)} +
                                        m_extra);
        if (!m_process->waitForStarted(5000)) {
            return false;
        }
        // Ours listens once a connection is taken while it still runs.
        const bool listening = QTest::qWaitFor(
            [this] {
                if (m_process->state() != QProcess::Running) {
                    return true;
                }
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, m_port);
                return socket.waitForConnected(200);
            },
            5000);
        QTest::qWait(50);
        if (listening && m_process->state() == QProcess::Running) {
            return true;
        }
        kill();
        return false;
    }

    QString m_program;
    QStringList m_extra;
    quint16 m_port = 0;
    bool m_keepPort = false; // started once: a restart takes the same port
    std::unique_ptr<QProcess> m_process;
};

// The first pass of the sample set after its epoch that `wanted` accepts.
template <typename Wanted>
std::optional<orbit::SatellitePass> firstPass(int noradId, Wanted wanted) {
    const orbit::SatelliteModel model(sampleSet(noradId));
    const orbit::PassSearch search =
        orbit::findPasses(model, orbit::ObserverSite(kStation), kEpoch, kEpoch + 2 * 86400, {0, 10});
    for (const orbit::SatellitePass& pass : search.passes) {
        if (wanted(pass)) {
            return pass;
        }
    }
    return std::nullopt;
}

bool crossesNorth(const orbit::SatellitePass& pass) {
    QList<TrackPoint> points;
    for (const orbit::PassPoint& p : pass.track) {
        points.append(TrackPoint{p.azimuthDeg, p.elevationDeg});
    }
    return RotatorPlan(points, AzimuthRange::range450, {}).crossesNorth();
}

// A second client of the same daemon, to read what the device was told.
template <typename Client>
std::unique_ptr<Client> probeOf(quint16 port) {
    auto probe = std::make_unique<Client>();
    probe->setAddress(QStringLiteral("127.0.0.1"), port);
    probe->start();
    if (!QTest::qWaitFor([&] { return probe->isConnected(); }, 5000)) {
        qWarning() << "the probe did not connect to port" << port;
    }
    return probe;
}

QString ask(HamlibConnection& client, const char* command, const QString& key = QString()) {
    const DaemonReply reply = runTask(
        [&]() -> QCoro::Task<DaemonReply> { co_return co_await client.request(QByteArray(command)); }());
    return reply.ok() ? reply.value(key) : QStringLiteral("<%1>").arg(reply.code);
}

QString why(const PassTracker& tracker) {
    const LiveState& s = tracker.state();
    return QStringLiteral("phase %1, rig: %2 (%3 pending), aos %4, now %5")
        .arg(int(s.phase))
        .arg(s.rigStatus.text(QStringLiteral("en")))
        .arg(const_cast<PassTracker&>(tracker).rig().pending())
        .arg(s.pass.aos, 0, 'f', 1)
        .arg(s.time, 0, 'f', 1);
}

bool settled(PassTracker& tracker) {
    return QTest::qWaitFor([&] { return tracker.rig().pending() == 0 && tracker.rotator().pending() == 0; },
                           5000);
}

bool near(const std::optional<AntennaPosition>& got, const AntennaPosition& want) {
    return got && std::fabs(got->azimuthDeg - want.azimuthDeg) < 0.5 &&
           std::fabs(got->elevationDeg - want.elevationDeg) < 0.5;
}

// Waits until the dummy rotator stands at `want` (it turns at 6° a second).
bool reaches(RotctldClient& probe, const AntennaPosition& want, int timeoutMs = 90000) {
    std::optional<AntennaPosition> last;
    const bool ok = QTest::qWaitFor(
        [&] {
            last = runTask(probe.getPosition());
            return near(last, want);
        },
        timeoutMs);
    if (!ok) {
        qWarning() << "rotator at" << (last ? last->azimuthDeg : -1) << (last ? last->elevationDeg : -1)
                   << "not" << want.azimuthDeg << want.elevationDeg;
    }
    return ok;
}

// A tracker of `satellite` over the station at the clock's time, started with `settings`, its
// daemons connected and the first tick answered.
std::unique_ptr<PassTracker> startedTracker(const FakeClock& clock, const QString& satellite, int noradId,
                                            const RadioSettings& settings) {
    auto tracker = std::make_unique<PassTracker>(clock);
    tracker->rig().setBackOffMs(100, 400);
    tracker->setSettings(settings);
    tracker->setSatellite(satellite, sampleSet(noradId));
    tracker->setObserver(kStation);
    tracker->start();
    const bool connected = QTest::qWaitFor(
        [&] {
            return (!settings.rig.enabled || tracker->rig().isConnected()) &&
                   (!settings.rotator.enabled || tracker->rotator().isConnected());
        },
        5000);
    if (!connected) {
        return nullptr;
    }
    tracker->tick();
    return settled(*tracker) ? std::move(tracker) : nullptr;
}

RadioSettings rigOn(quint16 port) {
    RadioSettings settings;
    settings.rig = DaemonAddress{QStringLiteral("127.0.0.1"), port, true};
    return settings;
}

} // namespace

class TestHamlibDaemons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!Dummy::available(QStringLiteral("rigctld")) || !Dummy::available(QStringLiteral("rotctld"))) {
            QSKIP("rigctld and rotctld are not installed (Debian package libhamlib-utils)");
        }
    }

    // "Test" says in one sentence what answered, or that nothing did.
    void testSaysWhatAnswered() {
        Dummy rig(QStringLiteral("rigctld"));
        Dummy rot(QStringLiteral("rotctld"));
        QVERIFY(rig.start());
        QVERIFY(rot.start());
        RigctldClient rigClient;
        rigClient.setAddress(QStringLiteral("127.0.0.1"), rig.port());
        const QString address = QStringLiteral("127.0.0.1:") + QString::number(rig.port());
        QCOMPARE(runTask(rigClient.test()).text(QStringLiteral("en")),
                 QStringLiteral("rigctld at %1 answered: radio Hamlib Dummy.").arg(address));
        QCOMPARE(rigClient.state(), HamlibConnection::State::off); // a test leaves no connection behind
        RotctldClient rotClient;
        rotClient.setAddress(QStringLiteral("127.0.0.1"), rot.port());
        QCOMPARE(runTask(rotClient.test()).text(QStringLiteral("de")),
                 QStringLiteral("rotctld unter 127.0.0.1:%1 hat geantwortet: Rotor Hamlib Dummy.")
                     .arg(rot.port()));

        rig.kill();
        QCOMPARE(runTask(rigClient.test()).text(QStringLiteral("en")),
                 QStringLiteral("Nothing answers at %1: is rigctld running?").arg(address));
    }

    // A refused command is named in one sentence until it succeeds again.
    void refusedCommand() {
        Dummy rig(QStringLiteral("rigctld"));
        QVERIFY(rig.start());
        auto client = probeOf<RigctldClient>(rig.port());
        QVERIFY(client->isConnected());
        QCOMPARE(ask(*client, "\\set_freq abc"), QStringLiteral("<-1>"));
        QCOMPARE(client->status().text(QStringLiteral("en")),
                 QStringLiteral("rigctld refused the command set_freq (Hamlib error -1)."));
        QCOMPARE(ask(*client, "\\set_freq 435000000"), QString());
        QCOMPARE(client->status().key, LabelKey::radioStatusConnected);
        QCOMPARE(ask(*client, "\\get_freq", QStringLiteral("Frequency")), QStringLiteral("435000000"));
    }

    // The reply timeout is about answers: an idle connection stays, a daemon that takes the
    // connection and never answers is dropped with one sentence and tried again.
    void silenceAndIdleness() {
        Dummy rig(QStringLiteral("rigctld"));
        QVERIFY(rig.start());
        RigctldClient client;
        client.setReplyTimeoutMs(300);
        client.setAddress(QStringLiteral("127.0.0.1"), rig.port());
        client.start();
        QVERIFY(QTest::qWaitFor([&] { return client.isConnected(); }, 5000));
        QTest::qWait(800);
        QVERIFY(client.isConnected());

        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        RigctldClient stuck;
        stuck.setReplyTimeoutMs(300);
        stuck.setBackOffMs(200, 200);
        stuck.setAddress(QStringLiteral("127.0.0.1"), mute.serverPort());
        stuck.start();
        QVERIFY(QTest::qWaitFor([&] { return stuck.isConnected(); }, 5000));
        const DaemonReply reply =
            runTask([&]() -> QCoro::Task<DaemonReply> { co_return co_await stuck.request("\\get_freq"); }());
        QCOMPARE(reply.outcome, DaemonReply::Outcome::noAnswer);
        QCOMPARE(stuck.status().text(QStringLiteral("en")),
                 QStringLiteral("rigctld at 127.0.0.1:%1 stopped answering; reconnecting.")
                     .arg(mute.serverPort()));
        QCOMPARE(stuck.state(), HamlibConnection::State::waitingToRetry);
        QVERIFY(QTest::qWaitFor([&] { return stuck.isConnected(); }, 2000)); // tried again
    }

    // An inverting linear pass (RS-44), both sides corrected: the dummy holds the computed
    // frequencies to 1 Hz, the sidebands were set at AOS and not before, and turning the dial
    // moves the spot, with the uplink following the other way.
    void linearPass() {
        const std::optional<orbit::SatellitePass> pass =
            firstPass(44909, [](const orbit::SatellitePass& p) { return p.maxElevationDeg > 20; });
        QVERIFY(pass.has_value());
        Dummy rig(QStringLiteral("rigctld"));
        QVERIFY(rig.start());
        FakeClock clock;
        clock.set(utcAt(pass->aos - 30));
        const RadioSettings settings = rigOn(rig.port());
        const std::unique_ptr<PassTracker> started =
            startedTracker(clock, QStringLiteral("RS-44"), 44909, settings);
        QVERIFY(started);
        PassTracker& tracker = *started;
        auto probe = probeOf<RigctldClient>(rig.port());
        QCOMPARE(tracker.state().phase, PassPhase::beforeAos);
        QCOMPARE(tracker.state().countdownTarget, CountdownTarget::aos);
        QVERIFY(std::fabs(tracker.state().countdownSeconds - 30) < 0.01);
        QCOMPARE(ask(*probe, "\\get_freq", QStringLiteral("Frequency")), QStringLiteral("145000000"));
        QCOMPARE(ask(*probe, "\\get_mode", QStringLiteral("Mode")), QStringLiteral("FM"));

        clock.set(utcAt(pass->aos + 90));
        tracker.tick();
        QVERIFY(settled(tracker));
        const LiveState& s = tracker.state();
        QCOMPARE(s.phase, PassPhase::inPass);
        QCOMPARE(s.countdownTarget, CountdownTarget::los);
        const double down = runTask(probe->getDownlink()).value_or(0);
        const double up = runTask(probe->getUplink()).value_or(0);
        QVERIFY2(std::fabs(down - s.radio.downlinkHz) <= 1, qPrintable(why(tracker)));
        QVERIFY2(std::fabs(up - s.radio.uplinkHz) <= 1, qPrintable(QString::number(up - s.radio.uplinkHz)));
        // ... and those are the Doppler-corrected passband centre (the pass starts there).
        const Transponder t = *transponderFor(QStringLiteral("RS-44"));
        QVERIFY(std::fabs(s.radio.downlinkHz - downlinkAtStation(t.downlinkCentreHz(), s.rangeRateKmPerS)) <
                1e-3);
        QVERIFY(std::fabs(s.radio.uplinkHz -
                          uplinkAtStation(t.uplinkFor(t.downlinkCentreHz()), s.rangeRateKmPerS)) < 1e-3);
        QCOMPARE(ask(*probe, "\\get_mode", QStringLiteral("Mode")), QStringLiteral("USB"));
        QCOMPARE(ask(*probe, "\\get_split_mode", QStringLiteral("TX Mode")), QStringLiteral("LSB"));
        QCOMPARE(ask(*probe, "\\get_split_vfo", QStringLiteral("Split")), QStringLiteral("1"));

        // The operator turns the dial 3 kHz up.
        const double spotBefore = s.spotHz;
        const double upBefore = up;
        const qint64 dial = std::llround(down) + 3000;
        QCOMPARE(ask(*probe, QByteArray("\\set_freq " + QByteArray::number(dial)).constData()), QString());
        clock.set(utcAt(pass->aos + 91));
        tracker.tick();
        QVERIFY(settled(tracker));
        // A second of the pass moves the Doppler by less than 100 Hz.
        QVERIFY2(std::fabs(tracker.state().spotHz - (spotBefore + 3000)) < 100,
                 qPrintable(QString::number(tracker.state().spotHz - spotBefore)));
        const double upAfter = runTask(probe->getUplink()).value_or(0);
        QVERIFY2(std::fabs(upAfter - (upBefore - 3000)) < 100,
                 qPrintable(QString::number(upAfter - upBefore)));
        QVERIFY(std::fabs(upAfter - tracker.state().radio.uplinkHz) <= 1);
        // The dial is not turned back.
        QVERIFY(std::fabs(runTask(probe->getDownlink()).value_or(0) - dial) < settings.stepSsbHz);
        tracker.stop();
    }

    // An FM pass (SO-50, 67.0 Hz): mode and tone go out at AOS, both sides follow the Doppler.
    void fmPass() {
        const std::optional<orbit::SatellitePass> pass =
            firstPass(27607, [](const orbit::SatellitePass& p) { return p.maxElevationDeg > 10; });
        QVERIFY(pass.has_value());
        Dummy rig(QStringLiteral("rigctld"));
        QVERIFY(rig.start());
        FakeClock clock;
        clock.set(utcAt(pass->aos - 5));
        const RadioSettings settings = rigOn(rig.port());
        const std::unique_ptr<PassTracker> started =
            startedTracker(clock, QStringLiteral("SO-50"), 27607, settings);
        QVERIFY(started);
        PassTracker& tracker = *started;
        auto probe = probeOf<RigctldClient>(rig.port());
        QCOMPARE(ask(*probe, "\\get_ctcss_tone", QStringLiteral("CTCSS Tone")), QStringLiteral("0"));

        for (const double after : {1.0, 60.0, 61.0, 62.0}) {
            clock.set(utcAt(pass->aos + after));
            tracker.tick();
            QVERIFY(settled(tracker));
            const LiveState& s = tracker.state();
            const double down = runTask(probe->getDownlink()).value_or(0);
            const double up = runTask(probe->getUplink()).value_or(0);
            // Sent when it moved by the FM step (100 Hz), so never further off than that.
            QVERIFY2(std::fabs(down - s.radio.downlinkHz) < settings.stepFmHz + 1,
                     qPrintable(QString::number(after)));
            QVERIFY2(std::fabs(up - s.radio.uplinkHz) < settings.stepFmHz + 1,
                     qPrintable(QString::number(after)));
            if (after == 1.0) {
                QVERIFY2(std::fabs(down - s.radio.downlinkHz) <= 1, qPrintable(why(tracker)));
                // The first command of the pass is exact.
                QVERIFY(std::fabs(down - s.radio.downlinkHz) <= 1);
                QVERIFY(std::fabs(down - downlinkAtStation(436.795e6, s.rangeRateKmPerS)) <= 1);
                QVERIFY(std::fabs(up - uplinkAtStation(145.850e6, s.rangeRateKmPerS)) <= 1);
            }
        }
        QCOMPARE(ask(*probe, "\\get_ctcss_tone", QStringLiteral("CTCSS Tone")), QStringLiteral("670"));
        QCOMPARE(ask(*probe, "\\get_func TONE"), QStringLiteral("1"));
        QCOMPARE(ask(*probe, "\\get_mode", QStringLiteral("Mode")), QStringLiteral("FM"));
        tracker.stop();
    }

    // A pass crossing north on a 0-450 rotator and on a flip rotator (elevation to 180): turned
    // to the AOS direction before AOS, past 360 or over the top after the crossing, parked after LOS.
    void rotatorAcrossNorth_data() {
        QTest::addColumn<AzimuthRange>("range");
        QTest::newRow("0-450") << AzimuthRange::range450;
        QTest::newRow("flip") << AzimuthRange::flip;
    }
    void rotatorAcrossNorth() {
        QFETCH(AzimuthRange, range);
        const std::optional<orbit::SatellitePass> pass = firstPass(44909, crossesNorth);
        QVERIFY(pass.has_value());
        Dummy rot(QStringLiteral("rotctld"),
                  range == AzimuthRange::flip
                      ? QStringList{QStringLiteral("-C"), QStringLiteral("max_el=180")}
                      : QStringList{});
        QVERIFY(rot.start());
        FakeClock clock;
        clock.set(utcAt(pass->aos - 120));
        RadioSettings settings;
        settings.rotator = DaemonAddress{QStringLiteral("127.0.0.1"), rot.port(), true};
        settings.azimuthRange = range;
        const std::unique_ptr<PassTracker> started =
            startedTracker(clock, QStringLiteral("RS-44"), 44909, settings);
        QVERIFY(started);
        PassTracker& tracker = *started;
        auto probe = probeOf<RotctldClient>(rot.port());

        QList<TrackPoint> points;
        for (const orbit::PassPoint& p : pass->track) {
            points.append(TrackPoint{p.azimuthDeg, p.elevationDeg});
        }
        const RotatorPlan plan(points, range, {});
        QVERIFY(near(tracker.state().antennaTarget, plan.preposition()));
        QCOMPARE(tracker.state().flipped, range == AzimuthRange::flip);
        QVERIFY(reaches(*probe, plan.preposition()));
        QCOMPARE(tracker.state().phase, PassPhase::beforeAos);

        // Just after the crossing, where the satellite is low enough for the dummy to catch up.
        const orbit::PassPoint* after = nullptr;
        for (qsizetype i = 1; i < pass->track.size(); ++i) {
            if (std::fabs(pass->track[i].azimuthDeg - pass->track[i - 1].azimuthDeg) > 180) {
                after = &pass->track[i];
                break;
            }
        }
        QVERIFY(after != nullptr);
        clock.set(utcAt(after->time));
        tracker.tick();
        QVERIFY(settled(tracker));
        const AntennaPosition told = *tracker.state().antennaTarget;
        if (range == AzimuthRange::range450) {
            QVERIFY2(told.azimuthDeg > 360 || told.azimuthDeg < plan.preposition().azimuthDeg - 180,
                     qPrintable(QString::number(told.azimuthDeg)));
            QVERIFY(tracker.state().beyond360 || plan.preposition().azimuthDeg > 360);
        } else {
            QVERIFY2(told.elevationDeg > 90, qPrintable(QString::number(told.elevationDeg)));
        }
        QVERIFY(reaches(*probe, told));

        // After LOS the antenna goes home. (Park close to where it is, so the dummy is quick.)
        settings.parkAzimuthDeg = std::max(0.0, told.azimuthDeg - 20);
        settings.parkElevationDeg = told.elevationDeg > 90 ? 150 : 10;
        tracker.setSettings(settings);
        clock.set(utcAt(pass->los + 5));
        tracker.tick();
        QVERIFY(settled(tracker));
        QCOMPARE(tracker.state().phase, PassPhase::beforeAos); // the next pass
        QVERIFY(tracker.state().pass.aos > pass->los);
        QVERIFY(reaches(*probe, AntennaPosition{settings.parkAzimuthDeg, settings.parkElevationDeg}));
        tracker.stop();
    }

    // rigctld dies mid-pass: the tracker says so, comes back when it is started again and tells the
    // new radio everything.
    void daemonKilledMidPass() {
        const std::optional<orbit::SatellitePass> pass =
            firstPass(44909, [](const orbit::SatellitePass& p) { return p.los - p.aos > 600; });
        QVERIFY(pass.has_value());
        Dummy rig(QStringLiteral("rigctld"));
        QVERIFY(rig.start());
        FakeClock clock;
        clock.set(utcAt(pass->aos + 60));
        const RadioSettings settings = rigOn(rig.port());
        const std::unique_ptr<PassTracker> started =
            startedTracker(clock, QStringLiteral("RS-44"), 44909, settings);
        QVERIFY(started);
        PassTracker& tracker = *started;

        rig.kill();
        QVERIFY(QTest::qWaitFor([&] { return !tracker.rig().isConnected(); }, 5000));
        const QString said = tracker.state().rigStatus.text(QStringLiteral("en"));
        QVERIFY2(said == QStringLiteral("The connection to rigctld at 127.0.0.1:%1 was lost; reconnecting.")
                             .arg(rig.port()) ||
                     said.startsWith(QStringLiteral("rigctld does not answer at 127.0.0.1:")),
                 qPrintable(said));
        clock.set(utcAt(pass->aos + 120));
        tracker.tick(); // the view keeps going without the radio
        QCOMPARE(tracker.state().phase, PassPhase::inPass);
        QVERIFY(tracker.state().radio.downlinkHz > 435e6);

        QVERIFY(rig.start());
        QVERIFY(QTest::qWaitFor([&] { return tracker.rig().isConnected(); }, 5000));
        QCOMPARE(tracker.state().rigStatus.key, LabelKey::radioStatusConnected);
        clock.set(utcAt(pass->aos + 121));
        tracker.tick();
        QVERIFY(settled(tracker));
        auto probe = probeOf<RigctldClient>(rig.port());
        QVERIFY(std::fabs(runTask(probe->getDownlink()).value_or(0) - tracker.state().radio.downlinkHz) <= 1);
        QVERIFY(std::fabs(runTask(probe->getUplink()).value_or(0) - tracker.state().radio.uplinkHz) <= 1);
        QCOMPARE(ask(*probe, "\\get_mode", QStringLiteral("Mode")), QStringLiteral("USB"));
        tracker.stop();
    }
};

Q_DECLARE_METATYPE(radio::AzimuthRange)

QTEST_GUILESS_MAIN(TestHamlibDaemons)
#include "tst_hamlib_daemons.moc"
