"""The live view of a pass in progress with Hamlib's dummy radio and rotator: opened from the pass
card, both daemons switched on in it, the frequencies and the antenna followed through the daemons
as a radio and a rotator would be told them, and the daemons' Test in the settings."""

import re
import subprocess
import time

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y, hamlib, orbits


@pytest.fixture
def daemons():
    """rigctld -m 1 and rotctld -m 1 (Hamlib's dummies) on free loopback ports: {name: port}."""
    started, ports = [], {}
    for program in ("rigctld", "rotctld"):
        port = hamlib.free_port()
        started.append(hamlib.start_dummy(program, port))
        ports[program] = port
    yield ports
    for proc in started:
        proc.kill()
        proc.wait()


@pytest.fixture
def standins(standins):
    # The ISS rose over the home grid three minutes ago.
    standins.sets[:] = orbits.fleet(iss_aos_in_minutes=-3)
    standins.n2yo_api.sets = {int(l1[2:7]): (n, l1, l2) for n, l1, l2 in standins.sets}
    return standins


def ask(program, port, command):
    """What the daemon says to Hamlib's own client (rigctl/rotctl -m 2, the network model)."""
    client = {"rigctld": "rigctl", "rotctld": "rotctl"}[program]
    out = subprocess.run([client, "-m", "2", "-r", "127.0.0.1:%d" % port, command],
                         capture_output=True, text=True, timeout=10)
    return [line.strip() for line in out.stdout.splitlines() if line.strip()]


def ask_directly(port, command):
    """One command in the daemons' own extended protocol: its "Key: value" answers. (Hamlib's
    network client asks the split frequency of the VFO it thinks current, which on the dummy
    radio is not the one the split was set on.)"""
    return [line.split(": ", 1)[1] for line in hamlib.ask_extended(port, command) if ": " in line]


def value(user, caption):
    """The figure a screen reader reads after a caption of the live view."""
    window = user.find(role_name="frame", name_is="Live pass: ISS")
    nodes = [n for n in a11y.walk(window) if a11y.role(n) == "label"]
    for before, after in zip(nodes, nodes[1:]):
        if a11y.name(before) == caption:
            return a11y.text_of(after)
    raise a11y.NotFound("no figure after %r" % caption)


def megahertz(text):
    """Hz of the first '437.802 173 MHz' of a text."""
    match = re.search(r"(\d+\.\d{3}) (\d{3}) MHz", text)
    assert match, text
    return round(float(match.group(1) + match.group(2)) * 1e6)


def degrees(text):
    match = re.search(r"-?\d+\.\d", text)
    assert match, text
    return float(match.group(0))


def open_live_view(user):
    user.go("One Sat")
    user.choose_from_menu_button("Select Satellite", 1)
    user.press(role_name="push button", name_has="Get Passes")
    user.find(role_name="label", name_is="Pass #1", timeout=30)
    a11y.press(user.find_all(role_name="push button", name_is="Live view")[0])
    return user.find(role_name="frame", name_is="Live pass: ISS", timeout=20)


