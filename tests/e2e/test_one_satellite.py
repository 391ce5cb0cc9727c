"""One satellite: passes from N2YO and from this computer, details, compass and exports."""

import csv
import time
from datetime import datetime, timezone

import pytest
from icalendar import Calendar

from conftest import RETURNING_USER, only_satellites
from harness import a11y, orbits


def returning_user(**extra):
    prefs = dict(RETURNING_USER)
    prefs.update(only_satellites("ISS"))
    prefs.update(extra)
    return prefs


def get_passes(user):
    user.go("One Sat")
    user.choose_from_menu_button("Select Satellite", 1)
    user.press(role_name="push button", name_has="Get Passes")
    user.find(role_name="label", name_is="Pass #1", timeout=30)
    return cards(user)


def cards(user):
    """Each pass card as a user reads it: its number, peak, AOS and LOS times and date."""
    result = []
    for frame in user.find_all(role_name="frame"):
        labels = [a11y.name(n) for n in a11y.walk(frame) if a11y.role(n) == "label"]
        if not labels or not labels[0].startswith("Pass #"):
            continue
        card = {"title": labels[0], "peak": labels[2]}
        for key in ("AOS", "LOS"):
            i = labels.index(key)
            card[key] = labels[i + 1]
        card["date"] = next(t for t in labels if t.count("/") == 2 and len(t) == 10)  # MM/DD/YYYY in English
        result.append(card)
    return result


def hms(unix):
    return datetime.fromtimestamp(unix, timezone.utc).strftime("%H:%M:%S")


def seconds_apart(shown, unix):
    """How far a shown HH:MM:SS lies from an instant (same day or across midnight)."""
    h, m, s = (int(x) for x in shown.split(":"))
    t = datetime.fromtimestamp(unix, timezone.utc)
    diff = (h * 3600 + m * 60 + s) - (t.hour * 3600 + t.minute * 60 + t.second)
    return min(abs(diff), 86400 - abs(diff))


def test_cards_show_what_n2yo_answered(kestrova, standins):
    user = kestrova(returning_user(prediction_source="n2yo"))
    shown = get_passes(user)
    answered = standins.n2yo_api.last_passes
    assert standins.n2yo.count("radiopasses/25544") == 1
    window_end = time.time() + 6 * 3600
    expected = [p for p in answered if p["startUTC"] < window_end]
    assert len(shown) == len(expected) > 0
    for card, answer in zip(shown, expected):
        assert card["AOS"] == hms(answer["startUTC"])
        assert card["LOS"] == hms(answer["endUTC"])
        # One decimal, rounded half up as people round (N2YO gives two).
        assert card["peak"].startswith("Max: ") and abs(float(card["peak"][5:-1]) - answer["maxEl"]) <= 0.05 + 1e-9
    user.find(role_name="label", name_is="Predictions from N2YO")
    # A screen reader reads each card as one sentence with its satellite, AOS, LOS and peak.
    first = expected[0]
    card = user.find(role_name="frame", name_has="Pass 1 of ISS: AOS %s, LOS %s, maximum elevation " % (
        hms(first["startUTC"]), hms(first["endUTC"])))
    assert a11y.name(card).endswith(shown[0]["peak"][5:]), a11y.name(card)


@pytest.mark.parametrize("min_angle", [
    0,
    10,
])
def test_this_computer_agrees_with_an_independent_library(kestrova, standins, min_angle):
    user = kestrova(returning_user(prediction_source="local", min_pass_angle=min_angle))
    shown = get_passes(user)
    name, l1, l2 = next(s for s in standins.sets if s[0] == "ISS")
    reference = orbits.radio_passes(l1, l2, *orbits.HOME, 0, 0.3, min_angle)
    reference = [p for p in reference if p["startUTC"] < time.time() + 6 * 3600]
    assert standins.n2yo.count("radiopasses") == 0
    assert len(shown) == len(reference) > 0
    for card, ref in zip(shown, reference):
        assert seconds_apart(card["AOS"], ref["startUTC"]) <= 2, (card, ref)
        assert seconds_apart(card["LOS"], ref["endUTC"]) <= 2, (card, ref)


def test_details_compass_and_exports(kestrova, standins):
    user = kestrova(returning_user(prediction_source="n2yo"))
    shown = get_passes(user)
    first = standins.n2yo_api.last_passes[0]
    downloads = user.program.home / "Downloads"

    # Details of the first pass, closed with the keyboard.
    user.press(role_name="push button", name_is="Pass details")
    details = user.find(role_name="dialog")
    assert any(hms(first["startUTC"]) in a11y.text_of(n) for n in a11y.walk(details)), a11y.dump(details)
    user.keys_to(details, "Escape")
    a11y.gone(user.app, role_name="dialog")

    # The compass of the first pass.
    user.click(role_name="filler", name_is="Open the pass compass")
    compass = user.find(role_name="dialog")
    user.screenshot("compass")
    user.keys_to(compass, "Escape")
    a11y.gone(user.app, role_name="dialog")

    # CSV of every pass, read back with Python's own reader.
    user.press(role_name="push button", name_is="Export CSV")
    saved = user.save_shared_file(downloads / "passes.csv")
    rows = list(csv.reader(saved.open(encoding="utf-8-sig")))
    assert len(rows) - 1 == len(shown), rows

    # The calendar entry of the first pass goes to Downloads, read with an iCalendar library.
    calendar_buttons = user.find_all(role_name="push button", name_is="Add to calendar")
    a11y.press(calendar_buttons[0])
    user.wait_text(".ics")
    saved = sorted(downloads.glob("*.ics"))
    assert len(saved) == 1, saved
    events = [c for c in Calendar.from_ical(saved[0].read_bytes()).walk() if c.name == "VEVENT"]
    assert len(events) == 1
    assert int(events[0]["DTSTART"].dt.timestamp()) == first["startUTC"]
    assert int(events[0]["DTEND"].dt.timestamp()) == first["endUTC"]

    # The summary picture.
    user.press(role_name="push button", name_is="Screenshot")
    saved = user.save_shared_file(downloads / "passes.png")
    assert saved.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_share_closed_with_escape_gives_the_button_back(kestrova, standins):
    user = kestrova(returning_user(prediction_source="n2yo"))
    get_passes(user)
    user.press(role_name="push button", name_is="Export CSV")
    share = user.find(role_name="dialog", name_has="Pass Predictions")
    user.keys_to(share, "Escape")
    a11y.gone(user.app, role_name="push button", name_is="Save as…")
    time.sleep(1)
    button = user.find(role_name="push button", name_is="Export CSV")
    assert a11y.states(button).contains(__import__("pyatspi").STATE_ENABLED)
    # A second export works, which it cannot while the first is still waiting.
    a11y.press(button)
    user.find(role_name="push button", name_is="Save as…", timeout=5)


def test_calendar_entries_of_two_passes_are_two_files(kestrova, standins):
    user = kestrova(returning_user(prediction_source="n2yo"))
    get_passes(user)
    buttons = user.find_all(role_name="push button", name_is="Add to calendar")
    for button in buttons[:2]:
        a11y.press(button)
        time.sleep(1)
    saved = sorted((user.program.home / "Downloads").glob("*.ics"))
    assert len(saved) == 2, saved
