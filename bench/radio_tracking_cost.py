#!/usr/bin/python3
"""What tracking a pass with the radio and the rotator costs the whole program.

Starts Hamlib's dummy radio and rotator (rigctld -m 1, rotctld -m 1) on free loopback ports, runs
the built kestrova on a private Xvfb desktop (the end-to-end suite's, with local stand-ins of every
outside service) with both daemons switched on in its settings and an ISS that rises over the home
grid a minute after the start, opens the live view of that pass from its pass card on One Sat, and
measures the process with all its threads while the pass is tracked (3 minutes unless told
otherwise): processor time (user + system) in ms a minute and wake-ups a second, from /proc.
It also reports what the dummy radio was last told, as a check that tracking was on.

Goal: <= 300 ms of processor time a minute. The exit status is 1 when it is missed, 2 when the live
view or the daemons could not be brought up.

    bench/radio_tracking_cost.py [--seconds 180] [--binary build/release/src/app/kestrova]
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
sys.path.insert(0, str(ROOT / "bench"))

from harness.desktop import Desktop, Program  # noqa: E402
from harness.standins import Standins  # noqa: E402
from harness.user import User  # noqa: E402
from harness import orbits  # noqa: E402
from harness import hamlib  # noqa: E402
from tracking_cost import measure, returning_user  # noqa: E402

GOAL_MS_A_MINUTE = 300.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=180)
    parser.add_argument("--binary", help="the kestrova binary (default: the debug build)")
    parser.add_argument("--daemons-off", action="store_true",
                        help="the same pass with radio and rotator control off, to see what control adds")
    args = parser.parse_args()
    if args.binary:
        os.environ["KESTROVA_BIN"] = str(Path(args.binary).resolve())
    root = Path(tempfile.mkdtemp(prefix="kestrova-radio-bench-"))
    rig_port, rot_port = hamlib.free_port(), hamlib.free_port()
    daemons = []
    desktop = None
    try:
        daemons = [hamlib.start_dummy("rigctld", rig_port), hamlib.start_dummy("rotctld", rot_port)]
        desktop = Desktop(root / "desktop").start()
        standins = Standins(orbits.fleet(iss_aos_in_minutes=1)).start()
        program = Program(desktop, root / "home", standins)
        try:
            prefs = returning_user(rig_enabled=not args.daemons_off, rig_host="127.0.0.1", rig_port=rig_port,
                                   rotator_enabled=not args.daemons_off, rotator_host="127.0.0.1", rotator_port=rot_port,
                                   rotator_azimuth_range="450")
            prefs.update({"sat_" + name: name == "ISS" for name, _ in orbits.catalogue()})
            program.write_preferences(prefs)
            program.start()
            user = User(desktop, program, "bench_radio")
            user.go("One Sat")
            user.choose_from_menu_button("Select Satellite", 1)
            user.press(role_name="push button", name_has="Get Passes")
            user.find(role_name="label", name_is="Pass #1", timeout=30)
            user.press(role_name="push button", name_is="Live view")
            user.find(role_name="frame", name_has="ISS", timeout=30)
            time.sleep(75)  # AOS, mode and tone, the first commands; the rotator on its way
            cpu, wakeups = measure(program.proc.pid, args.seconds)
        finally:
            program.stop()
            standins.stop()
        told = hamlib.ask_extended(rig_port, "\\get_freq") + hamlib.ask_extended(rot_port, "\\get_pos")
    except RuntimeError as error:
        print("could not measure: %s" % error, file=sys.stderr)
        return 2
    finally:
        for proc in daemons:
            proc.kill()
            proc.wait()
        if desktop is not None:
            desktop.stop()
        shutil.rmtree(root, ignore_errors=True)
    ok = cpu <= GOAL_MS_A_MINUTE
    print("%-16s %14s %14s  %s" % ("scene", "cpu ms/min", "wake-ups/s", "goal"))
    scene = "pass, no control" if args.daemons_off else "pass tracked"
    print("%-16s %14.0f %14.1f  %s (<= %.0f ms/min)" % (scene, cpu, wakeups, "met" if ok else "MISSED",
                                                        GOAL_MS_A_MINUTE))
    print("the dummies were last told: %s" % "; ".join(told))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
