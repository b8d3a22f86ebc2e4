#!/usr/bin/python3
"""potential-serve seen from a client: tiles against potential-render's
pictures, errors, caching headers, static files, and a clean stop."""

import concurrent.futures
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

SERVE = os.environ["POTENTIAL_SERVE"]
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
    def __init__(self, *arguments, web=None):
        self.port = free_port()
        self.log = tempfile.TemporaryFile()
        command = [SERVE, "--listen", f"127.0.0.1:{self.port}", *arguments]
        if web:
            command += ["--web", web]
        self.process = subprocess.Popen(command, stderr=self.log)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                if self.get("/healthz")[0] == 200:
                    return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("potential-serve did not start")

    def get(self, path, method="GET", headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.request(method, path, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=30)
        self.log.seek(0)
        log = self.log.read().decode("utf-8", "replace")
        self.log.close()
        return code, log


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
        cls.server = Server(web=web)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder.cleanup()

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
                with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as process:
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
        # Every pixel inside the set at the largest limit: each tile takes
        # long enough for the others to find the queue full.
        server = Server("--queue", "1", "--cache-mb", "0")
        slow = "/tile/0/0/0.png?maxiter=32767&left=-0.1&right=0.1&top=0.1&bottom=-0.1&zr=0&cr=r"
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            results = list(pool.map(lambda n: server.get(slow + f"&zi=0.00{n}"), range(8)))
        statuses = sorted(status for status, _, _ in results)
        self.assertIn(503, statuses)
        self.assertIn(200, statuses)
        self.assertTrue(all(headers.get("Retry-After") for status, headers, _ in results if status == 503))
        code, log = server.stop()
        self.assertEqual(code, 0)
        lines = log.splitlines()
        self.assertTrue(lines)
        for line in lines:
            self.assertRegex(line, r"^(GET|HEAD) /\S* \d{3} \d+ \d+\.\d( cut)?$")


if __name__ == "__main__":
    unittest.main(verbosity=2)
