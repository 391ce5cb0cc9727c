// Radio and rotator settings through the preferences store.

#include "core/preference_keys.h"
#include "fakes/fake_platform.h"
#include "fakes/run_task.h"
#include "platform/store_error.h"
#include "radio/radio_settings.h"
#include "radio_test_classes.h"

#include <QTest>

using namespace radio;

class TestRadioSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsWhenNothingIsStored() {
        FakePreferencesStore store;
        const RadioSettings s = loadRadioSettings(store);
        QCOMPARE(s, RadioSettings{});
        QCOMPARE(s.rig.port, 4532);
        QCOMPARE(s.rotator.port, 4533);
        QVERIFY(!s.rig.enabled && !s.rotator.enabled);
        QCOMPARE(s.stepSsbHz, 10.0);
        QCOMPARE(s.stepFmHz, 100.0);
    }

    void roundTrip() {
        FakePreferencesProvider provider;
        RadioSettings s;
        s.rig = DaemonAddress{QStringLiteral("radio.local"), 14532, true};
        s.vfoMode = VfoMode::secondVfo;
        s.stepSsbHz = 25;
        s.stepFmHz = 250;
        s.linearMode = LinearMode::downlinkFixed;
        s.rotator = DaemonAddress{QStringLiteral("10.0.0.7"), 14533, true};
        s.azimuthRange = AzimuthRange::range450;
        s.parkAzimuthDeg = 400;
        s.parkElevationDeg = 45;
        s.rotatorStepDeg = 5;
        SatelliteCorrection fo29;
        fo29.uplinkHz = 145.953e6;
        fo29.downlinkOffsetHz = -1250;
        s.setCorrection(QStringLiteral(" fo-29"), fo29);
        s.setCorrection(QStringLiteral("SO-50"), SatelliteCorrection{}); // empty: not kept
        runTask(saveRadioSettings(provider, s));
        const RadioSettings back = runTask(loadRadioSettings(provider));
        QCOMPARE(back, s);
        QCOMPARE(back.correctionFor(QStringLiteral("FO-29")), fo29);
        QCOMPARE(back.corrections.size(), 1);
    }

    // Stored values from an older or hand-edited file: out of range or of the wrong kind.
    void unreadableValuesReadAsDefaultsOrLimits() {
        FakePreferencesStore store;
        store.putRaw(prefkeys::rigPort, 70000);
        store.putRaw(prefkeys::rotatorPort, QStringLiteral("many"));
        store.putRaw(prefkeys::rigHost, QStringLiteral("   "));
        store.putRaw(prefkeys::rigStepSsbHz, -5.0);
        store.putRaw(prefkeys::rotatorAzimuthRange, QStringLiteral("720"));
        store.putRaw(prefkeys::rotatorParkAzimuth, 999.0);
        store.putRaw(prefkeys::rotatorParkElevation, 120.0);
        store.putRaw(prefkeys::radioCorrections,
                     QStringLiteral(
                         R"({"AO-7": {"downlink_hz": -3, "uplink_offset_hz": 5e9}, "RS-44": [1], "X": 3})"));
        const RadioSettings s = loadRadioSettings(store);
        QCOMPARE(s.rig.port, 4532);
        QCOMPARE(s.rotator.port, 4533);
        QCOMPARE(s.rig.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.stepSsbHz, 1.0);
        QCOMPARE(s.azimuthRange, AzimuthRange::range360);
        QCOMPARE(s.parkAzimuthDeg, 360.0);
        QCOMPARE(s.parkElevationDeg, 90.0);
        QVERIFY(s.corrections.isEmpty());

        store.putRaw(prefkeys::radioCorrections, QStringLiteral("not json"));
        QVERIFY(loadRadioSettings(store).corrections.isEmpty());
    }

    void failedWriteIsReported() {
        FakePreferencesStore store;
        store.failWritesOf(prefkeys::radioCorrections);
        QVERIFY_THROWS_EXCEPTION(StoreError, saveRadioSettings(store, RadioSettings{}));
    }
};

std::unique_ptr<QObject> makeRadioSettingsTest() {
    return std::make_unique<TestRadioSettings>();
}

#include "tst_radio_settings.moc"
