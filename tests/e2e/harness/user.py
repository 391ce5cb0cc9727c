"""A user at the keyboard and screen of the running program."""

import os
import time
from pathlib import Path

from . import a11y

SHOTS = os.environ.get("KESTROVA_SHOTS")


class User:
    def __init__(self, desktop, program, journey):
        self.desktop = desktop
        self.program = program
        self.journey = journey
        self._app = None
        self._shot = 0

    @property
    def display(self):
        return self.desktop.env["DISPLAY"]

    @property
    def app(self):
        if self._app is None:
            self._app = a11y.application(timeout=40)
        return self._app

    def restart(self):
        """Quits and starts the program again on the same home and data folder."""
        self.program.stop()
        self.program.start()
        self._app = None

    def find(self, timeout=a11y.DEFAULT_TIMEOUT, **criteria):
        return a11y.find(self.app, timeout=timeout, **criteria)

    def find_all(self, **criteria):
        return a11y.find_all(self.app, **criteria)

    def press(self, timeout=a11y.DEFAULT_TIMEOUT, **criteria):
        node = self.find(timeout=timeout, **criteria)
        a11y.press(node)
        return node

    def click(self, timeout=a11y.DEFAULT_TIMEOUT, **criteria):
        node = self.find(timeout=timeout, **criteria)
        a11y.click(self.display, node)
        return node

    def texts(self):
        """Every text showing, in tree order."""
        a11y.refresh(self.app)
        return [t for t in (a11y.text_of(n) for n in a11y.walk(self.app)) if t]

    def wait_text(self, fragment, timeout=a11y.DEFAULT_TIMEOUT):
        end = time.time() + timeout
        while time.time() < end:
            for t in self.texts():
                if fragment.lower() in t.lower():
                    return t
            time.sleep(0.2)
        raise a11y.NotFound("no text containing %r is showing" % fragment)

    def keys(self, *names):
        a11y.keys(self.display, *names)

    def keys_to(self, window, *names):
        """Keys for a window, once it has the keyboard (a new dialog gets it a moment after it shows)."""
        import pyatspi
        end = time.time() + 5
        while time.time() < end and not a11y.states(window).contains(pyatspi.STATE_ACTIVE):
            time.sleep(0.1)
        time.sleep(0.2)
        self.keys(*names)

    def park_pointer(self):
        """Moves the mouse out of the way, so its pointer is in no screenshot comparison."""
        import subprocess
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True, env={"DISPLAY": self.display})

    def type_into(self, node, value):
        """Clicks into a field, selects what it holds and types over it, as a user does (the
        program hears an edit, which a text set through the accessibility interface is not)."""
        a11y.click(self.display, node)
        time.sleep(0.2)
        self.keys("ctrl+a")
        self.type(value)

    def type(self, value):
        a11y.type_text(self.display, value)

    def go(self, destination):
        """Switches destination with the bottom bar, as a click would."""
        self.press(role_name="check box", name_is=destination)
        time.sleep(0.3)

    def dismiss_first_run(self):
        self.press(role_name="push button", name_has="Got It")
        a11y.gone(self.app, role_name="dialog", name_has="Welcome")

    def pick_from_menu(self, button_name, position):
        """Opens a menu button with a click and picks its n-th entry (from 1; separators do not
        count) with the keyboard, as the open menu is not in the accessibility tree."""
        button = self.find(role_name="push button", name_has=button_name)
        a11y.click(self.display, button)
        time.sleep(0.8)
        self.keys(*(["Down"] * position), "Return")
        return button

    def choose_from_menu_button(self, button_name, position):
        """Opens a menu button with a click and picks its n-th entry (from 1) with the keyboard;
        the button's name or description then says what was chosen."""
        for _ in range(3):
            button = self.find(role_name="push button", name_has=button_name)
            before = (a11y.name(button), a11y.description(button))
            button = self.pick_from_menu(button_name, position)
            end = time.time() + 3
            while time.time() < end:
                a11y.refresh(button)
                if (a11y.name(button), a11y.description(button)) != before:
                    return a11y.name(button)
                time.sleep(0.2)
        raise a11y.NotFound("the menu of %r did not take a choice" % button_name)

    def file_dialog(self, path, accept="Save"):
        """Types a full path into the file dialog that is showing and accepts it, as a user does."""
        field = self.find(role_name="text", name_is="File name:")
        a11y.set_text(field, str(path))
        time.sleep(0.2)
        self.press(role_name="push button", name_is=accept)

    def save_shared_file(self, path):
        """In the share dialog: Save as…, then the file dialog."""
        self.press(role_name="push button", name_is="Save as…")
        self.file_dialog(path)
        deadline = time.time() + 10
        while not Path(path).exists() and time.time() < deadline:
            time.sleep(0.1)
        return Path(path)

    def screenshot(self, label):
        frame = self.desktop.screenshot()
        folder = Path(SHOTS) if SHOTS else self.program.home
        folder.mkdir(parents=True, exist_ok=True)
        self._shot += 1
        path = folder / ("e2e_%s_%02d_%s.png" % (self.journey.replace("/", "_"), self._shot, label))
        frame.save_png(path)
        return path

    def report_failure(self):
        print("\n--- accessibility tree of the running program (showing nodes) ---")
        try:
            print(a11y.dump(self.app))
        except Exception as error:  # the program may have died: say so
            print("could not read the tree:", error)
        try:
            print("screenshot:", self.screenshot("failure"))
        except Exception as error:
            print("no screenshot:", error)
        print("program running:", self.program.running())
        print("--- program output (last 40 lines) ---")
        print("\n".join(self.program.log_text().splitlines()[-40:]))
