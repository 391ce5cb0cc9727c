"""Hamlib's dummy radio and rotator daemons (rigctld -m 1, rotctld -m 1) on loopback ports, and
their extended text protocol, for the journeys and the tracking benchmark."""

import shutil
import socket
import subprocess
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_dummy(program, port):
    """`program` ("rigctld" or "rotctld") with Hamlib's dummy model, listening on `port`."""
    binary = shutil.which(program)
    if binary is None:
        raise RuntimeError("%s is not installed (Debian package libhamlib-utils, scripts/setup.sh)" % program)
    proc = subprocess.Popen([binary, "-m", "1", "-T", "127.0.0.1", "-t", str(port)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(50):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return proc
        except OSError:
            time.sleep(0.1)
    proc.kill()
    raise RuntimeError("%s did not start listening on port %d" % (program, port))


def ask_extended(port, command):
    """One command in the daemons' extended form ("+\\get_freq"): the "Key: value" lines of the
    answer, without the echo of the command and the RPRT line."""
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(("+" + command + "\n").encode())
        data = b""
        while b"RPRT" not in data:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    return [line for line in data.decode().splitlines()[1:] if not line.startswith("RPRT")]
