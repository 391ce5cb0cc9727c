"""A second start on the same data folder hands over to the running window instead of opening a
second one that would write the same log."""

import subprocess

import pyatspi

from conftest import RETURNING_USER
from harness import a11y


def kestrova_windows():
    desktop = pyatspi.Registry.getDesktop(0)
    return [app for app in a11y.children(desktop) if a11y.name(app) == "Kestrova"]


def test_second_start_hands_over_to_the_first(kestrova):
    user = kestrova(dict(RETURNING_USER))
    user.find(role_name="filler", name_has="World map")
    user.go("New QSO")
    program = user.program
    second = subprocess.run([program.binary], env=program.environment(), cwd=str(program.home),
                            capture_output=True, timeout=20)
    assert second.returncode == 0, second.stderr
    assert program.running()
    assert len(kestrova_windows()) == 1
    # The first copy is where it was, and answers.
    user.find(role_name="push button", name_is="Add QSO")
    user.go("Map")
    user.find(role_name="filler", name_has="World map")
