#!/usr/bin/python3
"""The explorer page in headless Chromium against a real potential-serve.

The map's pixels on screen are compared with potential-render's picture of
the same view and size, so every check holds the page to the exact picture.
Run: explorer_test.py --serve PATH --render PATH --web DIR [unittest args]
"""
import argparse
import io
import json
import math
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

from PIL import Image
from selenium.common.exceptions import TimeoutException
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common import utils as webdriver_utils
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import child_processes  # noqa: E402

PATHS = None  # the parsed command line
WAIT_SECONDS = 60

# chromedriver talks to the browser over a pipe: over a port it would open
# the browser's "ws://localhost:..." address, a name lookup that fails
# without /etc/hosts (a container, a chroot).
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--force-color-profile=srgb", "--hide-scrollbars", "--remote-debugging-pipe",
]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def render(*options):
    """potential-render's picture for `options`, as a grey PIL image."""
    result = subprocess.run([PATHS.render, *options, "-q", "-o", "-"], check=True, capture_output=True)
    return Image.open(io.BytesIO(result.stdout))


def chosen_intensity(base_url, size, **texts):
    """The number "auto" comes to for a view drawn as a picture of `size`, MaxIter "auto" unless given."""
    query = urllib.parse.urlencode(dict({"maxiter": "auto"}, **texts, intensity="auto", size=size))
    with urllib.request.urlopen(f"{base_url}check?{query}", timeout=WAIT_SECONDS) as answer:
        return json.load(answer)["intensity"]


class LoopbackService(Service):
    """chromedriver reached at 127.0.0.1, stopped on every way out. Selenium
    asks for "localhost", a name lookup that without /etc/hosts (a container,
    a chroot) waits on DNS instead of connecting."""

    def __init__(self, path):
        super().__init__(path, popen_kw=child_processes.popen_options())

    @property
    def service_url(self):
        return f"http://127.0.0.1:{self.port}"

    def is_connectable(self):
        return webdriver_utils.is_connectable(self.port, "127.0.0.1")

    def start(self):
        super().start()
        child_processes.watch(self.process)


def as_grey(image):
    """The grey levels of a screenshot; fails when a pixel is not grey."""
    red, green, blue = image.convert("RGB").split()
    assert red.tobytes() == green.tobytes() == blue.tobytes(), "the map shows colours"
    return red


class Explorer:
    """One browser on the page, with what the tests read from it."""

    def __init__(self, base_url, scale, downloads=None, window="900,700"):
        self.scale = scale
        options = webdriver.ChromeOptions()
        options.binary_location = PATHS.chromium
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        self.profile = tempfile.mkdtemp(prefix="explorer-profile-")
        options.add_argument(f"--user-data-dir={self.profile}")
        options.add_argument(f"--force-device-scale-factor={scale}")
        options.add_argument(f"--window-size={window}")
        self.driver = webdriver.Chrome(service=LoopbackService(PATHS.chromedriver), options=options)
        if downloads:
            self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                        {"behavior": "allow", "downloadPath": downloads})
        self.base_url = base_url

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, address=""):
        self.driver.get(self.base_url + address)
        self.settle()

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def address(self):
        return urllib.parse.urlsplit(self.driver.current_url).fragment

    def state(self):
        return dict(urllib.parse.parse_qsl(self.address(), keep_blank_values=True))

    def tiles(self):
        """Each tile on screen: its level, column, row and place in CSS pixels."""
        return self.driver.execute_script("""
            return [...document.querySelectorAll('#map img.leaflet-tile')].map((image) => {
                const box = image.getBoundingClientRect();
                // A tile waiting for its Intensity has no address yet.
                if (!image.getAttribute('src'))
                    return {level: null, x: null, y: null, left: box.left, top: box.top, loaded: false};
                const address = new URL(image.src);
                const [level, x, y] = address.pathname.match(/\\d+/g).map(Number);
                return {level, x, y, left: box.left, top: box.top, intensity: address.searchParams.get('intensity'),
                        loaded: image.classList.contains('leaflet-tile-loaded')};
            });""")

    def settle(self):
        """Waits until every tile on screen is loaded, of one level and one
        intensity, and stays so: a re-shade for the settled view may start
        a moment after its last tile, later still on a loaded machine."""
        def settled():
            tiles = self.tiles()
            if not tiles or not all(t["loaded"] for t in tiles):
                return None
            if len({(t["level"], t["intensity"]) for t in tiles}) != 1:
                return None
            return sorted((t["level"], t["x"], t["y"], t["intensity"] or "") for t in tiles)
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            WebDriverWait(self.driver, WAIT_SECONDS).until(lambda _: settled() is not None)
            first = settled()
            time.sleep(0.5)  # the browser paints the last tiles; a re-shade shows itself
            if first is not None and settled() == first or time.monotonic() > deadline:
                return

    def screen(self):
        return Image.open(io.BytesIO(self.driver.get_screenshot_as_png()))

    def map_box(self):
        box = self.driver.execute_script(
            "const b = document.getElementById('map').getBoundingClientRect();"
            "return [b.left, b.top, b.right, b.bottom];")
        return tuple(round(v * self.scale) for v in box)

    def map_pixels(self):
        """The map's area of the screen, in device pixels, without the buttons over it."""
        controls = self.driver.find_elements(By.CSS_SELECTOR, ".leaflet-control-container, .over-map")
        self.driver.execute_script("for (const e of arguments[0]) e.style.visibility = 'hidden'", controls)
        try:
            return self.screen().crop(self.map_box())
        finally:
            self.driver.execute_script("for (const e of arguments[0]) e.style.visibility = ''", controls)

    def picture_origin(self):
        """The level of the tiles and the place of the picture's corner, in CSS pixels."""
        tiles = self.tiles()
        corner = next(t for t in tiles if t["x"] == 0 and t["y"] == 0)
        return corner["level"], corner["left"], corner["top"]

    def whole_picture(self):
        """The whole picture of the pyramid as shown, in device pixels."""
        level, left, top = self.picture_origin()
        side = 256 << level
        x, y = round(left * self.scale), round(top * self.scale)
        return as_grey(self.screen().crop((x, y, x + side, y + side))), side

    def wait_for_address_change(self, old):
        WebDriverWait(self.driver, WAIT_SECONDS).until(lambda _: self.address() != old)
        self.settle()

    def field(self, option):
        return self.element(f"#field-{option}")


