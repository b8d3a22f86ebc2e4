#!/usr/bin/python3
"""The explorer's moves as a user feels them, in headless Chromium on loopback.

A fresh browser at 1280 x 800, at 1x and 2x, against one potential-serve
(tile cache off, so every tile is rendered): ten wheel notches toward a
point of the boundary near the seahorse valley, then drags. Timed by the
page's own clock: notch -> first new tile, notch -> last tile on screen
(the map is settled: every tile on screen loaded and of one level), and,
for the moves whose settling changed the Intensity, settle -> re-shaded
(every tile on screen swapped for its picture at the new number).
Reported as medians and 90th percentiles over RUNS sittings. Given another
page's folder (e.g. `git archive COMMIT web | tar -x -C /tmp/before`), its
sittings alternate with this tree's, each page with a server of its own, so
both are measured under the same load; given another build directory
instead, its server and its page alternate with this build's.
Usage: moves.py BUILD_DIR [RUNS [OTHER_WEB_DIR | OTHER_BUILD_DIR]] (run from the source tree)
"""
import os
import statistics
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
import explorer_test  # noqa: E402  (the tests' browser and server helpers)
from first_load import Paths  # noqa: E402

# A boundary point at level 3 (its place in CSS pixels), MaxIter and Intensity auto.
START = "#z=3&x=661.5&y=1088.5"
NOTCHES = 10
DRAGS = 4

# Times the page itself keeps: wheel events, tile loads, settles, re-shades.
INSTRUMENT = """
    const done = arguments[arguments.length - 1];
    window.benchLog = [];
    const log = (what) => window.benchLog.push([what, performance.now()]);
    const container = document.getElementById('map');
    container.addEventListener('wheel', () => log('wheel'), {capture: true});
    container.addEventListener('load', (event) => {
        if (event.target.tagName === 'IMG') log('tile');
    }, true);
    Promise.all([import('/web/tile_map.js')]).then(([map]) => {
        map.map.on('moveend', () => log('moveend'));
        map.tiles.on('reshaded', (event) => { if (event.swapped) log('reshaded'); });
        done();
    });"""


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(share * (len(ordered) - 1)))]


def take_log(page):
    return page.driver.execute_script("const log = window.benchLog; window.benchLog = []; return log;")


def one_sitting(base_url, scale, figures):
    page = explorer_test.Explorer(base_url, scale, window="1280,800")
    try:
        page.open(START)
        page.driver.execute_async_script(INSTRUMENT)
        map_element = page.element("#map")
        for _ in range(NOTCHES):
            before = page.address()
            ActionChains(page.driver).scroll_from_origin(ScrollOrigin.from_element(map_element, 0, 0), 0,
                                                         -100).perform()
            page.wait_for_address_change(before)
            log = take_log(page)
            wheel = next(t for what, t in log if what == "wheel")
            tiles = [t for what, t in log if what == "tile" and t > wheel]
            if tiles:
                figures["notch -> first new tile"].append(tiles[0] - wheel)
                figures["notch -> last tile on screen"].append(tiles[-1] - wheel)
            record_reshade(log, figures)
        for step in range(DRAGS):
            before = page.address()
            drag = ActionChains(page.driver).click_and_hold(map_element)
            for _ in range(4):
                drag.move_by_offset(60 if step % 2 else -60, 40).pause(0.05)
            drag.release().perform()
            page.wait_for_address_change(before)
            record_reshade(take_log(page), figures)
    finally:
        page.close()


def record_reshade(log, figures):
    ends = [t for what, t in log if what == "moveend"]
    reshades = [t for what, t in log if what == "reshaded"]
    if ends and reshades and reshades[-1] > ends[-1]:
        tiles = [t for what, t in log if what == "tile" and t > ends[-1]]
        figures["settle -> re-shaded"].append(max([reshades[-1], *tiles]) - ends[-1])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    explorer_test.PATHS = Paths(sys.argv[1])
    pages = [("", explorer_test.PATHS.serve, explorer_test.PATHS.web)]
    if len(sys.argv) > 3:
        other = Paths(sys.argv[3])
        if not os.path.isfile(other.serve):
            other.serve, other.web = explorer_test.PATHS.serve, os.path.abspath(sys.argv[3])
        pages = [("this tree", *pages[0][1:]), (sys.argv[3], other.serve, other.web)]
    servers = []
    try:
        for _, serve, web in pages:
            explorer_test.PATHS.serve, explorer_test.PATHS.web = serve, web
            servers.append(explorer_test.start_server("--cache-mb", "0"))
        for scale in (1, 2):
            figures = [{"notch -> first new tile": [], "notch -> last tile on screen": [], "settle -> re-shaded": []}
                       for _ in pages]
            for _ in range(runs):
                for (_, base_url), page_figures in zip(servers, figures):
                    one_sitting(base_url, scale, page_figures)
            for (name, *_), page_figures in zip(pages, figures):
                for what, values in page_figures.items():
                    if values:
                        print(f"{scale}x  {what:30}  median {statistics.median(values):6.0f} ms   "
                              f"90th {percentile(values, 0.9):6.0f} ms   ({len(values)} moves)  {name}".rstrip())
    finally:
        for server, _ in servers:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
