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
CHECKED = {}  # place -> controls looked at, for the report of a run


def offences(user, code, where):
    english_only = labels.english_only_texts(code) if code != "en" else set()
    found = []
    a11y.refresh(user.app)
    for node in a11y.walk(user.app):
        role = a11y.role(node)
        if role not in CONTROLS:
            continue
        name = a11y.name(node).strip()
        CHECKED[where] = CHECKED.get(where, 0) + 1
        if not name:
            found.append("%s: unnamed %s (text %r)" % (where, role, a11y.text_of(node)[:40]))
        elif code == "ar" and not labels.ARABIC.search(name) and not VERBATIM.match(name) and (
                name not in SATELLITES) and (
                name in english_only or re.search(r"[A-Za-z]{3,} [A-Za-z]{3,}", name)):
            found.append("%s: %s named in English: %r" % (where, role, name))
    return list(dict.fromkeys(found))


def close_dialog(user, dialog, say):
    user.keys_to(dialog, "Escape")
    try:
        a11y.gone(user.app, timeout=3, role_name="dialog")
    except AssertionError:
        buttons = a11y.find_all(dialog, role_name="push button")
        named = [b for b in buttons if a11y.name(b) in (say("Got it"), say("Close"))] or buttons[-1:]
        a11y.press(named[0])
        a11y.gone(user.app, role_name="dialog")


def in_dialog(user, code, where, open_it):
    """Opens a dialog, lists what is unnamed in it, and closes it again."""
    say = lambda english: labels.say(code, english)  # noqa: E731
    open_it()
    dialog = user.find(role_name="dialog")
    found = offences(user, code, where)
    close_dialog(user, dialog, say)
    return found


def on_page(user, code, where, open_it):
    """Opens a page pushed over the window, lists what is unnamed on it, and goes back."""
    open_it()
    back = user.find(role_name="push button", name_is=labels.say(code, "Back"))
    time.sleep(0.5)
    found = offences(user, code, where)
    a11y.press(back)
    a11y.gone(user.app, role_name="push button", name_is=labels.say(code, "Back"))
    return found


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

    user.click(role_name="filler", name_has="AMSAT")
    dialog = user.find(role_name="dialog")
    found += offences(user, code, "AMSAT status")
    close_dialog(user, dialog, say)

    press = lambda english, partial=False: (lambda: user.press(  # noqa: E731
        role_name="push button", **({"name_has": say(english)} if partial else {"name_is": say(english)})))
    found += on_page(user, code, "notifications page", press("Notifications"))

    user.go(say("Many Sats"))
    user.press(role_name="push button", name_is=say("Get Passes for All Enabled Satellites"))
    user.find(role_name="push button", name_is=say("Timeline"), timeout=30)
    found += on_page(user, code, "timeline", press("Timeline"))

    user.go(say("New QSO"))
    found += on_page(user, code, "QSO list", press("View LIST"))

    user.go(say("My Settings"))
    for info in ("Grid Location Format", "API Key Information", "Pass Angle Information",
                 "Tips & Hints Information", "Easy view", "Show Random Tip"):
        found += in_dialog(user, code, info, press(info))

    user.go(say("About"))
    for page in ("Support", "Version History"):
        found += on_page(user, code, page, press(page))
    return found


@pytest.mark.parametrize("code", ["en", "ar"])
def test_every_control_is_named_in_the_chosen_language(kestrova, code):
    user = kestrova(dict(RETURNING_USER, language_code=code, prediction_source="n2yo", **only_satellites("ISS")))
    CHECKED.clear()
    found = list(dict.fromkeys(visit(user, code)))
    print("controls looked at:", CHECKED)
    assert not found, "%d offences:\n" % len(found) + "\n".join(found)


@pytest.mark.parametrize("code", ["en", "ar"])
def test_first_run_dialog_is_named(kestrova, code):
    user = kestrova(None if code == "en" else {"language_code": code})
    user.find(role_name="dialog", name_has=labels.say(code, "Welcome to Kestrova"))
    found = offences(user, code, "first-run dialog")
    assert not found, "\n".join(found)
