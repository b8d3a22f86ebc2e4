#!/usr/bin/python3
"""potential-serve under hostile clients, bounded in count and time: 1,000
slow clients from 20 addresses that never finish their request (slowloris), then 1,000
malformed requests (bad paths, huge queries, bad numbers, bytes that are not
UTF-8, HTTP/1.0, pipelining, broken request lines). Throughout, a healthy
client asks for tiles and must get them; the server's resident memory is
sampled. Usage: robustness.py PATH/TO/potential-serve [SECONDS]"""

import http.client
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

import load_run

SERVE = sys.argv[1]
SLOW_SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 20
SLOW_CLIENTS = 1000
MALFORMED = 1000


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Healthy(threading.Thread):
    """Asks for a fresh tile twice a second and notes how it went."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port = port
        self.stop = threading.Event()
        self.ok = 0
        self.failed = []
        self.slowest = 0.0
        self.n = 0

    def run(self):
        while not self.stop.is_set():
            self.n += 1
            start = time.monotonic()
            try:
                connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
                connection.request("GET", f"/tile/6/{self.n % 64}/{(self.n * 7) % 64}.png?maxiter={100 + self.n}")
                response = connection.getresponse()
                response.read()
                connection.close()
                if response.status == 200:
                    self.ok += 1
                else:
                    self.failed.append(response.status)
            except OSError as error:
                self.failed.append(repr(error))
            self.slowest = max(self.slowest, time.monotonic() - start)
            self.stop.wait(0.5)


def slowloris(port, memory):
    sockets = []
    refused = 0
    for i in range(SLOW_CLIENTS):
        try:
            # From 20 addresses (127.0.0.2 ... 127.0.0.21, all loopback), 50
            # each, within the per-address limit; the healthy client and the
            # malformed requests come from 127.0.0.1.
            s = socket.create_connection(("127.0.0.1", port), timeout=2,
                                         source_address=(f"127.0.0.{2 + i % 20}", 0))
            s.sendall(f"GET /tile/3/{i % 8}/1.png?maxiter=".encode())
            sockets.append(s)
        except OSError:
            refused += 1
    deadline = time.monotonic() + SLOW_SECONDS
    dropped = 0
    while time.monotonic() < deadline:
        for s in list(sockets):
            try:
                s.sendall(b"9")
            except OSError:
                sockets.remove(s)
                dropped += 1
        memory()
        time.sleep(1)
    for s in sockets:
        s.close()
    return len(sockets), refused, dropped


def malformed_requests():
    rng = random.Random(17)
    kinds = [
        lambda: b"GET /tile/0/0/0.png?maxiter=%ff%fe HTTP/1.1\r\nHost: x\r\n\r\n",
        lambda: b"GET /tile/0/0/0.png?top=" + b"9" * rng.randint(10000, 200000) + b" HTTP/1.1\r\nHost: x\r\n\r\n",
        lambda: b"GET /tile/0/0/0.png?top=1e999&left=nan&right=0x1p3 HTTP/1.1\r\nHost: x\r\n\r\n",
        lambda: b"GET /tile/0/0/0.png?zr=\xff\xfe\x80&cr=\xc0\xaf HTTP/1.1\r\nHost: x\r\n\r\n",
        lambda: b"GET /tile/99/-1/x.png HTTP/1.1\r\nHost: x\r\n\r\n",
        lambda: b"GET /../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n",
        lambda: b"GET /web/%2e%2e/%2e%2e/etc/passwd HTTP/1.0\r\n\r\n",
        lambda: b"GET /tile/1/0/0.png HTTP/1.0\r\n\r\n",
        lambda: b"".join(b"GET /tile/2/%d/1.png HTTP/1.1\r\nHost: x\r\n\r\n" % i for i in range(4)),
        lambda: b"GARBAGE\r\n\r\n",
        lambda: b"GET\r\n\r\n",
        lambda: b"GET / HTTP/9.9\r\n\r\n",
        lambda: b"\x00\x01\x02\xff" * 50 + b"\r\n\r\n",
        lambda: b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X-Big: " + b"a" * 100000 + b"\r\n\r\n",
        lambda: b"POST /tile/0/0/0.png HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\nabc",
        lambda: b"GET /picture.png?size=99999999x99999999 HTTP/1.1\r\nHost: x\r\n\r\n",
        lambda: b"GET /picture.png?size=100x100&crop=1x1%2B99999999999999999999%2B0 HTTP/1.1\r\nHost: x\r\n\r\n",
        lambda: b"GET /tile/0/0/0.png?maxiter=4&maxiter=5&&&=&a HTTP/1.1\r\nHost: x\r\n\r\n",
    ]
    answers = {}
    for i in range(MALFORMED):
        request = kinds[i % len(kinds)]()
        try:
            with socket.create_connection(("127.0.0.1", PORT), timeout=10) as s:
                s.sendall(request)
                s.shutdown(socket.SHUT_WR)
                reply = b""
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    reply += chunk
            status = reply[9:12].decode("latin-1") if reply.startswith(b"HTTP/") else "closed"
        except OSError as error:
            status = type(error).__name__
        answers[status] = answers.get(status, 0) + 1
    return answers


log = tempfile.TemporaryFile()
PORT = load_run.free_port()
server = subprocess.Popen([SERVE, "--listen", f"127.0.0.1:{PORT}"], stderr=log)
time.sleep(1)
samples = []
memory = lambda: samples.append(resident_kb(server.pid))
memory()
healthy = Healthy(PORT)
healthy.start()

held, refused, dropped = slowloris(PORT, memory)
print(f"slowloris: {SLOW_CLIENTS} clients for {SLOW_SECONDS:.0f} s: {held} held to the end, {refused} refused, "
      f"{dropped} dropped by the server")
answers = malformed_requests()
memory()
print(f"malformed: {MALFORMED} requests, answers {dict(sorted(answers.items()))}")
healthy.stop.set()
healthy.join()
print(f"healthy client: {healthy.ok} tiles served, failures {healthy.failed}, slowest {healthy.slowest * 1000:.0f} ms")
print(f"resident memory: start {samples[0]} kB, largest {max(samples)} kB, end {samples[-1]} kB")
server.send_signal(signal.SIGTERM)
code = server.wait(timeout=60)
errors = load_run.sanitizer_reports(log)
print(f"exit status after SIGTERM: {code}; sanitizer reports: {len(errors)}")
for line in errors[:20]:
    print("  " + line)
sys.exit(0 if code == 0 and not errors and not healthy.failed and server.returncode == 0 else 1)
