"""A pass alert: the bell on a pass a few minutes ahead, the desktop notification at its lead
time, the alert listed with its countdown, and an alert cancelled."""

import re
import time

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y, orbits

LEAD_MINUTES = 1


@pytest.fixture
def standins(standins):
    # The ISS rises over the home grid two minutes from now.
    standins.sets[:] = orbits.fleet(iss_aos_in_minutes=2)
    standins.n2yo_api.sets = {int(l1[2:7]): (n, l1, l2) for n, l1, l2 in standins.sets}
    return standins


def test_alert_reaches_the_desktop_at_its_lead_time(kestrova, standins):
    user = kestrova(dict(RETURNING_USER, prediction_source="n2yo", notif_enabled=True,
                         notif_minutes_before=LEAD_MINUTES, **only_satellites("ISS")))
    user.go("One Sat")
    user.choose_from_menu_button("Select Satellite", 1)
    user.press(role_name="push button", name_has="Get Passes")
    user.find(role_name="label", name_is="Pass #1", timeout=30)
    first, second = standins.n2yo_api.last_passes[:2]
    bells = user.find_all(role_name="push button", name_is="Alert me before this pass")
    a11y.press(bells[0])
    a11y.press(bells[1])
    user.find(role_name="push button", name_is="Cancel the alert for this pass")

    # Both are listed, each with the time left until its pass.
    user.press(role_name="push button", name_is="Notifications")
    user.wait_text("2 active notifications")
    items = user.find_all(role_name="list item")
    assert len(items) == 2
    for item in items:
        assert re.search(r"ISS, .*\d", a11y.name(item)), a11y.name(item)
        assert re.search(r"\d+\s*[hms]", a11y.name(item).split(",")[-1]), "no countdown in %r" % a11y.name(item)

    # The second is cancelled with the keyboard: select it, then Delete.
    a11y.click(user.display, items[1])
    user.keys("Delete")
    dialog = user.find(role_name="dialog", name_is="Cancel Notification")
    a11y.press(a11y.find(dialog, role_name="push button", name_is="Delete"))
    user.wait_text("1 active notification")
    assert len(user.find_all(role_name="list item")) == 1

    # The first reaches the desktop LEAD_MINUTES before its AOS.
    due = first["startUTC"] - LEAD_MINUTES * 60
    deadline = max(due, time.time()) + 20
    shown = []
    while time.time() < deadline and not shown:
        shown = [n for n in user.desktop.notifications() if "summary" in n]
        time.sleep(0.5)
    assert shown, "no notification reached the desktop"
    assert abs(shown[0]["time"] - due) <= 5, "shown %.0f s from its lead time" % (shown[0]["time"] - due)
    assert "ISS" in shown[0]["summary"] + shown[0]["body"]
    time.sleep(2)
    assert len([n for n in user.desktop.notifications() if "summary" in n]) == 1, "the cancelled alert was shown"
    assert second["startUTC"] > first["startUTC"]
