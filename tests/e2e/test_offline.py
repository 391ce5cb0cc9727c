"""Offline: every outside service gone. Each failure is said in one plain sentence, and the window
keeps answering."""

import re
import time

import pyatspi

from conftest import RETURNING_USER, only_satellites
from harness import a11y


def plain_sentence(text):
    return ("\n" not in text.strip() and len(text) <= 240 and not re.search(
        r"QNetwork|Error transferring|127\.0\.0\.1|http://|E2E-TEST-KEY|errno|\{|\}", text))


def names_the_link(texts):
    """The user is told the connection is the trouble, not sent to check settings that are fine."""
    return any(re.search(r"connect|network|offline|reach|internet", t, re.I) for t in texts)


def offline_user(kestrova, standins):
    user = kestrova(dict(RETURNING_USER, prediction_source="n2yo", **only_satellites("ISS", "SO-50")))
    user.find(role_name="filler", name_has="World map")
    standins.stop()
    return user


def what_is_said(user, act, ignore=(), timeout=40):
    before = set(user.texts())
    act()
    end = time.time() + timeout
    while time.time() < end:
        said = [t for t in user.texts() if t not in before and len(t) > 12
                and not any(word in t for word in ignore)]
        if said:
            return said
        time.sleep(0.5)
    raise AssertionError("nothing was said")


def test_one_satellite_says_what_failed(kestrova, standins):
    user = offline_user(kestrova, standins)
    user.go("One Sat")
    user.choose_from_menu_button("Select Satellite", 1)
    said = what_is_said(user, lambda: user.press(role_name="push button", name_has="Get Passes"))
    assert all(plain_sentence(t) for t in said) and names_the_link(said), said


def test_many_satellites_says_what_failed(kestrova, standins):
    user = offline_user(kestrova, standins)
    user.go("Many Sats")
    said = what_is_said(user, lambda: user.press(role_name="push button", name_has="All Enabled Satellites"),
                        ignore=("Satellite ", "Searching"), timeout=60)
    assert all(plain_sentence(t) for t in said) and names_the_link(said), said


def test_map_says_what_failed(kestrova, standins):
    """With current element sets the live satellites need no service; the tiles not yet seen (a few
    zoom steps in) are what the map cannot fetch once the link is gone, and it says so, once, in one
    sentence."""
    user = kestrova(dict(RETURNING_USER, prediction_source="n2yo", **only_satellites("ISS", "SO-50")))
    user.go("Map")
    user.press(role_name="push button", name_is="Show live satellites")
    user.find(role_name="filler", name_has="World map")

    def link_goes_and_user_zooms_in():
        standins.stop()
        for _ in range(4):  # half a level a step: past the levels fetched at the start
            user.press(role_name="push button", name_is="Zoom in (+)")

    said = what_is_said(user, link_goes_and_user_zooms_in,
                        ignore=("the ground track", "Zoom", "Distance: ", "Current: "))
    assert all(plain_sentence(t) for t in said) and names_the_link(said), said


def test_the_window_answers_while_everything_fails(kestrova, standins):
    user = offline_user(kestrova, standins)
    user.go("Map")
    user.press(role_name="push button", name_is="Show live satellites")
    user.go("Many Sats")
    user.press(role_name="push button", name_has="All Enabled Satellites")
    for destination in ("One Sat", "Many Sats", "New QSO", "My Settings", "About", "Map"):
        user.go(destination)
        assert a11y.states(user.find(role_name="check box", name_is=destination)).contains(pyatspi.STATE_CHECKED)
