"""The APRS layer: the operator's own stations on the map, and a connection that comes back."""

import time

import pytest

from conftest import RETURNING_USER
from harness import a11y

MAP = "World map"
FAMILY = [
    "QX9ZZZ-9>APRS,TCPIP*,qAC,T2TEST:!4809.00N/01137.00E>Mobile station",
    "QX9ZZZ-7>APRS,WIDE1-1,qAR,DB0XYZ:=4812.00N/01130.00E-Home station",
    "QX9ZZZ-13>APRS,TCPIP*,qAC,T2TEST:!4806.00N/01142.00E_Weather station",
]


def aprs_user(kestrova, standins):
    standins.aprs.lines = list(FAMILY)
    return kestrova(dict(RETURNING_USER, aprs_enabled=True, aprs_callsign="QX9ZZZ", aprs_fi_api_key="BEACON-KEY"))


def station_area(user):
    """The map around the home, clear of the panel, the buttons and the filter chips."""
    x, y, w, h = a11y.extents(user.find(role_name="filler", name_has=MAP))
    panel = next(f for f in user.find_all(role_name="frame")
                 if any(a11y.name(n) == "Details Panel" for n in a11y.children(f)))
    px, py, pw, ph = a11y.extents(panel)
    right = a11y.extents(user.find(role_name="push button", name_is="Zoom in (+)"))[0] - 8
    top = py + ph + 4
    return (x, top, right - x, y + h - top - 80)


def redraw(user):
    """A zoom in and back out: the same view, drawn anew."""
    user.press(role_name="push button", name_is="Zoom in (+)")
    time.sleep(0.6)
    user.press(role_name="push button", name_is="Zoom out (−)")
    time.sleep(1.2)


def open_layer(user, standins):
    user.press(role_name="push button", name_is="Go to my QTH")
    user.park_pointer()
    time.sleep(2)
    area = station_area(user)
    bare = user.desktop.screenshot()
    user.press(role_name="push button", name_is="Show APRS layer")
    end = time.time() + 10
    while not standins.aprs.logins and time.time() < end:
        time.sleep(0.2)
    assert standins.aprs.logins, "the layer never logged in to APRS-IS"
    assert "filter b/QX9ZZZ*" in standins.aprs.logins[0]
    time.sleep(2)
    redraw(user)
    return area, bare


def test_layer_shows_the_operators_stations(kestrova, standins):
    user = aprs_user(kestrova, standins)
    area, bare = open_layer(user, standins)
    shown = user.desktop.screenshot()
    user.screenshot("stations")
    assert shown.changed_pixels(bare, area) > 200, "no station appeared on the map"
    # Each SSID heard has its filter chip.
    for chip in ("-9 Mobile", "-13 Weather"):
        user.find(role_name="check box", name_is=chip)


def test_layer_reconnects_and_keeps_its_stations(kestrova, standins):
    user = aprs_user(kestrova, standins)
    area, bare = open_layer(user, standins)
    before = user.desktop.screenshot()
    standins.aprs.drop_clients()
    end = time.time() + 30
    while len(standins.aprs.logins) < 2 and time.time() < end:
        time.sleep(0.5)
    assert len(standins.aprs.logins) >= 2, "no new login after the server closed the connection"
    redraw(user)
    after = user.desktop.screenshot()
    assert after.changed_pixels(bare, area) > 200, "the stations are gone"
    assert after.changed_pixels(before, area) < before.changed_pixels(bare, area) / 2
