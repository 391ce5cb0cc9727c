"""The live map: satellites from element sets, moving on their own, and the home grid as the
observer where the desktop has no location service (this suite's desktop has none)."""

import time

import pytest

from conftest import RETURNING_USER, only_satellites
from harness import a11y, orbits

MAP = "World map"


@pytest.fixture
def standins(standins):
    # The ISS is three minutes into a high pass over the home grid.
    standins.sets[:] = orbits.fleet(iss_aos_in_minutes=-3)
    standins.n2yo_api.sets = {int(l1[2:7]): (n, l1, l2) for n, l1, l2 in standins.sets}
    return standins


def show_satellites(user):
    user.go("Map")
    user.press(role_name="push button", name_is="Show live satellites")
    user.find(role_name="push button", name_is="Hide live satellites")


def test_fresh_install_tracks_from_element_sets(kestrova, standins):
    user = kestrova(dict(RETURNING_USER))
    show_satellites(user)
    time.sleep(5)
    assert standins.celestrak.count() >= 1, "no element sets were fetched"
    assert standins.n2yo.count("positions") == 0, "%d N2YO position requests" % standins.n2yo.count("positions")


def open_map_area(user):
    """The part of the map that no panel or button covers."""
    x, y, w, h = a11y.extents(user.find(role_name="filler", name_has=MAP))
    panel = next(f for f in user.find_all(role_name="frame")
                 if any(a11y.name(n) == "Details Panel" for n in a11y.children(f)))
    px, py, pw, ph = a11y.extents(panel)
    bx = a11y.extents(user.find(role_name="push button", name_is="Zoom in (+)"))[0]
    top = py + ph + 4
    return (x, top, bx - x - 8, y + h - top - 30)


def fetch_sets_through_a_pass_screen(user):
    """Today the only way to get element sets: a pass search on this computer."""
    user.go("One Sat")
    user.choose_from_menu_button("Select Satellite", 1)
    user.press(role_name="push button", name_has="Get Passes")
    user.find(role_name="label", name_is="Pass #1", timeout=30)


def test_markers_move_without_input(kestrova, standins):
    user = kestrova(dict(RETURNING_USER, prediction_source="local", **only_satellites("ISS", "SO-50", "AO-7")))
    fetch_sets_through_a_pass_screen(user)
    show_satellites(user)
    user.press(role_name="push button", name_is="Go to my QTH")
    user.park_pointer()
    view = open_map_area(user)
    time.sleep(3)
    before = user.desktop.screenshot()
    time.sleep(10)
    after = user.desktop.screenshot()
    user.screenshot("moved")
    assert standins.n2yo.count("positions") == 0
    assert after.changed_pixels(before, view) > 0, "nothing on the map moved in 10 s"


def test_home_grid_is_the_observer(kestrova, standins):
    user = kestrova(dict(RETURNING_USER, prediction_source="local", **only_satellites("ISS")))
    fetch_sets_through_a_pass_screen(user)
    show_satellites(user)
    # The ISS is high over the home grid: the map says so and gives its look angles.
    user.wait_text("footprint approaching", timeout=20)
    user.wait_text("Elevation:")
