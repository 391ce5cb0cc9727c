"""A desktop notification service that records what it is asked to show.

Run as its own process on the suite's session bus: every Notify call is appended to a JSON-lines
file, so a journey can read which alerts reached the desktop and when.
"""

import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Recorder(dbus.service.Object):
    def __init__(self, bus, log_path):
        super().__init__(bus, PATH)
        self.log_path = log_path
        self.next_id = 1

    def _write(self, entry):
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    @dbus.service.method(BUS_NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        nid = int(replaces_id) or self.next_id
        self.next_id += 1
        self._write({"id": nid, "time": time.time(), "app": str(app_name), "summary": str(summary),
                     "body": str(body), "actions": [str(a) for a in actions], "timeout": int(timeout)})
        return dbus.UInt32(nid)

    @dbus.service.method(BUS_NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self._write({"closed": int(nid), "time": time.time()})

    @dbus.service.method(BUS_NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]

    @dbus.service.method(BUS_NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("e2e-recorder", "kestrova-tests", "1.0", "1.2")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    # Both must stay referenced: the name is released when its object goes.
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    recorder = Recorder(bus, sys.argv[1])
    print("ready", flush=True)
    GLib.MainLoop().run()
    del recorder, name


if __name__ == "__main__":
    main()