def start_server(*options):
    """potential-serve on a free loopback port, answering; returns it and its address."""
    port = free_port()
    server = child_processes.start([PATHS.serve, "--listen", f"127.0.0.1:{port}", "--web", PATHS.web, *options],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    base_url = f"http://127.0.0.1:{port}/"
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        try:
            with urllib.request.urlopen(base_url + "healthz", timeout=5) as answer:
                if answer.status == 200:
                    return server, base_url
        except OSError:
            if server.poll() is not None or time.monotonic() > deadline:
                child_processes.kill(server)
                raise
            time.sleep(0.1)


# The README's picture: the edge of the set, the point readout and the menu.
SCREENSHOT_ADDRESS = "#palette=magma&z=9&x=42330.5&y=69637.5"


def take_screenshot(path):
    server, base_url = start_server()
    try:
        page = Explorer(base_url, 1, window="1280,820")
        try:
            page.open(SCREENSHOT_ADDRESS)
            pointer = ActionBuilder(page.driver)
            pointer.pointer_action.move_to_location(700, 330).context_click()
            pointer.perform()
            time.sleep(0.3)
            page.driver.save_screenshot(path)
        finally:
            page.close()
    finally:
        child_processes.stop(server, timeout=WAIT_SECONDS)


class ExplorerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.base_url = start_server()

    @classmethod
    def tearDownClass(cls):
        # The server ends cleanly on SIGTERM; a sanitizer's report at exit fails here.
        code = child_processes.stop(cls.server, timeout=WAIT_SECONDS)
        if code != 0:
            raise AssertionError(f"potential-serve exited with {code}")

    def browser(self, scale=1, downloads=None, window="900,700"):
        explorer = Explorer(self.base_url, scale, downloads, window)
        self.addCleanup(explorer.close)
        return explorer

    def test_page_arithmetic(self):
        """The page's own number texts and the rectangle a saved picture takes."""
        page = self.browser()
        page.open()
        results = page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            import('/web/plane.js').then((plane) => done({
                texts: [0.001, 1e-7, 1.5e21, 123456789012345680000, -0.75, 100, 2 ** 52, -0, 0.1 + 0.2]
                    .map(plane.ShortestText),
                pictures: [
                    [1024, {x: 100, y: 200, width: 600, height: 500}, null],
                    [1024, {x: 100, y: 200, width: 600, height: 500}, {width: 1200, height: 1200}],
                    [512, {x: -50, y: -20, width: 700, height: 600}, null],
                    [512, {x: -50, y: -20, width: 700, height: 600}, {width: 1920, height: 1080}],
                    [1024, {x: 900, y: 0, width: 400, height: 300}, {width: 8000, height: 8000}],
                ].map((row) => plane.SavedPicture(...row)),
                square: plane.SquareView({left: -3, right: 1, bottom: -1, top: 1}),
            }));""")
        self.assertEqual(results["texts"], ["1e-3", "1e-7", "1.5e21", "123456789012345680000", "-0.75", "100",
                                            "4503599627370496", "-0", "0.30000000000000004"])
        self.assertEqual([(p["size"], p["crop"]) for p in results["pictures"]], [
            ("1024x1024", "600x500+100+200"),  # the window: the pixels on screen
            ("2048x2048", "1200x1000+200+400"),  # scaled to fit, same place
            ("512x512", None),  # the whole picture is on screen
            ("1080x1080", None),
            ("27307x27307", "3307x8000+24000+0"),  # only the part inside the picture, scaled to fit
        ])
        self.assertEqual(results["square"], {"left": -3, "right": 1, "bottom": -2, "top": 2})

    def test_default_view_is_the_rendered_picture(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                page = self.browser(scale)
                page.open()
                shown, side = page.whole_picture()
                self.assertGreaterEqual(side, 512)
                # A fresh page asks for an automatic intensity, chosen for
                # what is on screen: here the whole picture.
                intensity = chosen_intensity(self.base_url, f"{side}x{side}")
                self.assertEqual(page.field("intensity").get_attribute("value"), "auto")
                self.assertEqual(page.field("maxiter").get_attribute("value"), "auto")
                query = urllib.parse.urlencode({"maxiter": "auto", "intensity": intensity})
                with urllib.request.urlopen(f"{self.base_url}check?{query}", timeout=WAIT_SECONDS) as answer:
                    limit = json.load(answer)["maxiter"]
                self.assertEqual(page.element("#chosen-maxiter").text, f"= {limit}")
                self.assertEqual(page.element("#chosen-intensity").text, f"= {intensity}")
                self.assertEqual(shown.tobytes(), render("--size", f"{side}x{side}", "--maxiter", "auto",
                                                         "--intensity", intensity).tobytes())

    def test_zoom_and_drag_are_in_the_address_and_history(self):
        page = self.browser()
        page.open()
        start = page.address()
        map_element = page.element("#map")
        ActionChains(page.driver).scroll_from_origin(
            ScrollOrigin.from_element(map_element, 60, -40), 0, -100).perform()
        page.wait_for_address_change(start)
        zoomed = page.address()
        self.assertEqual(int(page.state()["z"]), int(dict(urllib.parse.parse_qsl(start))["z"]) + 1)
        zoomed_pixels = page.map_pixels()
        # Moves within a second of each other are one entry; this drag is another.
        time.sleep(1.2)

        # A hand moves over many frames; Leaflet moves the map on the next frame.
        drag = ActionChains(page.driver).click_and_hold(map_element)
        for _ in range(4):
            drag.move_by_offset(-30, 20).pause(0.1)
        drag.release().perform()
        page.wait_for_address_change(zoomed)
        dragged = page.address()
        dragged_pixels = page.map_pixels()
        self.assertNotEqual(dragged_pixels.tobytes(), zoomed_pixels.tobytes())

        page.driver.refresh()
        page.settle()
        self.assertEqual(page.address(), dragged)
        self.assertEqual(page.map_pixels().tobytes(), dragged_pixels.tobytes())

        page.driver.back()
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.address() == zoomed)
        page.settle()
        self.assertEqual(page.map_pixels().tobytes(), zoomed_pixels.tobytes())

    def tile_intensities(self, page):
        return page.driver.execute_script(
            "return [...document.querySelectorAll('#map img.leaflet-tile')]"
            ".map((image) => new URL(image.src).searchParams.get('intensity'))")

    # In two tests, each well inside its timeout under the sanitizers; at 2x
    # the window is small, every tile the page asks for being slow to make
    # there, yet holds a whole tile of 256 pixels beside the panel.
    def test_contrast_follows_the_view_at_1x(self):
        self.check_contrast_follows_the_view(1, "900,700")

    def test_contrast_follows_the_view_at_2x(self):
        self.check_contrast_follows_the_view(2, "720,500")

    def check_contrast_follows_the_view(self, scale, window):
        # Ten notches from a point of the boundary near the seahorse valley
        # at level 3, MaxIter and Intensity "auto" as the page starts.
        page = self.browser(scale, window=window)
        page.open("#z=3&x=661.5&y=1088.5")
        map_element = page.element("#map")
        # The old level's tiles stay, scaled, until the zoom's are in.
        self.watch_for_bare_map(page)
        shades = []
        for notch in range(1, 11):
            before = page.address()
            page.driver.execute_script("performance.clearResourceTimings()")
            ActionChains(page.driver).scroll_from_origin(
                ScrollOrigin.from_element(map_element, 0, 0), 0, -100).perform()
            page.wait_for_address_change(before)
            shade = page.state()["shade"]
            shades.append(shade)
            # Every tile of the settled view is drawn with the one number,
            # the field keeps "auto".
            self.assertEqual(set(self.tile_intensities(page)), {shade}, notch)
            self.assertEqual(page.field("intensity").get_attribute("value"), "auto")
            # The zoom's tiles waited for their number: none was asked for
            # at two, and the number was asked for once.
            asked = page.driver.execute_script(
                "return performance.getEntriesByType('resource').map((entry) => entry.name)")
            tiles = [urllib.parse.urlsplit(address).path for address in asked if "/tile/" in address]
            self.assertEqual(len(tiles), len(set(tiles)), notch)
            chosen = [address for address in asked if "/check?" in address and "&size=" in address
                      and "&escapes=" not in address]
            self.assertEqual(len(chosen), 1, notch)
            levels = as_grey(page.map_pixels()).histogram()
            self.assertGreaterEqual(sum(1 for count in levels if count), 32, notch)
            # The set's white interior may cover much of the view, the
            # rest shows structure.
            self.assertLess(max(levels[:255]) / sum(levels), 0.6, notch)
        self.assertGreater(len(set(shades)), 3)
        self.assertEqual(page.driver.execute_script("return window.bareFrames"), 0)

        self.assert_a_tile_is_rendered(page, "--maxiter", "auto", "--intensity", shades[-1])

    def assert_a_tile_is_rendered(self, page, *options):
        """A tile wholly on screen is the very tile potential-render writes for `options`."""
        box = page.map_box()
        tile = next(t for t in page.tiles() if t["left"] * page.scale >= box[0] and t["top"] * page.scale >= box[1]
                    and t["left"] * page.scale + 256 <= box[2] and t["top"] * page.scale + 256 <= box[3])
        side = 256 << tile["level"]
        x, y = round(tile["left"] * page.scale), round(tile["top"] * page.scale)
        # One tile pixel is one screen pixel at either scale.
        shown = as_grey(page.screen().crop((x, y, x + 256, y + 256)))
        written = render(*options, "--size", f"{side}x{side}",
                         "--crop", f"256x256+{tile['x'] * 256}+{tile['y'] * 256}")
        self.assertEqual(shown.tobytes(), written.tobytes())

    def visible_edges(self, page):
        """The doubles of the part of the picture on screen, from where its corner is."""
        tile = page.tiles()[0]
        level, tile_css = tile["level"], 256 / page.scale
        left, top = tile["left"] - tile["x"] * tile_css, tile["top"] - tile["y"] * tile_css
        side, step = 256 << level, 4.2 / (256 << level)
        box = page.driver.execute_script(
            "const b = document.getElementById('map').getBoundingClientRect();"
            "return [b.left, b.top, b.right, b.bottom];")
        def edge(at):
            return -2.1 if at <= 0 else 2.1 if at >= side else -2.1 + at * step
        x0, y0 = (math.floor((box[i] - (left, top)[i]) * page.scale) for i in (0, 1))
        x1, y1 = (math.ceil((box[i + 2] - (left, top)[i]) * page.scale) for i in (0, 1))
        return {"left": edge(x0), "right": edge(x1), "bottom": edge(y0), "top": edge(y1)}

    def test_fields_follow_the_map(self):
        page = self.browser()
        page.open("#maxiter=200&z=2&x=380&y=570")
        before = page.address()
        ActionChains(page.driver).scroll_from_origin(
            ScrollOrigin.from_element(page.element("#map"), 40, -30), 0, -100).perform()
        page.wait_for_address_change(before)
        # The edges show the view on screen, each the shortest text of its double.
        visible = self.visible_edges(page)
        for option, value in visible.items():
            text = page.field(option).get_attribute("value")
            self.assertEqual(float(text), value, option)
            self.assertLessEqual(len(text), len(repr(value)), option)
        shade = page.state()["shade"]
        self.assertEqual(page.field("intensity").get_attribute("value"), "auto")
        self.assertEqual(page.element("#chosen-intensity").text, f"= {shade}")

        # Enter in MaxIter keeps the place and the fields.
        place = {key: page.state()[key] for key in ("z", "x", "y", "top", "left", "right", "bottom")}
        maxiter = page.field("maxiter")
        maxiter.clear()
        maxiter.send_keys("300", Keys.ENTER)
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.state()["maxiter"] == "300")
        page.settle()
        self.assertEqual({key: page.state()[key] for key in place}, place)
        for option, value in visible.items():
            self.assertEqual(float(page.field(option).get_attribute("value")), value, option)
        self.assert_a_tile_is_rendered(page, "--maxiter", "300", "--intensity", page.state()["shade"])

        # An edited edge moves the map to the typed view, made square.
        left = page.field("left")
        left.clear()
        left.send_keys("-1", Keys.ENTER)
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.state()["left"] != place["left"])
        page.settle()
        self.assertNotEqual(page.state()["z"], place["z"])
        view = {option: float(page.state()[option]) for option in ("left", "right", "bottom", "top")}
        self.assertEqual(view["right"] - view["left"], view["top"] - view["bottom"])

    def test_reshading_keeps_the_old_tiles_until_the_new_come(self):
        # The new pictures come at once, or are refused for a while first
        # (a busy or restarting server): either way every frame until the
        # tiles say they are reshaded has a picture in every tile on screen.
        for intensity, refused_seconds in (("3", 0), ("5", 0.8)):
            with self.subTest(refused_seconds=refused_seconds):
                page = self.browser()
                page.open()
                if refused_seconds:
                    page.driver.execute_cdp_cmd("Network.enable", {})
                    page.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": [f"*intensity={intensity}*"]})
                page.driver.execute_script("""
                    window.emptyFrames = 0;
                    window.reshaded = false;
                    Promise.all([import('/web/tile_map.js'), import('/web/server.js')]).then(([map, server]) => {
                        const watch = () => {
                            for (const image of document.querySelectorAll('#map img.leaflet-tile'))
                                if (!image.complete || image.naturalWidth === 0)
                                    ++window.emptyFrames;
                            if (!window.reshaded)
                                requestAnimationFrame(watch);
                        };
                        map.tiles.once('reshaded', () => { window.reshaded = true; });
                        map.tiles.Shade(server.TileTemplate({...map.shown.texts, intensity: arguments[0]}));
                        watch();
                    });""", intensity)
                if refused_seconds:
                    time.sleep(refused_seconds)
                    page.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
                WebDriverWait(page.driver, WAIT_SECONDS).until(
                    lambda _: page.driver.execute_script("return window.reshaded"))
                self.assertEqual(page.driver.execute_script("return window.emptyFrames"), 0)
                self.assertEqual(set(self.tile_intensities(page)), {intensity})
                self.assertEqual(page.driver.execute_script(
                    "return document.querySelectorAll('img.tile-failed').length"), 0)

    # Level 42 of the whole view by c = -0.10109636384562 + 0.95628651080914i,
    # a tip whose branches go on at every depth with few iterations.
    DEEP_ADDRESS = "#z=42&x=535848908984190&y=819303023286757"

    def watch_for_bare_map(self, page):
        """From now on, counts the frames in which a point of the map shows
        neither a loaded tile nor the picture laid under a new base's tiles."""
        page.driver.execute_script("""
            window.bareFrames = 0;
            const map = document.getElementById('map');
            const watch = () => {
                const box = map.getBoundingClientRect();
                const shown = [...map.querySelectorAll('img.leaflet-tile-loaded, canvas.leaflet-image-layer')]
                    .filter((e) => getComputedStyle(e).visibility !== 'hidden' && (e.tagName === 'CANVAS' || e.naturalWidth))
                    .map((e) => e.getBoundingClientRect());
                let bare = false;
                for (let i = 1; i < 8; ++i)
                    for (let j = 1; j < 8; ++j) {
                        const x = box.left + box.width * i / 8, y = box.top + box.height * j / 8;
                        bare ||= !shown.some((r) => r.left <= x && x < r.right && r.top <= y && y < r.bottom);
                    }
                window.bareFrames += bare;
                requestAnimationFrame(watch);
            };
            requestAnimationFrame(watch);""")

    def notch(self, page):
        before = page.address()
        ActionChains(page.driver).scroll_from_origin(
            ScrollOrigin.from_element(page.element("#map"), 0, 0), 0, -100).perform()
        page.wait_for_address_change(before)

    def assert_the_address_draws(self, page):
        """A tile on screen is potential-render's for the address's numbers."""
        state = page.state()
        edges = [option for edge in ("top", "left", "right", "bottom") for option in (f"--{edge}", state[edge])]
        self.assert_a_tile_is_rendered(page, *edges, "--maxiter", "auto", "--intensity", state["shade"])

    def test_zoom_goes_past_the_pyramid(self):
        for scale in (2, 1):
            with self.subTest(scale=scale):
                page = self.browser(scale)
                page.open(self.DEEP_ADDRESS)
                start, start_pixels = page.address(), page.map_pixels()
                self.watch_for_bare_map(page)
                # Past the level where a new base is taken, under the old tiles.
                self.notch(page)
                state = page.state()
                self.assertEqual(state["whole"], "2.1_-2.1_2.1_-2.1")
                self.assertLess(float(state["right"]) - float(state["left"]), 1e-7)
                self.assertEqual(page.element("#depth").text.split()[0], "43")
                self.assert_the_address_draws(page)
                self.assertEqual(page.driver.execute_script("return window.bareFrames"), 0)
                if scale == 2:
                    continue
                # Back is the whole view's pyramid again, Forward the new base's.
                rebased, rebased_pixels = page.address(), page.map_pixels()
                page.driver.back()
                WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.address() == start)
                page.settle()
                self.assertEqual(page.map_pixels().tobytes(), start_pixels.tobytes())
                page.driver.forward()
                WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.address() == rebased)
                page.settle()
                self.assertEqual(page.map_pixels().tobytes(), rebased_pixels.tobytes())
                # On past level 44 of the whole view, with structure.
                self.watch_for_bare_map(page)
                self.notch(page)
                self.notch(page)
                self.assertEqual(page.driver.execute_script("return window.bareFrames"), 0)
                self.assertEqual(page.element("#depth").text.split()[0], "45")
                levels = as_grey(page.map_pixels()).histogram()
                self.assertGreaterEqual(sum(1 for count in levels if count), 32)
                self.assertLess(max(levels) / sum(levels), 0.6)
                self.assert_the_address_draws(page)
                # The address reopens the same pixels.
                deep, deep_pixels = page.address(), page.map_pixels()
                page.driver.refresh()
                page.settle()
                self.assertEqual(page.address(), deep)
                self.assertEqual(page.map_pixels().tobytes(), deep_pixels.tobytes())

    def test_a_failed_check_is_said_and_retried(self):
        start = "#z=3&x=661.5&y=1088.5"
        page = self.browser()

        # The shade a notch comes to when the server answers.
        page.open(start)
        first_shade = page.state()["shade"]
        self.notch(page)
        answered_shade = page.state()["shade"]
        self.assertNotEqual(answered_shade, first_shade)

        note = page.element("#tile-note")
        failures = [
            ("a server error", "new Response('', {status: 500, statusText: 'Internal Server Error'})",
             "500 Internal Server Error."),
            ("an answer that is no JSON", "new Response('<html>')", "The server's answer could not be read."),
        ]
        for name, answer, said in failures:
            with self.subTest(name):
                page.open(start)
                self.assertTrue(note.get_attribute("hidden"))
                page.driver.execute_script(f"""
                    window.realFetch ??= window.fetch;
                    window.fetch = (path, ...rest) => String(path).startsWith('/check?')
                        ? Promise.resolve({answer}) : window.realFetch(path, ...rest);""")
                self.notch(page)
                # Said, with Retry; the map keeps the shade it had.
                WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: note.is_displayed())
                self.assertIn(f"check of this view failed: {said}", note.text)
                self.assertTrue(page.element("#tile-retry").is_displayed())
                self.assertEqual(set(self.tile_intensities(page)), {first_shade})

                page.driver.execute_script("window.fetch = window.realFetch")
                page.element("#tile-retry").click()
                WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.state()["shade"] == answered_shade)
                page.settle()
                self.assertFalse(note.is_displayed())
                self.assertEqual(set(self.tile_intensities(page)), {answered_shade})

    def test_magma_colours_the_map_over_the_grey_levels(self):
        downloads = tempfile.mkdtemp(prefix="explorer-downloads-")
        self.addCleanup(shutil.rmtree, downloads, True)
        page = self.browser(downloads=downloads)
        page.open("#maxiter=300&z=2&x=380&y=570")
        grey_histogram = self.wait_for_histogram(page)
        before = page.address()
        Select(page.element("#palette")).select_by_value("magma")
        page.wait_for_address_change(before)
        self.assertEqual(page.state()["palette"], "magma")
        WebDriverWait(page.driver, WAIT_SECONDS).until(
            lambda _: all(source.endswith("&palette=magma") for source in self.tile_sources(page)))
        page.settle()
        shade = page.state()["shade"]
        options = ["--maxiter", "300", "--intensity", shade]
        # A tile's indices are the grey tile's levels, its colours magma's,
        # and the screen shows those colours.
        tile = next(t for t in page.tiles() if t["left"] >= page.map_box()[0] and t["top"] >= 0
                    and t["left"] + 256 <= page.map_box()[2] and t["top"] + 256 <= page.map_box()[3])
        source = next(s for s in self.tile_sources(page) if f"/tile/{tile['level']}/{tile['x']}/{tile['y']}.png" in s)
        with urllib.request.urlopen(source, timeout=WAIT_SECONDS) as answer:
            coloured = Image.open(io.BytesIO(answer.read()))
        with urllib.request.urlopen(source.replace("&palette=magma", ""), timeout=WAIT_SECONDS) as answer:
            grey = Image.open(io.BytesIO(answer.read()))
        self.assertEqual((coloured.mode, grey.mode), ("P", "L"))
        self.assertEqual(coloured.tobytes(), grey.tobytes())
        side = 256 << tile["level"]
        written = render(*options, "--size", f"{side}x{side}", "--crop",
                         f"256x256+{tile['x'] * 256}+{tile['y'] * 256}", "--palette", "magma")
        self.assertEqual(coloured.getpalette(), written.getpalette())
        x, y = round(tile["left"]), round(tile["top"])
        shown = page.screen().convert("RGB").crop((x, y, x + 256, y + 256))
        self.assertEqual(shown.tobytes(), written.convert("RGB").tobytes())
        # The histogram counts the levels, not the colours they are drawn in.
        self.assertEqual(self.wait_for_histogram(page, grey_histogram), grey_histogram)

        # Saved and copied with the palette; a reload keeps it.
        page.element("#save-picture").click()
        saved_path = os.path.join(downloads, "potential.png")
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: os.path.exists(saved_path))
        time.sleep(0.3)
        self.assertEqual(Image.open(saved_path).getpalette(), written.getpalette())
        page.element("#copy-command").click()
        command = page.element("#command")
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: command.get_attribute("value"))
        self.assertIn(" --palette magma ", command.get_attribute("value"))
        page.driver.refresh()
        page.settle()
        self.assertEqual(page.element("#palette").get_attribute("value"), "magma")
        self.assertTrue(all(source.endswith("&palette=magma") for source in self.tile_sources(page)))

    def wait_for_histogram(self, page, expected=None):
        """The histogram's pixels once they stay the same for half a second
        (it follows the tiles, read back after they load), or once they are
        `expected`."""
        def drawn():
            return page.driver.execute_script("return document.getElementById('histogram').toDataURL()")
        last = [None]
        def steady(_):
            now = drawn()
            done = now == expected or (expected is None and now == last[0])
            last[0] = now
            return done
        try:
            WebDriverWait(page.driver, WAIT_SECONDS, poll_frequency=0.5).until(steady)
        except TimeoutException:
            pass
        return drawn()

    def tile_sources(self, page):
        return page.driver.execute_script(
            "return [...document.querySelectorAll('#map img.leaflet-tile')].map((image) => image.src)")

    def test_depth_is_said(self):
        page = self.browser()
        cases = [
            # Both white, level 255, in magma too, whose 255 has red 252.
            # Beside the neck at -0.75 orbits escape after about 1600 iterations.
            ("#left=-0.750004&right=-0.749996&bottom=0.001996&top=0.002004", "Escape counts here pass 1024", 255),
            ("#left=-0.1&right=0.1&bottom=-0.1&top=0.1", "All of this view is inside the set", 255),
            ("#palette=magma&left=-0.1&right=0.1&bottom=-0.1&top=0.1", "All of this view is inside the set", 255),
            ("#left=-0.75&right=-0.749999999999999&bottom=0.1&top=0.100000000000001",
             "closer together than double precision", None),
        ]
        for address, said, level in cases:
            with self.subTest(address=address):
                page.open(address)
                note = page.element("#grey-note")
                WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: said in note.text)
                self.assertTrue(note.is_displayed())
                # The histogram shows the levels on screen: here one grey bar
                # (the red line marks the median's level). It follows the
                # tiles as they arrive, which may be after the note.
                def bars():
                    return page.driver.execute_script("""
                        const canvas = document.getElementById('histogram');
                        const data = canvas.getContext('2d').getImageData(0, canvas.height - 1, 256, 1).data;
                        const drawn = [];
                        for (let level = 0; level < 256; ++level)
                            if (data[level * 4 + 3] && data[level * 4] === data[level * 4 + 1]) drawn.push(level);
                        return drawn;""")
                def one_bar():
                    drawn = bars()
                    return len(drawn) == 1 and level in (None, drawn[0])
                try:
                    WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: one_bar())
                except TimeoutException:
                    pass
                self.assertEqual(len(bars()), 1, bars())
                if level is not None:
                    self.assertEqual(bars(), [level])
        # Past double precision the map zooms no further.
        level = page.tiles()[0]["level"]
        page.element(".leaflet-control-zoom-in").click()
        time.sleep(0.5)
        page.settle()
        self.assertEqual(page.tiles()[0]["level"], level)

    def test_a_run_of_moves_is_one_history_entry(self):
        page = self.browser()
        page.open()
        start = page.address()
        entries = page.driver.execute_script("return history.length")
        # Three notches a third of a second apart, as a hand turns the wheel.
        self.turn_the_wheel(page, 3, 0.35)
        run_end, run_pixels = page.address(), page.map_pixels()
        self.assertEqual(page.driver.execute_script("return history.length"), entries + 1)
        page.driver.back()
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.address() == start)
        page.settle()
        page.driver.forward()
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.address() == run_end)
        page.settle()
        self.assertEqual(page.map_pixels().tobytes(), run_pixels.tobytes())

    def test_notches_quicker_than_a_zoom_each_zoom_a_level(self):
        # A zoom runs for a quarter of a second; a notch turned while one
        # runs zooms once it has ended, as a fast hand expects.
        page = self.browser()
        page.open()
        level = int(page.state()["z"])
        self.turn_the_wheel(page, 3, 0.1)
        self.assertEqual(int(page.state()["z"]), level + 3)

    def turn_the_wheel(self, page, notches, seconds_apart):
        """Turns the wheel `notches` notches in, `seconds_apart` apart, and
        waits until the map has settled that many levels deeper."""
        level = int(page.state()["z"])
        for _ in range(notches):
            ActionChains(page.driver).scroll_from_origin(
                ScrollOrigin.from_element(page.element("#map"), 30, 20), 0, -100).perform()
            time.sleep(seconds_apart)
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: int(page.state()["z"]) == level + notches)
        page.settle()

    def test_an_address_opens_the_same_pixels_at_another_window_size(self):
        page = self.browser()
        page.open("#maxiter=auto&z=4&x=1330.5&y=2176.5")
        address = page.address()
        tiles = {(t["level"], t["x"], t["y"]) for t in page.tiles()}
        sources = set(self.tile_sources(page))
        other = Explorer(self.base_url, 1, window="1300,900")
        self.addCleanup(other.close)
        other.open("#" + address)
        self.assertEqual(other.address(), address)
        # The larger window keeps the address's number: the tiles both show
        # are the same addresses, so the same bytes.
        self.assertTrue(set(self.tile_sources(other)) >= sources)
        self.assertEqual({t["level"] for t in other.tiles()}, {level for level, _, _ in tiles})
        for source in self.tile_sources(other):
            query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(source).query))
            self.assertEqual(query["intensity"], page.state()["shade"])

    def test_rejected_field_keeps_the_map(self):
        page = self.browser()
        page.open()
        before_address, before_pixels = page.address(), page.map_pixels()
        maxiter = page.field("maxiter")
        maxiter.clear()
        maxiter.send_keys("3", Keys.ENTER)
        message = page.element("#field-message")
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: message.is_displayed())
        self.assertEqual(message.text, "Please enter an integer between 4 and 32767.")
        self.assertEqual(page.driver.switch_to.active_element.get_attribute("id"), "field-maxiter")
        self.assertEqual(page.address(), before_address)
        self.assertEqual(page.map_pixels().tobytes(), before_pixels.tobytes())

    def test_julia_set_at_a_point(self):
        for scale, how in ((1, "menu"), (2, "key")):
            with self.subTest(scale=scale, how=how):
                self.check_julia_set_at_a_point(scale, how)

    def check_julia_set_at_a_point(self, scale, how):
        page = self.browser(scale)
        page.open()
        level, left, top = page.picture_origin()
        side = 256 << level
        # A CSS pixel on the real axis's left spike, three eighths of the way
        # in; WebDriver puts the pointer on its corner, so the picture's pixel
        # is the one at `scale` times its place.
        across, down = (side // scale) * 3 // 8, (side // scale) // 2 + 3
        column, row = across * scale, down * scale
        pointer = ActionBuilder(page.driver)
        pointer.pointer_action.move_to_location(round(left) + across, round(top) + down)
        if how == "menu":
            pointer.pointer_action.context_click()
        pointer.perform()
        start = page.address()
        if how == "menu":
            page.element("#julia-here").click()
        else:
            ActionChains(page.driver).send_keys("j").perform()
        page.wait_for_address_change(start)

        step = 4.2 / side
        expected = {"cr": -2.1 + column * step, "ci": -2.1 + row * step}
        texts = {option: page.field(option).get_attribute("value") for option in ("zr", "zi", "cr", "ci")}
        self.assertEqual((texts["zr"], texts["zi"]), ("r", "i"))
        for option, value in expected.items():
            self.assertEqual(float(texts[option]), value)
            self.assertLessEqual(len(texts[option]), len(repr(value)))
        for option in ("top", "left", "right", "bottom"):
            self.assertEqual(page.state()[option], page.field(option).get_attribute("value"))

        shown, shown_side = page.whole_picture()
        intensity = chosen_intensity(self.base_url, f"{shown_side}x{shown_side}",
                                     zr="r", zi="i", cr=texts["cr"], ci=texts["ci"])
        julia = render("--zr", "r", "--zi", "i", "--cr", texts["cr"], "--ci", texts["ci"], "--maxiter", "auto",
                       "--size", f"{shown_side}x{shown_side}", "--intensity", intensity)
        self.assertEqual(shown.tobytes(), julia.tobytes())

    def test_saved_picture_is_the_map_and_reproduces(self):
        downloads = tempfile.mkdtemp(prefix="explorer-downloads-")
        self.addCleanup(shutil.rmtree, downloads, True)
        page = self.browser(downloads=downloads)
        page.open()
        start = page.address()
        page.element(".leaflet-control-zoom-in").click()
        page.wait_for_address_change(start)
        page.element("#save-picture").click()
        saved_path = os.path.join(downloads, "potential.png")
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: os.path.exists(saved_path))
        with open(saved_path, "rb") as file:
            saved = file.read()

        # The window's size saves exactly the pixels on screen.
        self.assertEqual(Image.open(io.BytesIO(saved)).tobytes(), as_grey(page.map_pixels()).tobytes())
        again = subprocess.run([PATHS.render, "--from", saved_path, "-q", "-o", "-"],
                               check=True, capture_output=True).stdout
        self.assertEqual(again, saved)

        page.element("#copy-command").click()
        command = page.element("#command")
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: command.get_attribute("value"))
        environment = dict(os.environ, PATH=os.path.dirname(PATHS.render) + os.pathsep + os.environ["PATH"])
        written = subprocess.run(["sh", "-c", command.get_attribute("value")], check=True, capture_output=True,
                                 env=environment).stdout
        self.assertEqual(written, saved)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--serve", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    parser.add_argument("--screenshot", metavar="PNG", help="take the README's picture of the page instead")
    PATHS, rest = parser.parse_known_args()
    if PATHS.screenshot:
        take_screenshot(PATHS.screenshot)
        sys.exit(0)
    unittest.main(argv=[sys.argv[0], *rest])