def test_live_view_drives_the_dummy_radio_and_rotator(kestrova, standins, daemons):
    rig, rot = daemons["rigctld"], daemons["rotctld"]
    user = kestrova(dict(RETURNING_USER, prediction_source="local", rig_host="127.0.0.1", rig_port=rig,
                         rotator_host="127.0.0.1", rotator_port=rot, **only_satellites("ISS")))
    open_live_view(user)
    # The pass is under way: the countdown runs to LOS and the satellite is up.
    countdown = user.wait_text("LOS in ")
    assert re.fullmatch(r"LOS in \d\d:\d\d", countdown), countdown
    assert degrees(value(user, "Elevation")) > 0
    assert re.fullmatch(r"[A-R]{2}\d\d[a-x]{2}", value(user, "Sub-satellite locator"))
    assert user.find(role_name="check box", name_is="Control the radio (rigctld)")

    user.press(role_name="check box", name_is="Control the radio (rigctld)")
    user.press(role_name="check box", name_is="Control the rotator (rotctld)")
    user.wait_text("Connected to rigctld at 127.0.0.1:%d." % rig, timeout=20)
    user.wait_text("Connected to rotctld at 127.0.0.1:%d." % rot, timeout=20)

    # The receiver and the split transmitter hold what the window shows, to the update step
    # (100 Hz on FM) and the second that may lie between the two readings.
    def told_and_shown():
        down = int(float(ask("rigctld", rig, "f")[0]))
        up = int(float(ask_directly(rig, "\\get_split_freq")[0]))
        return down, up, megahertz(value(user, "Downlink")), megahertz(value(user, "Uplink"))

    end = time.time() + 20
    while True:
        down, up, shown_down, shown_up = told_and_shown()
        if abs(down - shown_down) <= 300 and abs(up - shown_up) <= 300 or time.time() > end:
            break
        time.sleep(1)
    assert abs(down - shown_down) <= 300, (down, shown_down)
    assert abs(up - shown_up) <= 300, (up, shown_up)
    # The ISS's FM repeater (437.800 MHz down, 145.990 MHz up) moved by the Doppler shift.
    assert 437.780e6 < down < 437.820e6 and down != 437.800e6, down
    assert 145.983e6 < up < 145.997e6 and up != 145.990e6, up
    assert "FM" in ask("rigctld", rig, "m")[0]

    # The frequencies follow the pass: the radio is told again as the shift changes.
    end = time.time() + 40
    while time.time() < end and int(float(ask("rigctld", rig, "f")[0])) == down:
        time.sleep(1)
    assert int(float(ask("rigctld", rig, "f")[0])) != down

    # The antenna reaches the satellite (the dummy rotator turns at its own pace) and the window
    # draws and names where it points.
    end = time.time() + 90
    while True:
        az, el = (float(x) for x in ask("rotctld", rot, "p")[:2])
        sat_az, sat_el = degrees(value(user, "Azimuth")), degrees(value(user, "Elevation"))
        gap = abs((az - sat_az + 180) % 360 - 180)
        if gap <= 5 and abs(el - sat_el) <= 5 or time.time() > end:
            break
        time.sleep(2)
    assert gap <= 5 and abs(el - sat_el) <= 5, ((az, el), (sat_az, sat_el))
    assert user.wait_text("Antenna at azimuth ")
    user.screenshot("live_view_tracking")

    # Switched off, the radio is no longer told anything.
    user.press(role_name="check box", name_is="Control the radio (rigctld)")
    user.wait_text("Off", timeout=10)
    held = ask("rigctld", rig, "f")[0]
    time.sleep(4)
    assert ask("rigctld", rig, "f")[0] == held


def test_settings_test_buttons_name_what_answered(kestrova, daemons):
    rig, rot = daemons["rigctld"], daemons["rotctld"]
    user = kestrova(dict(RETURNING_USER, rig_port=rig, rotator_port=rot, **only_satellites("ISS")))
    user.go("My Settings")
    user.press(role_name="push button", name_is="Test the connection to rigctld")
    answer = user.wait_text("rigctld at 127.0.0.1:%d answered: radio " % rig, timeout=20)
    assert "Dummy" in answer, answer
    user.press(role_name="push button", name_is="Test the connection to rotctld")
    answer = user.wait_text("rotctld at 127.0.0.1:%d answered: rotator " % rot, timeout=20)
    assert "Dummy" in answer, answer
    # Nothing listens on the port typed: the answer says so in one sentence.
    closed = hamlib.free_port()
    field = user.find(role_name="text", name_is="rigctld port")
    a11y.focus(field)  # the keyboard's way there: the field may lie below the fold
    time.sleep(0.3)
    user.keys("ctrl+a")
    user.type(str(closed))
    user.press(role_name="push button", name_is="Test the connection to rigctld")
    user.wait_text("Nothing answers at 127.0.0.1:%d: is rigctld running?" % closed, timeout=20)
