"""Many satellites: the scan with its progress and Cancel, and the timeline."""

import re
import time

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y


def test_scan_shows_progress_and_stops_on_cancel(kestrova, standins):
    prefs = dict(RETURNING_USER, prediction_source="n2yo")  # every satellite enabled, as on a fresh install
    user = kestrova(prefs)
    user.go("Many Sats")
    user.press(role_name="push button", name_has="All Enabled Satellites")
    progress = user.wait_text(" of 77:")
    assert re.search(r"Satellite \d+ of 77", progress), progress
    user.press(role_name="push button", name_is="Cancel")
    asked = standins.n2yo.count("radiopasses")
    time.sleep(2)
    assert standins.n2yo.count("radiopasses") <= asked + 1, "the scan went on after Cancel"
    assert asked < 77
    a11y.gone(user.app, role_name="push button", name_is="Cancel")


def open_timeline(user):
    user.go("Many Sats")
    user.press(role_name="push button", name_has="All Enabled Satellites")
    user.find(role_name="label", name_is="Pass #1", timeout=40)
    user.press(role_name="push button", name_is="Timeline")


def test_timeline_of_the_scan(kestrova, standins):
    user = kestrova(dict(RETURNING_USER, prediction_source="n2yo", **only_satellites("ISS", "AO-7", "SO-50")))
    open_timeline(user)
    chart = user.find(role_name="filler", name_has="Pass timeline")
    # The chart tells a screen reader what it shows: a row per satellite with its passes.
    described = a11y.description(chart)
    # Every satellite that has a pass in the six hours asked has its row (orbits dated to now
    # give a satellite none in some windows).
    end = time.time() + 6 * 3600
    with_passes = [name for name, passes in standins.n2yo_api.answers.items()
                   if any(p["startUTC"] < end for p in passes)]
    assert "ISS" in with_passes
    for satellite in with_passes:
        assert re.search(re.escape(satellite) + r": \d+ passes, first AOS \d\d:\d\d", described), described
    user.screenshot("timeline")


def test_timeline_share_closed_with_escape_gives_the_button_back(kestrova, standins):
    user = kestrova(dict(RETURNING_USER, prediction_source="n2yo", **only_satellites("ISS", "SO-50")))
    open_timeline(user)
    user.press(role_name="push button", name_has="Share")
    share = user.find(role_name="dialog")
    user.keys_to(share, "Escape")
    a11y.gone(user.app, role_name="dialog")
    time.sleep(1)
    button = user.find(role_name="push button", name_has="Share")
    a11y.press(button)
    user.find(role_name="dialog", timeout=5)
