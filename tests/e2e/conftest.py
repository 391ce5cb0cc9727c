"""Fixtures of the end-to-end suite: a private desktop per test file, fresh stand-ins and a fresh
home and data folder per journey, and a report of what was showing when a journey fails."""

import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.desktop import Desktop, Program  # noqa: E402
from harness.standins import Standins  # noqa: E402
from harness import orbits  # noqa: E402

SHOTS = os.environ.get("KESTROVA_SHOTS")


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, "report_" + report.when, report)


@pytest.fixture(scope="module")
def desktop():
    root = Path(tempfile.mkdtemp(prefix="kestrova-e2e-"))
    session = Desktop(root / "desktop").start()
    yield session
    session.stop()
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def standins():
    services = Standins().start()
    yield services
    services.stop()


RETURNING_USER = {
    "first_time_launch": False,
    "tips_enabled": False,
    "default_callsign": "QX9ZZZ",
    "default_grid_location": "JN58td",
    "default_email": "qx9zzz@example.org",
    "n2yo_api_key": "E2E-TEST-KEY",
    "min_pass_angle": 0,
}


def only_satellites(*names):
    """Preferences that enable just these catalogue satellites."""
    return {"sat_" + name: (name in names) for name, _ in orbits.catalogue()}


@pytest.fixture
def kestrova(request, desktop, standins, tmp_path):
    """Starts the program; call it with preferences to seed (None: a fresh install)."""
    from harness.user import User
    users = []

    def start(preferences=None, args=(), env=None, data=None):
        """`data`: files (name: text) the data folder holds before the start, e.g. a log."""
        program = Program(desktop, tmp_path / ("home%d" % len(users)), standins, env)
        if preferences is not None:
            program.write_preferences(preferences)
        for name, text in (data or {}).items():
            (program.data / name).write_text(text, encoding="utf-8")
        program.start(*args)
        user = User(desktop, program, request.node.name)
        users.append(user)
        return user

    yield start
    failed = any(getattr(request.node, "report_" + when, None) is not None
                 and getattr(request.node, "report_" + when).failed for when in ("setup", "call"))
    for user in users:
        if failed:
            user.report_failure()
        elif SHOTS:
            user.screenshot("end")
        user.program.stop()
