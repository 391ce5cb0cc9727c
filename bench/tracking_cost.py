#!/usr/bin/python3
"""What live tracking costs the whole program while nobody touches it.

Runs the built kestrova on a private Xvfb desktop (the end-to-end suite's, with local stand-ins of
every outside service, so no network is used) and, for each scene, measures the process with all its
threads for a while (3 minutes unless told otherwise):

  rest        the map at rest, nothing live
  satellites  the 77 catalogue satellites shown live, at zoom 3
  aprs        the APRS layer live with 2,000 stations, two new packets a second

The scenes run one after the other on one desktop; Gpredict, where installed, runs on the same
desktop afterwards.

Reported: processor time (user + system) in ms a minute, and wake-ups a second (the voluntary
context switches of all threads, from /proc), beside Gpredict where it is installed. The goals:
satellites <= 140 ms a minute and <= 5 wake-ups a second; aprs <= 300 ms a minute. The exit status is
1 when a goal is missed.

    bench/tracking_cost.py [--seconds 180] [--scene satellites] [--binary build/release/src/app/kestrova]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness.desktop import Desktop, Program  # noqa: E402
from harness.standins import Standins  # noqa: E402
from harness.user import User  # noqa: E402
from harness import orbits  # noqa: E402

GOALS = {"satellites": (140.0, 5.0), "aprs": (300.0, None)}
CALLSIGN = "QX9ZZZ"
TICKS = os.sysconf("SC_CLK_TCK")


def returning_user(**extra):
    prefs = {
        "first_time_launch": False,
        "tips_enabled": False,
        "default_callsign": CALLSIGN,
        "default_grid_location": "JN58td",
        "n2yo_api_key": "BENCH-KEY",
        "min_pass_angle": 0,
    }
    prefs.update(extra)
    return prefs


class ProcessMeter:
    """Processor time and voluntary context switches of a process and every thread it had."""

    def __init__(self, pid):
        self.pid = pid
        self.switches = {}  # tid -> last count seen
        self.names = {}  # tid -> thread name
        self.sample()
        self.cpu0 = self.cpu_ticks()
        self.switches0 = dict(self.switches)
        self.t0 = time.monotonic()

    def cpu_ticks(self):
        fields = Path("/proc/%d/stat" % self.pid).read_text().rsplit(")", 1)[1].split()
        # utime, stime, cutime, cstime: fields 14-17 of the line, 12-15 after the name.
        return sum(int(v) for v in fields[11:15])

    def sample(self):
        for task in Path("/proc/%d/task" % self.pid).iterdir():
            try:
                for line in (task / "status").read_text().splitlines():
                    if line.startswith("Name:"):
                        self.names[task.name] = line[len("Name:"):].strip()
                    if line.startswith("voluntary_ctxt_switches:"):
                        self.switches[task.name] = int(line.split()[1])
            except OSError:
                pass  # the thread ended meanwhile; its last count stays

    def result(self):
        self.sample()
        minutes = (time.monotonic() - self.t0) / 60.0
        cpu_ms = (self.cpu_ticks() - self.cpu0) * 1000.0 / TICKS
        woken = sum(count - self.switches0.get(tid, 0) for tid, count in self.switches.items())
        return cpu_ms / minutes, woken / (minutes * 60.0)

    def by_thread(self):
        """Wake-ups a second of each kind of thread, by name, the busiest first."""
        seconds = time.monotonic() - self.t0
        counts = {}
        for tid, count in self.switches.items():
            name = self.names.get(tid, "?")
            counts[name] = counts.get(name, 0) + count - self.switches0.get(tid, 0)
        return sorted(((n, c / seconds) for n, c in counts.items() if c), key=lambda item: -item[1])


def measure(pid, seconds, threads=False, perf=None):
    meter = ProcessMeter(pid)
    recorder = None
    if perf:
        recorder = subprocess.Popen(["perf", "record", "-q", "-g", "-F", "999", "-p", str(pid), "-o", perf],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(1.0)  # the meter's own reads cost this process nothing
        meter.sample()
    if recorder:
        recorder.send_signal(2)
        recorder.wait(timeout=60)
    result = meter.result()
    if threads:
        for name, rate in meter.by_thread():
            print("    %-20s %8.2f wake-ups/s" % (name, rate))
    return result


def zoom_to(user, level):
    for _ in range(20):
        label = user.find(role_name="label", name_has="Zoom: ")
        zoom = float(label.name.split(":")[1])
        if abs(zoom - level) < 0.05:
            return
        user.press(role_name="push button", name_is="Zoom in (+)" if zoom < level else "Zoom out (−)")
        time.sleep(0.3)
    raise RuntimeError("could not set the zoom")


def bench_callsign(i):
    """The i-th of up to 16 x 17,576 distinct callsigns: QX9AAA, QX9AAA-1 ... QX9AAB, ..."""
    letters = ""
    rest = i // 16
    for _ in range(3):
        letters = chr(ord("A") + rest % 26) + letters
        rest //= 26
    ssid = i % 16
    return "QX9%s%s" % (letters, "-%d" % ssid if ssid else "")


def aprs_lines(count):
    """One position packet from each of `count` distinct stations."""
    rng = random.Random(35)
    lines = []
    for i in range(count):
        lat = 45 + rng.random() * 10
        lon = 5 + rng.random() * 20
        lines.append("%s>APRS,TCPIP*,qAC,T2BENCH:!%02d%05.2fN/%03d%05.2fE-bench %d" % (
            bench_callsign(i), int(lat), (lat % 1) * 60, int(lon), (lon % 1) * 60, i))
    assert len({line.split(">")[0] for line in lines}) == count
    return lines


def feed_aprs(standins, stop):
    """Two position packets a second to every connected client, as a busy family sends them."""
    rng = random.Random(7)
    while not stop.is_set():
        line = rng.choice(standins.aprs.lines)
        with standins.aprs.lock:
            clients = list(standins.aprs.clients)
        for conn in clients:
            try:
                conn.sendall(line.encode() + b"\r\n")
            except OSError:
                pass
        stop.wait(0.5)


def run_scene(desktop, scene, seconds, root, threads=False, perf=None):
    standins = Standins(orbits.fleet()).start()
    program = Program(desktop, root / scene / "home", standins)
    stop = threading.Event()
    try:
        extra = {}
        if scene == "aprs":
            extra = {"aprs_enabled": True, "aprs_callsign": CALLSIGN}
            standins.aprs.lines = aprs_lines(2000)
        program.write_preferences(returning_user(**extra))
        program.start()
        user = User(desktop, program, "bench_" + scene)
        user.find(role_name="filler", name_has="World map", timeout=30)
        if scene == "satellites":
            user.press(role_name="push button", name_is="Show live satellites")
            user.find(role_name="push button", name_is="Hide live satellites", timeout=30)
            user.wait_text("computed on this computer", timeout=60)
        elif scene == "aprs":
            user.press(role_name="push button", name_is="Show APRS layer")
            user.find(role_name="push button", name_is="Hide APRS layer", timeout=30)
            threading.Thread(target=feed_aprs, args=(standins, stop), daemon=True).start()
        # Home is at zoom 10, whole steps from 3.
        user.press(role_name="push button", name_is="Go to my QTH")
        time.sleep(0.5)
        zoom_to(user, 3.0)
        time.sleep(5)  # the first frames and tiles settle
        return measure(program.proc.pid, seconds, threads, perf and "%s.%s" % (perf, scene))
    finally:
        stop.set()
        program.stop()
        standins.stop()


def gpredict(desktop, seconds, root):
    """Gpredict on its default module; none when it is not installed."""
    binary = shutil.which("gpredict")
    if binary is None:
        return None
    home = root / "gpredict" / "home"
    home.mkdir(parents=True, exist_ok=True)
    proc = subprocess.Popen([binary], env=dict(os.environ, HOME=str(home), **desktop.env),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(10)
        return measure(proc.pid, seconds)
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=180)
    parser.add_argument("--scene", action="append", choices=["rest", "satellites", "aprs"])
    parser.add_argument("--binary", help="the kestrova binary (default: the debug build)")
    parser.add_argument("--threads", action="store_true", help="also the wake-ups of each kind of thread")
    parser.add_argument("--perf", metavar="FILE", help="record a perf profile of each scene to FILE.<scene>")
    args = parser.parse_args()
    if args.binary:
        os.environ["KESTROVA_BIN"] = str(Path(args.binary).resolve())
    scenes = args.scene or ["rest", "satellites", "aprs"]
    root = Path(tempfile.mkdtemp(prefix="kestrova-bench-"))
    # One desktop for every scene: the accessibility client binds to the first bus it sees.
    desktop = Desktop(root / "desktop").start()
    missed = False
    try:
        print("%-12s %14s %14s  %s" % ("scene", "cpu ms/min", "wake-ups/s", "goal"))
        for scene in scenes:
            cpu, wakeups = run_scene(desktop, scene, args.seconds, root, args.threads, args.perf)
            goal = GOALS.get(scene)
            verdict = ""
            if goal:
                ok = cpu <= goal[0] and (goal[1] is None or wakeups <= goal[1])
                missed |= not ok
                verdict = "%s (<= %.0f ms/min%s)" % ("met" if ok else "MISSED", goal[0],
                                                     "" if goal[1] is None else ", <= %.0f/s" % goal[1])
            print("%-12s %14.0f %14.1f  %s" % (scene, cpu, wakeups, verdict), flush=True)
        other = gpredict(desktop, args.seconds, root)
        shown = ("%.0f" % other[0], "%.1f" % other[1]) if other else ("not installed", "")
        print("%-12s %14s %14s" % ("gpredict", *shown))
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
