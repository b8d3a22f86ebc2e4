// The page asks for every module it needs at once: index.html's
// modulepreload links are exactly the modules explorer.js reaches.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

const web = new URL("../../web/", import.meta.url);

function Reached(name, found = new Set()) {
    const source = readFileSync(new URL(name, web), "utf8");
    for (const [, imported] of source.matchAll(/^import [^;]*? from "([^"]+)";$/gms)) {
        const path = imported.startsWith("./") ? `/web/${imported.slice(2)}` : imported;
        if (found.has(path))
            continue;
        found.add(path);
        if (path.startsWith("/web/"))
            Reached(path.slice(5), found);
    }
    return found;
}

test("the preloaded modules are the imported ones", () => {
    const page = readFileSync(new URL("index.html", web), "utf8");
    const preloaded = [...page.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((match) => match[1]);
    assert.equal(new Set(preloaded).size, preloaded.length);
    assert.deepEqual(preloaded.toSorted(), [...Reached("explorer.js")].toSorted());
    assert.ok(preloaded.includes("/leaflet/leaflet.esm.min.js"));
});
