#!/usr/bin/python3
"""The explorer page on every screen and by every hand, in headless Chromium.

Window sizes from a phone to a desktop (the map's share of the window,
nothing overflowing, the panel's toggle), touch through the DevTools
protocol (pinch, long press, the Julia set, 44-pixel targets), a journey by
keyboard alone, the help, a server that goes away and comes back, axe-core's
accessibility rules (installed by scripts/install-test-tools.sh into tests/web/axe)
and the bytes of the first load.
Run: explorer_screens_test.py --serve PATH --render PATH --web DIR
     [--screenshots DIR] [--axe axe.min.js] [unittest args]
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

import explorer_test
from explorer_test import WAIT_SECONDS, Explorer, free_port, start_server

SCREENS = {"phone": (390, 844), "tablet": (768, 1024), "laptop": (1280, 800), "desktop": (1920, 1080)}
# Below this width the panel is a sheet over the map, closed at first.
NARROW_WIDTH = 700
# The page's own files, Leaflet and its styles on a first load, in bytes.
FIRST_LOAD_BYTES = 120_000
# The page's sources, which the build minifies into the folder served.
SOURCE_WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")
TOUCH_TARGET = 44
POINTER_TARGET = 24
# Held well past the page's half second, so a busy machine cannot make the
# press end first.
LONG_PRESS_SECONDS = 1.2


def wait_for_server(server, base_url):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        try:
            with urllib.request.urlopen(base_url + "healthz", timeout=5) as answer:
                if answer.status == 200:
                    return
        except OSError:
            if server.poll() is not None or time.monotonic() > deadline:
                raise
            time.sleep(0.1)


class Screen(Explorer):
    """A browser whose page is exactly width x height CSS pixels, by touch or not."""

    def __init__(self, base_url, width, height, touch=False):
        super().__init__(base_url, 1, window=f"{max(width, 500)},{height + 200}")
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        if touch:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def panel_open(self):
        return self.js("return !document.getElementById('panel').hidden")

    def toggle_state(self):
        return self.element("#panel-toggle").get_attribute("aria-expanded")

    def set_panel(self, open_):
        if self.panel_open() != open_:
            self.element("#panel-toggle").click()
        WebDriverWait(self.driver, WAIT_SECONDS).until(lambda _: self.panel_open() == open_)

    def map_share(self):
        return self.js("""
            const box = document.getElementById('map').getBoundingClientRect();
            const width = Math.min(box.right, innerWidth) - Math.max(box.left, 0);
            const height = Math.min(box.bottom, innerHeight) - Math.max(box.top, 0);
            return Math.max(0, width) * Math.max(0, height) / (innerWidth * innerHeight);""")

    def overflows(self):
        """What sticks out: the page sideways or down, or anything wider than the panel."""
        return self.js("""
            const found = [];
            const page = document.documentElement;
            if (page.scrollWidth > innerWidth) found.push('page ' + page.scrollWidth + ' wide');
            if (page.scrollHeight > innerHeight) found.push('page ' + page.scrollHeight + ' high');
            const panel = document.getElementById('panel');
            if (!panel.hidden && panel.scrollWidth > panel.clientWidth) found.push('panel scrolls sideways');
            for (const element of document.querySelectorAll('button, input, select, textarea, .over-map')) {
                const box = element.getBoundingClientRect();
                if (box.width && (box.left < 0 || box.right > innerWidth)) found.push(element.id || element.tagName);
            }
            return found;""")

    def small_controls(self, least):
        """Each visible control narrower or lower than `least` CSS pixels."""
        return self.js("""
            const least = arguments[0];
            return [...document.querySelectorAll('button, input, select, .leaflet-bar a')]
                .filter((e) => e.getClientRects().length && getComputedStyle(e).visibility !== 'hidden')
                .map((e) => [e.id || e.className || e.tagName, e.getBoundingClientRect()])
                .filter(([, box]) => box.width < least - 0.01 || box.height < least - 0.01)
                .map(([name, box]) => `${name} ${box.width}x${box.height}`);""", least)

    def touch(self, kind, points, timestamp=None):
        event = {"type": kind, "touchPoints": [{"x": x, "y": y, "id": n} for n, (x, y) in enumerate(points)]}
        if timestamp is not None:
            event["timestamp"] = timestamp
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", event)

    def tap(self, x, y, timestamp=None):
        self.touch("touchStart", [(x, y)], timestamp)
        self.touch("touchEnd", [], None if timestamp is None else timestamp + 0.03)

    def centre_of(self, css):
        return self.js("const b = document.querySelector(arguments[0]).getBoundingClientRect();"
                       "return [b.left + b.width / 2, b.top + b.height / 2];", css)

    def level(self):
        return int(self.state()["z"])

    def active_id(self):
        return self.driver.switch_to.active_element.get_attribute("id")


class ScreensTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.base_url = start_server()

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        if cls.server.wait(timeout=WAIT_SECONDS) != 0:
            raise AssertionError(f"potential-serve exited with {cls.server.returncode}")

    def screen(self, name, touch=False, base_url=None):
        width, height = SCREENS[name]
        page = Screen(base_url or self.base_url, width, height, touch)
        self.addCleanup(page.close)
        return page

    def test_map_fills_every_window_and_nothing_overflows(self):
        for name, (width, height) in SCREENS.items():
            with self.subTest(screen=name):
                page = self.screen(name)
                page.open()
                narrow = width < NARROW_WIDTH
                # Open at first on wide windows, closed on narrow ones; the
                # toggle says which.
                self.assertEqual(page.panel_open(), not narrow)
                self.assertEqual(page.toggle_state(), str(not narrow).lower())
                for open_ in (True, False):
                    page.set_panel(open_)
                    page.settle()
                    self.assertEqual(page.toggle_state(), str(open_).lower())
                    self.assertEqual(page.overflows(), [], f"panel open: {open_}")
                    if not open_ or narrow:
                        # A sheet lies over the map; a closed panel leaves it all.
                        self.assertGreaterEqual(page.map_share(), 0.95)
                    page.driver.save_screenshot(os.path.join(PATHS.screenshots,
                                                             f"{name}-panel-{'open' if open_ else 'closed'}.png"))
                # F shows and hides the panel too, outside the fields.
                page.element("#map").click()
                before = page.panel_open()
                page.driver.switch_to.active_element.send_keys("f")
                WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.panel_open() != before)
                self.assertEqual(page.toggle_state(), str(not before).lower())

    def test_keyboard_alone_reaches_a_julia_set(self):
        page = self.screen("laptop")
        page.open()
        body = page.element("body")
        order = []
        for _ in range(40):
            (page.driver.switch_to.active_element if order else body).send_keys(Keys.TAB)
            order.append(page.active_id())
            if order[-1] == "map":
                break
        fields = [f"field-{option}" for option in ("top", "left", "right", "bottom", "zr", "zi", "cr", "ci",
                                                   "radius", "maxiter", "intensity")]
        self.assertEqual(order, ["panel-toggle", *fields, "apply", "palette", "save-size", "save-picture", "copy-command", "map"])
        # The focus shows, with the cross J acts at.
        self.assertNotEqual(page.js("return getComputedStyle(document.getElementById('map')).outlineStyle"), "none")
        self.assertEqual(page.js("return getComputedStyle(document.getElementById('cross')).display"), "block")

        map_element = page.driver.switch_to.active_element
        # + zooms about the centre, so the centre stays where it was.
        for _ in range(2):
            start, level = page.address(), page.level()
            map_element.send_keys("+")
            page.wait_for_address_change(start)
            self.assertEqual(page.level(), level + 1)
            self.assertEqual(float(page.state()["x"]), 2 * float(dict(urllib.parse.parse_qsl(start))["x"]))
        start = page.address()
        map_element.send_keys(Keys.ARROW_RIGHT)
        page.wait_for_address_change(start)
        self.assertGreater(float(page.state()["x"]), float(dict(urllib.parse.parse_qsl(start))["x"]))
        # The readout follows the cross.
        self.assertRegex(page.element("#point").text, r"^-?[0-9.e-]+ [+\u2212] [0-9.e-]+i$")

        # J at the cross: c is the plane point of the map's centre pixel.
        state = page.state()
        side = 256 << int(state["z"])
        step = (2.1 - -2.1) / side
        expected = {"cr": -2.1 + int(float(state["x"])) * step, "ci": -2.1 + int(float(state["y"])) * step}
        zoomed = page.address()
        map_element.send_keys("j")
        page.wait_for_address_change(zoomed)
        self.assertEqual((page.state()["zr"], page.state()["zi"]), ("r", "i"))
        for option, value in expected.items():
            self.assertEqual(float(page.state()[option]), value)

        # ? opens the help over everything; Escape closes it and the focus comes back.
        page.driver.switch_to.active_element.send_keys("?")
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.element("#help").is_displayed())
        self.assertEqual(page.active_id(), "help-close")
        help_text = page.element("#help").text
        for words in ("Mouse", "Touch", "Keyboard", "Radius", "README"):
            self.assertIn(words, help_text)
        page.driver.save_screenshot(os.path.join(PATHS.screenshots, "laptop-help.png"))
        # Tab goes round the link to the README and Close, both ways.
        for keys, expected in ((Keys.TAB, "help-readme"), (Keys.TAB, "help-close"),
                               (Keys.SHIFT + Keys.TAB, "help-readme"), (Keys.SHIFT + Keys.TAB, "help-close")):
            page.driver.switch_to.active_element.send_keys(keys)
            self.assertEqual(page.active_id(), expected)
        page.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: not page.element("#help").is_displayed())
        self.assertEqual(page.active_id(), "map")

    def test_touch_double_tap_pinch_long_press_and_julia_set(self):
        page = self.screen("phone", touch=True)
        page.open()
        self.assertEqual(page.small_controls(TOUCH_TARGET), [])
        page.set_panel(True)
        self.assertEqual(page.small_controls(TOUCH_TARGET), [])
        # Escape closes the sheet.
        page.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: not page.panel_open())

        # A double tap zooms in one level.
        x, y = page.centre_of("#map")
        level, start = page.level(), page.address()
        # The events carry their own times, so the taps are a double tap
        # however slowly they are delivered.
        now = time.time()
        page.tap(x, y, now)
        page.tap(x, y, now + 0.15)
        page.wait_for_address_change(start)
        self.assertEqual(page.level(), level + 1)

        # Two fingers spreading apart zoom in.
        level, start = page.level(), page.address()
        page.touch("touchStart", [(x - 20, y), (x + 20, y)])
        for step in range(1, 11):
            page.touch("touchMove", [(x - 20 - 8 * step, y), (x + 20 + 8 * step, y)])
            time.sleep(0.03)
        page.touch("touchEnd", [])
        page.wait_for_address_change(start)
        self.assertGreater(page.level(), level)

        # A long press without moving opens the point's menu, with the point.
        page.touch("touchStart", [(x, y)])
        time.sleep(LONG_PRESS_SECONDS)
        page.touch("touchEnd", [])
        menu = page.element("#context-menu")
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: menu.is_displayed())
        self.assertRegex(page.element("#menu-point").text, r"^-?[0-9.e-]+ [+\u2212] [0-9.e-]+i$")
        page.driver.save_screenshot(os.path.join(PATHS.screenshots, "phone-long-press.png"))
        self.assertEqual(page.small_controls(TOUCH_TARGET), [])

        before = page.address()
        page.tap(*page.centre_of("#julia-here"))
        page.wait_for_address_change(before)
        state = page.state()
        self.assertEqual((state["zr"], state["zi"]), ("r", "i"))
        self.assertTrue(all(abs(float(state[option])) <= 2.1 for option in ("cr", "ci")), state)

    def test_pointer_targets_are_24_pixels(self):
        page = self.screen("laptop")
        page.open()
        self.assertEqual(page.small_controls(POINTER_TARGET), [])

    def test_failed_tiles_are_counted_and_retried(self):
        page = self.screen("laptop")
        page.open()
        # The browser refuses the next level's tiles while the server is up.
        page.driver.execute_cdp_cmd("Network.enable", {})
        page.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": [f"*/tile/{page.level() + 1}/*"]})
        page.element("#map").click()
        page.driver.switch_to.active_element.send_keys("+")
        note = page.element("#tile-note")
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: note.is_displayed())
        failed = page.js("return document.querySelectorAll('img.tile-failed').length")
        self.assertGreater(failed, 0)
        self.assertEqual(page.element("#tile-note-text").text,
                         f"{failed} tiles could not be drawn." if failed > 1 else "1 tile could not be drawn.")
        page.driver.save_screenshot(os.path.join(PATHS.screenshots, "laptop-failed-tiles.png"))

        page.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
        page.element("#tile-retry").click()
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: not note.is_displayed())
        page.settle()
        self.assertEqual(page.js("return document.querySelectorAll('img.tile-failed').length"), 0)

    def test_server_gone_and_back(self):
        port = free_port()
        command = [PATHS.serve, "-q", "--listen", f"127.0.0.1:{port}", "--web", PATHS.web]
        server = subprocess.Popen(command, stderr=subprocess.DEVNULL)
        try:
            base_url = f"http://127.0.0.1:{port}/"
            wait_for_server(server, base_url)
            page = self.screen("laptop", base_url=base_url)
            page.open()
            server.send_signal(signal.SIGTERM)
            server.wait(timeout=WAIT_SECONDS)

            # New tiles fail, are retried, then marked; one note says why.
            page.js("window.scrollTo(0, 0)")
            page.element("#map").click()
            page.driver.switch_to.active_element.send_keys("+")
            note = page.element("#tile-note")
            WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: note.is_displayed())
            self.assertIn("server is not answering", note.text)
            WebDriverWait(page.driver, WAIT_SECONDS).until(
                lambda _: page.js("return document.querySelectorAll('img.tile-failed').length") > 0)

            server = subprocess.Popen(command, stderr=subprocess.DEVNULL)
            wait_for_server(server, base_url)
            WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: not note.is_displayed())
            page.settle()
            self.assertEqual(page.js("return document.querySelectorAll('img.tile-failed').length"), 0)
        finally:
            server.terminate()
            server.wait(timeout=WAIT_SECONDS)

    def test_no_accessibility_violations(self):
        with open(PATHS.axe, encoding="utf-8") as file:
            axe = file.read()
        def violations(page):
            page.js(axe)
            return page.driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                axe.run(document).then((result) => done(result.violations.map((v) =>
                    `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`)));""")

        for name in ("phone", "laptop"):
            page = self.screen(name)
            page.open()
            for open_ in (True, False):
                with self.subTest(screen=name, panel_open=open_):
                    page.set_panel(open_)
                    self.assertEqual(violations(page), [])
            with self.subTest(screen=name, help=True):
                page.element("#help-button").click()
                self.assertEqual(violations(page), [])
            with self.subTest(screen=name, readme=True):
                page.element("#help-readme").click()
                WebDriverWait(page.driver, WAIT_SECONDS).until(
                    lambda _: page.js("return document.readyState === 'complete' && !!document.querySelector('h1')"))
                self.assertEqual(violations(page), [])

    def test_help_links_to_the_readme_section(self):
        page = self.screen("phone")
        page.open("#z=2&x=600&y=500")
        address = page.address()
        page.element("#help-button").click()
        link = page.element("#help-readme")
        target = urllib.parse.urlsplit(link.get_attribute("href"))
        link.click()
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.js("return document.readyState") == "complete")
        # The anchor is the section's heading, and what it shows is there:
        # the screenshots load, nothing is wider than a phone.
        heading = page.js("const h = document.getElementById(arguments[0]); return h && [h.tagName, h.textContent];",
                          target.fragment)
        self.assertEqual(heading, ["H1", "Exploring in a browser: potential-serve"])
        self.assertIn("Tab reaches the map", page.element("main").text)
        images = page.js("return [...document.images].map((i) => i.complete && i.naturalWidth > 0)")
        self.assertEqual(images, [True, True])
        self.assertLessEqual(page.js("return document.documentElement.scrollWidth"), SCREENS["phone"][0])
        # Back is the map where it was.
        page.driver.back()
        WebDriverWait(page.driver, WAIT_SECONDS).until(lambda _: page.js("return !!document.getElementById('map')"))
        self.assertEqual(page.address(), address)

        # Served as every static file is: compressed as asked, a strong ETag
        # that a 304 answers, revalidated each time.
        def get(path, **headers):
            request = urllib.request.Request(self.base_url + path.lstrip("/"), headers=headers)
            try:
                with urllib.request.urlopen(request, timeout=WAIT_SECONDS) as answer:
                    return answer.status, answer.headers
            except urllib.error.HTTPError as answer:
                return answer.code, answer.headers

        for coding in ("br", "gzip"):
            with self.subTest(coding=coding):
                status, headers = get(target.path, **{"Accept-Encoding": coding})
                self.assertEqual((status, headers["Content-Encoding"], headers["Content-Type"]),
                                 (200, coding, "text/html; charset=utf-8"))
                self.assertEqual((headers["Cache-Control"], headers["Vary"]), ("no-cache", "Accept-Encoding"))
                self.assertEqual(get(target.path, **{"Accept-Encoding": coding, "If-None-Match": headers["ETag"]})[0],
                                 304)

    def test_first_load_is_small_and_compressed(self):
        page = self.screen("laptop")
        page.open()
        resources = page.js("""
            return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
                .map((e) => ({name: new URL(e.name).pathname, sent: e.transferSize,
                              packed: e.encodedBodySize, plain: e.decodedBodySize}));""")
        page_files = [r for r in resources if not r["name"].startswith(("/tile/", "/check"))]
        self.assertTrue(any(r["name"] == "/leaflet/leaflet.esm.min.js" for r in page_files))
        self.assertLessEqual(sum(r["sent"] for r in page_files), FIRST_LOAD_BYTES)
        for resource in page_files:
            if resource["plain"] > 1000:
                self.assertLess(resource["packed"], resource["plain"], resource["name"])
        # The page's own scripts and styles come minified: smaller than
        # their sources even before compression.
        own = [r for r in page_files if r["name"].startswith("/web/") and r["name"].endswith((".js", ".css"))]
        self.assertGreater(len(own), 20)
        for resource in own:
            source = os.path.join(SOURCE_WEB, resource["name"][len("/web/"):])
            self.assertLess(resource["plain"], os.path.getsize(source), resource["name"])


