#!/usr/bin/python3
"""potential-serve making whole pictures while a map asks for tiles: a map
asks for the 16 new cold tiles of a view at once, view after view, first
alone and then while PICTURES clients each download large pictures one
after another. How long a view's last tile takes with and without the
pictures, and how many pictures were made meanwhile. Usage: tiles_beside_pictures.py PATH/TO/potential-serve
[SECONDS [PICTURES]]; with SERVE_CPUS set (taskset's list, such as 0,1) the
server runs on those processors alone, and the clients stay where this
script runs."""

import concurrent.futures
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
PICTURES = int(sys.argv[3]) if len(sys.argv) > 3 else 2
# Near the boundary, so every band of the picture takes work.
PICTURE = "/picture.png?size=3000x3000&left=-0.75&right=-0.74&bottom=0.1&top=0.11&maxiter=5000&intensity=20"


def get(path):
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=60)
    try:
        connection.request("GET", path)
        response = connection.getresponse()
        response.read()
        return response.status
    finally:
        connection.close()


VIEW_TILES = 16


def tiles_for(seconds, first):
    """Seconds each view's last tile took, and the statuses other than 200."""
    waits, failed, view = [], [], first
    deadline = time.monotonic() + seconds
    with concurrent.futures.ThreadPoolExecutor(VIEW_TILES) as pool:
        while time.monotonic() < deadline:
            view += 1
            paths = [f"/tile/9/{(view * 37) % 508 + x}/{(view * 11) % 508 + y}.png?maxiter=5000&left=-0.75"
                     f"&right=-0.74&bottom=0.1&top=0.11&intensity=20" for x in range(4) for y in range(4)]
            start = time.monotonic()
            statuses = list(pool.map(get, paths))
            waits.append(time.monotonic() - start)
            failed += [status for status in statuses if status != 200]
            time.sleep(0.05)
    return waits, failed


log = tempfile.TemporaryFile()
PORT = load_run.free_port()
PINNED = ["taskset", "-c", os.environ["SERVE_CPUS"]] if os.environ.get("SERVE_CPUS") else []
server = subprocess.Popen([*PINNED, SERVE, "--listen", f"127.0.0.1:{PORT}", "--cache-mb", "0", "-q",
                           "--picture-streams", str(PICTURES)], stderr=log)
stop = threading.Event()
made = []


def pictures():
    while not stop.is_set():
        start = time.monotonic()
        status = get(PICTURE)
        if not stop.is_set():
            made.append((status, time.monotonic() - start))


try:
    time.sleep(1)
    alone, failed_alone = tiles_for(SECONDS, 0)
    threads = [threading.Thread(target=pictures, daemon=True) for _ in range(PICTURES)]
    for thread in threads:
        thread.start()
    time.sleep(0.5)
    beside, failed_beside = tiles_for(SECONDS, 100000)
    stop.set()
    for thread in threads:
        thread.join(timeout=120)
finally:
    code = load_run.stop(server, 90)
for name, waits, failed in [("alone", alone, failed_alone), (f"beside {PICTURES} pictures", beside, failed_beside)]:
    print(f"views {name}: {len(waits)}, last tile p50 {load_run.percentile(waits, 50) * 1000:.1f} ms, "
          f"p90 {load_run.percentile(waits, 90) * 1000:.1f} ms, slowest {max(waits) * 1000:.1f} ms, failed {failed}")
seconds = [s for status, s in made if status == 200]
print(f"pictures of 3000 x 3000 made meanwhile: {len(seconds)}, median {load_run.percentile(seconds, 50):.2f} s, "
      f"other statuses {[status for status, _ in made if status != 200]}")
print(f"exit status after SIGTERM: {code}")
sys.exit(0 if code == 0 and not failed_alone and not failed_beside else 1)
