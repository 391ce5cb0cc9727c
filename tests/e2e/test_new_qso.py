"""A new contact entered with the keyboard alone: logged, listed, stored, and marked on the map."""

import json
import time

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y

CONTACT = {"callsign": "qx1abc", "grid": "jn48", "date": "20240315", "time": "1430", "satellite": "ISS",
           "mode": "fm", "tx_band": "2m", "tx_freq": "145.990", "rx_band": "70cm", "rx_freq": "437.800",
           "rst_sent": "59", "rst_rcvd": "57", "sat_mode": "v/u"}
# The fields in reading order, as Tab goes through them.
ORDER = ("callsign", "grid", "date", "time", "satellite", "mode", "tx_band", "tx_freq", "rx_band", "rx_freq",
         "rst_sent", "rst_rcvd", "sat_mode")


def returning_user(**extra):
    return dict(RETURNING_USER, **only_satellites("ISS"), **extra)


def enter_by_keyboard(user, contact, save=True):
    """One click into the first field, then only typing and one Tab from each field to the next
    (the buttons beside the rows come after the fields), and Return to save."""
    user.go("New QSO")
    user.click(role_name="text", name_is="Worked Callsign")
    time.sleep(0.3)
    for i, key in enumerate(ORDER):
        if i > 0:
            user.keys("Tab")
        user.type(contact[key])
        if key == "satellite":
            time.sleep(0.3)  # the suggestions pop up; Tab leaves them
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
    assert shown["RST sent (optional)"] == "59" and shown["Satellite mode (optional)"] == "V/U", shown
    user.wait_text("QSO added successfully")

    log = logged(user)
    assert len(log) == 1, log
    record = log[0]
    assert {k: record[k] for k in ("callsign", "gridsquare", "qso_date", "time_on", "sat_name", "mode",
                                   "band", "freq", "rx_band", "rx_freq", "my_callsign", "my_gridsquare",
                                   "rst_sent", "rst_rcvd", "sat_mode")} == {
        "callsign": "QX1ABC", "gridsquare": "JN48", "qso_date": "20240315", "time_on": "14:30:00",
        "sat_name": "ISS", "mode": "FM", "band": "2M", "freq": "145.990", "rx_band": "70CM",
        "rx_freq": "437.800", "my_callsign": "QX9ZZZ", "my_gridsquare": "JN58td", "rst_sent": "59",
        "rst_rcvd": "57", "sat_mode": "V/U"}

    # Ready for the next station of the pass: the station fields are empty, the radio stays.
    station = user.find(role_name="text", name_is="Worked Callsign")
    assert a11y.text_of(station) in ("", "Worked Callsign")
    assert a11y.text_of(user.find(role_name="text", name_is="Satellite")) == "ISS"
    # The same station again on the same satellite: the form says so while it is typed.
    user.click(role_name="text", name_is="Worked Callsign")
    user.type(CONTACT["callsign"])
    user.wait_text("Already worked on ISS, last on 15/03/2024")
    user.keys("ctrl+a", "BackSpace")

    user.press(role_name="push button", name_is="View LIST")
    user.find(role_name="label", name_is="QSO List (1)")
    card = user.find(role_name="table cell", name_has="QX1ABC")
    for part in ("ISS", "Grid: JN48", "Date: 03/15/2024", "Time: 14:30:00", "Mode: FM"):
        assert part in a11y.name(card), a11y.name(card)


def focused(user):
    import pyatspi
    a11y.refresh(user.app)
    return [n for n in a11y.walk(user.app) if a11y.states(n).contains(pyatspi.STATE_FOCUSED)]


def test_tab_goes_from_the_last_field_to_the_buttons_and_focus_shows(kestrova):
    user = kestrova(returning_user())
    enter_by_keyboard(user, CONTACT, save=False)
    user.park_pointer()
    # After the last field: the form's buttons, then the helpers that sit between the fields.
    expected = ["Add QSO", "View LIST", "Clear", "Clear Callsign and Grid", "Fill in the current UTC date and time",
                "Fill satellite defaults"]
    seen = []
    shots = {}
    for _ in expected:
        user.keys("Tab")
        time.sleep(0.3)
        now = focused(user)
        assert len(now) == 1, [a11y.name(n) for n in now]
        seen.append(a11y.name(now[0]))
        x, y, w, h = a11y.extents(now[0])
        shots[seen[-1]] = (x, y, w, h, user.desktop.screenshot())
    assert seen == expected, seen
    # The flat helper button draws a ring while it has the focus: its pixels differ from the same
    # button a Tab later, when the focus has moved on.
    user.keys("Tab")
    time.sleep(0.3)
    after = user.desktop.screenshot()
    x, y, w, h, during = shots["Fill satellite defaults"]
    differing = sum(1 for px in range(x, x + w) for py in (y + 1, y + h // 2, y + h - 2)
                    if during.rgb(px, py) != after.rgb(px, py))
    user.screenshot("focus")
    assert differing > w // 2, "no visible focus on the satellite defaults button (%d pixels changed)" % differing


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
    # The square is shaded all over, not only marked at its centre: most places within 60 px of
    # its centre (a square is hundreds of pixels across at this zoom) are clearly red.
    frame = user.desktop.screenshot()
    user.screenshot("worked")
    samples = [frame.rgb(x + w // 2 + dx, y + h // 2 + dy) for dx in range(-60, 61, 15) for dy in range(-60, 61, 15)]
    reddish = [p for p in samples if p[0] - max(p[1], p[2]) > 20]  # the bare tiles are blue and green
    assert len(reddish) * 10 >= len(samples) * 8, "the worked square is not shaded: %r" % (samples,)

    # A click on the mark names the square and who was worked there.
    a11y.click_at(user.display, x + w // 2, y + h // 2)
    user.find(role_name="label", name_is="Clicked Grid: JN48")
    user.find(role_name="label", name_is="QX1ABC")
