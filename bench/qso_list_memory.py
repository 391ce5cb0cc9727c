#!/usr/bin/python3
"""What the whole program holds in memory with a 100,000-contact log's list open.

Runs the built kestrova on the end-to-end suite's private Xvfb desktop (local stand-ins of every
outside service, no network) with a log of 100,000 contacts in its data folder, opens the QSO list
as a user does (bottom bar, View LIST), waits until its first rows show, lets it settle and reads the
process's resident memory (VmRSS, all threads, from /proc) -- the figure the operating system
charges the program, not the heap's own count. It reads the same at start, on the New QSO screen,
and after switching the list to the table view.

Goal: <= 200 MB resident with the list open. The exit status is 1 when it is missed.

    bench/qso_list_memory.py [--contacts 100000] [--binary build/release/src/app/kestrova]
"""

import argparse
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness.desktop import Desktop, Program  # noqa: E402
from harness.standins import Standins  # noqa: E402
from harness.user import User  # noqa: E402
from harness import logs, orbits  # noqa: E402

GOAL_MB = 200.0


def write_log(folder, count):
    (folder / "qso_log.json").write_text(logs.log_text(count), encoding="utf-8")


def resident_mb(pid):
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024.0
    raise RuntimeError("no VmRSS for %d" % pid)


def settled_mb(pid, seconds=4.0):
    """The resident size once it stops moving: the last of a few readings a second apart."""
    time.sleep(seconds)
    return resident_mb(pid)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--contacts", type=int, default=100_000)
    parser.add_argument("--binary", help="the kestrova binary (default: the debug build)")
    args = parser.parse_args()
    if args.binary:
        os.environ["KESTROVA_BIN"] = str(Path(args.binary).resolve())
    root = Path(tempfile.mkdtemp(prefix="kestrova-bench-"))
    desktop = Desktop(root / "desktop").start()
    standins = Standins(orbits.fleet()).start()
    program = Program(desktop, root / "home", standins)
    try:
        write_log(program.data, args.contacts)
        program.write_preferences({"first_time_launch": False, "tips_enabled": False,
                                   "default_callsign": "QX9ZZZ", "default_grid_location": "JN58td",
                                   "n2yo_api_key": "BENCH-KEY"})
        program.start()
        user = User(desktop, program, "bench_qso_memory")
        pid = program.proc.pid
        user.find(role_name="filler", name_has="World map", timeout=60)
        figures = [("started, map shown", settled_mb(pid))]
        user.go("New QSO")
        user.find(role_name="push button", name_is="View LIST", timeout=60)
        figures.append(("New QSO screen", settled_mb(pid)))
        user.press(role_name="push button", name_is="View LIST")
        user.find(role_name="label", name_is="QSO List (%d)" % args.contacts, timeout=120)
        user.find(role_name="table cell", timeout=60)
        figures.append(("QSO list open (cards)", settled_mb(pid)))
        table = user.find_all(role_name="push button", name_is="Show as a table")
        if table:
            from harness import a11y
            a11y.press(table[0])
            time.sleep(1)
            figures.append(("QSO list open (table)", settled_mb(pid)))
        peak = 0.0
        for line in Path("/proc/%d/status" % pid).read_text().splitlines():
            if line.startswith("VmHWM:"):
                peak = int(line.split()[1]) / 1024.0
        print("%-26s %12s" % ("%d contacts" % args.contacts, "resident MB"))
        for what, mb in figures:
            print("%-26s %12.1f" % (what, mb))
        print("%-26s %12.1f" % ("peak (VmHWM)", peak))
        worst = max(mb for what, mb in figures if what.startswith("QSO list"))
        ok = worst <= GOAL_MB
        print("goal <= %.0f MB with the list open: %s" % (GOAL_MB, "met" if ok else "MISSED"), flush=True)
        return 0 if ok else 1
    finally:
        program.stop()
        standins.stop()
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
