#!/usr/bin/python3
"""potential-serve with 300 clients asking for cold tiles at limit 32767
(each a new tile, one after another; 30 from each of 127.0.0.2 ...
127.0.0.11, within the per-address limit), while a probe from 127.0.0.1 asks
for /healthz every 50 ms: how long the probe waits, and how the tiles are answered (200, 503 with
Retry-After, or anything else). Usage: head_of_line.py PATH/TO/potential-serve
[SECONDS [SERVER OPTION]...]; with SERVE_CPUS set (taskset's list, such as
0,1) the server runs on those processors alone, and the clients stay where
this script runs."""

import collections
import http.client
import os
import subprocess
import sys
import tempfile
import threading
import time

import load_run

SERVE = sys.argv[1]
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10
OPTIONS = sys.argv[3:]
CLIENTS = 300


log = tempfile.TemporaryFile()
PORT = load_run.free_port()
PINNED = ["taskset", "-c", os.environ["SERVE_CPUS"]] if os.environ.get("SERVE_CPUS") else []
server = subprocess.Popen([*PINNED, SERVE, "--listen", f"127.0.0.1:{PORT}", "--cache-mb", "0", *OPTIONS], stderr=log)
outcomes = collections.Counter()
lock = threading.Lock()
stop = threading.Event()


def connect(number):
    return http.client.HTTPConnection("127.0.0.1", PORT, timeout=30,
                                      source_address=(f"127.0.0.{2 + number % 10}", 0))


def client(number):
    n = 0
    connection = connect(number)
    while not stop.is_set():
        n += 1
        # Deep in the set: every pixel runs to the limit.
        path = f"/tile/12/{(number * 13 + n) % 4096}/{(number * 7 + n * 3) % 4096}.png?maxiter=32767"
        try:
            connection.request("GET", path)
            response = connection.getresponse()
            response.read()
            outcome = response.status if response.status != 503 or response.getheader("Retry-After") else "503 bare"
            if response.status == 503:
                time.sleep(float(response.getheader("Retry-After") or 1))
        except OSError as error:
            outcome = type(error).__name__
            connection.close()
            connection = connect(number)
        with lock:
            outcomes[outcome] += 1
    connection.close()


try:
    time.sleep(1)
    threads = [threading.Thread(target=client, args=(i,), daemon=True) for i in range(CLIENTS)]
    for thread in threads:
        thread.start()
    time.sleep(1)
    probes = []
    failed = 0
    deadline = time.monotonic() + SECONDS
    while time.monotonic() < deadline:
        start = time.monotonic()
        try:
            connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=30)
            connection.request("GET", "/healthz")
            response = connection.getresponse()
            response.read()
            connection.close()
            probes.append(time.monotonic() - start)
        except OSError:
            failed += 1
        time.sleep(0.05)
    stop.set()
    for thread in threads:
        thread.join(timeout=40)
finally:
    code = load_run.stop(server, 90)
print(f"{CLIENTS} clients of cold tiles at limit 32767 for {SECONDS:.0f} s; options: {' '.join(OPTIONS) or '(defaults)'}")
probes = probes or [float("nan")]
print(f"/healthz: {len(probes)} probes, p50 {load_run.percentile(probes, 50) * 1000:.1f} ms, "
      f"p99 {load_run.percentile(probes, 99) * 1000:.1f} ms, slowest {max(probes) * 1000:.1f} ms, failed {failed}")
print(f"tiles: {dict(sorted(outcomes.items(), key=str))}")
errors = load_run.sanitizer_reports(log)
print(f"exit status after SIGTERM: {code}; sanitizer reports: {len(errors)}")
for line in errors[:20]:
    print("  " + line)
bad = [outcome for outcome in outcomes if outcome not in (200, 503)]
sys.exit(0 if code == 0 and not bad and not failed and not errors else 1)
