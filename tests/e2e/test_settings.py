"""Settings: the defaults a user types, kept after a restart; bad input refused at Save."""

import time

import pyatspi

from conftest import RETURNING_USER, only_satellites
from harness import a11y


def field(user, name):
    return user.find(role_name="text", name_is=name)


def save(user):
    user.click(role_name="push button", name_is="Save All")
    time.sleep(1)


def test_values_are_kept_after_a_restart(kestrova):
    user = kestrova(dict(RETURNING_USER, **only_satellites("ISS")))
    user.go("My Settings")
    user.type_into(field(user, "Callsign"), "QX9AAA")
    user.type_into(field(user, "Default Grid Location"), "JO62qm")
    user.type_into(user.find(role_name="text", name_has="N2YO API Key"), "ANOTHER-KEY-1234")
    angle = user.find(role_name="slider", name_has="Minimum Pass Angle")
    angle.queryValue().currentValue = 20
    so50 = user.find(role_name="check box", name_is="SO-50")
    assert not a11y.states(so50).contains(pyatspi.STATE_CHECKED)
    a11y.press(so50)
    save(user)
    user.wait_text("saved")

    user.restart()
    user.go("My Settings")
    assert a11y.text_of(field(user, "Callsign")) == "QX9AAA"
    assert a11y.text_of(field(user, "Default Grid Location")) == "JO62qm"
    assert a11y.text_of(user.find(role_name="text", name_has="N2YO API Key")) == "ANOTHER-KEY-1234"
    assert user.find(role_name="slider", name_has="Minimum Pass Angle").queryValue().currentValue == 20
    assert a11y.states(user.find(role_name="check box", name_is="SO-50")).contains(pyatspi.STATE_CHECKED)
    assert not a11y.states(user.find(role_name="check box", name_is="AO-7")).contains(pyatspi.STATE_CHECKED)
    # The grid is where the pass screens start from.
    user.go("One Sat")
    assert a11y.text_of(user.find(role_name="text", name_is="Grid Location")) == "JO62qm"


def test_email_is_kept_as_typed(kestrova):
    user = kestrova(dict(RETURNING_USER))
    user.go("My Settings")
    user.type_into(field(user, "Email Address"), "Op.Name@Example.org")
    save(user)
    user.restart()
    user.go("My Settings")
    assert a11y.text_of(field(user, "Email Address")) == "Op.Name@Example.org"


def test_bad_grid_is_refused_at_save_with_the_reason(kestrova):
    user = kestrova(dict(RETURNING_USER))
    user.go("My Settings")
    user.type_into(field(user, "Default Grid Location"), "ZZ99")
    save(user)
    texts = user.texts()
    assert not any("saved successfully" in t.lower() for t in texts), texts
    assert any("locator" in t.lower() or "grid" in t.lower() and "valid" in t.lower() for t in texts), texts
    user.restart()
    user.go("My Settings")
    assert a11y.text_of(field(user, "Default Grid Location")) == "JN58td"
