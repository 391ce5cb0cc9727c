"""Local stand-ins of every outside service, on 127.0.0.1, each on a port of its own.

Each stand-in counts and keeps the requests it was asked, so a journey can check what the program
sent (how many N2YO position requests, which tiles), and can be stopped to play a dead link.
"""

import json
import socket
import socketserver
import threading
import time
import zlib
import struct
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import urlsplit, parse_qs

from . import orbits

# Real-world samples are read in place beside the checkout, where they exist.
SHARED = Path(__file__).resolve().parents[3].parent / "shared" / "fixtures"
AMSAT_PAGE = SHARED / "amsat" / "status_page_A.html"


def png(width, height, rgb):
    """A plain PNG of one colour, with a faint coast-like band so tiles are not all alike."""
    rows = bytearray()
    r, g, b = rgb
    for y in range(height):
        rows.append(0)
        for x in range(width):
            land = (x + y) % 64 < 24
            rows += bytes((r - 30, g - 10, b - 40) if land else (r, g, b))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


TILE_RGB = (170, 211, 223)
TILE_PNG = png(256, 256, TILE_RGB)


class Service:
    """One HTTP stand-in: a handler function, a request log, start and stop."""

    def __init__(self, name, handle):
        self.name = name
        self.handle = handle
        self.requests = []
        self.lock = threading.Lock()
        self.server = None
        self.connections = set()

    def start(self):
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def setup(self):
                super().setup()
                with service.lock:
                    service.connections.add(self.connection)

            def finish(self):
                with service.lock:
                    service.connections.discard(self.connection)
                super().finish()

            def do_GET(self):
                with service.lock:
                    service.requests.append({"path": self.path, "time": time.time(),
                                             "agent": self.headers.get("User-Agent", "")})
                status, kind, body, extra = service.handle(self.path)
                if status is None:  # play a server that accepts and never answers
                    time.sleep(120)
                    return
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                for key, value in (extra or {}).items():
                    self.send_header(key, value)
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Server(ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a client that gave up (a time-out, a cancelled fetch) is no failure here

        port = self.server.server_address[1] if self.server else 0
        self.server = Server(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            # A dead link keeps no connection: the client's kept-alive ones end too.
            with self.lock:
                for connection in self.connections:
                    try:
                        connection.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                self.connections.clear()

    def count(self, contains=""):
        with self.lock:
            return sum(1 for r in self.requests if contains in r["path"])

    def paths(self, contains=""):
        with self.lock:
            return [r["path"] for r in self.requests if contains in r["path"]]


def _json(obj, status=200):
    return status, "application/json", json.dumps(obj).encode(), None


class N2yo:
    """Radio passes, positions and element sets, computed from the stand-in's own element sets."""

    def __init__(self, sets):
        self.sets = {int(l1[2:7]): (name, l1, l2) for name, l1, l2 in sets}
        self.key = "E2E-TEST-KEY"
        self.hang = False
        self.last_passes = []
        self.answers = {}  # satellite name -> the passes last answered for it

    def __call__(self, path):
        if self.hang:
            return None, "", b"", None
        route, _, query = path.partition("&apiKey=")
        if query != self.key:
            return _json({"error": "Invalid API Key!"})
        parts = [p for p in route.split("/") if p]
        # rest v1 satellite <kind> <id> ...
        kind, args = parts[3], parts[4:]
        sat = self.sets.get(int(args[0]))
        if sat is None:
            return _json({"info": {"satid": int(args[0]), "satname": "", "transactionscount": 0,
                                   "passescount": 0}})
        name, l1, l2 = sat
        info = {"satid": int(args[0]), "satname": name, "transactionscount": 1}
        if kind == "radiopasses":
            lat, lon, alt, days, min_el = (float(a) for a in args[1:6])
            passes = orbits.radio_passes(l1, l2, lat, lon, alt, days, min_el)
            self.last_passes = passes
            self.answers[name] = passes
            return _json({"info": dict(info, passescount=len(passes)), "passes": passes})
        if kind == "positions":
            lat, lon, alt, seconds = (float(a) for a in args[1:5])
            return _json({"info": info, "positions": orbits.positions(l1, l2, lat, lon, alt, seconds)})
        if kind == "tle":
            return _json({"info": info, "tle": l1 + "\r\n" + l2})
        return _json({"error": "unknown"}, 404)


class Standins:
    def __init__(self, sets=None):
        self.sets = sets if sets is not None else orbits.fleet()
        self.n2yo_api = N2yo(self.sets)
        self.amsat_page = AMSAT_PAGE.read_bytes() if AMSAT_PAGE.exists() else b"<html><body></body></html>"
        self.beaconweb_answer = {"command": "get", "result": "ok", "what": "loc", "found": 0, "entries": []}
        self.n2yo = Service("n2yo", self.n2yo_api)
        self.celestrak = Service("celestrak", self._celestrak)
        self.amsat = Service("amsat", lambda p: (200, "text/html; charset=utf-8", self.amsat_page, None))
        self.tiles = Service("tiles", lambda p: (200, "image/png", TILE_PNG, {"Cache-Control": "max-age=86400"}))
        self.beaconweb = Service("beaconweb", lambda p: _json(self.beaconweb_answer))
        self.aprs = AprsIs()
        self.all = [self.n2yo, self.celestrak, self.amsat, self.tiles, self.beaconweb]

    def _celestrak(self, path):
        return 200, "text/plain; charset=utf-8", orbits.as_tle_text(self.sets).encode(), None

    def start(self):
        for service in self.all:
            service.start()
        self.aprs.start()
        return self

    def stop(self):
        for service in self.all:
            service.stop()
        self.aprs.stop()

    def environment(self):
        return {
            "KESTROVA_N2YO_API_BASE": self.n2yo.base,
            "KESTROVA_N2YO_WEB_SITE": self.n2yo.base + "/web",
            "KESTROVA_N2YO_API_PAGE": self.n2yo.base + "/web/api/",
            "KESTROVA_CELESTRAK_BASE": self.celestrak.base,
            "KESTROVA_AMSAT_BASE": self.amsat.base,
            "KESTROVA_TILES_LIGHT": self.tiles.base + "/light/{z}/{x}/{y}.png",
            "KESTROVA_TILES_DARK": self.tiles.base + "/dark/{z}/{x}/{y}.png",
            "KESTROVA_BEACONWEB_API_BASE": self.beaconweb.base,
            "KESTROVA_BEACONWEB_ACCOUNT_PAGE": self.beaconweb.base + "/account/",
            "KESTROVA_APRS_IS_HOST": "127.0.0.1",
            "KESTROVA_APRS_IS_PORT": str(self.aprs.port),
            "KESTROVA_SUPPORT_EMAIL": "support@example.org",
        }


class AprsIs:
    """An APRS-IS server: greets, takes the login, then sends the lines it is given."""

    def __init__(self):
        self.logins = []
        self.clients = []
        self.lines = []  # sent to every client after its login
        self.lock = threading.Lock()
        self.server = None
        self.port = 0

    def start(self):
        owner = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                conn = self.request
                conn.sendall(b"# aprsc 2.1.14 e2e stand-in\r\n")
                data = b""
                conn.settimeout(10)
                try:
                    while b"\n" not in data:
                        chunk = conn.recv(1024)
                        if not chunk:
                            return
                        data += chunk
                except OSError:
                    return
                with owner.lock:
                    owner.logins.append(data.split(b"\n")[0].decode("latin-1").strip())
                    owner.clients.append(conn)
                    lines = list(owner.lines)
                conn.sendall(b"# logresp N0CALL unverified, server E2E\r\n")
                for line in lines:
                    conn.sendall(line.encode("utf-8") + b"\r\n")
                conn.settimeout(None)
                try:
                    while conn.recv(1024):
                        pass
                except OSError:
                    pass

        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True
            daemon_threads = True

        self.server = Server(("127.0.0.1", self.port), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def drop_clients(self):
        """Closes every connection, as a server restart does."""
        with self.lock:
            clients, self.clients = self.clients, []
        for conn in clients:
            try:
                conn.shutdown(socket.SHUT_RDWR)
                conn.close()
            except OSError:
                pass

    def stop(self):
        if self.server:
            self.drop_clients()
            self.server.shutdown()
            self.server.server_close()
