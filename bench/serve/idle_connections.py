#!/usr/bin/python3
"""potential-serve with 3,000 idle connections from 30 addresses (100 from
each of 127.0.0.2 ... 127.0.0.31, all loopback on Linux), opened and never
sending a whole request: how many the server holds, how soon it closes the
rest, and how long a new client from 127.0.0.1 waits for a new tile all the
while. Usage: idle_connections.py PATH/TO/potential-serve [SERVER OPTION]...;
with SERVE_CPUS set (taskset's list, such as 0,1) the server runs on those
processors alone, and the clients stay where this script runs."""

import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time

import load_run

SERVE = sys.argv[1]
OPTIONS = sys.argv[2:]
ADDRESSES = 30
PER_ADDRESS = 100


def open_count(sockets):
    """Connections the server has not closed yet."""
    alive = 0
    for s in sockets:
        try:
            s.setblocking(False)
            alive += s.recv(1) != b""
        except BlockingIOError:
            alive += 1
        except OSError:
            pass
    return alive


def tile_seconds(port, n):
    start = time.monotonic()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    try:
        connection.request("GET", f"/tile/5/{n % 32}/{(n * 7) % 32}.png?maxiter={200 + n}")
        response = connection.getresponse()
        response.read()
        return response.status, time.monotonic() - start
    except OSError as error:
        return type(error).__name__, time.monotonic() - start
    finally:
        connection.close()


log = tempfile.TemporaryFile()
PORT = load_run.free_port()
PINNED = ["taskset", "-c", os.environ["SERVE_CPUS"]] if os.environ.get("SERVE_CPUS") else []
server = subprocess.Popen([*PINNED, SERVE, "--listen", f"127.0.0.1:{PORT}", *OPTIONS], stderr=log)
sockets = []
try:
    time.sleep(1)
    start = time.monotonic()
    for last in range(2, 2 + ADDRESSES):
        for _ in range(PER_ADDRESS):
            s = socket.socket()
            s.bind((f"127.0.0.{last}", 0))
            try:
                s.connect(("127.0.0.1", PORT))
                s.send(b"GET /tile/0/0/0.png HTTP/1.1\r\nHo")
            except OSError:
                pass
            sockets.append(s)
    print(f"opened {len(sockets)} idle connections from {ADDRESSES} addresses in {time.monotonic() - start:.1f} s; "
          f"server options: {' '.join(OPTIONS) or '(defaults)'}")
    time.sleep(0.5)
    print(f"held by the server after 0.5 s: {open_count(sockets)}")
    waits = []
    failed = []
    for n in range(20):
        status, seconds = tile_seconds(PORT, n)
        waits.append(seconds)
        if status != 200:
            failed.append(status)
        time.sleep(0.5)
    waits.sort()
    print(f"new client from 127.0.0.1, 20 new tiles over 10 s or more: median {waits[10] * 1000:.1f} ms, "
          f"slowest {waits[-1] * 1000:.1f} ms, failed {len(failed)} {sorted(set(failed))}")
    time.sleep(2)
    print(f"held by the server after {time.monotonic() - start:.0f} s: {open_count(sockets)}")
finally:
    for s in sockets:
        s.close()
    code = load_run.stop(server, 60)
print(f"exit status after SIGTERM: {code}")
sys.exit(0 if code == 0 and not failed else 1)
