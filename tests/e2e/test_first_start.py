"""First start on an empty data folder."""

import time

import pytest

from harness import a11y
from harness.checks import tile_coverage

MAP = "World map"


def test_first_run_dialog_then_the_map(kestrova):
    user = kestrova(preferences=None)
    dialog = user.find(role_name="dialog", name_has="Welcome")
    assert a11y.find_all(dialog, role_name="label", text_has="Navigate to Settings")
    user.dismiss_first_run()
    user.find(role_name="filler", name_has=MAP)
    # The map is the first destination and its bar item says so.
    item = user.find(role_name="check box", name_is="Map")
    assert a11y.states(item).contains(__import__("pyatspi").STATE_CHECKED)


def test_tiles_fill_the_whole_view(kestrova, standins):
    user = kestrova(preferences=None)
    user.dismiss_first_run()
    view = a11y.extents(user.find(role_name="filler", name_has=MAP))
    time.sleep(3)  # tiles arrive from the local stand-in within milliseconds
    coverage = tile_coverage(user.desktop.screenshot(), view)
    user.screenshot("map")
    assert coverage > 0.9, "only %.0f %% of the map shows tiles (%d tiles asked)" % (
        coverage * 100, standins.tiles.count())
