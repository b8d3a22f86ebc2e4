// The part of the picture on screen as a view of its own, and when a new
// Intensity for it re-shades the map.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { KeptIntensity, ReshadeFactor, VisibleTexts, VisibleView } from "../../web/visible_view.js";

const whole = { left: -2.1, right: 2.1, bottom: -2.1, top: 2.1 };

describe("VisibleView", () => {
    test("the whole picture on screen is the view itself, to the bit", () => {
        // A map wider than the picture: the rectangle reaches past both sides.
        assert.deepEqual(VisibleView(whole, 512, { x: -194, y: -94, width: 900, height: 700 }),
            { view: whole, size: "512x512" });
    });

    test("a part of the picture: the edges of its first and past-the-last pixels", () => {
        const step = 4.2 / 1024;
        const { view, size } = VisibleView(whole, 1024, { x: 100, y: 200, width: 640, height: 400 });
        assert.equal(size, "640x400");
        assert.deepEqual(view, { left: -2.1 + 100 * step, right: -2.1 + 740 * step,
            bottom: -2.1 + 200 * step, top: -2.1 + 600 * step });
    });

    test("half pixels widen to whole ones, and a sliver keeps one pixel", () => {
        assert.equal(VisibleView(whole, 1024, { x: 10.5, y: 3.5, width: 20, height: 20 }).size, "21x21");
        // Off the picture altogether (a map dragged to its edge): its last pixel.
        const off = VisibleView(whole, 256, { x: 300, y: -50, width: 10, height: 10 });
        assert.equal(off.size, "1x1");
        assert.equal(off.view.right, 2.1);
    });

    test("a flipped view keeps its direction", () => {
        const flipped = { left: 1, right: -1, bottom: 1, top: -1 };
        const { view } = VisibleView(flipped, 256, { x: 0, y: 128, width: 128, height: 128 });
        assert.deepEqual(view, { left: 1, right: 0, bottom: 0, top: -1 });
    });
});

test("VisibleTexts: the visible edges' shortest texts and auto, the other fields kept", () => {
    const texts = { top: "2.1", left: "-2.1", right: "2.1", bottom: "-2.1", maxiter: "500", intensity: "7", cr: "r" };
    assert.deepEqual(VisibleTexts(texts, { left: -0.75, right: 0.1 + 0.2, bottom: 1e-7, top: 2 }),
        { top: "2", left: "-0.75", right: "0.30000000000000004", bottom: "1e-7", maxiter: "500", intensity: "auto",
            cr: "r" });
});

test("KeptIntensity: the number shown stays within the factor, either way", () => {
    const cases = [
        ["100", "120", "100"],
        ["100", "80", "100"],
        ["100", String(100 * ReshadeFactor), String(100 * ReshadeFactor)],
        ["100", "70", "100"],
        ["100", "66", "66"],
        ["4.46e+23", "9.1e+23", "9.1e+23"], // a wheel notch deeper
        [null, "5", "5"], // nothing shown yet
        ["5", null, "5"], // nothing chosen: no sampled pixel escaped, or the server refused
        [null, null, null],
    ];
    for (const [current, chosen, kept] of cases)
        assert.equal(KeptIntensity(current, chosen), kept, `${current} ${chosen}`);
});
