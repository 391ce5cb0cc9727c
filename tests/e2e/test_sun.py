"""The Sun's light: each pass computed on this computer says whether the satellite is sunlit at its
rise, peak and set, and the map shades the night side at the user's wish, remembered."""

import time

from conftest import RETURNING_USER, only_satellites
from harness import a11y

MAP = "World map"
LIGHTS = ("Sunlit", "Partly in the Earth’s shadow", "In the Earth’s shadow")


def test_pass_cards_say_the_suns_light(kestrova):
    user = kestrova(dict(RETURNING_USER, prediction_source="local", **only_satellites("ISS")))
    user.go("One Sat")
    user.choose_from_menu_button("Select Satellite", 1)
    user.press(role_name="push button", name_has="Get Passes")
    user.find(role_name="label", name_is="Pass #1", timeout=30)
    cards = [n for n in user.find_all(role_name="label") if a11y.name(n).startswith("Pass #")]
    marks = [n for n in user.find_all(name_has="At AOS:") if a11y.name(n).startswith("At AOS:")]
    assert marks, "no card tells the Sun's light"
    assert len(marks) == len(cards), (len(marks), len(cards))
    for mark in marks:
        said = a11y.name(mark)
        # "At AOS: …. At the peak: …. At LOS: …." with one of the three lights each time.
        assert said.count("At ") == 3 and all(any(light in part for light in LIGHTS)
                                              for part in said.split(". ")[:3]), said


def test_night_side_is_shaded_and_remembered(kestrova):
    user = kestrova(dict(RETURNING_USER))
    user.go("Map")
    # The whole world, so that some of it is in the night whatever the hour.
    for _ in range(4):
        user.press(role_name="push button", name_is="Zoom out (−)")
        time.sleep(0.3)
    user.park_pointer()
    x, y, w, h = a11y.extents(user.find(role_name="filler", name_has=MAP))
    bx = a11y.extents(user.find(role_name="push button", name_is="Zoom in (+)"))[0]
    view = (x, y + h // 3, bx - x - 8, h // 3)
    time.sleep(2)
    before = user.desktop.screenshot()
    user.press(role_name="push button", name_is="Show day and night")
    user.find(role_name="push button", name_is="Hide day and night")
    time.sleep(1)
    after = user.desktop.screenshot()
    user.screenshot("night")
    changed = after.changed_pixels(before, view)
    assert changed > view[2] * view[3] // 20, "only %d pixels darkened" % changed

    user.restart()
    user.go("Map")
    user.find(role_name="push button", name_is="Hide day and night")
