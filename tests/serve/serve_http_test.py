#!/usr/bin/python3
"""potential-serve seen from a client: tiles against potential-render's
pictures, errors, caching headers, static files, and a clean stop."""

import concurrent.futures
import http.client
import json
import os
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import child_processes  # noqa: E402

SERVE = os.environ["POTENTIAL_SERVE"]
SERVE_HELD = os.environ["POTENTIAL_SERVE_HELD"]
RENDER = os.environ["POTENTIAL_RENDER"]
CONVERT = os.environ.get("POTENTIAL_CONVERT", "convert")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def grey_pixels(png, crop=None):
    """The 8-bit grey levels of a PNG, decoded by ImageMagick."""
    command = [CONVERT, "png:-"]
    if crop:
        command += ["-crop", crop, "+repage"]
    command += ["-depth", "8", "gray:-"]
    return subprocess.run(command, input=png, stdout=subprocess.PIPE, check=True).stdout


def png_texts(png):
    """The tEXt chunks of a PNG, keyword to text."""
    texts, at = {}, 8
    while at < len(png):
        length = int.from_bytes(png[at:at + 4], "big")
        if png[at + 4:at + 8] == b"tEXt":
            keyword, _, text = png[at + 8:at + 8 + length].partition(b"\0")
            texts[keyword.decode("latin-1")] = text.decode("latin-1")
        at += length + 12
    return texts


def render(*arguments):
    return subprocess.run([RENDER, *arguments, "-q", "-o", "-"], stdout=subprocess.PIPE, check=True).stdout


