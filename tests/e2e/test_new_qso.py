"""A new contact entered with the keyboard alone: logged, listed, stored, and marked on the map."""

import json
import time

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y

CONTACT = {"callsign": "qx1abc", "grid": "jn48", "date": "20240315", "time": "1430", "satellite": "ISS",
           "mode": "fm", "tx_band": "2m", "tx_freq": "145.990", "rx_band": "70cm", "rx_freq": "437.800"}


def returning_user(**extra):
    return dict(RETURNING_USER, **only_satellites("ISS"), **extra)


def enter_by_keyboard(user, contact, save=True):
    """One click into the first field, then only Tab and typing, and Return to save. Tab also
    stops on the buttons beside a row (clear, now, satellite defaults), as it does for everyone."""
    user.go("New QSO")
    user.click(role_name="text", name_is="Worked Callsign")
    time.sleep(0.3)
    user.type(contact["callsign"])
    user.keys("Tab")
    user.type(contact["grid"])
    user.keys("Tab", "Tab")  # past "Clear Callsign and Grid"
    user.type(contact["date"])
    user.keys("Tab")
    user.type(contact["time"])
    user.keys("Tab", "Tab")  # past "Fill in the current UTC date and time"
    user.type(contact["satellite"])
    time.sleep(0.3)  # the suggestions pop up; Tab leaves them
    user.keys("Tab", "Tab")  # past "Fill satellite defaults"
    for key in ("mode", "tx_band", "tx_freq", "rx_band"):
        user.type(contact[key])
        user.keys("Tab")
    user.type(contact["rx_freq"])
    shown = {a11y.name(n): a11y.text_of(n) for n in user.find_all(role_name="text")}
    if save:
        user.keys("Return")
    return shown


def logged(user):
    path = user.program.data / "qso_log.json"
    return json.loads(path.read_text(encoding="utf-8")) if path.exists() else []


def test_keyboard_entry_is_saved_listed_and_stored(kestrova):
    user = kestrova(returning_user())
    shown = enter_by_keyboard(user, CONTACT)
    # Every keystroke landed in its own field.
    assert shown["Worked Callsign"] == "QX1ABC" and shown["Worked GRID"] == "JN48", shown
    assert shown["UTC Date (YYYYMMDD)"] == "20240315" and shown["RX Frequency"] == "437.800", shown
    user.wait_text("QSO added successfully")

    log = logged(user)
    assert len(log) == 1, log
    record = log[0]
    assert {k: record[k] for k in ("callsign", "gridsquare", "qso_date", "time_on", "sat_name", "mode",
                                   "band", "freq", "rx_band", "rx_freq", "my_callsign", "my_gridsquare")} == {
        "callsign": "QX1ABC", "gridsquare": "JN48", "qso_date": "20240315", "time_on": "14:30:00",
        "sat_name": "ISS", "mode": "FM", "band": "2M", "freq": "145.990", "rx_band": "70CM",
        "rx_freq": "437.800", "my_callsign": "QX9ZZZ", "my_gridsquare": "JN58td"}

    # Ready for the next station of the pass: the station fields are empty, the radio stays.
    station = user.find(role_name="text", name_is="Worked Callsign")
    assert a11y.text_of(station) in ("", "Worked Callsign")
    assert a11y.text_of(user.find(role_name="text", name_is="Satellite")) == "ISS"

    user.press(role_name="push button", name_is="View LIST")
    user.find(role_name="label", name_is="QSO List (1)")
    card = user.find(role_name="table cell", name_has="QX1ABC")
    for part in ("ISS", "Grid: JN48", "Date: 15/03/2024", "Time: 14:30:00", "Mode: FM"):
        assert part in a11y.name(card), a11y.name(card)


@pytest.mark.parametrize("field, value, word", [
    ("date", "20240230", "date"),  # 30 February
    ("grid", "ZZ99", "grid"),  # fields run from A to R
])
def test_impossible_date_or_grid_is_refused_with_a_reason(kestrova, field, value, word):
    user = kestrova(returning_user())
    enter_by_keyboard(user, dict(CONTACT, **{field: value}), save=False)
    before = set(user.texts())
    user.keys("Return")
    time.sleep(1.5)
    assert logged(user) == [], "an impossible %s was saved: %s" % (field, logged(user))
    texts = user.texts()
    assert not any("QSO added" in t for t in texts)
    reasons = [t for t in texts if word in t.lower() and t not in before]
    assert reasons, "no reason is showing for the %s %r:\n%s" % (field, value, "\n".join(texts))


def test_the_worked_square_is_marked_on_the_map(kestrova):
    user = kestrova(returning_user(grid_hunting_enabled=True, place_worked_grids=True))
    user.press(role_name="push button", name_is="Show the grid (Ctrl+G)")
    user.find(role_name="label", name_has="Current:")
    assert not user.find_all(role_name="label", name_has="Worked Grids")

    enter_by_keyboard(user, CONTACT)
    user.wait_text("QSO added successfully")
    user.go("Map")
    # The map goes to the one worked square and counts it.
    user.find(role_name="label", name_is="Worked Grids: 1")
    user.find(role_name="label", name_is="Current: JN48")
    view = user.find(role_name="filler", name_has="World map")
    x, y, w, h = a11y.extents(view)
    time.sleep(0.5)
    red, green, blue = user.desktop.screenshot().rgb(x + w // 2, y + h // 2)
    user.screenshot("worked")
    assert red > 180 and green < 130 and blue < 130, "no worked-grid mark at the centre: %r" % ((red, green, blue),)

    # A click on the mark names the square and who was worked there.
    a11y.click_at(user.display, x + w // 2, y + h // 2)
    user.find(role_name="label", name_is="Clicked Grid: JN48")
    user.find(role_name="label", name_is="QX1ABC")
