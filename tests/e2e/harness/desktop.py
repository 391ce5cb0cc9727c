"""A private desktop for one journey: Xvfb, a session bus, the accessibility bus, a notification
service that records, and an xdg-open stand-in; and the shipped program started on it."""

import json
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
WIDTH, HEIGHT = 1280, 1024


def _wait_for(predicate, timeout, what):
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError("gave up waiting for " + what)


class Desktop:
    def __init__(self, root):
        self.root = Path(root)
        self.root.mkdir(parents=True, exist_ok=True)
        self.procs = []
        self.fbdir = self.root / "fb"
        self.fbdir.mkdir(exist_ok=True)
        self.env = {}

    def _spawn(self, args, **kw):
        proc = subprocess.Popen(args, start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def start(self):
        read, write = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
                     "-fbdir", str(self.fbdir), "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=open(self.root / "xvfb.log", "w"))
        os.close(write)
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start; see " + str(self.root / "xvfb.log"))
            display += chunk
        os.close(read)
        self.env["DISPLAY"] = ":" + display.decode().strip()

        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=open(self.root / "dbus.log", "w"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.env["NO_AT_BRIDGE"] = "0"
        run_env = dict(os.environ, **self.env)
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=run_env,
                    stdout=subprocess.DEVNULL, stderr=open(self.root / "atspi.log", "w"))
        # A window manager, as every desktop has: it gives the window focus and places dialogs.
        self._spawn(["openbox", "--sm-disable"], env=run_env, stdout=subprocess.DEVNULL,
                    stderr=open(self.root / "wm.log", "w"))
        self.notifications_log = self.root / "notifications.jsonl"
        self.notifications_log.touch()
        recorder = self._spawn(["/usr/bin/python3", str(HERE / "notify_recorder.py"), str(self.notifications_log)],
                               env=run_env, stdout=subprocess.PIPE, stderr=open(self.root / "notify.log", "w"))
        if recorder.stdout.readline().strip() != b"ready":
            raise RuntimeError("the notification recorder did not start")
        # Clients of this process (pyatspi) read the same buses.
        os.environ.update(self.env)
        return self

    def stop(self):
        for proc in reversed(self.procs):
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for proc in self.procs:
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)

    def notifications(self):
        text = self.notifications_log.read_text(encoding="utf-8")
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    def screenshot(self):
        from .screen import Frame
        return Frame.read(self.fbdir / "Xvfb_screen0")


class Program:
    """The built kestrova binary, run with a fresh HOME and data folder against the stand-ins."""

    def __init__(self, desktop, home, standins, extra_env=None):
        self.desktop = desktop
        self.home = Path(home)
        self.data = self.home / "kestrova-data"
        self.opened_log = self.home / "opened.txt"
        self.standins = standins
        self.extra_env = extra_env or {}
        self.proc = None
        for sub in ("", ".config", ".local/share", ".cache", "run", "bin", "Downloads", "Pictures", "Documents"):
            (self.home / sub).mkdir(parents=True, exist_ok=True)
        (self.home / "run").chmod(0o700)
        self.data.mkdir(exist_ok=True)
        opener = self.home / "bin" / "xdg-open"
        shutil.copy(HERE / "xdg_open_standin.sh", opener)
        opener.chmod(0o755)
        self.opened_log.touch()

    @property
    def binary(self):
        return os.environ.get("KESTROVA_BIN", str(HERE.parents[2] / "build/debug/src/app/kestrova"))

    def environment(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("KESTROVA_") and not k.startswith("QT_")}
        env.update(self.desktop.env)
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(self.home / "run"),
            "PATH": str(self.home / "bin") + ":/usr/local/bin:/usr/bin:/bin",
            "KESTROVA_DATA_DIR": str(self.data),
            "KESTROVA_E2E_OPENED": str(self.opened_log),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "LANG": "en_US.UTF-8",
            "TZ": "UTC",
        })
        if self.standins is not None:
            env.update(self.standins.environment())
        env.update(self.extra_env)
        return env

    def write_preferences(self, values):
        """Seeds the preferences file as a returning user's program would have left it."""
        lines = ["[General]"]
        for key, value in values.items():
            if isinstance(value, bool):
                value = "true" if value else "false"
            lines.append("%s=%s" % (key, value))
        (self.data / "preferences.ini").write_text("\n".join(lines) + "\n", encoding="utf-8")

    def start(self, *args):
        self.log = open(self.home / "kestrova.log", "a")
        self.proc = subprocess.Popen([self.binary, *args], env=self.environment(), stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True, cwd=str(self.home))
        return self

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        if not self.running():
            return
        os.killpg(self.proc.pid, signal.SIGTERM)
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()

    def opened(self):
        return [line for line in self.opened_log.read_text(encoding="utf-8").splitlines() if line]

    def log_text(self):
        return (self.home / "kestrova.log").read_text(encoding="utf-8", errors="replace")