class Server:
    def __init__(self, *arguments, web=None, program=SERVE, environment=None, pass_fds=(), listen=None, port=None):
        self.port = port or free_port()
        self.log = tempfile.TemporaryFile()
        command = [program, *(listen or ["--listen", f"127.0.0.1:{self.port}"]), *arguments]
        if web:
            command += ["--web", web]
        self.process = child_processes.start(command, stderr=self.log, env=dict(os.environ, **(environment or {})),
                                             pass_fds=pass_fds)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.process.poll() is None:
            try:
                if self.get("/healthz")[0] == 200:
                    return
            except OSError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
        child_processes.kill(self.process)
        self.log.close()
        raise RuntimeError("potential-serve did not start")

    def get(self, path, method="GET", headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.request(method, path, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def raw(self, request, host="127.0.0.1"):
        """What the server sends back for these bytes, up to its close."""
        with socket.create_connection((host, self.port), timeout=10) as connection:
            connection.sendall(request)
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
            return answer

    def stop(self):
        """Its exit status after SIGTERM, and what it logged."""
        try:
            code = child_processes.stop(self.process)
        finally:
            self.log.seek(0)
            log = self.log.read().decode("utf-8", "replace")
            self.log.close()
        return code, log


def started(test, *arguments, **options):
    """A server the test stops on every way out; stop() may come first."""
    server = Server(*arguments, **options)
    test.addCleanup(lambda: server.log.closed or server.stop())
    return server


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        web = os.path.join(cls.folder.name, "web")
        os.makedirs(web)
        with open(os.path.join(web, "index.html"), "w") as page:
            page.write("<!doctype html><title>page</title>")
        with open(os.path.join(cls.folder.name, "secret.txt"), "w") as secret:
            secret.write("outside")
        try:
            cls.server = Server(web=web)
        except Exception:
            cls.folder.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            code, log = cls.server.stop()
        finally:
            cls.folder.cleanup()
        # The server ends cleanly on SIGTERM; a sanitizer's report at exit fails here.
        if code != 0:
            raise AssertionError(f"potential-serve exited with {code}: {log[-2000:]}")

    def test_tiles_are_the_matching_part_of_the_whole_picture(self):
        status, headers, tile = self.server.get("/tile/0/0/0.png")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "image/png")
        self.assertEqual(tile, render("--size", "256x256"), "tile 0/0/0 is the default picture at 256x256")
        view = "maxiter=200&left=-1.5&right=0.5&top=1&bottom=-1"
        options = ["--maxiter", "200", "--left", "-1.5", "--right", "0.5", "--top", "1", "--bottom", "-1"]
        wholes = {}
        for zoom, x, y in [(1, 1, 0), (2, 3, 3), (2, 0, 2), (3, 7, 7), (3, 2, 5)]:
            side = 256 << zoom
            if zoom not in wholes:
                wholes[zoom] = render("--size", f"{side}x{side}", *options)
            status, _, tile = self.server.get(f"/tile/{zoom}/{x}/{y}.png?{view}")
            self.assertEqual(status, 200)
            crop = f"256x256+{x * 256}+{y * 256}"
            self.assertEqual(grey_pixels(tile), grey_pixels(wholes[zoom], crop), f"tile {zoom}/{x}/{y}")
            # The tile is the file potential-render writes for that crop.
            self.assertEqual(tile, render("--size", f"{side}x{side}", "--crop", crop, *options),
                             f"tile {zoom}/{x}/{y}")
        # The last tile of the deepest level.
        last = (1 << 44) - 1
        status, _, tile = self.server.get(f"/tile/44/{last}/{last}.png")
        self.assertEqual(status, 200)
        self.assertEqual(tile, render("--size", "4503599627370496x4503599627370496",
                                      "--crop", "256x256+4503599627370240+4503599627370240"))

    def test_whole_picture_is_what_potential_render_writes(self):
        status, headers, picture = self.server.get("/picture.png?size=300x200&cr=-0.8&ci=0.156&zr=r&zi=i")
        self.assertEqual(status, 200)
        self.assertIn("attachment", headers["Content-Disposition"])
        self.assertEqual(picture, render("--size", "300x200", "--cr", "-0.8", "--ci", "0.156", "--zr", "r",
                                         "--zi", "i"))
        status, _, crop = self.server.get("/picture.png?size=3000x3000&crop=64x48%2B2900%2B100")
        self.assertEqual(status, 200)
        self.assertEqual(crop, render("--size", "3000x3000", "--crop", "64x48+2900+100"))
        for query in ["size=5000x5000", "size=2000000x1", "size=10x10&crop=5x5%2B6%2B0", "size=10x10&crop=5x5"]:
            status, _, body = self.server.get("/picture.png?" + query)
            self.assertEqual(status, 400, query)
            self.assertRegex(body, rb"^--(size|crop): ", query)

    def test_bad_parameters_name_the_field(self):
        for query, message in [
            ("maxiter=3", b"--maxiter: Please enter an integer between 4 and 32767."),
            ("maxiter=1e3", b"--maxiter: Please enter an integer between 4 and 32767."),
            ("colour=red", b"unknown parameter 'colour'"),
            # The command line's rules for texts from outside: an infinite Top
            # of 2000 bytes was once recorded in a picture --from refuses.
            ("top=1e999" + "+" * 1991, b"--top: a field text has at most 1024 bytes"),
            ("zr=0%15touch+x+%23", b"--zr: A field text cannot hold control characters."),
            ("top=%FF", None),
        ]:
            status, headers, body = self.server.get("/tile/0/0/0.png?" + query)
            self.assertEqual(status, 400, query)
            self.assertEqual(headers["Content-Type"], "text/plain; charset=utf-8")
            if message:
                self.assertEqual(body, message, query)
            else:
                self.assertTrue(body.startswith(b"--top: "), body)

    def test_etag_answers_304_and_spellings_share_it(self):
        status, headers, _ = self.server.get("/tile/1/0/1.png?radius=1e3")
        self.assertEqual(status, 200)
        tag = headers["ETag"]
        self.assertRegex(tag, r'^"[0-9a-f]{32}"$')
        self.assertEqual(headers["Cache-Control"], "public, max-age=31536000, immutable")
        status, headers, body = self.server.get("/tile/1/0/1.png?radius=1000", headers={"If-None-Match": tag})
        self.assertEqual((status, body, headers["ETag"]), (304, b"", tag))
        status, _, _ = self.server.get("/tile/1/0/1.png?radius=999", headers={"If-None-Match": tag})
        self.assertEqual(status, 200)

    def test_head_has_the_headers_of_get_and_no_body(self):
        _, got, tile = self.server.get("/tile/2/1/1.png")
        status, headers, body = self.server.get("/tile/2/1/1.png", method="HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(headers["ETag"], got["ETag"])
        self.assertEqual(int(headers["Content-Length"]), len(tile))
        # A picture streams, so its length is not known before: none is given.
        status, headers, body = self.server.get("/picture.png?size=40x30", method="HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(headers["Content-Type"], "image/png")
        self.assertNotIn("Content-Length", headers)
        self.assertNotIn("Transfer-Encoding", headers)

    def test_304_gives_the_200s_length_or_none(self):
        _, got, tile = self.server.get("/tile/2/2/1.png")
        for path, tag, length in [
            ("/tile/2/2/1.png", got["ETag"], str(len(tile))),  # in the cache: its length
            ("/tile/5/9/9.png?maxiter=33", "*", None),          # never rendered: no length
            ("/picture.png?size=20x20", "*", None),
        ]:
            status, headers, body = self.server.get(path, headers={"If-None-Match": tag})
            self.assertEqual((status, body), (304, b""), path)
            self.assertEqual(headers.get("Content-Length"), length, path)
            self.assertNotIn("Transfer-Encoding", headers, path)
        # On a kept-alive connection the next answer follows the 304 cleanly.
        answer = self.server.raw(
            b"GET /tile/2/2/1.png HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + got["ETag"].encode() +
            b"\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertRegex(answer, rb"^HTTP/1.1 304 [^\r]*\r\n(.+\r\n)*\r\nHTTP/1.1 200 OK\r\n(.+\r\n)*\r\nok$")

    def test_an_ambiguous_body_length_is_400_and_closes(self):
        for headers in [b"Content-Length: 5\r\nContent-Length: 10\r\n",
                        b"Content-Length: 5\r\nContent-Length: 5\r\n",
                        b"Content-Length: 5, 5\r\n",
                        b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"]:
            # The rest would be a second request if the body were read as 5 bytes.
            answer = self.server.raw(b"GET /healthz HTTP/1.1\r\nHost: x\r\n" + headers +
                                     b"\r\nhelloGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
            # (libmicrohttpd refuses a list itself, its status line twice over.)
            self.assertTrue(answer.startswith(b"HTTP/1.1 400 "), answer)
            self.assertIn(b"\r\nConnection: close\r\n", answer)
            self.assertNotIn(b"HTTP/1.1 200", answer)
        self.assertEqual(self.server.get("/healthz")[0], 200)

    def test_metrics_and_readiness(self):
        self.assertEqual(self.server.get("/readyz")[:3:2], (200, b"ready"))
        self.server.get("/tile/3/1/2.png?maxiter=77")
        self.server.get("/tile/3/1/2.png?maxiter=77")
        status, headers, body = self.server.get("/metrics")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "text/plain; version=0.0.4; charset=utf-8")
        samples = {}
        for line in body.decode().splitlines():
            if line.startswith("#"):
                self.assertRegex(line, r"^# (HELP potential_serve_\w+ .+|TYPE potential_serve_\w+ "
                                       r"(counter|gauge|histogram))$")
                continue
            match = re.fullmatch(r'(potential_serve_\w+)(\{(\w+="[^"]*",?)+\})? (\S+)', line)
            self.assertTrue(match, line)
            samples[match[1] + (match[2] or "")] = float(match[4])
        self.assertGreaterEqual(samples['potential_serve_requests_total{route="tile",status="200"}'], 2)
        self.assertGreaterEqual(samples["potential_serve_cache_hits_total"], 1)
        self.assertGreaterEqual(samples["potential_serve_tiles_rendered_total"], 1)
        self.assertGreaterEqual(samples["potential_serve_open_connections"], 1)
        self.assertEqual(samples["potential_serve_ready"], 1)
        self.assertEqual(samples['potential_serve_request_duration_seconds_bucket{route="tile",le="+Inf"}'],
                         samples['potential_serve_request_duration_seconds_count{route="tile"}'])

    def test_only_get_and_head(self):
        for method in ["POST", "PUT", "DELETE", "OPTIONS"]:
            status, headers, _ = self.server.get("/tile/0/0/0.png", method=method)
            self.assertEqual(status, 405, method)
            self.assertEqual(headers["Allow"], "GET, HEAD")

    def test_static_files_stay_inside_their_folders(self):
        status, headers, body = self.server.get("/")
        self.assertEqual(status, 200)
        self.assertIn(b"<title>page</title>", body)
        self.assertEqual(headers["Cache-Control"], "no-cache")
        status, _, _ = self.server.get("/", headers={"If-None-Match": headers["ETag"]})
        self.assertEqual(status, 304)
        for path in ["/web/../secret.txt", "/web/%2e%2e/secret.txt", "/web/..%2fsecret.txt",
                     "/leaflet/../../../etc/passwd", "/web//etc/passwd", "/web/", "/etc/passwd",
                     "/tile/0/0/1.png", "/tile/45/0/0.png"]:
            status, _, body = self.server.get(path)
            self.assertEqual(status, 404, path)
            self.assertNotIn(b"outside", body)

    def test_overlong_url_is_414(self):
        status, _, _ = self.server.get("/tile/0/0/0.png?top=" + "1" * 40000)
        self.assertEqual(status, 414)
        self.assertEqual(self.server.get("/healthz")[0], 200)

    def test_auto_intensity_is_chosen_once_for_the_view(self):
        view = "left=-0.75&right=-0.74&bottom=0.1&top=0.11&maxiter=500"
        status, _, body = self.server.get(f"/check?{view}&intensity=auto")
        self.assertEqual(status, 200)
        chosen = json.loads(body)["intensity"]
        self.assertRegex(chosen, r"^[0-9.e+-]+$")
        for tile in ["/tile/0/0/0.png", "/tile/3/5/2.png"]:
            _, auto_headers, auto_tile = self.server.get(f"{tile}?{view}&intensity=auto")
            _, headers, numbered = self.server.get(f"{tile}?{view}&intensity={urllib.parse.quote(chosen)}")
            self.assertEqual(auto_tile, numbered, tile)
            self.assertEqual(auto_headers["ETag"], headers["ETag"], tile)

    def test_palette_makes_potential_renders_indexed_picture(self):
        view = "maxiter=300&intensity=50"
        options = ["--maxiter", "300", "--intensity", "50"]
        tags = set()
        for palette in ["magma", "viridis", "gold"]:
            for path, window in [("/tile/2/1/2.png", ["--size", "1024x1024", "--crop", "256x256+256+512"]),
                                 ("/picture.png", ["--size", "700x500", "--crop", "300x200+10+20"])]:
                query = f"{view}&palette={palette}" + ("&size=700x500&crop=300x200%2B10%2B20" if "picture" in path else "")
                status, headers, body = self.server.get(f"{path}?{query}")
                self.assertEqual(status, 200, (palette, path))
                self.assertEqual(body, render(*options, *window, "--palette", palette), (palette, path))
                tags.add(headers["ETag"])
        # Grey is the plain picture, its tag and bytes; each palette has its own tag.
        _, grey_headers, grey = self.server.get(f"/tile/2/1/2.png?{view}")
        _, named_headers, named_grey = self.server.get(f"/tile/2/1/2.png?{view}&palette=grey")
        self.assertEqual((named_grey, named_headers["ETag"]), (grey, grey_headers["ETag"]))
        self.assertEqual(len(tags | {grey_headers["ETag"]}), 7)
        # A name not built in is the command line's message for a name that
        # is no file; the server reads no file, whatever the name.
        for path in ["/tile/0/0/0.png", "/picture.png", "/command"]:
            status, _, body = self.server.get(f"{path}?palette=Magma")
            self.assertEqual((status, body), (400, b"--palette: cannot read 'Magma': No such file or directory (the "
                                                   b"built-in palettes are grey, viridis, magma, inferno, fire, gold)"))
            status, _, body = self.server.get(f"{path}?palette=/etc/passwd")
            self.assertEqual(status, 400, path)
            self.assertNotIn(b"root", body)
        _, _, command = self.server.get("/command?palette=gold&size=10x10")
        self.assertTrue(command.endswith(b" --size 10x10 --palette gold -o -"), command)

    def test_check_counts_where_the_samples_orbits_end(self):
        cases = [
            ("left=-0.1&right=0.1&bottom=-0.1&top=0.1", "inside"),
            # Beside the neck at -0.75 orbits escape after about 1600 iterations.
            ("left=-0.750004&right=-0.749996&bottom=0.001996&top=0.002004", "past1024"),
            ("left=-0.7436&right=-0.7434&bottom=0.1313&top=0.1315&maxiter=20", "pastLimit"),
            ("left=-2&right=2&bottom=-2&top=2", "shaded"),
        ]
        for view, most in cases:
            status, headers, body = self.server.get(f"/check?{view}&escapes=1&size=640x400")
            self.assertEqual(status, 200, view)
            escapes = json.loads(body)["escapes"]
            self.assertEqual(sum(escapes.values()), 64 * 57, view)  # every 10th column, every 7th row
            self.assertEqual(max(escapes, key=escapes.get), most, (view, escapes))
            _, plain_headers, _ = self.server.get(f"/check?{view}&size=640x400")
            self.assertNotEqual(headers["ETag"], plain_headers["ETag"])
        self.assertEqual(self.server.get("/check?escapes=2")[:3:2], (400, b"--escapes: Please enter 1."))

    def test_auto_iteration_limit_is_the_number_it_came_to(self):
        view = "left=-0.744143887037151&right=-0.743143887037151&bottom=0.13132590420533&top=0.13232590420533"
        status, _, body = self.server.get(f"/check?{view}&intensity=1e15&maxiter=auto")
        self.assertEqual(status, 200)
        limit = json.loads(body)["maxiter"]
        command = png_texts(render(*re.sub(r"(\w+)=", r"--\1 ", view).replace("&", " ").split(),
                                   "--intensity", "1e15", "--maxiter", "auto", "--size", "64x64"))["Comment"]
        self.assertIn(f" --maxiter {limit} ", command)
        _, auto_headers, auto_tile = self.server.get(f"/tile/2/1/2.png?{view}&intensity=1e15&maxiter=auto")
        _, headers, numbered = self.server.get(f"/tile/2/1/2.png?{view}&intensity=1e15&maxiter={limit}")
        self.assertEqual(auto_tile, numbered)
        self.assertEqual(auto_headers["ETag"], headers["ETag"])
        # A number asks for no "maxiter" in the answer; a near miss is the field's error.
        _, _, body = self.server.get(f"/check?{view}&intensity=1e15&maxiter=200")
        self.assertNotIn("maxiter", json.loads(body))
        status, _, body = self.server.get(f"/check?{view}&maxiter=Auto")
        self.assertEqual((status, body), (400, b"--maxiter: Please enter a positive integer."))

    def test_check_chooses_auto_as_a_picture_of_its_size_does(self):
        # The page asks so for the part of the map on screen.
        view = ["--left", "-0.75", "--right", "-0.74", "--bottom", "0.1", "--top", "0.11", "--maxiter", "500"]
        query = "left=-0.75&right=-0.74&bottom=0.1&top=0.11&maxiter=500&intensity=auto"
        for size in ["640x400", "2560x1600", "256x256"]:
            status, _, body = self.server.get(f"/check?{query}&size={size}")
            self.assertEqual(status, 200, size)
            command = png_texts(render(*view, "--size", size, "--intensity", "auto"))["Comment"]
            chosen = re.search(r" --intensity (\S+) ", command).group(1)
            self.assertEqual(json.loads(body)["intensity"], chosen, size)
        for size, message in [("0x4", b"--size: Please enter WxH, each side from 1 to 1000000."),
                              ("5000x5000", b"--size: Please ask for at most ")]:
            status, _, body = self.server.get(f"/check?{query}&size={size}")
            self.assertEqual(status, 400, size)
            self.assertTrue(body.startswith(message), body)

    def test_command_and_check(self):
        status, _, command = self.server.get("/command?size=512x512&crop=256x256%2B256%2B0&radius=1e3")
        self.assertEqual(status, 200)
        self.assertTrue(command.startswith(b"potential-render --top 2.1 "), command)
        self.assertIn(b" --radius 1000 ", command)
        self.assertTrue(command.endswith(b" --size 512x512 --crop 256x256+256+0 -o -"), command)
        status, headers, body = self.server.get("/check?intensity=2e2&left=-.75&top=1E-7")
        self.assertEqual((status, body), (200, b'{"intensity":"200","top":"1e-07","left":"-0.75",'
                                               b'"right":"2.1","bottom":"-2.1"}'))
        self.assertEqual(headers["Content-Type"], "application/json")


class EncodingTest(unittest.TestCase):
    """Static text goes compressed as the browser accepts, each coding with its own tag."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.web = os.path.join(cls.folder.name, "web")
        cls.leaflet = os.path.join(cls.folder.name, "leaflet")
        os.makedirs(cls.web)
        os.makedirs(cls.leaflet)
        cls.page = b"export const text = '" + b"potential " * 400 + b"';\n"
        with open(os.path.join(cls.web, "page.js"), "wb") as file:
            file.write(cls.page)
        with open(os.path.join(cls.web, "index.html"), "wb") as file:
            file.write(b"<!doctype html>")
        # Debian's Leaflet keeps .brotli and .gz copies beside its files; a
        # copy older than its file is stale and never sent.
        for name, body in [("map.js", b"map"), ("map.js.brotli", b"BR"), ("map.js.gz", b"GZ"),
                           ("old.css", b"old"), ("old.css.gz", b"stale")]:
            with open(os.path.join(cls.leaflet, name), "wb") as file:
                file.write(body)
        os.utime(os.path.join(cls.leaflet, "old.css.gz"), (1, 1))
        cls.server = Server("--leaflet", cls.leaflet, web=cls.web)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder.cleanup()

    def test_codings_by_accept_encoding(self):
        import gzip
        cases = [  # path, Accept-Encoding, Content-Encoding, body (None: the gzip of the page)
            ("/web/page.js", None, None, self.page),
            ("/web/page.js", "gzip, deflate", "gzip", None),
            ("/web/page.js", "br;q=1, gzip;q=0.5", "gzip", None),  # no stored copy: gzip made here
            ("/web/page.js", "gzip;q=0", None, self.page),
            ("/web/page.js", "*", "gzip", None),
            ("/web/page.js", "*, gzip;q=0", None, self.page),
            ("/leaflet/map.js", "gzip, deflate, br", "br", b"BR"),
            ("/leaflet/map.js", "GZIP", "gzip", b"GZ"),
            ("/leaflet/map.js", "identity", None, b"map"),
            ("/leaflet/old.css", "gzip", "gzip", None),
        ]
        tags = set()
        for path, accepted, coding, body in cases:
            with self.subTest(path=path, accepted=accepted):
                status, headers, got = self.server.get(path, headers={"Accept-Encoding": accepted} if accepted else {})
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("Content-Encoding"), coding)
                self.assertEqual(headers["Vary"], "Accept-Encoding")
                self.assertEqual(headers["Cache-Control"], "no-cache")
                if body is None:
                    self.assertEqual(gzip.decompress(got), self.page if path == "/web/page.js" else b"old")
                else:
                    self.assertEqual(got, body)
                self.assertEqual(int(headers["Content-Length"]), len(got))
                # The tag names the coding, and answers 304 for that coding only.
                tags.add((path, coding, headers["ETag"]))
                status, unchanged, empty = self.server.get(
                    path, headers={"If-None-Match": headers["ETag"], **({"Accept-Encoding": accepted} if accepted else {})})
                self.assertEqual((status, empty, unchanged["Vary"]), (304, b"", "Accept-Encoding"))
        self.assertEqual(len({tag for _, _, tag in tags}), len({(path, coding) for path, coding, _ in tags}))

    def test_pictures_are_never_encoded(self):
        _, plain, tile = self.server.get("/tile/0/0/0.png")
        status, headers, encoded = self.server.get("/tile/0/0/0.png", headers={"Accept-Encoding": "gzip, br"})
        self.assertEqual((status, encoded, headers["ETag"]), (200, tile, plain["ETag"]))
        self.assertNotIn("Content-Encoding", headers)
        self.assertNotIn("Vary", headers)


class ReadyLineTest(unittest.TestCase):
    def test_ready_and_stopped_lines_name_the_real_port(self):
        for quiet in (False, True):
            with self.subTest(quiet=quiet):
                # Port 0 asks for any free port; with -q the test names one,
                # having no line to read it from.
                port = free_port() if quiet else 0
                command = [SERVE, "--listen", f"127.0.0.1:{port}", *(["-q"] if quiet else [])]
                process = child_processes.start(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                with process:
                    try:
                        if not quiet:
                            line = process.stdout.readline().decode()
                            match = re.fullmatch(r"potential-serve: serving http://127\.0\.0\.1:(\d+)/\n", line)
                            self.assertTrue(match, line)
                            port = int(match.group(1))
                            self.assertNotEqual(port, 0)
                        self.assertEqual(self.health(port), b"ok")
                    finally:
                        process.send_signal(signal.SIGTERM)
                        rest = process.stdout.read().decode()
                        self.assertEqual(process.wait(timeout=30), 0)
                self.assertEqual(rest, "" if quiet else "potential-serve: stopped\n")

    def health(self, port):
        deadline = time.monotonic() + 20
        while True:
            try:
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
                connection.request("GET", "/healthz")
                return connection.getresponse().read()
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
            finally:
                connection.close()


class QueueTest(unittest.TestCase):
    def test_full_queue_answers_503_and_stop_exits_0(self):
        # The test holds the first tile in the renderer (see
        # held_band_renderer.cpp): of the tiles asked for meanwhile, one
        # waits in the queue of one and the others find it full.
        said, said_to_test = os.pipe()
        go_from_test, go = os.pipe()
        server = Server("--queue", "1", "--cache-mb", "0", program=SERVE_HELD,
                        environment={"POTENTIAL_SERVE_HOLD": f"{said_to_test},{go_from_test}"},
                        pass_fds=(said_to_test, go_from_test))
        os.close(said_to_test)
        os.close(go_from_test)
        tile = "/tile/0/0/0.png?maxiter=100&zi=0.00{}"
        try:
            with concurrent.futures.ThreadPoolExecutor(4) as pool:
                try:
                    held = pool.submit(server.get, tile.format(0))
                    self.assertTrue(select.select([said], [], [], 60)[0], "the first tile never reached the renderer")
                    self.assertEqual(os.read(said, 1), b"h")
                    # Three of the server's four threads are free for three
                    # more tiles; should one wait behind another on a thread,
                    # the third still finds the queue full.
                    others = [pool.submit(server.get, tile.format(n)) for n in range(1, 4)]
                    first = concurrent.futures.wait(others, timeout=60, return_when=concurrent.futures.FIRST_COMPLETED)
                    self.assertTrue(first.done, "no answer while the queue was full")
                    self.assertEqual(next(iter(first.done)).result()[0], 503)
                finally:
                    # Lets this and every later picture go.
                    os.close(go)
                results = [future.result() for future in [held, *others]]
        finally:
            os.close(said)
            code, log = server.stop()
        statuses = [status for status, _, _ in results]
        self.assertEqual(statuses[0], 200)
        self.assertEqual(results[0][2], render("--size", "256x256", "--maxiter", "100", "--zi", "0"))
        # The tile that waited in the queue is made once the first is done.
        self.assertEqual(sorted(set(statuses[1:])), [200, 503], statuses)
        for status, headers, _ in results:
            if status == 503:
                self.assertEqual(headers.get("Retry-After"), "1")
        self.assertEqual(code, 0)
        lines = log.splitlines()
        for line in lines:
            self.assertRegex(line, r"^(GET|HEAD) /\S* \d{3} \d+ \d+\.\d( cut)?$")
        self.assertEqual(sum(" 503 " in line for line in lines), statuses.count(503), log)


    def test_tiles_go_ahead_of_a_picture_that_still_takes_its_turn(self):
        # One held render thread: a tile holds it while a picture's band and
        # four tiles wait, then each job is let go in turn and the answer it
        # finishes is seen before the next is let go. One connection thread
        # serves all the while, the waiting picture's connection among them.
        said, said_to_test = os.pipe()
        go_from_test, go = os.pipe()
        server = Server("--queue", "8", "--cache-mb", "0", "--http-threads", "1", program=SERVE_HELD,
                        environment={"POTENTIAL_SERVE_HOLD": f"{said_to_test},{go_from_test}"},
                        pass_fds=(said_to_test, go_from_test))
        os.close(said_to_test)
        os.close(go_from_test)
        tile = "/tile/0/0/0.png?maxiter=100&zi=0.00{}"
        # One band of 64 x 32 pixels: one part, held like a tile.
        picture = "/picture.png?size=64x32&maxiter=100"

        def waiting(name):
            lines = server.get("/metrics")[2].decode().splitlines()
            return int(next(line.split()[1] for line in lines if line.startswith(name + " ")))

        def until(condition, what):
            deadline = time.monotonic() + 60
            while not condition():
                self.assertLess(time.monotonic(), deadline, what)
                time.sleep(0.01)

        def held():
            self.assertTrue(select.select([said], [], [], 60)[0], "nothing reached the renderer")
            self.assertEqual(os.read(said, 1), b"h")

        try:
            with concurrent.futures.ThreadPoolExecutor(6) as pool:
                try:
                    asked = {"A": pool.submit(server.get, tile.format(0))}
                    held()
                    asked["P"] = pool.submit(server.get, picture)
                    until(lambda: waiting("potential_serve_queued_picture_parts") == 1, "the picture never waited")
                    for n, name in enumerate("BCDE", start=1):
                        asked[name] = pool.submit(server.get, tile.format(n))
                        until(lambda: waiting("potential_serve_queued_tiles") == n, f"tile {name} never waited")
                    order = []
                    pending = dict(asked)
                    while pending:
                        os.write(go, b"g")
                        done = concurrent.futures.wait(pending.values(), timeout=60,
                                                       return_when=concurrent.futures.FIRST_COMPLETED).done
                        finished = [name for name, future in pending.items() if future in done]
                        self.assertEqual(len(finished), 1, (order, finished))
                        order.append(finished[0])
                        del pending[finished[0]]
                        if pending:
                            held()
                finally:
                    os.close(go)
                results = {name: future.result() for name, future in asked.items()}
        finally:
            os.close(said)
            code, _ = server.stop()
        # Three tiles asked for after the picture go first, then the picture
        # has its turn before the fourth.
        self.assertEqual(order, ["A", "B", "C", "D", "P", "E"])
        self.assertEqual({name: status for name, (status, _, _) in results.items()}, dict.fromkeys(asked, 200))
        self.assertEqual(results["A"][2], render("--size", "256x256", "--maxiter", "100", "--zi", "0"))
        self.assertEqual(results["P"][2], render("--size", "64x32", "--maxiter", "100"))
        self.assertEqual(code, 0)

    def test_a_picture_after_a_picture_finds_its_stream_free(self):
        # As many streams as clients, each client asking one picture after
        # another on its connection: every stream has ended before its
        # client asks again, so none may be refused.
        clients = 8
        server = started(self, "--picture-streams", str(clients))

        def ask_in_turn(client):
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
            statuses = []
            try:
                for n in range(150):
                    connection.request("GET", f"/picture.png?size=16x16&maxiter={10 + n}&zi=0.{client}")
                    response = connection.getresponse()
                    response.read()
                    statuses.append(response.status)
            finally:
                connection.close()
            return statuses

        with concurrent.futures.ThreadPoolExecutor(clients) as pool:
            statuses = [status for result in pool.map(ask_in_turn, range(clients)) for status in result]
        self.assertEqual(statuses.count(200), len(statuses), sorted(set(statuses)))


class OperatorTest(unittest.TestCase):
    def test_log_lines_cannot_be_forged_and_json_lines_carry_the_request_id(self):
        for log_format in ["plain", "json"]:
            server = started(self, "--log-format", log_format)
            status, headers, _ = server.get("/he%0aGET%20/x%20200%201%201.0%0d%ff%5c")
            self.assertEqual(status, 404)
            request_id = headers["X-Request-Id"]
            self.assertRegex(request_id, r"^[0-9a-f]{16}-\d+$")
            _, other, _ = server.get("/healthz")
            self.assertNotEqual(other["X-Request-Id"], request_id)
            code, log = server.stop()
            self.assertEqual(code, 0)
            lines = log.splitlines()
            self.assertTrue(all(re.fullmatch(r"[\x20-\x7e]+", line) for line in lines), lines)
            forged = [line for line in lines if "x0aGET /x" in line]
            self.assertEqual(len(forged), 1, lines)
            if log_format == "plain":
                self.assertEqual(forged[0], "GET /he\\x0aGET /x 200 1 1.0\\x0d\\xff\\x5c 404 9 " +
                                 forged[0].split()[-1])
            else:
                record = json.loads(forged[0])
                self.assertEqual(record["id"], request_id)
                self.assertEqual(record["path"], "/he\\x0aGET /x 200 1 1.0\\x0d\\xff\\x5c")
                self.assertEqual((record["method"], record["status"], record["bytes"]), ("GET", 404, 9))
                self.assertEqual(len([json.loads(line) for line in lines]), len(lines))

    def test_listens_on_ipv6_and_on_several_addresses(self):
        try:
            with socket.socket(socket.AF_INET6) as probe:
                probe.bind(("::1", 0))
                six = probe.getsockname()[1]
        except OSError:
            self.skipTest("no IPv6 loopback")
        four = free_port()
        started(self, listen=["--listen", f"127.0.0.1:{four}", "--listen", f"[::1]:{six}"], port=four)
        for family, host, port in [(socket.AF_INET, "127.0.0.1", four), (socket.AF_INET6, "::1", six)]:
            with socket.socket(family) as connection:
                connection.settimeout(10)
                connection.connect((host, port))
                connection.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                answer = b""
                while chunk := connection.recv(4096):
                    answer += chunk
            self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n") and answer.endswith(b"\r\n\r\nok"), host)

    def test_another_version_never_answers_under_the_same_etag(self):
        now = started(self)
        later = started(self, program=os.environ["POTENTIAL_SERVE_NEXT"])
        for path in ["/tile/1/1/0.png?maxiter=50", "/check", "/command?size=10x10"]:
            _, old_headers, old_body = now.get(path)
            _, new_headers, new_body = later.get(path)
            self.assertEqual(old_body, new_body, path)
            self.assertNotEqual(old_headers["ETag"], new_headers["ETag"], path)
            status, _, body = later.get(path, headers={"If-None-Match": old_headers["ETag"]})
            self.assertEqual((status, body), (200, new_body), path)

    def test_idle_connections_leave_room_for_another_address(self):
        # Four addresses each hold all they may; a fifth still gets its tile.
        server = started(self, "--max-connections", "64", "--max-connections-per-address", "8",
                         "--header-timeout", "2", "--idle-timeout", "30")
        idle = []
        try:
            for last in range(2, 6):
                for _ in range(12):
                    connection = socket.socket()
                    idle.append(connection)
                    connection.settimeout(5)
                    connection.bind((f"127.0.0.{last}", 0))
                    connection.connect(("127.0.0.1", server.port))
                    connection.sendall(b"GET /tile/0/0/0.png HTTP/1.1\r\nHost")  # never finished
            start = time.monotonic()
            status, _, tile = server.get("/tile/1/0/0.png")
            self.assertEqual(status, 200)
            self.assertLess(time.monotonic() - start, 2)
            # Past eight an address's connections are closed at once, and the
            # eight past the header timeout.
            closed = 0
            for connection in idle:
                try:
                    closed += connection.recv(1) == b""
                except (socket.timeout, ConnectionResetError):
                    closed += isinstance(sys.exc_info()[1], ConnectionResetError)
            self.assertEqual(closed, len(idle))
        finally:
            for connection in idle:
                connection.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
