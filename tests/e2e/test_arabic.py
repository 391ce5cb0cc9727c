"""Arabic: after the switch every destination reads right to left, bottom bar included, and every
control is named in Arabic."""

import time

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y, labels
from test_accessibility import offences

AR = lambda english: labels.say("ar", english)  # noqa: E731

# On each destination, a control that sits at the reading start (left in English) and one that
# sits after it on the same band of the screen.
PAIRS = {
    "One Sat": (("push button", "Get Passes for This Satellite"), ("label", "No pass data available...")),
    "Many Sats": (("push button", "Get Passes for All Enabled Satellites"), ("label", "No pass data available...")),
    "New QSO": (("push button", "Add QSO"), ("label", "Unique Stations")),
    "My Settings": (("label", "Default Values"), ("label", "Satellites")),
}


def x_of(user, role, name):
    return a11y.extents(user.find(role_name=role, name_is=name, timeout=5))[0]


def mirrored(user, code):
    """Destinations whose reading start is not on the side the language reads from."""
    say = (lambda e: labels.say(code, e)) if code != "en" else (lambda e: e)
    wrong = []
    for destination, ((role_a, first), (role_b, second)) in PAIRS.items():
        user.go(say(destination))
        time.sleep(0.5)
        try:
            a, b = x_of(user, role_a, say(first)), x_of(user, role_b, say(second))
        except a11y.NotFound:
            wrong.append(destination + " (not in the language)")
            continue
        if (a < b) != (code == "en"):
            wrong.append(destination)
    bar = [a11y.extents(user.find(role_name="check box", name_is=say(d)))[0] for d in ("Map", "About")]
    if (bar[0] < bar[1]) != (code == "en"):
        wrong.append("bottom bar")
    return wrong


def test_english_reads_left_to_right(kestrova):
    user = kestrova(dict(RETURNING_USER, **only_satellites("ISS")))
    assert mirrored(user, "en") == []


def test_arabic_reads_right_to_left_from_the_start(kestrova):
    user = kestrova(dict(RETURNING_USER, language_code="ar", **only_satellites("ISS")))
    assert mirrored(user, "ar") == []


def test_switching_to_arabic_reaches_every_destination(kestrova):
    user = kestrova(dict(RETURNING_USER, **only_satellites("ISS")))
    user.go("My Settings")
    user.choose_from_menu_button("Language", 2)
    user.press(role_name="push button", name_is="Save All")
    user.find(role_name="check box", name_is=AR("My Settings"))
    wrong = mirrored(user, "ar")
    named = []
    for destination in ("Map", "One Sat", "Many Sats", "New QSO", "My Settings", "About"):
        user.go(AR(destination))
        named += offences(user, "ar", destination)
    assert wrong == [] and named == [], (wrong, named)