# The pictures in docs/: the edge of the set at a phone's size with a long
# press's menu, and at a laptop's with the panel and a right-click's menu.
DOCS_PHONE_ADDRESS = "#z=1&x=230&y=256"
DOCS_DESKTOP_ADDRESS = "#palette=magma&z=9&x=42330.5&y=69637.5"


def take_docs_screenshots(folder):
    server, base_url = start_server()
    try:
        phone = Screen(base_url, *SCREENS["phone"], touch=True)
        try:
            phone.open(DOCS_PHONE_ADDRESS)
            phone.touch("touchStart", [(150, 420)])
            time.sleep(LONG_PRESS_SECONDS)
            phone.touch("touchEnd", [])
            time.sleep(0.3)
            phone.driver.save_screenshot(os.path.join(folder, "explorer-phone.png"))
        finally:
            phone.close()
        desktop = Screen(base_url, *SCREENS["laptop"])
        try:
            desktop.open(DOCS_DESKTOP_ADDRESS)
            builder = explorer_test.ActionBuilder(desktop.driver)
            builder.pointer_action.move_to_location(640, 300).context_click()
            builder.perform()
            time.sleep(0.3)
            desktop.driver.save_screenshot(os.path.join(folder, "explorer-desktop.png"))
        finally:
            desktop.close()
    finally:
        server.terminate()
        server.wait(timeout=WAIT_SECONDS)


PATHS = None

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--serve", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    parser.add_argument("--screenshots", help="folder for the screenshots (a temporary one by default)")
    parser.add_argument("--axe", default=os.path.join(os.path.dirname(__file__), "axe", "node_modules", "axe-core",
                                                      "axe.min.js"), help="axe-core's axe.min.js")
    parser.add_argument("--docs", metavar="DIR", help="take the pictures of docs/ into DIR instead")
    PATHS, rest = parser.parse_known_args()
    explorer_test.PATHS = PATHS
    if PATHS.docs:
        take_docs_screenshots(PATHS.docs)
        sys.exit(0)
    if not PATHS.screenshots:
        PATHS.screenshots = tempfile.mkdtemp(prefix="explorer-screens-")
    os.makedirs(PATHS.screenshots, exist_ok=True)
    explorer_test.PATHS = PATHS
    unittest.main(argv=[sys.argv[0], *rest])
