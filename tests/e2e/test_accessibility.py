"""Every control of every destination and dialog has a name in the chosen language, so a screen
reader user hears what each one does."""

import re
import time

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y, labels, orbits

CONTROLS = {"push button", "toggle button", "check box", "radio button", "combo box", "text",
            "password text", "slider", "spin button", "menu item", "page tab", "list item", "link"}
# Texts that stay as they are in every language: satellite names, callsigns, locators, numbers.
VERBATIM = re.compile(r"^[\dA-Z\-\s\./:()°#+%]*$")
SATELLITES = {name for name, _ in orbits.catalogue()}


def offences(user, code, where):
    english_only = labels.english_only_texts(code) if code != "en" else set()
    found = []
    a11y.refresh(user.app)
    for node in a11y.walk(user.app):
        role = a11y.role(node)
        if role not in CONTROLS:
            continue
        name = a11y.name(node).strip()
        if not name:
            found.append("%s: unnamed %s (text %r)" % (where, role, a11y.text_of(node)[:40]))
        elif code == "ar" and not labels.ARABIC.search(name) and not VERBATIM.match(name) and (
                name not in SATELLITES) and (
                name in english_only or re.search(r"[A-Za-z]{3,} [A-Za-z]{3,}", name)):
            found.append("%s: %s named in English: %r" % (where, role, name))
    return list(dict.fromkeys(found))


def visit(user, code):
    """Walks every destination and the dialogs and pages they open; returns every offence."""
    say = lambda english: labels.say(code, english)  # noqa: E731
    found = []
    for destination in ("Map", "One Sat", "Many Sats", "New QSO", "My Settings", "About"):
        user.go(say(destination))
        time.sleep(0.5)
        found += offences(user, code, destination)

    user.go(say("Map"))
    user.press(role_name="push button", name_has=say("Go to a grid or coordinates"))
    dialog = user.find(role_name="dialog")
    found += offences(user, code, "grid dialog")
    user.keys_to(dialog, "Escape")
    a11y.gone(user.app, role_name="dialog")

    user.go(say("One Sat"))
    user.choose_from_menu_button(say("Select Satellite"), 1)
    user.press(role_name="push button", name_is=say("Get Passes for This Satellite"))
    user.find(role_name="push button", name_is=say("Pass details"), timeout=30)
    found += offences(user, code, "pass cards")
    user.press(role_name="push button", name_is=say("Pass details"))
    dialog = user.find(role_name="dialog")
    found += offences(user, code, "pass details")
    user.keys_to(dialog, "Escape")
    a11y.gone(user.app, role_name="dialog")
    user.click(role_name="filler", name_is=say("Open the pass compass"))
    dialog = user.find(role_name="dialog")
    found += offences(user, code, "compass")
    user.keys_to(dialog, "Escape")
    a11y.gone(user.app, role_name="dialog")
    user.press(role_name="push button", name_is=say("Export CSV"))
    dialog = user.find(role_name="dialog")
    found += offences(user, code, "share dialog")
    user.keys_to(dialog, "Escape")
    a11y.gone(user.app, role_name="dialog")

    user.press(role_name="push button", name_is=say("Notifications"))
    time.sleep(0.5)
    found += offences(user, code, "notifications page")
    user.keys("Escape")
    time.sleep(0.5)

    user.go(say("New QSO"))
    user.press(role_name="push button", name_is=say("View LIST"))
    time.sleep(0.5)
    found += offences(user, code, "QSO list")
    user.keys("Escape")
    return found


@pytest.mark.parametrize("code", ["en", "ar"])
def test_every_control_is_named_in_the_chosen_language(kestrova, code):
    user = kestrova(dict(RETURNING_USER, language_code=code, prediction_source="n2yo", **only_satellites("ISS")))
    found = list(dict.fromkeys(visit(user, code)))
    assert not found, "%d offences:\n" % len(found) + "\n".join(found)


def test_first_run_dialog_is_named(kestrova):
    user = kestrova(None)
    user.find(role_name="dialog", name_has="Welcome")
    found = offences(user, "en", "first-run dialog")
    assert not found, "\n".join(found)
