#!/usr/bin/python3
"""The explorer page's first load on loopback, in headless Chromium.

Each run is a fresh browser profile (nothing cached) at 1280 x 800 against
one potential-serve. The first run also renders the view's tiles; later runs
get them from the server's tile cache. Measured by the browser itself from
the start of the navigation: when the page, its scripts and styles have
arrived, and when the last tile of the first full map has (the map is full
once every tile on screen is loaded and of one level). Bytes are what went
over the wire for the page, scripts and styles (tiles and /check apart).
Usage: first_load.py BUILD_DIR [RUNS] (run from the source tree)
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
import explorer_screens_test  # noqa: E402  (the tests' browser and server helpers)
import explorer_test  # noqa: E402


class Paths:
    def __init__(self, build):
        self.serve = os.path.join(build, "tools", "potential-serve")
        self.render = os.path.join(build, "tools", "potential-render")
        # The page as built and installed: minified, with brotli copies.
        self.web = os.path.abspath(os.path.join(build, "web"))
        self.chromium = "/usr/bin/chromium"
        self.chromedriver = "/usr/bin/chromedriver"


def one_load(base_url):
    page = explorer_screens_test.Screen(base_url, 1280, 800)
    try:
        page.open()
        return page.js("""
            const entries = performance.getEntriesByType('resource');
            const navigation = performance.getEntriesByType('navigation')[0];
            const isTile = (e) => new URL(e.name).pathname.startsWith('/tile/');
            const isPage = (e) => !isTile(e) && !new URL(e.name).pathname.startsWith('/check');
            const files = entries.filter(isPage);
            return {
                files: files.length + 1,
                bytes: navigation.transferSize + files.reduce((sum, e) => sum + e.transferSize, 0),
                scripts: Math.max(navigation.responseEnd, ...files.map((e) => e.responseEnd)),
                map: Math.max(...entries.filter(isTile).map((e) => e.responseEnd)),
                tiles: entries.filter(isTile).length,
            };""")
    finally:
        page.close()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    explorer_test.PATHS = Paths(sys.argv[1])
    server, base_url = explorer_test.start_server()
    try:
        loads = [one_load(base_url) for _ in range(runs)]
    finally:
        server.terminate()
        server.wait(timeout=60)
    first, rest = loads[0], loads[1:] or loads
    print(f"page, scripts and styles: {first['files']} files, {first['bytes']} bytes over the wire")
    print(f"tiles of the first view: {first['tiles']}")
    print(f"cold server:  scripts in {first['scripts']:.0f} ms, full map in {first['map']:.0f} ms")
    for what in ("scripts", "map"):
        times = sorted(load[what] for load in rest)
        print(f"warm server, {len(rest)} runs, {what}: median {statistics.median(times):.0f} ms, "
              f"slowest {times[-1]:.0f} ms")


if __name__ == "__main__":
    main()
