// The live pass window: what it says through a pass (countdown, position, frequencies), its sky
// plot, the tuning knob at the keyboard, one window per satellite, one window driving the radio,
// and how it looks.

#include "core/global_data.h"
#include "core/notifiers.h"
#include "core/preference_keys.h"
#include "fakes/local_elements.h"
#include "fakes/run_task.h"
#include "fakes/screen_look.h"
#include "fakes/screenshots.h"
#include "geo/grid_converter.h"
#include "live/ui/live_pass_window.h"
#include "live/ui/live_sky_plot.h"
#include "orbit/earth_shadow.h"
#include "orbit/pass_finder.h"
#include "orbit/satellite_model.h"
#include "radio/doppler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace {
// JN58td, the home of the screen tests.
const GeoPoint kHome{48.145833, 11.625};

QString textOf(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// Without the bidirectional isolates that keep numbers whole in right-to-left text.
QString plain(QString text) {
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}
} // namespace

class TestLiveWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakePlatform> m_fake;
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<ApiHitCounter> m_counter;
    std::unique_ptr<LocalElements> m_local;

    LiveServices services() { return {m_local->elements.get(), &m_fake->platform, m_settings.get()}; }

    // The first pass of `satellite` over the home after the fixture's clock.
    orbit::SatellitePass firstPass(const QString& satellite, int norad) {
        const auto stored = m_local->elements->elementsFor(norad);
        const orbit::SatelliteModel model(stored->set);
        const orbit::ObserverSite site(orbit::Geodetic{kHome.latitude, kHome.longitude, 0});
        const double now = static_cast<double>(m_fake->clock.nowMs()) / 1000.0;
        const auto found = orbit::findPasses(model, site, now, now + 2 * 86400);
        for (const auto& pass : found.passes) {
            if (pass.aos > now) {
                return pass;
            }
        }
        qWarning("no pass of %s", qPrintable(satellite));
        return {};
    }
    void setClock(double unixSeconds) {
        // Rounded up to the millisecond, so that a countdown of whole seconds reads as meant.
        m_fake->clock.set(
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(unixSeconds * 1000)), Qt::UTC));
    }

