#!/usr/bin/python3
"""Debian's nginx with deploy/nginx/potential.conf on loopback, in front of
two potential-serve processes: it caches tiles, spreads requests over both
servers, and hides a server that dies in mid-run."""

import concurrent.futures
import http.client
import os
import re
import select
import signal
import socket
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import child_processes  # noqa: E402

SERVE = os.environ["POTENTIAL_SERVE"]
SERVE_HELD = os.environ["POTENTIAL_SERVE_HELD"]
SERVE_NEXT = os.environ["POTENTIAL_SERVE_NEXT"]
NGINX = os.environ.get("POTENTIAL_NGINX", "/usr/sbin/nginx")
CONF = os.environ["POTENTIAL_NGINX_CONF"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path, timeout=120, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        connection.request("GET", path, headers=headers or {})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


def wait_for(port, path):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            if get(port, path, timeout=2)[0] == 200:
                return
        except OSError:
            pass
        time.sleep(0.05)
    raise RuntimeError(f"nothing answers {path} on port {port}")


class Backend:
    def __init__(self, folder, name, held=False, program=SERVE):
        """held: the renderer holds the first picture (held_band_renderer.cpp)
        until the test closes self.go; self.said tells when it does."""
        self.port = free_port()
        self.log_path = os.path.join(folder, name + ".log")
        environment, descriptors = os.environ, ()
        if held:
            self.said, said_to_test = os.pipe()
            go_from_test, self.go = os.pipe()
            program = SERVE_HELD
            environment = dict(os.environ, POTENTIAL_SERVE_HOLD=f"{said_to_test},{go_from_test}")
            descriptors = (said_to_test, go_from_test)
        with open(self.log_path, "wb") as log:
            self.process = child_processes.start([program, "--listen", f"127.0.0.1:{self.port}", "--cache-mb", "0"],
                                                 stderr=log, env=environment, pass_fds=descriptors)
        for descriptor in descriptors:
            os.close(descriptor)
        wait_for(self.port, "/healthz")

    def tile_requests(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return len(re.findall(r"^GET /tile/\S+ 200 ", log.read(), re.MULTILINE))

    def stop(self):
        child_processes.stop(self.process)


class NginxFront(unittest.TestCase):
    """nginx with the deployed site in front of two servers, the first one
    held when FIRST_HELD says so, the second SECOND_PROGRAM."""
    FIRST_HELD = False
    SECOND_PROGRAM = SERVE

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        prefix = cls.folder.name
        cls.backends = [Backend(prefix, "first", held=cls.FIRST_HELD),
                        Backend(prefix, "second", program=cls.SECOND_PROGRAM)]
        cls.port = free_port()
        with open(CONF, encoding="utf-8") as deployed:
            conf = deployed.read()
        # The deployed file with this run's ports and folders.
        conf = conf.replace("/var/cache/nginx/potential", os.path.join(prefix, "cache"))
        conf = conf.replace("127.0.0.1:8081", f"127.0.0.1:{cls.backends[0].port}")
        conf = conf.replace("127.0.0.1:8082", f"127.0.0.1:{cls.backends[1].port}")
        conf = conf.replace("listen 127.0.0.1:8080;", f"listen 127.0.0.1:{cls.port};")
        with open(os.path.join(prefix, "potential.conf"), "w", encoding="utf-8") as site:
            site.write(conf)
        temp_paths = "".join(f"    {kind}_temp_path {prefix}/{kind};\n"
                             for kind in ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"])
        user = "user root;\n" if os.geteuid() == 0 else ""
        with open(os.path.join(prefix, "nginx.conf"), "w", encoding="utf-8") as main:
            main.write(f"{user}worker_processes 1;\ndaemon off;\npid {prefix}/nginx.pid;\n"
                       f"error_log {prefix}/error.log;\nevents {{ worker_connections 512; }}\n"
                       f"http {{\n    access_log off;\n{temp_paths}    include {prefix}/potential.conf;\n}}\n")
        # Its master stops the workers on SIGTERM; on SIGKILL they would stay.
        cls.nginx = child_processes.start([NGINX, "-p", prefix, "-e", f"{prefix}/error.log",
                                           "-c", f"{prefix}/nginx.conf"], death_signal=signal.SIGTERM)
        wait_for(cls.port, "/healthz")

    @classmethod
    def tearDownClass(cls):
        try:
            child_processes.stop(cls.nginx, signal.SIGQUIT)
            for backend in cls.backends:
                backend.stop()
        finally:
            cls.folder.cleanup()


class NginxFrontTest(NginxFront):
    def test_1_repeated_tile_is_a_byte_identical_cache_hit(self):
        status, headers, first = get(self.port, "/tile/2/1/2.png?maxiter=150")
        self.assertEqual((status, headers["X-Cache-Status"]), (200, "MISS"))
        status, headers, again = get(self.port, "/tile/2/1/2.png?maxiter=150")
        self.assertEqual((status, headers["X-Cache-Status"]), (200, "HIT"))
        self.assertEqual(again, first)
        self.assertEqual(get(self.backends[0].port, "/tile/2/1/2.png?maxiter=150")[2], first)
        # What must not be kept is asked for every time.
        self.assertNotEqual(get(self.port, "/healthz")[1]["X-Cache-Status"], "HIT")

    def test_2_both_servers_serve(self):
        for x in range(16):
            self.assertEqual(get(self.port, f"/tile/4/{x}/3.png")[0], 200)
        self.assertGreater(self.backends[0].tile_requests(), 0)
        self.assertGreater(self.backends[1].tile_requests(), 0)


class NginxFailoverTest(NginxFront):
    FIRST_HELD = True

    def test_3_a_server_killed_in_mid_run_loses_no_request(self):
        paths = [f"/tile/5/{x}/{y}.png?maxiter=3000&left=-0.8&right=-0.7&top=0.2&bottom=0.1"
                 for x in range(8, 16) for y in range(8, 12)]
        held = self.backends[0]
        try:
            with concurrent.futures.ThreadPoolExecutor(8) as pool:
                futures = [pool.submit(get, self.port, path) for path in paths]
                try:
                    # The first server holds a tile, and those behind it
                    # wait: the kill finds requests in flight.
                    self.assertTrue(select.select([held.said], [], [], 60)[0], "no tile reached the first server")
                finally:
                    held.process.send_signal(signal.SIGKILL)
                results = [future.result() for future in futures]
        finally:
            os.close(held.go)
            os.close(held.said)
        self.assertEqual([status for status, _, _ in results], [200] * len(paths))
        # nginx did meet the dead server, and sent those requests on.
        with open(os.path.join(self.folder.name, "error.log"), encoding="utf-8", errors="replace") as log:
            errors = log.read()
        self.assertRegex(errors, r"(prematurely closed|reset by peer).*upstream")
        survivor = self.backends[1].port
        for path, (_, _, body) in zip(paths[-4:], results[-4:]):
            self.assertEqual(body, get(survivor, path)[2], path)


class NginxVersionsTest(NginxFront):
    # The same program of the next version, as in an upgrade in mid-run.
    SECOND_PROGRAM = SERVE_NEXT

    def test_4_two_versions_behind_one_cache_never_share_a_tag(self):
        paths = [f"/tile/3/{x}/2.png?maxiter=120" for x in range(8)]
        answered_by = set()
        for path in paths:
            # Each version's own tag and bytes, asked of it directly.
            direct = {}
            for backend in self.backends:
                _, headers, body = get(backend.port, path)
                direct[headers["ETag"]] = (backend.port, body)
            self.assertEqual(len(direct), 2, path)
            status, headers, body = get(self.port, path)
            self.assertEqual((status, headers["X-Cache-Status"]), (200, "MISS"), path)
            kept = headers["ETag"]
            self.assertIn(kept, direct, path)
            self.assertEqual(body, direct[kept][1], path)
            answered_by.add(direct[kept][0])
            # A client holding the other version's tag gets the bytes nginx
            # keeps, under their own tag; the kept tag alone is a 304.
            (other,) = set(direct) - {kept}
            status, headers, again = get(self.port, path, headers={"If-None-Match": other})
            self.assertEqual((status, headers["ETag"], again), (200, kept, body), path)
            status, _, _ = get(self.port, path, headers={"If-None-Match": kept})
            self.assertEqual(status, 304, path)
        # Both versions filled the cache.
        self.assertEqual(answered_by, {backend.port for backend in self.backends})


if __name__ == "__main__":
    unittest.main(verbosity=2)