private Q_SLOTS:
    void init() {
        shots::resetLook();
        m_fake = std::make_unique<FakePlatform>();
        m_fake->preferences.store.putRaw(prefkeys::defaultGridLocation, QStringLiteral("JN58td"));
        m_settings = std::make_unique<SettingsManager>(m_fake->preferences, m_fake->clock);
        m_counter = std::make_unique<ApiHitCounter>(*m_settings, m_fake->clock);
        m_local = std::make_unique<LocalElements>();
        QVERIFY(m_local->load(*m_fake, *m_settings, *m_counter, QStringLiteral("http://127.0.0.1:9")));
        runTask(m_settings->initPrefs());
    }
    void cleanup() {
        QList<QPointer<LivePassWindow>> windows;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* live = qobject_cast<LivePassWindow*>(window)) {
                windows.append(live);
            }
        }
        qDeleteAll(windows);
        m_local.reset();
        m_counter.reset();
        m_settings.reset();
        m_fake.reset();
    }

    // Before AOS the window counts down to it, during the pass to LOS, after LOS to the next pass;
    // the figures are those of the engine for the home at that instant.
    void countsDownThroughAPass() {
        const orbit::SatellitePass pass = firstPass(QStringLiteral("ISS"), 25544);
        QVERIFY(pass.los > pass.aos);
        setClock(pass.aos - 600);
        LivePassWindow* window =
            LivePassWindow::open(services(), QStringLiteral("iss"), std::nullopt, nullptr);
        QVERIFY(window != nullptr);
        QCOMPARE(window->target().satellite, QStringLiteral("ISS"));
        QVERIFY(std::abs(window->tracker().state().pass.aos - pass.aos) < 1);
        setClock(window->tracker().state().pass.aos - 75);
        window->tick();
        QCOMPARE(plain(textOf(window, "liveCountdown")), QStringLiteral("AOS in 01:15"));

        const double mid = pass.maxTime;
        setClock(mid);
        window->tick();
        QCOMPARE(
            plain(textOf(window, "liveCountdown")),
            QStringLiteral("LOS in %1").arg(QTime(0, 0).addSecs(qCeil(pass.los - mid)).toString("mm:ss")));
        const auto stored = m_local->elements->elementsFor(25544);
        const orbit::SatelliteModel model(stored->set);
        const auto look = model.lookFrom(orbit::ObserverSite({kHome.latitude, kHome.longitude, 0}), mid);
        QVERIFY(look.has_value());
        QCOMPARE(plain(textOf(window, "liveElevation")), QString::number(look->elevationDeg, 'f', 1) + "°");
        QCOMPARE(plain(textOf(window, "liveRange")), QString::number(look->rangeKm, 'f', 0) + " km");
        const orbit::SatellitePosition where = model.positionAt(mid);
        QCOMPARE(
            textOf(window, "liveLocator"),
            GridConverter::latLngToMaidenhead({where.subPoint.latitudeDeg, where.subPoint.longitudeDeg}, 6));
        // The FM downlink as heard here: the channel moved by the range rate.
        const auto channel = window->tracker().state().transponder;
        QVERIFY(channel.has_value());
        QCOMPARE(channel->kind, radio::TransponderKind::fm);
        const double heard = radio::downlinkAtStation(channel->downlinkLowHz, look->rangeRateKmPerS);
        QVERIFY2(plain(textOf(window, "liveDownlink"))
                     .startsWith(QString::number(std::round(heard) / 1e6, 'f', 6).insert(7, ' ') + " MHz"),
                 qPrintable(textOf(window, "liveDownlink")));
        auto* plot = window->findChild<LiveSkyPlot*>();
        QVERIFY(plot->satellite().has_value());
        QCOMPARE(plot->pathPointCount(), static_cast<int>(window->tracker().state().pass.track.size()));
        QCOMPARE(plot->minuteMarkCount(), static_cast<int>(std::ceil((pass.los - pass.aos) / 60.0)) - 1);

        setClock(pass.los + 30);
        window->tick();
        QVERIFY2(plain(textOf(window, "liveCountdown")).startsWith(QStringLiteral("Next pass in ")),
                 qPrintable(textOf(window, "liveCountdown")));
        QVERIFY(window->tracker().state().pass.aos > pass.los);
    }

    // The part of a pass in the Earth's shadow is marked on the path and drawn apart, joined to the
    // sunlit part: the passes of a day are walked until one crosses the shadow's edge.
    void shadowPartOfThePath() {
        const orbit::SatellitePass first = firstPass(QStringLiteral("ISS"), 25544);
        setClock(first.aos - 60);
        LivePassWindow* window =
            LivePassWindow::open(services(), QStringLiteral("iss"), std::nullopt, nullptr);
        QVERIFY(window != nullptr);
        const orbit::SatelliteModel model(m_local->elements->elementsFor(25544)->set);
        auto* plot = window->findChild<LiveSkyPlot*>();
        bool crossed = false;
        for (int pass = 0; pass < 16 && !crossed; ++pass) {
            window->tick();
            const radio::LiveState& state = window->tracker().state();
            QCOMPARE(plot->path().size(), state.pass.track.size());
            int shadowed = 0;
            for (qsizetype i = 0; i < state.pass.track.size(); ++i) {
                const double time = state.pass.track.at(i).time;
                // Points within two seconds of an edge may fall either side of it.
                const bool nearEdge =
                    std::any_of(state.shadow.cbegin(), state.shadow.cend(), [time](const auto& s) {
                        return std::abs(time - s.enter) < 2 || std::abs(time - s.leave) < 2;
                    });
                if (!nearEdge) {
                    QCOMPARE(plot->path().at(i).shadowed,
                             orbit::illuminationAt(model, time) != orbit::Illumination::sunlit);
                }
                shadowed += plot->path().at(i).shadowed ? 1 : 0;
            }
            if (shadowed > 0 && shadowed < state.pass.track.size()) {
                crossed = true;
                QVERIFY(!plot->shadowLines().isEmpty());
                QVERIFY(!plot->sunlitLines().isEmpty());
                // Pieces meet: every piece after the first starts where another ends.
                QList<QPointF> ends;
                for (const QPolygonF& line : plot->sunlitLines() + plot->shadowLines()) {
                    ends.append(line.constLast());
                }
                for (const QPolygonF& line : plot->shadowLines()) {
                    QVERIFY(ends.contains(line.constFirst()) ||
                            line.constFirst() == plot->sunlitLines().first().constFirst());
                }
            }
            setClock(state.pass.los + 30);
        }
        QVERIFY2(crossed, "no pass of the day crossed the shadow's edge");
    }

    // Minute marks follow the path the short way round: a pass crossing north stays near north.
    void minuteMarksInterpolate_data() {
        QTest::addColumn<double>("fromAz");
        QTest::addColumn<double>("toAz");
        QTest::addColumn<double>("expectedAz");
        QTest::newRow("east") << 80.0 << 100.0 << 90.0;
        QTest::newRow("across north") << 350.0 << 10.0 << 0.0;
        QTest::newRow("across north backwards") << 10.0 << 350.0 << 0.0;
    }
    void minuteMarksInterpolate() {
        QFETCH(double, fromAz);
        QFETCH(double, toAz);
        QFETCH(double, expectedAz);
        // AOS at 0, samples at 0 and 120 s: the one mark at 60 s lies halfway.
        const QList<orbit::PassPoint> track{{0, fromAz, 10}, {120, toAz, 30}};
        const auto marks = LiveSkyPlot::minuteMarks(track, 0, 120);
        QCOMPARE(marks.size(), 1);
        QVERIFY2(std::abs(std::remainder(marks[0].azimuthDeg - expectedAz, 360.0)) < 1e-9,
                 qPrintable(QString::number(marks[0].azimuthDeg)));
        QCOMPARE(marks[0].elevationDeg, 20.0);
    }

    // A linear transponder offers the correction mode and the knob; its arrow keys move the spot
    // by the knob's step, and the knob follows when the spot moves another way.
    // The sky is drawn once and kept; the markers repaint only the squares they leave and enter.
    // A square left unpainted would leave a ghost of the satellite behind, and a kept sky that
    // is not drawn again when the pass or the look changes would show the old one.
    void skyKeptAndMarkersRepaintedWhereTheyMove() {
        const QList<LiveSkyPlot::SkyPoint> east{{80, 0}, {90, 40}, {100, 0}};
        const QList<LiveSkyPlot::SkyPoint> north{{330, 0}, {0, 70}, {30, 0}};
        const auto drawn = [](const QList<LiveSkyPlot::SkyPoint>& path, bool dark) {
            GlobalData::isDarkMode = dark;
            LiveSkyPlot fresh;
            fresh.resize(360, 360);
            fresh.setPass(path, {});
            fresh.setSatellite(LiveSkyPlot::SkyPoint{0, 90});
            return fresh.grab().toImage();
        };
        LiveSkyPlot plot;
        plot.resize(360, 360);
        plot.setPass(east, {});
        plot.setSatellite(LiveSkyPlot::SkyPoint{0, 90});
        QCOMPARE(plot.grab().toImage(), drawn(east, false));
        plot.setPass(north, {});
        QCOMPARE(plot.grab().toImage(), drawn(north, false));
        GlobalData::isDarkMode = true;
        QCOMPARE(plot.grab().toImage(), drawn(north, true));
        GlobalData::isDarkMode = false;

        struct PaintSpy : QObject {
            QRegion painted;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    painted += static_cast<QPaintEvent*>(event)->region();
                }
                return false;
            }
        } spy;
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.installEventFilter(&spy);
        const QPoint zenith = plot.rect().center();
        // From the zenith out to the east, and back.
        for (const LiveSkyPlot::SkyPoint to : {LiveSkyPlot::SkyPoint{90, 40}, LiveSkyPlot::SkyPoint{0, 90}}) {
            spy.painted = QRegion();
            plot.setSatellite(to);
            QVERIFY(QTest::qWaitFor([&spy] { return !spy.painted.isEmpty(); }));
            QVERIFY(spy.painted.contains(zenith));
            QVERIFY2(spy.painted.boundingRect().width() < plot.width() / 2, "more than the marker's squares");
        }
        // Told the same place again, nothing is drawn.
        spy.painted = QRegion();
        plot.setSatellite(LiveSkyPlot::SkyPoint{0, 90});
        QTest::qWait(50);
        QVERIFY(spy.painted.isEmpty());
        plot.removeEventFilter(&spy);
    }

    void tuningKnobAtTheKeyboard() {
        LivePassWindow* window = LivePassWindow::open(services(), QStringLiteral("RS-44"), kHome, nullptr);
        QVERIFY(window != nullptr);
        auto* knob = window->findChild<QDial*>(QStringLiteral("liveTuning"));
        auto* mode = window->findChild<QComboBox*>(QStringLiteral("liveCorrection"));
        QVERIFY(knob->isVisibleTo(window));
        QVERIFY(mode->isVisibleTo(window));
        QVERIFY(!knob->accessibleName().isEmpty());
        const double before = window->tracker().state().downlinkAtSatelliteHz;
        knob->setFocus();
        QTest::keyClick(knob, Qt::Key_Up);
        QTest::keyClick(knob, Qt::Key_Up);
        QTest::keyClick(knob, Qt::Key_PageUp);
        window->tick();
        QCOMPARE(window->tracker().state().downlinkAtSatelliteHz - before,
                 12.0 * LivePassWindow::kTuningStepHz);
        window->tracker().tune(-1000);
        window->tick();
        QCOMPARE(knob->value(), qRound((window->tracker().state().downlinkAtSatelliteHz -
                                        window->tracker().state().transponder->downlinkLowHz) /
                                       LivePassWindow::kTuningStepHz));

        LivePassWindow* fm = LivePassWindow::open(services(), QStringLiteral("SO-50"), kHome, nullptr);
        QVERIFY(fm != nullptr);
        QVERIFY(!fm->findChild<QDial*>(QStringLiteral("liveTuning"))->isVisibleTo(fm));
    }

    // One window per satellite; one window drives the radio and the rotator.
    void oneWindowPerSatelliteAndOneDriver() {
        LivePassWindow* iss = LivePassWindow::open(services(), QStringLiteral("ISS"), kHome, nullptr);
        QCOMPARE(LivePassWindow::open(services(), QStringLiteral(" iss "), kHome, nullptr), iss);
        LivePassWindow* rs44 = LivePassWindow::open(services(), QStringLiteral("RS-44"), kHome, nullptr);
        QVERIFY(rs44 != iss);
        // Nothing listens on port 9: the switches still hold, and the sentence says why.
        m_fake->preferences.store.putRaw(prefkeys::rigPort, 9);
        m_fake->preferences.store.putRaw(prefkeys::rotatorPort, 9);
        iss->setRadioControl(true);
        iss->setRotatorControl(true);
        rs44->setRadioControl(true);
        QVERIFY(!iss->tracker().settings().rig.enabled);
        QVERIFY(iss->tracker().settings().rotator.enabled);
        QVERIFY(rs44->tracker().settings().rig.enabled);
        QVERIFY(rs44->findChild<QCheckBox*>(QStringLiteral("liveRadioControl"))->isChecked());
        QVERIFY(!iss->findChild<QCheckBox*>(QStringLiteral("liveRadioControl"))->isChecked());
        QVERIFY(!textOf(rs44, "liveRadioStatus").isEmpty());
    }

    // A language or look saved in the settings reaches an open window at once.
    void followsTheLanguageSaved() {
        LivePassWindow* window = LivePassWindow::open(services(), QStringLiteral("ISS"), kHome, nullptr);
        QVERIFY(window != nullptr);
        GlobalData::languageCode = QStringLiteral("de");
        ThemeNotifier::instance().notify();
        QCOMPARE(window->windowTitle(), QStringLiteral("Überflug live: ISS"));
        QCOMPARE(window->layoutDirection(), Qt::LeftToRight);
        QVERIFY2(textOf(window, "liveCountdown").startsWith(QStringLiteral("AOS in ")) ||
                     textOf(window, "liveCountdown").startsWith(QStringLiteral("LOS in ")),
                 qPrintable(textOf(window, "liveCountdown")));
        GlobalData::languageCode = QStringLiteral("ar");
        ThemeNotifier::instance().notify();
        QCOMPARE(window->layoutDirection(), Qt::RightToLeft);
        QVERIFY(plain(textOf(window, "liveCountdown")).contains(QStringLiteral("بعد")));
    }

    // Without an element set, or without a station, no window opens.
    void refusesWithoutElementsOrStation() {
        m_fake->preferences.store.putRaw(prefkeys::defaultGridLocation, QString());
        QVERIFY(LivePassWindow::open(services(), QStringLiteral("ISS"), std::nullopt, nullptr) == nullptr);
        QVERIFY(LivePassWindow::open(services(), QStringLiteral("NOT A SATELLITE"), kHome, nullptr) ==
                nullptr);
        QVERIFY(LivePassWindow::windowOf(QStringLiteral("ISS")) == nullptr);
    }

    void looks_data() { shots::addLookRows(); }
    void looks() {
        shots::takeLookOfRow(m_fake->preferences.store);
        const orbit::SatellitePass pass = firstPass(QStringLiteral("ISS"), 25544);
        setClock(pass.aos + (pass.los - pass.aos) / 3);
        LivePassWindow* window = LivePassWindow::open(services(), QStringLiteral("RS-44"), kHome, nullptr);
        LivePassWindow* iss = LivePassWindow::open(services(), QStringLiteral("ISS"), kHome, nullptr);
        QVERIFY(window != nullptr && iss != nullptr);
        QCOMPARE(window->layoutDirection(),
                 GlobalData::languageCode == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        // The sky keeps east on the right in every language.
        QCOMPARE(window->findChild<LiveSkyPlot*>()->layoutDirection(), Qt::LeftToRight);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        for (const QSize size : {QSize(520, 900), QSize(1100, 720)}) {
            for (LivePassWindow* shown : {iss, window}) {
                shown->resize(size);
                QApplication::processEvents();
                QVERIFY(shots::save(shown, QStringLiteral("live_%1_%2_%3")
                                               .arg(shown == iss ? "iss" : "rs44",
                                                    size.width() > 600 ? "wide" : "narrow", row)));
            }
        }
    }
};

QTEST_MAIN(TestLiveWindow)
#include "tst_live_window.moc"
